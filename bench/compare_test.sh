#!/usr/bin/env bash
# compare.sh must run all three programs on a generated file and print both
# ratios, every peak RSS and the port's verdict.
# Usage: compare_test.sh BUILD_DIR GENERATOR
set -euo pipefail
build_dir="$1" generator="$2"
[[ -x /usr/bin/time ]] || { echo "no /usr/bin/time (Debian's package time): skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$generator" --points 20000 --seed 7 "$work/data"
TMPDIR="$work" bash "$(dirname "$0")/compare.sh" -b "$build_dir" "$work/data" 3 >"$work/report"
cat "$work/report"
number='[0-9]+(\.[0-9]+)?'
for line in "zchart +$number +[0-9]+" "zchart_io_floor +$number +[0-9]+" "zchart_straight_port +$number +[0-9]+" \
  "zchart/floor: $number +port/zchart: $number +\(medians of each round's ratios\)" \
  "zchart/floor: $number +port/zchart: $number +\(ratios of the medians\)" "port's plot identical to zchart's: yes"; do
  grep -Eq "^$line\$" "$work/report" || { echo "FAIL: no line matching: $line"; exit 1; }
done
# Its own folder of plots is gone.
[[ "$(find "$work" -mindepth 1 -maxdepth 1 -type d | wc -l)" -eq 0 ]] || { echo "FAIL: compare.sh left its plots"; exit 1; }
echo "compare.sh reports every figure"
