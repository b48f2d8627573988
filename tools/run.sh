#!/usr/bin/env bash
# run.sh - sets up the machine, builds the library and runs the sample host on it.
# Usage: tools/run.sh [qmhost arguments...]   (default: info)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qmhost qm34_wpx >/dev/null
if [[ $# -eq 0 ]]; then set -- info; fi
exec build/qmhost "$@"
