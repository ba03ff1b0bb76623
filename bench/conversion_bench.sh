#!/usr/bin/env bash
# Whole-conversion benchmark. For each kind of track and each size it makes a
# WEG.DAT (20 waypoints, N track points of that kind, two routes; kinds as
# bench/make_weg_dat.py --kind has them: walk, trip, globe, real, ship, hike) and
# measures, interleaved and in one folder:
#   - wegplot with its output redirected: wall time;
#   - the two-pass floor: read WEG.DAT; write and read back a file the size of
#     the point file; write a file the size of WEG.DXF; all with dd bs=64K;
#   - the one-pass floor: the same without the point file;
#   - wegplot in an 80x25 pseudo-terminal;
#   - at 1,000,000 points, ogr2ogr -f DXF on a GPX of the same data (a VRT
#     union of all its layers);
# and, in one more run each, operator new calls and peak resident memory
# (bench/run_stats.cpp, preloaded). Times are medians of RUNS runs; the
# ratios are wall time over each floor, the terminal run over the redirected
# one, and ogr2ogr over wegplot, each a ratio of medians; the two paired
# ones are medians of the ratios within each round instead, which a shared
# machine's drift moves less. Prints Markdown tables on standard output, and
# progress with every run's time on standard error.
#
# Usage: bench/conversion_bench.sh BUILD_DIR [RUNS]     (RUNS defaults to 5)
#   SIZES="10000 1000000" KINDS="trip globe" bench/conversion_bench.sh build-release 3
# The kind "real" repeats the recordings in REAL_DATA (default
# ../shared/data/weg beside the repository) and is left out without them.
# With BENCH_DATA set, the generated files are kept in that folder and taken
# from there by later runs, so two builds can be measured on the same data.
# Build with -DCMAKE_BUILD_TYPE=Release. Scratch files go to a folder under
# $TMPDIR (default /tmp), removed at the end: about 4 GB at 10,000,000 points.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 1 ]] || { sed -n 's/^# Usage: //p' "$0" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=${2:-5}
sizes=${SIZES:-10000 1000000 10000000}
kinds=${KINDS:-walk trip globe real ship hike}
real_data=${REAL_DATA:-$root/../shared/data/weg}
data_cache=${BENCH_DATA:-}
readonly peer_size=1000000
readonly pty_rows=25 pty_cols=80
python=/usr/bin/python3  # Debian's: it has the GDAL bindings the peer needs
wegplot=$build/wegplot
stats_library=$build/librun_stats.so

die() { echo "conversion_bench.sh: $*" >&2; exit 1; }
note() { echo "$*" >&2; }
[[ -x $wegplot ]] || die "no $wegplot: build first"
[[ -f $stats_library ]] || die "no $stats_library: build with WEGPLOT_BENCHMARKS=ON"
have_peer=false
if command -v ogr2ogr >/dev/null; then have_peer=true; fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wegplot-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Wall time of one run of a command, in seconds (bench/timed_run.py).
timed() { "$python" "$root/bench/timed_run.py" "$@"; }
# Median of the numbers on stdin, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The median of the ratios of two commands' times round by round (line by
# line of their files): each round's runs are close in time, so drift on a
# shared machine cancels out of the ratio.
#   paired_ratio a.t b.t -> median of a[i] / b[i]
paired_ratio() {
  paste "$1" "$2" | awk '{ print $1 / $2 }' | median
}
# Seconds to three significant digits: 0.0207431 -> 0.0207.
secs() { awk -v s="$1" 'BEGIN { printf "%.3g", s }'; }
# a / b to the given decimals.
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { printf "%.*f", d, a / b }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
kib_to_mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }
# Digits grouped by thousands: 1000000 -> 1,000,000.
grouped() { printf "%s" "$1" | rev | sed 's/[0-9]\{3\}/&,/g; s/,$//' | rev; }
# The count after a label on wegplot's final screen: "    Tracklog Record:  5" -> 5.
screen_count() { sed -n "s/^ *$1 Record: *\([0-9]*\).*/\1/p" "$2"; }

# Runs wegplot once under the stats library; prints "new_calls peak_kib".
run_stats() {
  rm -f run.stats
  LD_PRELOAD=$stats_library WEGPLOT_RUN_STATS=$PWD/run.stats "$@" >/dev/null 2>&1 ||
    die "$* failed under the stats library"
  [[ -s run.stats ]] || die "$* wrote no stats"
  cat run.stats
}

# A VRT that joins every layer of a GPX into one: the DXF driver takes one.
write_union_vrt() {
  local gpx=$1 layer
  echo '<OGRVRTDataSource><OGRVRTUnionLayer name="all">'
  for layer in waypoints routes tracks route_points track_points; do
    echo "<OGRVRTLayer name=\"$layer\"><SrcDataSource>$gpx</SrcDataSource><SrcLayer>$layer</SrcLayer></OGRVRTLayer>"
  done
  echo '</OGRVRTUnionLayer></OGRVRTDataSource>'
}

# dd writing exactly $1 bytes of zeros to $2 in 64 KiB blocks.
dd_write() { echo "dd if=/dev/zero of=$2 bs=64K count=$1 iflag=count_bytes status=none"; }
dd_read() { echo "dd if=$1 of=/dev/null bs=64K status=none"; }

files_table="| kind | points | WEG.DAT MiB | point file MiB | WEG.DXF MiB | records | operator new | new per record | peak RSS MiB |
|---|---:|---:|---:|---:|---:|---:|---:|---:|"
time_table="| kind | points | wegplot s | two-pass floor s | × two-pass | one-pass floor s | × one-pass | ${pty_cols}×$pty_rows pty s | pty × redirected | × two-pass, paired | pty × redirected, paired |
|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
peer_table="| kind | points | ogr2ogr s | ogr2ogr peak RSS MiB | ogr2ogr DXF MiB | × wegplot |
|---|---:|---:|---:|---:|---:|"
spread_table="| kind | peak RSS MiB, lowest | highest | spread MiB | 10,000,000 ÷ 1,000,000 time |
|---|---:|---:|---:|---:|"

for kind in $kinds; do
kind_option=(--kind "$kind")
if [[ $kind == real ]]; then
  if [[ ! -d $real_data ]]; then note "no $real_data: kind real left out"; continue; fi
  kind_option+=(--real "$real_data")
fi
peaks=()
declare -A walls=()
for n in $sizes; do
  dir=$scratch/$kind-$n
  mkdir "$dir"
  cd "$dir"
  peer=false
  if [[ $n == "$peer_size" && $have_peer == true ]]; then peer=true; fi

  gpx_option=()
  if $peer; then gpx_option=(--gpx WEG.GPX); fi
  cached=${data_cache:+$data_cache/$kind-$n}
  if [[ -n $cached && -f $cached.dat && ( $peer == false || -f $cached.gpx ) ]]; then
    note "$kind, $(grouped "$n") points: data from $cached"
    ln -s "$cached.dat" WEG.DAT
    if $peer; then ln -s "$cached.gpx" WEG.GPX; fi
  else
    note "$kind, $(grouped "$n") points: generating"
    "$python" "$root/bench/make_weg_dat.py" "$n" WEG.DAT "${kind_option[@]}" "${gpx_option[@]}"
    if [[ -n $cached ]]; then
      mkdir -p "$data_cache"
      mv WEG.DAT "$cached.dat" && ln -s "$cached.dat" WEG.DAT
      if $peer; then mv WEG.GPX "$cached.gpx" && ln -s "$cached.gpx" WEG.GPX; fi
    fi
  fi

  # A first run checks that every generated track point is read as one and
  # gives the size of WEG.DXF.
  "$wegplot" >screen.txt 2>&1 || die "wegplot failed on $n points"
  grep -q "completed!" screen.txt || die "wegplot did not complete on $n points"
  tracks=$(screen_count Tracklog screen.txt)
  [[ $tracks == "$n" ]] || die "wegplot read $tracks track points, the file holds $n"
  records=$((tracks + $(screen_count Waypoint screen.txt) + $(screen_count "Route(s)" screen.txt)))
  dxf_bytes=$(stat -c %s WEG.DXF)

  # The point file is deleted after a good run; with a folder in the place
  # of WEG.DXF, pass 2 fails to create its output and the point file stays.
  rm WEG.DXF
  mkdir WEG.DXF
  "$wegplot" >/dev/null 2>&1 || true
  [[ -f 'WEGPLOT.$$$' ]] || die "no point file left to measure"
  points_bytes=$(stat -c %s 'WEGPLOT.$$$')
  rm -rf WEG.DXF 'WEGPLOT.$$$' 'WEGPLOT.ER$'
  # Every timed run then replaces a WEG.DXF, as the floor replaces FLOOR.DXF.
  "$wegplot" >/dev/null 2>&1

  two_pass="$(dd_read WEG.DAT) && $(dd_write "$points_bytes" FLOOR.PTS) && $(dd_read FLOOR.PTS)"
  two_pass+=" && rm FLOOR.PTS && $(dd_write "$dxf_bytes" FLOOR.DXF)"
  one_pass="$(dd_read WEG.DAT) && $(dd_write "$dxf_bytes" FLOOR.DXF)"
  if $peer; then write_union_vrt WEG.GPX >union.vrt; fi

  note "$kind, $(grouped "$n") points: $runs timed runs"
  : >wegplot.t; : >two_pass.t; : >one_pass.t; : >pty.t; : >peer.t
  # The order turns by one each round, so that each command follows each
  # other one as often: a run pays for part of the writeback of the one
  # before it, over a gigabyte at 10,000,000 points.
  order=(wegplot two_pass one_pass pty)
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < ${#order[@]}; k++)); do
      case ${order[(i + k) % ${#order[@]}]} in
        wegplot) timed "$wegplot" >>wegplot.t ;;
        two_pass) timed sh -c "$two_pass" >>two_pass.t ;;
        one_pass) timed sh -c "$one_pass" >>one_pass.t ;;
        pty) timed --pty "${pty_rows}x$pty_cols" "$wegplot" >>pty.t ;;
      esac
    done
    if $peer; then
      rm -f PEER.DXF  # the DXF driver does not overwrite
      timed ogr2ogr -f DXF PEER.DXF union.vrt >>peer.t
    fi
  done
  for t in wegplot two_pass one_pass pty peer; do
    if [[ -s $t.t ]]; then note "  $t runs: $(sort -g $t.t | xargs printf '%.3g ')"; fi
  done
  wall=$(median <wegplot.t)
  walls[$n]=$wall
  two=$(median <two_pass.t)
  one=$(median <one_pass.t)
  pty=$(median <pty.t)

  stats=$(run_stats "$wegplot")
  read -r new_calls peak_kib <<<"$stats"
  peaks+=("$peak_kib")
  files_table+="
| $kind | $(grouped "$n") | $(mib "$(stat -L -c %s WEG.DAT)") | $(mib "$points_bytes") | $(mib "$dxf_bytes") \
| $(grouped "$records") | $(grouped "$new_calls") | $(ratio "$new_calls" "$records" 3) | $(kib_to_mib "$peak_kib") |"
  time_table+="
| $kind | $(grouped "$n") | $(secs "$wall") | $(secs "$two") | $(ratio "$wall" "$two") | $(secs "$one") \
| $(ratio "$wall" "$one") | $(secs "$pty") | $(ratio "$pty" "$wall" 3) \
| $(ratio "$(paired_ratio wegplot.t two_pass.t)" 1) | $(ratio "$(paired_ratio pty.t wegplot.t)" 1 3) |"

  if $peer; then
    peer_time=$(median <peer.t)
    stats=$(run_stats ogr2ogr -f DXF PEER2.DXF union.vrt)
    read -r _ peer_kib <<<"$stats"
    peer_table+="
| $kind | $(grouped "$n") | $(secs "$peer_time") | $(kib_to_mib "$peer_kib") | $(mib "$(stat -c %s PEER.DXF)") \
| $(ratio "$peer_time" "$wall" 1) |"
  fi
  cd "$scratch"
  rm -rf "$dir"
done
low=$(printf '%s\n' "${peaks[@]}" | sort -n | head -1)
high=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
growth="-"
if [[ -n ${walls[1000000]:-} && -n ${walls[10000000]:-} ]]; then
  growth=$(ratio "${walls[10000000]}" "${walls[1000000]}" 1)
fi
spread_table+="
| $kind | $(kib_to_mib "$low") | $(kib_to_mib "$high") | $(kib_to_mib $((high - low))) | $growth |"
unset walls
done

echo "Commit $(git -C "$root" rev-parse --short HEAD), $(nproc) cores, WEGPLOT_THREADS=${WEGPLOT_THREADS:-unset}:" \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)." \
  "Times: median of $runs runs, seconds."
echo
echo "$time_table"
echo
echo "$files_table"
echo
echo "$spread_table"
if [[ $have_peer != true ]]; then
  echo
  echo "ogr2ogr is not installed: no peer figures."
elif [[ " $sizes " == *" $peer_size "* ]]; then
  echo
  echo "$peer_table"
fi
