#!/usr/bin/env bash
# gpx2weg benchmark: makes GPX files of 10,000, 100,000 and 1,000,000 track
# points (with 100 waypoints and 10 routes of 20 points), and converts each
# RUNS times, interleaved with a similar text export of the same file by
# Debian's gpsbabel:
#   gpsbabel -i gpx -f in.gpx -o garmin_txt -F out.txt
# and with expat alone on it (bench/expat_floor.cpp: the least that reading
# the file with expat costs). Each run writes a new output, as a first
# conversion does: with --force over an existing WEG.DAT, gpx2weg also
# waits until the new one is safe on disk, which gpsbabel does not do.
# Reports the median wall time
# and the largest peak memory (GNU time) of each, gpsbabel's time over
# gpx2weg's, and over expat's alone. Targets: peak memory under 8 MiB and
# flat from 10,000 to 1,000,000 points; at least 10 times faster than that
# call. The last row has the waypoints and routes after the track, which
# gpx2weg sorts through scratch files.
#
# Usage: bench/gpx2weg_bench.sh [BUILD_DIR [RUNS]]   (build/ and 5 runs by default)
# Build with -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail
export LC_ALL=C  # a decimal point in the shell's clock and in awk
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
binary=$build/gpx2weg
floor=$build/expat_floor
[[ -x $binary ]] || { echo "no $binary: build first" >&2; exit 1; }
[[ -x $floor ]] || { echo "no $floor: build with WEGPLOT_BENCHMARKS=ON" >&2; exit 1; }
"$root/scripts/install-deps.sh" --bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
largest() { sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }'; }
secs() { awk -v s="$1" 'BEGIN { printf "%.3g", s }'; }

printf "%-15s %8s | %10s %9s | %10s %9s | %7s | %8s %7s\n" points "GPX MiB" "gpx2weg s" \
  "peak MiB" "gpsbabel s" "peak MiB" speedup "expat s" "bound"
for n in 10000 100000 1000000 1000000-mixed; do
  dir=$work/$n
  mkdir -p "$dir"
  if [[ $n == *-mixed ]]; then
    python3 "$root/bench/make_gpx.py" --mixed "${n%-mixed}" "$dir/in.gpx"
  else
    python3 "$root/bench/make_gpx.py" "$n" "$dir/in.gpx"
  fi
  size=$(stat -c %s "$dir/in.gpx")
  cd "$dir"
  for ((i = 0; i < runs; i++)); do
    rm -f WEG.DAT out.txt
    times=ours.t peaks=ours.m measure_once "$binary" in.gpx
    times=theirs.t peaks=theirs.m measure_once gpsbabel -i gpx -f in.gpx -o garmin_txt -F out.txt
    times=floor.t peaks=floor.m measure_once "$floor" in.gpx
  done
  ours=$(median <ours.t) theirs=$(median <theirs.t) alone=$(median <floor.t)
  printf "%-15s %8s | %10s %9s | %10s %9s | %7s | %8s %7s\n" "$n" "$(mib $((size / 1024)))" \
    "$(secs "$ours")" "$(mib "$(largest <ours.m)")" "$(secs "$theirs")" \
    "$(mib "$(largest <theirs.m)")" "$(ratio "$theirs" "$ours")" "$(secs "$alone")" \
    "$(ratio "$theirs" "$alone")"
  cd "$work"
done
echo "Times: medians of $runs interleaved runs, seconds; bound: gpsbabel over expat alone."
