#!/usr/bin/env bash
# Times zchart-touchstone and zchart-svg against the I/O floor of each one's
# own input and output: zchart_io_floor reads the same input and writes as
# many bytes as the companion wrote. Each round runs every case and then its
# floor, so each ratio compares two runs made side by side; the figures are
# the median of the rounds' ratios and their spread.
#
# The inputs: a seeded two-port Touchstone file of FREQUENCIES frequencies
# (zchart_bench_generate_touchstone), zchart's plot of its S11 (a place for
# every point, anywhere on the disc) and zchart's plot of a resonator's sweep
# of as many frequencies (bench/generate_sweep.py: few places, each drawn
# again and again).
#
# With REFERENCE_BUILD, every output is also compared byte for byte with what
# that build's companions write, and that build's times are shown beside.
#
# usage: bench/companion_bench.sh BUILD_DIR [RUNS] [REFERENCE_BUILD]
#   FREQUENCIES (default 1000000) and TMPDIR may be set in the environment.
set -euo pipefail

build=${1:?usage: bench/companion_bench.sh BUILD_DIR [RUNS] [REFERENCE_BUILD]}
runs=${2:-5}
reference=${3:-}
frequencies=${FREQUENCIES:-1000000}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive count" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[[ -x $python ]] || python=python3
for program in app/zchart touchstone/zchart-touchstone preview/zchart-svg bench/zchart_io_floor \
               bench/zchart_bench_generate_touchstone; do
  [[ -x $build/$program ]] || { echo "missing $build/$program (configure with -DZCHART_BUILD_BENCHMARKS=ON)" >&2; exit 2; }
  [[ -z $reference || $program == bench/* || -x $reference/$program ]] ||
    { echo "missing $reference/$program" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/zchart_bench_generate_touchstone" --frequencies "$frequencies" --seed 1 "$work/random.s2p"
"$build/touchstone/zchart-touchstone" -o "$work/random.dat" "$work/random.s2p"
"$build/app/zchart" "$work/random.dat" "$work/random.plt" >/dev/null
"$python" "$here/generate_sweep.py" --points "$frequencies" "$work/few.s1p"
"$build/touchstone/zchart-touchstone" -o "$work/few.dat" "$work/few.s1p"
"$build/app/zchart" "$work/few.dat" "$work/few.plt" >/dev/null

# name | program | options | input; the output is the last argument.
cases=(
  "touchstone S11|touchstone/zchart-touchstone||random.s2p"
  "touchstone S11 --bands|touchstone/zchart-touchstone|--bands 1GHz,2GHz|random.s2p"
  "touchstone --port 1,2|touchstone/zchart-touchstone|--port 1,2|random.s2p"
  "svg random|preview/zchart-svg||random.plt"
  "svg random --every-stroke|preview/zchart-svg|--every-stroke|random.plt"
  "svg few|preview/zchart-svg||few.plt"
  "svg few --every-stroke|preview/zchart-svg|--every-stroke|few.plt"
)

# Sets `command` to case `index` of the build `from`, writing `output`.
case_command() {
  local from=$1 index=$2 output=$3 name program options input
  IFS='|' read -r name program options input <<<"${cases[$index]}"
  local -a words=()
  read -ra words <<<"$options"
  if [[ $program == touchstone/* ]]; then
    command=("$from/$program" "${words[@]}" -o "$output" "$work/$input")
  else
    command=("$from/$program" "${words[@]}" "$work/$input" "$output")
  fi
}
run_case() {
  case_command "$@"
  "${command[@]}" 2>/dev/null
}

milliseconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'; }

# Each run writes a new file: emptying the last one would make the file
# system flush it on close, tens of milliseconds of noise.
for ((round = 1; round <= runs; round++)); do
  for index in "${!cases[@]}"; do
    IFS='|' read -r _ _ _ input <<<"${cases[$index]}"
    rm -f "$work"/out.* "$work"/floor.*
    start=$EPOCHREALTIME
    run_case "$build" "$index" "$work/out.$index"
    end=$EPOCHREALTIME
    milliseconds "$start" "$end" >>"$work/times.$index"
    bytes=$(stat -c %s "$work/out.$index")
    start=$EPOCHREALTIME
    "$build/bench/zchart_io_floor" "$work/$input" "$work/floor.$index" "$bytes"
    end=$EPOCHREALTIME
    milliseconds "$start" "$end" >>"$work/floor_times.$index"
    if [[ -n $reference ]]; then
      rm -f "$work"/reference.*
      start=$EPOCHREALTIME
      run_case "$reference" "$index" "$work/reference.$index"
      end=$EPOCHREALTIME
      milliseconds "$start" "$end" >>"$work/reference_times.$index"
    fi
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { paste -d' ' "$1" "$2" | awk '{ print $1 / $2 }'; }

echo "inputs: random.s2p $(stat -c %s "$work/random.s2p") bytes, random.plt $(stat -c %s "$work/random.plt")" \
  "bytes, few.plt $(stat -c %s "$work/few.plt") bytes; $runs rounds"
header=$(printf '%-28s %9s %9s %7s %13s %8s' case ms floor_ms ratio "ratio spread" peak_kb)
[[ -n $reference ]] && header+=$(printf ' %9s %9s %s' ref_ms ref_ratio identical)
echo "$header"
for index in "${!cases[@]}"; do
  IFS='|' read -r name _ _ _ <<<"${cases[$index]}"
  rm -f "$work"/out.*
  case_command "$build" "$index" "$work/out.$index"
  /usr/bin/time -f %M -o "$work/peak" "${command[@]}" 2>/dev/null
  peak=$(cat "$work/peak")
  line=$(printf '%-28s %9s %9s %7s %13s %8s' "$name" "$(median <"$work/times.$index")" \
    "$(median <"$work/floor_times.$index")" "$(ratios "$work/times.$index" "$work/floor_times.$index" | median)" \
    "$(ratios "$work/times.$index" "$work/floor_times.$index" | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.2f-%.2f", a, b }')" \
    "$peak")
  if [[ -n $reference ]]; then
    rm -f "$work"/reference.*
    run_case "$reference" "$index" "$work/reference.$index"
    same=no
    cmp -s "$work/out.$index" "$work/reference.$index" && same=yes
    line+=$(printf ' %9s %9s %s' "$(median <"$work/reference_times.$index")" \
      "$(ratios "$work/reference_times.$index" "$work/floor_times.$index" | median)" "$same")
  fi
  echo "$line"
done
