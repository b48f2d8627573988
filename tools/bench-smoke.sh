#!/usr/bin/env bash
# bench-smoke.sh - builds every benchmark (Release) and runs each once, briefly, so that
# they keep building and running; the figures themselves come from longer runs by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_BUILD_TESTS=OFF >/dev/null
shopt -s nullglob
targets=()
for src in bench/*.cpp; do
  name=${src##*/}
  targets+=("bench_${name%.cpp}")
done
((${#targets[@]})) || exit 0
cmake --build "$build" --target "${targets[@]}"
for t in "${targets[@]}"; do
  bin=$(find "$build" -name "$t" -type f -perm -u+x | head -n 1)
  echo "bench: $t"
  "$bin" --benchmark_min_time=0.01 2>&1 | tail -4
done
