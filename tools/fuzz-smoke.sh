#!/usr/bin/env bash
# fuzz-smoke.sh - runs every libFuzzer target of a build for a short while over its seeds.
# Usage: tools/fuzz-smoke.sh BUILD_DIR [SECONDS]   (targets are fuzz/<name>.cpp, seeds fuzz/seeds/<name>/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=${2:-20}
shopt -s nullglob
for bin in "$build"/fuzz_*; do
  name=${bin##*/fuzz_}
  work=$(mktemp -d)
  seeds=()
  [[ -d fuzz/seeds/$name ]] && seeds=(fuzz/seeds/"$name")
  echo "fuzz: $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
    "$work" "${seeds[@]}" 2>&1 | tail -3
  rm -rf "$work"
done
