#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then runs every harness for
# SECONDS at once, each on its corpus fuzz/corpus/NAME/.
#
#   bash fuzz/run.sh 60      -> exit 0 when no harness found anything
#
# New inputs that libFuzzer keeps go to a scratch folder, never into the
# committed corpus. A harness with a dictionary, fuzz/NAME.dict (the words
# its inputs are made of), is given it. Findings (inputs that crashed a
# harness, broke one of its checks, leaked, or took too long) are left in
# fuzz/findings/NAME/ and listed at the end with what each broke; move each
# into fuzz/corpus/NAME/ under a name that says what it caught. A committed
# corpus case that still fails is listed by its name. A harness goes on
# after a finding until its time is up, so one fault does not hide the next.
# Logs: build-fuzz/NAME.log.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS}
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
jobs=${JOBS:-6}
# Every fuzz/NAME_fuzz.cpp (fuzz/CMakeLists.txt lists them for the build).
harnesses=()
for f in fuzz/*_fuzz.cpp; do
  f=${f#fuzz/}
  harnesses+=("${f%_fuzz.cpp}")
done
# Longer inputs than libFuzzer's default 4096 bytes reach the long route
# blocks; the number reading needs no more than a little past its window.
declare -A max_len=([whole_run]=8192 [number_reading]=1024)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

scripts/install-deps.sh --tests
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DWEGPLOT_FUZZ=ON -DWEGPLOT_SANITIZE=ON \
  -DWEGPLOT_TESTS=OFF -DWEGPLOT_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${harnesses[@]/%/_fuzz}" "${harnesses[@]/%/_replay}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wegplot-fuzz-corpus-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Findings of earlier runs that are still lying there do not count again.
touch "$scratch/started"
# The harnesses' scratch folders go in there too, so that none is left
# behind by a job that crashed.
mkdir "$scratch/tmp"
export TMPDIR=$scratch/tmp
pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$scratch/$h" "$root/fuzz/findings/$h"
  dict=()
  if [[ -f fuzz/$h.dict ]]; then dict=(-dict="$root/fuzz/$h.dict"); fi
  "$build/fuzz/${h}_fuzz" "${dict[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="${max_len[$h]:-4096}" -timeout=25 \
    -artifact_prefix="$root/fuzz/findings/$h/" \
    "$scratch/$h" "$root/fuzz/corpus/$h" >"$build/$h.log" 2>&1 &
  pids+=($!)
done

# A finding that is byte for byte a committed corpus file is that case
# failing again: it is named, not kept twice.
known_case() {
  local h=$1 f=$2 c
  for c in "$root/fuzz/corpus/$h"/*; do
    if cmp -s "$f" "$c"; then
      echo "${c#"$root/"}"
      return 0
    fi
  done
  return 1
}

# The first line of a replay that says what the input broke.
broke='fuzz check failed|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error'
status=0
report=()
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  wait "${pids[$i]}" && code=0 || code=$?
  found=0
  while read -r f; do
    [[ -n $f ]] || continue
    found=$((found + 1))
    what=$("$build/fuzz/${h}_replay" "$f" 2>&1 | grep -m1 -E "$broke" || true)
    what=${what:-no longer fails (a timeout or out of memory?)}
    if known=$(known_case "$h" "$f"); then
      rm -f "$f"
      report+=("  $known (committed case): $what")
    else
      report+=("  ${f#"$root/"}: $what")
    fi
  done < <(find "$root/fuzz/findings/$h" -type f -newer "$scratch/started" | sort)
  if ((code != 0 || found > 0)); then status=1; fi
  # The last progress line: "#12345: cov: 1161 ft: 3000 corp: 74 exec/s 900 ..."
  last=$(grep -E '^#[0-9]+: cov:' "$build/$h.log" | tail -1 || true)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(sed -E 's/.* cov: ([0-9]+) .*/\1/' <<<"$last")
  corp=$(sed -E 's/.* corp: ([0-9]+) .*/\1/' <<<"$last")
  echo "$h: ${runs:-?} runs, coverage ${cov:-?} edges, corpus ${corp:-?}," \
    "$found findings (exit $code)"
done
find "$root/fuzz/findings" -type d -empty -delete 2>/dev/null || true
if ((status)); then
  echo "Findings of this run (new ones left in fuzz/findings/):"
  printf '%s\n' "${report[@]}"
fi
exit "$status"
