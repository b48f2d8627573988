#!/usr/bin/env bash
# check-layering.sh - the export builds on the layers below it only: the linker map of a
# program linking the export alone names no member of the import libraries, and no object
# it pulls in was built from a source that includes an import header.
# Usage: tools/check-layering.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target qm_export_probe >/dev/null
ninja -C "$build" -t deps > "$build/qm_export_probe.deps"
python3 - "$build/src/export/qm_export_probe.map" "$build/qm_export_probe.deps" <<'PY'
import os, re, sys
map_text = open(sys.argv[1], errors="replace").read()
members = set(re.findall(r"([^\s()]+\.a)\(([^)\s]+)\)", map_text))
if not members:
    sys.exit("check-layering: the linker map names no archive member")
# Objects whose dependencies include a header of the import, keyed by library and file.
tainted, obj = set(), None
for line in open(sys.argv[2], errors="replace"):
    if not line.startswith(" ") and ": #deps" in line:
        obj = line.split(":")[0]
        continue
    if obj and "/src/import/" in line:
        m = re.search(r"CMakeFiles/([^/]+)\.dir/(?:.*/)?([^/]+)$", obj)
        if m:
            tainted.add((m.group(1), m.group(2)))
bad = []
for archive, member in sorted(members):
    lib = os.path.basename(archive)[3:-2]
    if lib.startswith("qm_import"):
        bad.append(f"{archive}({member}): a member of the import")
    elif (lib, member) in tainted:
        bad.append(f"{archive}({member}): built from a source that includes import/")
if bad:
    print("check-layering: the export pulls in the import:", *bad, sep="\n  ", file=sys.stderr)
    sys.exit(1)
print(f"check-layering: the export links {len(members)} members, none of the import")
PY
