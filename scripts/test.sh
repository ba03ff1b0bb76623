#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole suite: normally
# with one thread, two and all the processors (WEGPLOT_THREADS), then under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under
# ThreadSanitizer with several threads.
#
# It prints a line for each step, the output of every failing build or test
# in full, and at the end one line for each of the five test runs (passed,
# failed, skipped, time) and where the build folders are. The full log of
# each step stays in its build folder (build*/logs/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
jobs=$(nproc)

summary=()
passed_total=0
failed_total=0
skipped_total=0
any_failed=0

# configure_and_build FOLDER CMAKE_OPTION...: quiet unless it fails.
configure_and_build() {
  local folder=$1
  shift
  mkdir -p "$folder/logs"
  echo "== $folder: configure and build"
  if ! cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEGPLOT_TESTS=ON \
      -DWEGPLOT_WERROR=ON "$@" >"$folder/logs/configure.log" 2>&1; then
    cat "$folder/logs/configure.log"
    exit 1
  fi
  if ! cmake --build "$folder" -j "$jobs" >"$folder/logs/build.log" 2>&1; then
    cat "$folder/logs/build.log"
    exit 1
  fi
}

# run_tests NAME FOLDER [VARIABLE=VALUE...]: ctest in FOLDER under the
# variables given; prints what failed, in full, and keeps the counts.
run_tests() {
  local name=$1 folder=$2
  shift 2
  local log="$folder/logs/ctest-$name.log" junit="$folder/logs/ctest-$name.xml"
  echo "== $name: tests"
  local start=$SECONDS status=0
  env "$@" ctest --test-dir "$folder" --output-on-failure -j "$jobs" --output-junit "$PWD/$junit" \
    >"$log" 2>&1 || status=$?
  local seconds=$((SECONDS - start))
  # Everything but the lines of tests that started or passed: failures with
  # their output, skipped tests, ctest's own closing lines.
  grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$|^Internal ctest changing|^Test project ' \
    "$log" || true
  local tests=0 failed=0 skipped=0
  if [[ -s $junit ]]; then
    tests=$(sed -n 's/^[[:space:]]*tests="\([0-9]*\)".*/\1/p' "$junit" | head -1)
    failed=$(sed -n 's/^[[:space:]]*failures="\([0-9]*\)".*/\1/p' "$junit" | head -1)
    skipped=$(sed -n 's/^[[:space:]]*skipped="\([0-9]*\)".*/\1/p' "$junit" | head -1)
  fi
  # A run that ended badly without a failed test (no test found, a crash of
  # ctest itself) counts as one failure.
  if ((status != 0 && failed == 0)); then failed=1; fi
  local passed=$((tests - failed - skipped))
  ((passed < 0)) && passed=0
  ((failed > 0)) && any_failed=1
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
  skipped_total=$((skipped_total + skipped))
  summary+=("$(printf '%-16s %5d passed, %d failed, %d skipped, %4d s' "$name" "$passed" "$failed" \
    "$skipped" "$seconds")")
}

configure_and_build build
for threads in 1 2 ""; do
  run_tests "threads=${threads:-all}" build WEGPLOT_THREADS="$threads"
done

configure_and_build build-sanitize -DWEGPLOT_BENCHMARKS=OFF -DWEGPLOT_SANITIZE=ON
run_tests asan+ubsan build-sanitize ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

configure_and_build build-tsan -DWEGPLOT_BENCHMARKS=OFF -DWEGPLOT_TSAN=ON
run_tests tsan build-tsan WEGPLOT_THREADS=4 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo
echo "Build folders (full logs in each one's logs/):"
du -sh build build-sanitize build-tsan
echo "Remove them with: rm -rf build build-sanitize build-tsan"
echo
printf '%s\n' "${summary[@]}"
echo "total: $passed_total passed, $failed_total failed, $skipped_total skipped"
exit "$any_failed"
