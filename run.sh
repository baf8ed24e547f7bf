#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/src/app/ovrix-monitor ]; then
  exec build/src/app/ovrix-monitor "$@"
fi
echo "Built the libraries, tests and benchmarks; the program's window is not part of this build yet."
