#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole suite: normally
# with one thread, two and all the processors (WEGPLOT_THREADS), then under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under
# ThreadSanitizer with several threads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEGPLOT_TESTS=ON -DWEGPLOT_WERROR=ON
cmake --build build -j "$jobs"
for threads in 1 2 ""; do
  WEGPLOT_THREADS=$threads ctest --test-dir build --output-on-failure -j "$jobs"
done

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEGPLOT_TESTS=ON \
  -DWEGPLOT_BENCHMARKS=OFF -DWEGPLOT_SANITIZE=ON -DWEGPLOT_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEGPLOT_TESTS=ON \
  -DWEGPLOT_BENCHMARKS=OFF -DWEGPLOT_TSAN=ON -DWEGPLOT_WERROR=ON
cmake --build build-tsan -j "$jobs"
WEGPLOT_THREADS=4 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"
