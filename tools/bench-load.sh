#!/usr/bin/env bash
# bench-load.sh - a whole host process that loads the library and imports one small document,
# against a whole process of the yardstick (inflate + parse + walk of document.xml) on the
# same file, alternated in pairs; prints each side's median and the median of the pairs'
# ratios. The figure is a ratio taken in one run: the machine's state moves both alike.
# Usage: tools/bench-load.sh BUILD_DIR LIMIT_BINARY FILE.docx [PAIRS]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR LIMIT_BINARY FILE.docx [PAIRS]}
limit=${2:?limit binary}
input=${3:?input document}
pairs=${4:-41}
host="$build/qmhost"
lib="$build/qm34_wpx.so"
[[ -x "$host" && -f "$lib" && -x "$limit" && -f "$input" ]] || { echo "missing host, library, limit or input" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
ns() { date +%s%N; }
ours=() theirs=() ratios=()
for ((i = 0; i < pairs; ++i)); do
  a=$(ns); "$host" --lib "$lib" import "$input" -o "$out" >/dev/null 2>&1; b=$(ns)
  "$limit" parse "$input" >/dev/null 2>&1; c=$(ns)
  ours+=($((b - a))) theirs+=($((c - b)))
done
python3 - "${ours[*]}" "${theirs[*]}" <<'PY'
import statistics, sys
ours = [int(x) for x in sys.argv[1].split()]
limit = [int(x) for x in sys.argv[2].split()]
ratios = [a / b for a, b in zip(ours, limit)]
print(f"pairs {len(ours)}: ours {statistics.median(ours) / 1e6:.2f} ms, limit {statistics.median(limit) / 1e6:.2f} ms, "
      f"ratio median {statistics.median(ratios):.2f} (min/min {min(ours) / min(limit):.2f})")
PY
