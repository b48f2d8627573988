#!/usr/bin/env bash
# run.sh - sets up the machine, builds the library and the sample host, imports the bundled
# sample document, prints the host document stream it gave and exports that stream again.
# Usage: tools/run.sh [qmhost arguments...]   (default: import, dump and export of samples/sample.docx)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qmhost qm34_wpx >/dev/null
if [[ $# -gt 0 ]]; then exec build/qmhost "$@"; fi
build/qmhost info
build/qmhost import samples/sample.docx -o build/sample.stream
build/qmhost dump build/sample.stream
build/qmhost export build/sample.stream -o build/sample-export.docx
