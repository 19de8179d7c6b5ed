#!/usr/bin/env bash
# Checks that two builds' companions write the same bytes: zchart-touchstone
# on every Touchstone file of the examples and of scikit-rf's data (each port,
# default bands and --bands; data file, messages and exit status), and
# zchart-svg on zchart's plot of each (each line once and every stroke).
# Prints each difference and a count; exits 1 when any.
#
# usage: bench/companion_identity.sh BUILD_DIR REFERENCE_BUILD [MORE_FILES...]
set -uo pipefail

build=${1:?usage: bench/companion_identity.sh BUILD_DIR REFERENCE_BUILD [MORE_FILES...]}
reference=${2:?usage: bench/companion_identity.sh BUILD_DIR REFERENCE_BUILD [MORE_FILES...]}
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t files < <({
  find "$here/../examples" -iname '*.s[0-9]*p' -o -iname '*.ts'
  find /usr/lib/python3/dist-packages/skrf -iname '*.s[0-9]*p' 2>/dev/null
  printf '%s\n' "$@"
} | sort)

checked=0
differences=0
# Runs one program of both builds with the same arguments, OUTPUT last.
compare() {
  local program=$1
  shift
  local -a arguments=("$@")
  local last=$((${#arguments[@]} - 1))
  for side in build reference; do
    local from=$build
    [[ $side == reference ]] && from=$reference
    arguments[$last]=$work/$side.out
    rm -f "$work/$side.out"
    "$from/$program" "${arguments[@]}" >"$work/$side.stdout" 2>"$work/$side.stderr"
    echo "$?" >"$work/$side.status"
    sed -i "s|$work/$side.out|OUTPUT|g" "$work/$side.stderr"
  done
  checked=$((checked + 1))
  for part in out stdout stderr status; do
    if ! cmp -s "$work/build.$part" "$work/reference.$part"; then
      [[ ! -e $work/build.$part && ! -e $work/reference.$part ]] && continue
      echo "differs ($part): $program ${arguments[*]:0:$last}"
      differences=$((differences + 1))
      return
    fi
  done
}

for file in "${files[@]}"; do
  ports=$(basename "$file" | sed -n 's/.*\.[sS]\([0-9]*\)[pP]$/\1/p')
  [[ -z $ports || $ports -gt 4 ]] && ports=1
  for ((port = 1; port <= ports; port++)); do
    compare touchstone/zchart-touchstone --port "$port" -o "$work/x" "$file"
    compare touchstone/zchart-touchstone --port "$port" --bands 1GHz,2GHz -o "$work/x" "$file"
  done
  if "$reference/touchstone/zchart-touchstone" -o "$work/trace.dat" "$file" 2>/dev/null &&
     "$reference/app/zchart" "$work/trace.dat" "$work/trace.plt" >/dev/null 2>&1; then
    compare preview/zchart-svg "$work/trace.plt" "$work/x"
    compare preview/zchart-svg --every-stroke "$work/trace.plt" "$work/x"
  fi
done
echo "$checked runs compared, $differences differ"
[[ $differences -eq 0 ]]
