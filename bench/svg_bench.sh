#!/bin/bash
# The size of zchart-svg's pictures and the time headless Chromium takes to
# show them (start, load, render, screenshot at the picture's own size), for
# zchart's example, a million generated points and a sweep of a million
# frequencies; the median of RUNS runs, and its ratio to the example's.
#
# usage: bench/svg_bench.sh BUILD_DIR [RUNS] [--every-stroke]
#   --every-stroke  also the pictures with every stroke drawn (slow: minutes)
set -euo pipefail

build=${1:?usage: bench/svg_bench.sh BUILD_DIR [RUNS] [--every-stroke]}
runs=${2:-3}
every=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
chromium=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $chromium ]]; then
  echo "Chromium is not on PATH (apt-get install chromium)" >&2
  exit 77
fi
python=/usr/bin/python3
[[ -x $python ]] || python=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/app/zchart" "$here/../examples/example.dat" "$work/example.plt" > /dev/null
"$build/bench/zchart_bench_generate" --points 1000000 --seed 1 "$work/points.dat"
"$build/app/zchart" "$work/points.dat" "$work/points.plt" > /dev/null
"$python" "$here/generate_sweep.py" --points 1000000 "$work/sweep.s1p"
"$build/touchstone/zchart-touchstone" -o "$work/sweep.dat" "$work/sweep.s1p"
"$build/app/zchart" "$work/sweep.dat" "$work/sweep.plt" > /dev/null

# Seconds for Chromium to show the picture, once.
show() {
  local svg=$1 size profile start end
  size=$(grep -o -m 1 'width="[0-9]*" height="[0-9]*"' "$svg" | tr -dc '0-9 ' | tr ' ' ',')
  profile=$(mktemp -d -p "$work")
  start=$(date +%s.%N)
  "$chromium" --headless --disable-gpu --no-sandbox --hide-scrollbars --force-device-scale-factor=1 \
    --no-first-run --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --screenshot="$work/shot.png" --window-size="$size" "file://$svg" \
    > /dev/null 2>&1
  end=$(date +%s.%N)
  rm -rf "$profile"
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %12s %10s %8s\n' picture "SVG bytes" "show s" "x example"
example_time=
for name in example points sweep; do
  for way in once every; do
    [[ $way == every && $every != --every-stroke ]] && continue
    options=()
    [[ $way == every ]] && options=(--every-stroke)
    svg="$work/$name-$way.svg"
    "$build/preview/zchart-svg" "${options[@]}" "$work/$name.plt" "$svg"
    time=$(for _ in $(seq "$runs"); do show "$svg"; done | median)
    [[ $name == example && $way == once ]] && example_time=$time
    printf '%-28s %12d %10.2f %8.2f\n' "$name ($way)" "$(stat -c %s "$svg")" "$time" \
      "$(echo "$time / $example_time" | bc -l)"
  done
done
