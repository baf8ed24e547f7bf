#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with a virtual heater to try.
set -euo pipefail
cd "$(dirname "$0")"

./deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ovrix-monitor heater-sim
exec build/src/app/ovrix-monitor --demo "$@"
