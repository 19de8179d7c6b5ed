#!/usr/bin/env bash
# Fuzzes one target for a while: fuzz/run.sh run_sequence|number|hpgl_reader|touchstone|marker_file [seconds]
# Needs the fuzz build: cmake --preset fuzz && cmake --build --preset fuzz
# New inputs go to a scratch folder; the committed corpus is only read.
# A crash leaves crash-* in the current folder: copy it into the corpus.
# ZCHART_FUZZ_SEED fixes libFuzzer's seed, so that a run can be repeated.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh run_sequence|number|hpgl_reader|touchstone|marker_file [seconds]}
seconds=${2:-60}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"build-fuzz/fuzz/zchart_${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  ${ZCHART_FUZZ_SEED:+-seed="$ZCHART_FUZZ_SEED"} \
  "$scratch" "fuzz/corpus/$target"
