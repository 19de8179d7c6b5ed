#!/usr/bin/env bash
# Writes a generated data file in each form zchart_bench_generate knows into
# FOLDER, for comparing plots across builds and paths: the plain form (one
# blank between values, LF, the record lines a native x86-64 build reads
# whole, which no shipped example is), CR LF, exponents, and long mantissas
# with CR LF. Each form has a seed of its own (7 to 10), or SEED for all.
# Usage: bench/generate_forms.sh GENERATOR FOLDER [POINTS [SEED]]
set -euo pipefail
usage="usage: generate_forms.sh GENERATOR FOLDER [POINTS [SEED]]"
generator="${1:?$usage}"
folder="${2:?$usage}"
points="${3:-200000}"
seed="${4:-}"
mkdir -p "$folder"
"$generator" --points "$points" --seed "${seed:-7}" "$folder/single-blank.dat"
"$generator" --points "$points" --seed "${seed:-8}" --crlf "$folder/crlf.dat"
"$generator" --points "$points" --seed "${seed:-9}" --exponent "$folder/exponent.dat"
"$generator" --points "$points" --seed "${seed:-10}" --crlf --long-mantissa "$folder/long-mantissa.dat"
