#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (no
# benchmarks) and runs every test there, the program the UI tests start included. Any finding of
# either sanitizer or of the leak checker fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

./deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRIX_SANITIZE=ON \
  -DOVRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan

# Set for the tests and for every process they start.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/sanitizers/lsan.supp:print_suppressions=0"
cd build-asan
ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE soak-full
