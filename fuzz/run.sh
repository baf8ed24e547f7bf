#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (what is out of date) and runs each one for
# SECONDS, starting from its seed corpus in fuzz/corpus/<target>/. New inputs a run finds go to
# build-fuzz/corpus/<target>/, so the checked-in seeds stay as they are; a crash or a violated
# property leaves its input in build-fuzz/crashes/<target>/ and fails the run once every target
# has had its turn.
#
#   fuzz/run.sh SECONDS [TARGET...]      e.g. fuzz/run.sh 20, fuzz/run.sh 600 protocol3
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

./deps.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-19 -DOVRIX_FUZZ=ON -DOVRIX_BUILD_TESTS=OFF \
  -DOVRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzzer}")
  done
fi

export UBSAN_OPTIONS="print_stacktrace=1"
# The settings targets write a file or two per input: in memory they run many times faster.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
failed=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target" build-fuzz/logs
  log="build-fuzz/logs/$target.log"
  status=0
  "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$target/" \
    "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-?} executions in ${seconds} s, no crash"
  else
    echo "$target: FAILED after ${runs:-?} executions (exit $status), see $log:"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|property violated|.*runtime error)" "$log" | head -n 5 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}; the inputs are in build-fuzz/crashes/" >&2
  exit 1
fi
