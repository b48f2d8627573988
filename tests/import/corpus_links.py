#!/usr/bin/env python3
"""corpus_links.py - an independent list of the hyperlinks of DOCX bodies, for the corpus
hyperlink check of the import tests (standard library only).

Usage: python3 corpus_links.py LIST OUTDIR
LIST holds one DOCX path a line; OUTDIR receives <line number>.txt (UTF-8), one line per
w:hyperlink of the main document's body that has text and an external target or an anchor
without a reserved prefix: kind (1 address, 2 bookmark), TAB, the link's text, TAB, the
target as the host receives it (the anchor after "#" unless the address has one; a relative
address with "/" as "\\", as it stays without a base path). Links the import cannot know as
plain text (inside fields, hidden, deleted, nested in links, in text boxes, or holding field
markup) are left out.
"""
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_text import Styles, child_of  # noqa: E402  (the text reader's style resolution)

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
R = ("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}",
     "{http://purl.oclc.org/ooxml/officeDocument/relationships}")
HYPERLINK_TYPES = ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                   "http://purl.oclc.org/ooxml/officeDocument/relationships/hyperlink")
RESERVED = ("_toc", "_hlk", "_hlt", "_ref", "_goback", "ole_link")
# Where a link's text is not plainly body text.
AVOID = {"del", "moveFrom", "txbxContent", "pict", "drawing", "object", "fldSimple", "hyperlink", "sdt",
         "AlternateContent"}
UNPLAIN = {"fldChar", "instrText", "delInstrText", "fldSimple", "hyperlink", "vanish", "sym", "symEx", "tab", "br",
           "cr", "noBreakHyphen", "softHyphen", "drawing", "pict", "object", "del", "ins", "moveFrom", "AlternateContent",
           "footnoteReference", "endnoteReference", "specVanish", "webHidden", "sdt", "smartTag", "customXml"}


def local(tag):
    for ns in W:
        if tag.startswith(ns):
            return tag[len(ns):]
    return "AlternateContent" if tag.endswith("}AlternateContent") else None


def attr(node, name, spaces=W):
    for ns in spaces:
        if ns + name in node.attrib:
            return node.attrib[ns + name]
    return None


def relative(target):
    return not re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target) and not target.startswith("\\\\") and \
        not target.startswith("//")


def links(path):
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}
        root = ET.fromstring(z.read(names["word/document.xml"]))
        styles_name = names.get("word/styles.xml")
        try:
            styles = Styles(ET.fromstring(z.read(styles_name)) if styles_name else None)
        except ET.ParseError:
            styles = Styles(None)
        rels = {}
        rels_name = names.get("word/_rels/document.xml.rels")
        if rels_name:
            for r in ET.fromstring(z.read(rels_name)):
                if r.attrib.get("Type") in HYPERLINK_TYPES and r.attrib.get("TargetMode") == "External":
                    rels[r.attrib.get("Id")] = r.attrib.get("Target", "").replace("\\", "/")
    body = next((c for c in root if local(c.tag) == "body"), None)
    out = []
    fields = [0]  # complex fields open in document order

    def walk(node, avoid, state):
        for c in node:
            name = local(c.tag)
            if name == "p":
                state = styles.paragraph_state(child_of(c, "pPr"))
            if name == "fldChar":
                kind = attr(c, "fldCharType")
                if kind == "begin":
                    fields[0] += 1
                elif kind == "end" and fields[0]:
                    fields[0] -= 1
            if name == "hyperlink" and not avoid and not fields[0]:
                take(c, state)
            walk(c, avoid or name in AVOID, state)

    def take(link, state):
        if any(local(d.tag) in UNPLAIN for d in link.iter() if d is not link):
            return
        # Runs hidden through their character style are no link text.
        text = "".join(t.text or "" for r in link.iter() if local(r.tag) == "r"
                       and not styles.hidden(child_of(r, "rPr"), state) for t in r if local(t.tag) == "t")
        if not text or any(ord(ch) < 0x20 or 0xFDD0 <= ord(ch) <= 0xFDEF for ch in text):
            return
        rid, anchor = attr(link, "id", R), attr(link, "anchor") or ""
        if rid:
            target = rels.get(rid)
            if not target:
                return
            if anchor and "#" not in target:
                target += "#" + anchor
            if relative(target):
                target = target.replace("/", "\\")
            out.append("1\t%s\t%s" % (text, target))
        elif anchor and not anchor.lower().startswith(RESERVED):
            out.append("2\t%s\t%s" % (text, anchor))

    if body is not None:
        walk(body, False, styles.base)
    return out


def main():
    paths = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
    for i, path in enumerate(paths):
        try:
            found = links(path)
        except Exception:  # a file this reader cannot read is no comparison
            continue
        with open(os.path.join(sys.argv[2], "%d.txt" % i), "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(line + "\n" for line in found))


if __name__ == "__main__":
    main()
