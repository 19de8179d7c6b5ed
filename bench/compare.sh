#!/usr/bin/env bash
# Times zchart against the I/O floor and the straightforward port on one data
# file, in alternation, and prints the medians, the ratios and peak RSS.
# Usage: bench/compare.sh [-b BUILD_DIR] DATAFILE [RUNS]
# The build folder is -b, else $ZCHART_BUILD_DIR, else build/ beside bench/.
# The plot files go to a folder made by mktemp -d (TMPDIR picks where).
set -euo pipefail

build_dir="${ZCHART_BUILD_DIR:-$(dirname "$0")/../build}"
if [[ "${1:-}" == "-b" ]]; then
  build_dir="${2:?-b needs a build folder}"
  shift 2
fi
data_file="${1:?usage: compare.sh [-b BUILD_DIR] DATAFILE [RUNS]}"
runs="${2:-5}"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive count" >&2; exit 2; }
[[ -r "$data_file" ]] || { echo "cannot read $data_file" >&2; exit 2; }

zchart="$build_dir/app/zchart"
floor="$build_dir/bench/zchart_io_floor"
port="$build_dir/bench/zchart_straight_port"
for program in "$zchart" "$floor" "$port"; do
  [[ -x "$program" ]] || { echo "missing $program (build first, or give -b)" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An untimed run warms the page cache and gives the plot's size for the floor.
"$zchart" "$data_file" "$work/zchart.plt" >/dev/null || { echo "zchart refused $data_file" >&2; exit 1; }
plot_bytes="$(stat -c %s "$work/zchart.plt")"

# Appends the milliseconds of one run, by the shell's clock, to the
# program's record. Nothing else runs inside the timed part: /usr/bin/time
# around the run would add its own start and exit, about 4 ms here, a tenth
# of the floor, and so make zchart look closer to it than it is.
timed() {
  local record="$1"
  shift
  local start="$EPOCHREALTIME"
  "$@" >/dev/null
  local end="$EPOCHREALTIME"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }' >>"$work/$record"
}

# Each run writes a new file: emptying the last run's plot would make the
# file system flush it on close, tens of milliseconds of noise.
for ((run = 1; run <= runs; run++)); do
  rm -f "$work"/*.plt
  timed zchart.times "$zchart" "$data_file" "$work/zchart.plt"
  timed floor.times "$floor" "$data_file" "$work/floor.plt" "$plot_bytes"
  timed port.times "$port" "$data_file" "$work/port.plt"
done
identical=no
cmp -s "$work/zchart.plt" "$work/port.plt" && identical=yes

# Peak RSS from one more run of each, untimed.
peak() {
  local program="$1"
  shift
  rm -f "$work"/*.plt
  /usr/bin/time -f %M -o "$work/$program.peak" "$@" >/dev/null
  cat "$work/$program.peak"
}
zchart_kb="$(peak zchart "$zchart" "$data_file" "$work/zchart.plt")"
floor_kb="$(peak floor "$floor" "$data_file" "$work/floor.plt" "$plot_bytes")"
port_kb="$(peak port "$port" "$data_file" "$work/port.plt")"

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of the ratios of the runs of one round, which keeps the ratio
# steady when the machine's speed drifts between rounds.
paired() { paste -d' ' "$work/$1.times" "$work/$2.times" | awk '{ print $1 / $2 }' | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

zchart_ms="$(median <"$work/zchart.times")"
floor_ms="$(median <"$work/floor.times")"
port_ms="$(median <"$work/port.times")"

echo "data file: $data_file ($(stat -c %s "$data_file") bytes), plot: $plot_bytes bytes, runs: $runs"
printf '%-22s %11s %12s\n' program median_ms peak_rss_kb
printf '%-22s %11s %12s\n' zchart "$zchart_ms" "$zchart_kb"
printf '%-22s %11s %12s\n' zchart_io_floor "$floor_ms" "$floor_kb"
printf '%-22s %11s %12s\n' zchart_straight_port "$port_ms" "$port_kb"
echo "zchart/floor: $(paired zchart floor)   port/zchart: $(paired port zchart)   (medians of each round's ratios)"
echo "zchart/floor: $(ratio "$zchart_ms" "$floor_ms")   port/zchart: $(ratio "$port_ms" "$zchart_ms")   (ratios of the medians)"
echo "port's plot identical to zchart's: $identical"
