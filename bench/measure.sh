# Shared by the whole-program benchmarks (sourced). `measure_once CMD...`
# runs a command once, its output thrown away, and appends its wall time in
# seconds (from the shell's clock, to the millisecond) and its peak memory
# in KiB (GNU time) to the files named by the caller's variables `times` and
# `peaks`; a failing command stops the benchmark. `median` takes numbers on
# standard input, one a line.
#   times=ours.t peaks=ours.m measure_once ./gpx2weg in.gpx; median <ours.t

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure_once() {
  local stats start end peak
  stats=$(mktemp)
  start=$EPOCHREALTIME
  if ! /usr/bin/time -o "$stats" -f "%M" "$@" >/dev/null 2>&1; then
    echo "measure_once: $* failed" >&2
    rm -f "$stats"
    exit 1
  fi
  end=$EPOCHREALTIME
  read -r peak <"$stats"
  rm -f "$stats"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >>"$times"
  echo "$peak" >>"$peaks"
}
