#!/usr/bin/env bash
# test-portable.sh - builds and runs the parser tests without SSE2, so that the portable
# loops beside the vector ones (taken on processors without SSE2) are compiled and tested too.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-portable
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-U__SSE2__ >/dev/null
cmake --build "$build" --target test_parsers
"$build/test_parsers" --gtest_brief=1
