#!/usr/bin/env bash
# Builds the Debian package ovrix-monitor_<version>_amd64.deb in build/ (configuring build/ when
# it is not yet) and prints its path. Install it with: sudo apt install ./build/ovrix-monitor_*.deb
set -euo pipefail
cd "$(dirname "$0")"

./deps.sh >&2
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target package >/dev/null
ls "$PWD"/build/ovrix-monitor_*_amd64.deb
