#!/bin/bash
# Compares two builds of one Google Benchmark program, round by round: each
# round runs the reference and then the other, and each benchmark's figure
# is the median of the rounds' time ratios (other to reference) with their
# spread, so that load shared with other work falls on both sides alike.
#
# usage: bench/micro_pairs.sh REFERENCE_PROGRAM PROGRAM [ROUNDS] [FILTER]
#   e.g. bench/micro_pairs.sh ref/bench/zchart_shortest_double_bench \
#          build/bench/zchart_shortest_double_bench 15 WriteShortestDouble
set -euo pipefail

reference=${1:?usage: bench/micro_pairs.sh REFERENCE_PROGRAM PROGRAM [ROUNDS] [FILTER]}
program=${2:?usage: bench/micro_pairs.sh REFERENCE_PROGRAM PROGRAM [ROUNDS] [FILTER]}
rounds=${3:-15}
filter=${4:-.}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive count" >&2; exit 2; }

# One line a benchmark: its name and its time, in the program's own unit.
times() { "$1" --benchmark_filter="$filter" --benchmark_min_time=0.1 2>/dev/null | awk '/^BM_/ { print $1, $2 }'; }

for _ in $(seq "$rounds"); do
  times "$reference" | sed 's/^/reference /'
  times "$program" | sed 's/^/program /'
done | awk '
  $1 == "reference" { reference[$2] = $3; next }
  { ratios[$2] = ratios[$2] " " $3 / reference[$2] }
  END {
    printf "%-44s %8s %15s %6s\n", "benchmark", "ratio", "spread", "rounds"
    for (name in ratios) {
      count = split(ratios[name], sorted, " ")
      for (i = 2; i <= count; ++i) {
        value = sorted[i]
        for (j = i - 1; j >= 1 && sorted[j] > value; --j) sorted[j + 1] = sorted[j]
        sorted[j + 1] = value
      }
      median = count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
      printf "%-44s %8.3f %7.3f-%-7.3f %6d\n", name, median, sorted[1], sorted[count], count
    }
  }' | { read -r header; echo "$header"; sort; }
