# Shared by the whole-program benchmarks (sourced): `measure CMD...` runs a
# command `runs` times (a variable of the caller) with its output thrown
# away and prints "median_seconds peak_kib" as GNU time measures them.
#   runs=3; read -r wall peak < <(measure ./gpx2weg --force in.gpx)

# Median of whitespace-separated numbers on stdin.
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

measure() {
  local times=() peak=0 t m stats
  stats=$(mktemp)
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$stats" -f "%e %M" "$@" >/dev/null 2>&1
    read -r t m <"$stats"
    times+=("$t")
    if ((m > peak)); then peak=$m; fi
  done
  rm -f "$stats"
  echo "$(printf '%s\n' "${times[@]}" | median) $peak"
}
