#!/usr/bin/env bash
# Benchmark of drawings in a coordinate system: on the trip data of
# bench/make_weg_dat.py (20 waypoints, N track points, two routes) it times
# wegplot in the default mode and with --crs, interleaved round by round in
# one folder, and takes each one's peak memory and operator new calls in one
# more run (bench/run_stats.cpp, preloaded). Prints a Markdown table: the
# median wall times, the ratio of medians and the median of the round-by-
# round ratios, which a shared machine's drift moves less.
#
# Usage: bench/crs_bench.sh BUILD_DIR [RUNS] [CRS]   (RUNS 7, CRS utm)
#   SIZES="100000 1000000" bench/crs_bench.sh build-release 9 EPSG:2056
# Build with -DCMAKE_BUILD_TYPE=Release.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 1 ]] || { sed -n 's/^# Usage: //p' "$0" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=${2:-7}
crs=${3:-utm}
sizes=${SIZES:-100000 1000000}
python=/usr/bin/python3
wegplot=$build/wegplot
stats_library=$build/librun_stats.so

die() { echo "crs_bench.sh: $*" >&2; exit 1; }
[[ -x $wegplot ]] || die "no $wegplot: build first"
[[ -f $stats_library ]] || die "no $stats_library: build with WEGPLOT_BENCHMARKS=ON"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wegplot-crs-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

timed() { "$python" "$root/bench/timed_run.py" "$@"; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# "new_calls peak_kib" of one run under the stats library.
run_stats() {
  rm -f run.stats
  LD_PRELOAD=$stats_library WEGPLOT_RUN_STATS=$PWD/run.stats "$@" >/dev/null 2>&1 ||
    die "$* failed under the stats library"
  cat run.stats
}

echo "| points | default s | --crs=$crs s | ratio of medians | paired ratio | default peak MiB | --crs peak MiB | default new | --crs new |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for n in $sizes; do
  mkdir "$scratch/$n"
  cd "$scratch/$n"
  "$python" "$root/bench/make_weg_dat.py" "$n" WEG.DAT
  "$wegplot" --crs="$crs" >/dev/null 2>&1 || die "--crs=$crs failed on $n points"
  : >plain.t
  : >crs.t
  for ((i = 0; i < runs; i++)); do
    timed "$wegplot" >>plain.t
    timed "$wegplot" --crs="$crs" >>crs.t
  done
  read -r plain_new plain_kib < <(run_stats "$wegplot")
  read -r crs_new crs_kib < <(run_stats "$wegplot" --crs="$crs")
  plain=$(median <plain.t)
  georef=$(median <crs.t)
  paired=$(paste crs.t plain.t | awk '{ print $1 / $2 }' | median)
  awk -v n="$n" -v p="$plain" -v c="$georef" -v r="$paired" -v pk="$plain_kib" -v ck="$crs_kib" \
      -v pn="$plain_new" -v cn="$crs_new" \
      'BEGIN { printf "| %d | %.3f | %.3f | %.2f | %.2f | %.1f | %.1f | %d | %d |\n", n, p, c, c / p, r, pk / 1024, ck / 1024, pn, cn }'
done
