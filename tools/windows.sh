#!/usr/bin/env bash
# windows.sh - cross-builds the Windows DLL and sample host, checks the DLL's exports and
# imports, and runs the sample host against the DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --windows >/dev/null

build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DQM_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target qm34_wpx qmhost
dll=$build/qm34_wpx.dll
objdump=x86_64-w64-mingw32-objdump

# Exports: exactly the five names, at ordinals 5 to 9.
exports=$($objdump -p "$dll" | awk '
  /^Ordinal Base/ { base = $3 }
  /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^$/ { on = 0 }
  on { gsub(/[\[\]]/, " "); print base + $1, $2 }' | sort -n | tr '\n' ' ')
want="5 QM_Import 6 QM_Export 7 GetFilterInfo 8 VerifyPassword 9 EncryptPassword "
if [[ "$exports" != "$want" ]]; then
  echo "windows: exports are '$exports', want '$want'" >&2
  exit 1
fi

# Imports: Windows system DLLs only (the C++ runtime and zlib are linked in).
allowed='^(kernel32|user32|gdi32|ole32|oleaut32|advapi32|msvcrt|shell32|shlwapi|ucrtbase|api-ms-win-.*)\.dll$'
for image in "$dll" "$build/qmhost.exe"; do
  while read -r name; do
    if ! [[ "${name,,}" =~ $allowed ]]; then
      echo "windows: $image imports $name, which is not a Windows system DLL" >&2
      exit 1
    fi
  done < <($objdump -p "$image" | awk '/DLL Name:/ { print $3 }')
done
echo "windows: exports and imports checked"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Wine's server may still be writing into its prefix when the script ends: stop it first, and
# never let the clean-up decide the script's result.
cleanup() { "$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w >/dev/null 2>&1 || true; rm -rf "$@" 2>/dev/null || true; }
trap 'cleanup "$WINEPREFIX"' EXIT
"$wine" "$build/qmhost.exe" info 2>/dev/null

# The same sample imported through the DLL must give the same stream as on Linux.
if [[ ! -x build/qmhost ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target qmhost qm34_wpx >/dev/null
fi
out=$(mktemp -d)
trap 'cleanup "$WINEPREFIX" "$out"' EXIT
build/qmhost import samples/sample.docx -o "$out/linux.stream" >/dev/null
build/qmhost dump "$out/linux.stream" >"$out/linux.txt"
"$wine" "$build/qmhost.exe" import samples/sample.docx -o "$out/windows.stream" 2>/dev/null | tr -d '\r'
"$wine" "$build/qmhost.exe" dump "$out/windows.stream" 2>/dev/null | tr -d '\r' >"$out/windows.txt"
if ! cmp -s "$out/linux.stream" "$out/windows.stream"; then
  echo "windows: the DLL's stream of samples/sample.docx differs from the Linux one" >&2
  diff "$out/linux.txt" "$out/windows.txt" >&2 || true
  exit 1
fi
# The sample's round trip through the DLL must give the Linux document part.
build/qmhost roundtrip samples/sample.docx -o "$out/linux.docx" >/dev/null
"$wine" "$build/qmhost.exe" roundtrip samples/sample.docx -o "$out/windows.docx" >/dev/null 2>&1
document() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("word/document.xml"))' "$1"; }
if ! cmp -s <(document "$out/linux.docx") <(document "$out/windows.docx"); then
  echo "windows: the DLL's export of samples/sample.docx differs from the Linux one" >&2
  diff <(document "$out/linux.docx") <(document "$out/windows.docx") >&2 || true
  exit 1
fi
echo "windows: sample host ran under Wine; the imported sample matches the Linux stream and its export the Linux document part"

# Date form fields store their default date as read by the system on Windows and by the
# numeric subset elsewhere: for dates of that subset (and a text that is no date) both agree.
python3 - "$out/dates.docx" <<'PY'
import sys, zipfile
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
dates = [("1/2/2020", "en-US"), ("2.1.2020", "de-DE"), ("02/01/2020", "en-GB"), ("2020/01/02", "ja-JP"),
         ("12/31/1999 23:59:58", "en-US"), ("abc", "en-US")]
body = ""
for text, lang in dates:
    body += ('<w:p><w:r><w:rPr><w:lang w:val="%s"/></w:rPr><w:fldChar w:fldCharType="begin"><w:ffData><w:textInput>'
             '<w:type w:val="date"/><w:default w:val="%s"/><w:format w:val="d.M.yyyy"/></w:textInput></w:ffData>'
             '</w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/>'
             '</w:r><w:r><w:rPr><w:lang w:val="%s"/></w:rPr><w:t>%s</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
             % (lang, text, lang, text))
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
               'wordprocessingml.document.main+xml"/></Types>')
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
               'officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr("word/document.xml", '<w:document xmlns:w="%s"><w:body>%s</w:body></w:document>' % (W, body))
PY
build/qmhost import "$out/dates.docx" -o "$out/dates-linux.stream" >/dev/null
"$wine" "$build/qmhost.exe" import "$out/dates.docx" -o "$out/dates-windows.stream" >/dev/null 2>&1
if ! cmp -s "$out/dates-linux.stream" "$out/dates-windows.stream"; then
  echo "windows: the DLL's dates of date form fields differ from the Linux ones" >&2
  diff <(build/qmhost dump "$out/dates-linux.stream") <("$wine" "$build/qmhost.exe" dump "$out/dates-windows.stream" 2>/dev/null | tr -d '\r') >&2 || true
  exit 1
fi
echo "windows: date form fields read their default dates alike through the DLL and on Linux"

# Password texts made on Linux with a fixed salt, one per hash algorithm and hash path, must
# verify through the DLL's CryptoAPI digests; the DLL's own texts must verify on Linux.
while IFS=$'\t' read -r password wrong text; do
  if [[ $("$wine" "$build/qmhost.exe" protect verify "$password" "$text" 2>/dev/null | tr -d '\r') != "match" ]]; then
    echo "windows: the DLL does not verify '$password' against $text" >&2
    exit 1
  fi
  if [[ $("$wine" "$build/qmhost.exe" protect verify "$wrong" "$text" 2>/dev/null | tr -d '\r') != "no match" ]]; then
    echo "windows: the DLL verifies the wrong password '$wrong' against $text" >&2
    exit 1
  fi
done <tests/protection/fixed-salt-texts.tsv
text=$("$wine" "$build/qmhost.exe" protect encrypt "Wine password" 2>/dev/null | tr -d '\r')
# With field 19 (the legacy key) emptied only the SHA-512 hash can verify.
hashOnly=$(awk -F';' -v OFS=';' '{ $21 = ""; print }' <<<"$text")
for t in "$text" "$hashOnly"; do
  if ! build/qmhost protect verify "Wine password" "$t" >/dev/null || build/qmhost protect verify "Wine passwort" "$t" >/dev/null; then
    echo "windows: the DLL's protection text $t does not verify on Linux as it should" >&2
    exit 1
  fi
done
echo "windows: protection texts verify alike through the DLL and on Linux"

# An embedded object with a metafile picture: the storages differ between the platforms by
# design (each writes its own compound file), the presentation stream in them must not.
oleDump() { grep -E '^ +(inline object|ole item [0-9]|presentation:)' | sed -E 's/, body [0-9]+ bytes//'; }
build/qmhost import samples/ole.docx -o "$out/ole-linux.stream" >/dev/null
build/qmhost dump "$out/ole-linux.stream" | oleDump >"$out/ole-linux.txt"
"$wine" "$build/qmhost.exe" import samples/ole.docx -o "$out/ole-windows.stream" >/dev/null 2>&1
"$wine" "$build/qmhost.exe" dump "$out/ole-windows.stream" 2>/dev/null | tr -d '\r' | oleDump >"$out/ole-windows.txt" || true
if ! grep -q 'presentation: format 3' "$out/ole-linux.txt" || ! cmp -s "$out/ole-linux.txt" "$out/ole-windows.txt"; then
  echo "windows: the DLL's presentation of samples/ole.docx differs from the Linux one" >&2
  diff "$out/ole-linux.txt" "$out/ole-windows.txt" >&2 || true
  exit 1
fi
echo "windows: the embedded object of samples/ole.docx has the same presentation through the DLL and on Linux"

# The export of an embedded object: the Linux stream of samples/ole.docx exported through the
# DLL must give the Linux package part for part, byte for byte (the storage is written as the
# host holds it, the metafile comes from the object's data cache on Windows and from its
# presentation stream elsewhere). The Windows import's own stream holds a storage of its own
# making, so its export may differ from the Linux one in the embedding alone.
parts() {  # every part of a package but the one named $2, by name with its digest
  python3 -c 'import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
for n in sorted(z.namelist()):
    if n != sys.argv[2]: print(n, hashlib.sha256(z.read(n)).hexdigest(), z.getinfo(n).file_size)' "$1" "$2" 2>/dev/null
}
build/qmhost export "$out/ole-linux.stream" -o "$out/ole-linux.docx" >/dev/null
"$wine" "$build/qmhost.exe" export "$out/ole-linux.stream" -o "$out/ole-wine.docx" >/dev/null 2>&1 || true
"$wine" "$build/qmhost.exe" export "$out/ole-windows.stream" -o "$out/ole-windows.docx" >/dev/null 2>&1 || true
embedding=word/embeddings/OLEObject0001.bin
parts "$out/ole-linux.docx" "" >"$out/ole-linux.parts"
if ! grep -qE '^word/media/OLEImage0001\.wmf [0-9a-f]+ [1-9]' "$out/ole-linux.parts" ||
   ! grep -qE "^$embedding [0-9a-f]+ [1-9]" "$out/ole-linux.parts"; then
  echo "windows: the Linux export of samples/ole.docx has no OLE presentation or embedding part" >&2
  exit 1
fi
if ! cmp -s "$out/ole-linux.parts" <(parts "$out/ole-wine.docx" ""); then
  echo "windows: the DLL's export of the Linux stream of samples/ole.docx differs from the Linux export" >&2
  diff "$out/ole-linux.parts" <(parts "$out/ole-wine.docx" "") >&2 || true
  exit 1
fi
if ! cmp -s <(parts "$out/ole-linux.docx" "$embedding") <(parts "$out/ole-windows.docx" "$embedding") ||
   ! grep -qE "^$embedding [0-9a-f]+ [1-9]" <(parts "$out/ole-windows.docx" ""); then
  echo "windows: the DLL's export of its own stream of samples/ole.docx differs from the Linux export beyond the embedding" >&2
  diff <(parts "$out/ole-linux.docx" "$embedding") <(parts "$out/ole-windows.docx" "$embedding") >&2 || true
  exit 1
fi
echo "windows: the embedded object of samples/ole.docx is exported through the DLL as on Linux (presentation and embedding)"
