#!/usr/bin/env bash
# Times zchart against the I/O floor and the straightforward port on one data
# file, in alternation, and prints the medians, their ratios and peak RSS.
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

# Appends "seconds peak_kb milliseconds" of one run to the program's record.
# time's %e has only centiseconds, too coarse for the floor, so the shell's
# clock also times each run (that figure includes time's own start and exit,
# a few milliseconds).
timed() {
  local record="$1"
  shift
  local start="$EPOCHREALTIME"
  /usr/bin/time -f '%e %M' -o "$work/last" "$@" >/dev/null
  local end="$EPOCHREALTIME"
  printf '%s %s\n' "$(cat "$work/last")" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" \
    >>"$work/$record"
}

# Each run writes a new file: emptying the last run's plot would make the
# file system flush it on close, tens of milliseconds of noise.
for ((run = 1; run <= runs; run++)); do
  rm -f "$work"/*.plt
  timed zchart.times "$zchart" "$data_file" "$work/zchart.plt"
  timed floor.times "$floor" "$data_file" "$work/floor.plt" "$plot_bytes"
  timed port.times "$port" "$data_file" "$work/port.plt"
done

# The median of one column of a record.
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { cut -d' ' -f2 "$1" | sort -g | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

for program in zchart floor port; do
  declare "${program}_s=$(median "$work/$program.times" 1)"
  declare "${program}_ms=$(median "$work/$program.times" 3)"
done
identical=no
cmp -s "$work/zchart.plt" "$work/port.plt" && identical=yes

echo "data file: $data_file ($(stat -c %s "$data_file") bytes), plot: $plot_bytes bytes, runs: $runs"
printf '%-22s %10s %11s %12s\n' program median_s median_ms peak_rss_kb
printf '%-22s %10s %11s %12s\n' zchart "$zchart_s" "$zchart_ms" "$(peak "$work/zchart.times")"
printf '%-22s %10s %11s %12s\n' zchart_io_floor "$floor_s" "$floor_ms" "$(peak "$work/floor.times")"
printf '%-22s %10s %11s %12s\n' zchart_straight_port "$port_s" "$port_ms" "$(peak "$work/port.times")"
echo "zchart/floor: $(ratio "$zchart_ms" "$floor_ms")   port/zchart: $(ratio "$port_ms" "$zchart_ms")   (from median_ms)"
echo "zchart/floor: $(ratio "$zchart_s" "$floor_s")   port/zchart: $(ratio "$port_s" "$zchart_s")   (from median_s)"
echo "port's plot identical to zchart's: $identical"
