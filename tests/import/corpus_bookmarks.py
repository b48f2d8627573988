#!/usr/bin/env python3
"""corpus_bookmarks.py - an independent list of the bookmark names of DOCX bodies, for the
corpus bookmark check of the import tests (standard library only).

Usage: python3 corpus_bookmarks.py LIST OUTDIR
LIST holds one DOCX path a line; OUTDIR receives <line number>.txt (UTF-8), one line per
w:bookmarkStart of the main document's body that the host is to receive as a named
position: a decimal id seen for the first time and a non-empty name, without a reserved
prefix ("_Toc", "_Hlk", "_Hlt", "_Ref", "_GoBack", "OLE_LINK", any case), with a leading
"qmbm_" + digits + "_" cut off (a name that is nothing more is left out). Bookmarks of text
boxes, of deleted text without a readable w:id (the import drops that text) and of the
fallback of alternate content are left out.
"""
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
RESERVED = ("_toc", "_hlk", "_hlt", "_ref", "_goback", "ole_link")
AVOID = {"del", "moveFrom", "txbxContent", "Fallback"}


def local(tag):
    for ns in W:
        if tag.startswith(ns):
            return tag[len(ns):]
    return "Fallback" if tag.endswith("}Fallback") else None


def attr(node, name):
    for ns in W:
        if ns + name in node.attrib:
            return node.attrib[ns + name]
    return None


def readable_id(node):
    """A revision mark's w:id reads as a 32-bit integer: the import keeps its deleted text."""
    text = attr(node, "id") or ""
    return re.fullmatch(r"[+-]?[0-9]+", text) is not None and -2**31 <= int(text) < 2**31


def names(path):
    with zipfile.ZipFile(path) as z:
        parts = {n.lower(): n for n in z.namelist()}
        root = ET.fromstring(z.read(parts["word/document.xml"]))
    body = next((c for c in root if local(c.tag) == "body"), None)
    out, seen = [], set()
    if body is None:
        return out
    stack = [body]
    while stack:
        node = stack.pop()
        if local(node.tag) in AVOID and not (local(node.tag) in ("del", "moveFrom") and readable_id(node)):
            continue
        if local(node.tag) == "bookmarkStart":
            ident, name = attr(node, "id"), attr(node, "name") or ""
            if ident is None or not re.fullmatch(r"\s*[+-]?\d+\s*", ident) or not name:
                continue
            if not -2**31 <= int(ident) < 2**31 or int(ident) in seen:
                continue
            seen.add(int(ident))
            if len(name) >= 4 and name.lower().startswith(RESERVED):
                continue
            m = re.match(r"qmbm_\d+_", name)
            if m:
                name = name[m.end():]
                if not name:
                    continue
            out.append(name)
        stack.extend(reversed(list(node)))
    return out


def main():
    listing, outdir = sys.argv[1], sys.argv[2]
    with open(listing, encoding="utf-8") as f:
        files = [line.rstrip("\n") for line in f]
    for i, path in enumerate(files):
        try:
            found = names(path)
        except (KeyError, zipfile.BadZipFile, ET.ParseError):
            continue
        with open(os.path.join(outdir, "%d.txt" % i), "w", encoding="utf-8") as out:
            for n in sorted(found):
                out.write(n + "\n")


if __name__ == "__main__":
    main()
