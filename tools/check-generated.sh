#!/usr/bin/env bash
# check-generated.sh - runs every table generator again and fails when its output differs
# from what is committed, so a list file and its generated code cannot drift apart.
set -euo pipefail
cd "$(dirname "$0")/.."
# generator, input, committed output (a file or a folder)
rows=(
  "gen_code_pages.py tools/tables/code_pages.txt src/platform/generated/SingleByteCodePages.h"
  "gen_element_names.py tools/tables/element_names.txt src/parsers/generated"
  "gen_char_refs.py tools/tables/char_refs.txt src/parsers/generated/NamedCharacterReferences.cpp"
  "gen_encoding_labels.py tools/tables/encoding_labels.txt src/parsers/generated/EncodingLabels.cpp"
  "gen_ooxml_names.py tools/tables src/ooxml/generated"
  "gen_package_tables.py tools/tables src/package/generated"
  "gen_charset_signatures.py tools/tables/charset_signatures.txt src/import/core/generated"
  "gen_import_tables.py tools/tables src/import/core/generated"
  "gen_hostdoc_tables.py tools/tables src/hostdoc/generated"
  "gen_placeholder_png.py tools/tables src/hostdoc/generated/PlaceholderPng.cpp"
  "gen_protection_tables.py tools/tables/protection_names.txt src/protection/generated"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
n=0
for row in "${rows[@]}"; do
  read -r generator input output <<<"$row"
  [[ -e tools/$generator && -e $output ]] || continue  # a table this tree does not have yet
  n=$((n + 1))
  out=$work/$n/$(basename "$output")
  mkdir -p "$work/$n"
  if [[ -d $output ]]; then
    mkdir -p "$out"
    python3 "tools/$generator" "$input" "$out" >/dev/null
    for f in "$out"/*; do
      if ! cmp -s "$f" "$output/$(basename "$f")"; then
        echo "check-generated: $output/$(basename "$f") differs from what tools/$generator makes" >&2
        status=1
      fi
    done
  else
    python3 "tools/$generator" "$input" "$out" >/dev/null
    if ! cmp -s "$out" "$output"; then
      echo "check-generated: $output differs from what tools/$generator makes" >&2
      status=1
    fi
  fi
done
[[ $status -eq 0 ]] && echo "check-generated: every generated table matches its list"
exit $status
