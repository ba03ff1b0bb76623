#!/usr/bin/env bash
# gpx2weg benchmark: makes GPX files of 10,000, 100,000 and 1,000,000 track
# points (with 100 waypoints and 10 routes of 20 points), converts each, and
# reports wall time and peak memory (GNU time) beside a similar text export
# of the same file by Debian's gpsbabel:
#   gpsbabel -i gpx -f in.gpx -o garmin_txt -F out.txt
# Targets: peak memory under 8 MiB and flat from 10,000 to 1,000,000 points;
# at least 10 times faster than that call. The last row has the waypoints and
# routes after the track, which gpx2weg sorts through scratch files.
#
# Usage: bench/gpx2weg_bench.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
binary=$build/gpx2weg
[[ -x $binary ]] || { echo "no $binary: build first" >&2; exit 1; }
"$root/scripts/install-deps.sh" --bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

printf "%-15s %8s | %10s %9s | %10s %9s | %7s\n" points "GPX MiB" "gpx2weg s" "peak MiB" \
  "gpsbabel s" "peak MiB" speedup
for n in 10000 100000 1000000 1000000-mixed; do
  dir=$work/$n
  mkdir -p "$dir"
  if [[ $n == *-mixed ]]; then
    python3 "$root/bench/make_gpx.py" --mixed "${n%-mixed}" "$dir/in.gpx"
  else
    python3 "$root/bench/make_gpx.py" "$n" "$dir/in.gpx"
  fi
  size=$(stat -c %s "$dir/in.gpx")
  read -r ours our_peak < <(cd "$dir" && measure "$binary" --force in.gpx)
  read -r theirs their_peak < <(cd "$dir" && measure gpsbabel -i gpx -f in.gpx -o garmin_txt -F out.txt)
  speedup=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }')
  printf "%-15s %8s | %10s %9s | %10s %9s | %7s\n" "$n" "$(mib $((size / 1024)))" "$ours" \
    "$(mib "$our_peak")" "$theirs" "$(mib "$their_peak")" "$speedup"
done
