#!/usr/bin/env bash
# corpus-stream-hashes.sh - imports every ok file of the corpus through the sample host and
# prints the SHA-256 of each host document stream it gave ("-" when the import failed), one
# "hash<TAB>file" line per file, so that two builds can be compared with diff.
# Usage: tools/corpus-stream-hashes.sh BUILD_DIR [CORPUS_DIR] > hashes.tsv
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR [CORPUS_DIR]}
corpus=${2:-../shared/corpus}
host="$build/qmhost"
lib="$build/qm34_wpx.so"
[[ -x "$host" && -f "$lib" ]] || { echo "$build: qmhost or qm34_wpx.so missing (cmake --build $build --target qmhost qm34_wpx)" >&2; exit 2; }
[[ -f "$corpus/manifest.tsv" ]] || { echo "$corpus: no manifest.tsv" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tail -n +2 "$corpus/manifest.tsv" | while IFS=$'\t' read -r status source _ path _; do
  [[ "$status" == ok ]] || continue
  rel="$source/$path"
  rm -f "$work/s"
  if "$host" --lib "$lib" import "$corpus/$rel" -o "$work/s" >/dev/null 2>&1 && [[ -f "$work/s" ]]; then
    printf '%s\t%s\n' "$(sha256sum "$work/s" | cut -d' ' -f1)" "$rel"
  else
    printf -- '-\t%s\n' "$rel"
  fi
done
