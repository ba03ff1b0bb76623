#!/usr/bin/env bash
# Whole-conversion benchmark: makes WEG.DAT files of 10,000, 100,000 and
# 1,000,000 track points, converts each with output redirected, and reports
# wall time, peak memory and the ratio to the I/O floor measured in the same
# run: reading the same input with cat and writing as many bytes as WEG.DXF
# holds with head.
#
# Usage: bench/conversion_bench.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
binary=$build/wegplot
[[ -x $binary ]] || { echo "no $binary: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

printf "%-10s %10s %10s %12s %10s %8s\n" points "wall s" "peak MiB" "DXF MiB" "floor s" ratio
for n in 10000 100000 1000000; do
  dir=$work/$n
  mkdir -p "$dir"
  python3 "$root/bench/make_weg_dat.py" "$n" "$dir/WEG.DAT"
  (cd "$dir" && "$binary" >/dev/null)
  bytes=$(stat -c %s "$dir/WEG.DXF")
  read -r wall peak < <(cd "$dir" && measure "$binary")
  floor_cmd="cat WEG.DAT >/dev/null && head -c $bytes /dev/zero >FLOOR.OUT"
  read -r floor _ < <(cd "$dir" && measure sh -c "$floor_cmd")
  ratio=$(awk -v a="$wall" -v b="$floor" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
  printf "%-10s %10s %10.1f %12.1f %10s %8s\n" "$n" "$wall" "$(awk -v k="$peak" 'BEGIN{print k/1024}')" \
    "$(awk -v b="$bytes" 'BEGIN{print b/1048576}')" "$floor" "$ratio"
done
