#!/usr/bin/env bash
# Peak memory of gpx2weg and of wegplot -i on hostile GPX (made by
# bench/make_hostile_gpx.py and piped in, so no file of a gigabyte is
# written): deep nesting, one huge attribute, text and comments, long
# names, a tag of many attributes. Prints a Markdown table: each input, the
# exit status and the peak memory (GNU time) of each program, and the first
# words of gpx2weg's message. Target: under 32 MiB on every row.
#
# Usage: bench/gpx_limits_bench.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for program in gpx2weg wegplot; do
  [[ -x $build/$program ]] || { echo "no $build/$program: build first" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cases=(
  "deep 16000000" "attribute 1000000000" "attribute 1500000" "text 2000000"
  "passed 100000000" "comment 3000000" "blanks 100000000" "attributes 2090000"
  "names 20" "mixed 2050000"
)
# "STATUS PEAK_KIB" of one program reading the GPX from standard input.
peak() {
  local kind=$1 size=$2
  shift 2
  /usr/bin/python3 "$root/bench/make_hostile_gpx.py" "$kind" "$size" |
    /usr/bin/time -f '%x %M' -o time.txt "$@" >/dev/null 2>message.txt || true
  tail -1 time.txt  # after "Command exited with non-zero status N"
}
echo "| input | gpx2weg exit | gpx2weg peak KiB | wegplot exit | wegplot peak KiB | message |"
echo "|---|---|---|---|---|---|"
for c in "${cases[@]}"; do
  read -r kind size <<<"$c"
  read -r g_status g_peak < <(peak "$kind" "$size" "$build/gpx2weg" -o out.dat --force /dev/stdin)
  message=$(head -c 90 message.txt | head -1)
  read -r w_status w_peak < <(peak "$kind" "$size" "$build/wegplot" -i - -o out.dxf)
  echo "| $kind $size | $g_status | $g_peak | $w_status | $w_peak | ${message:-} |"
done
