#!/usr/bin/env bash
# The timing tools must measure the same work as zchart: zchart accepts every
# generated file, the port writes zchart's plot byte for byte, and the floor
# writes exactly the bytes asked of it.
# Usage: tools_test.sh ZCHART GENERATOR FLOOR PORT
set -euo pipefail
zchart="$1" generator="$2" floor="$3" port="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Options and seed of each generated file.
cases=(
  "1|"
  "2|--crlf"
  "3|--exponent"
  "4|--long-mantissa"
  "5|--exponent --long-mantissa --crlf"
)
for entry in "${cases[@]}"; do
  seed="${entry%%|*}" options="${entry#*|}"
  read -ra flags <<<"$options"
  "$generator" --points 50000 --seed "$seed" "${flags[@]}" "$work/data"
  "$zchart" "$work/data" "$work/zchart.plt" >"$work/zchart.out" || fail "zchart refused the file of [$options]"
  "$port" "$work/data" "$work/port.plt" >"$work/port.out" || fail "the port refused the file of [$options]"
  cmp -s "$work/zchart.plt" "$work/port.plt" || fail "plots differ for [$options]"
  cmp -s "$work/zchart.out" "$work/port.out" || fail "console output differs for [$options]"
  [[ "$(wc -l <"$work/zchart.plt")" -eq 50017 ]] || fail "zchart's plot of [$options] is not 50000 marks"
done

# Below, at and above one block, and more than the data file holds.
printf 'small input' >"$work/small"
for bytes in 0 1 1048575 1048576 3145729; do
  "$floor" "$work/small" "$work/floor.out" "$bytes" || fail "the floor failed for $bytes bytes"
  [[ "$(stat -c %s "$work/floor.out")" -eq "$bytes" ]] || fail "the floor wrote the wrong size for $bytes bytes"
done
if "$floor" "$work/small" "$work/floor.out" 12x 2>/dev/null; then fail "the floor took a malformed size"; fi

[[ "$failures" -eq 0 ]] && echo "all tool checks passed"
exit "$((failures > 0))"
