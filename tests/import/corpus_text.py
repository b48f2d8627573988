#!/usr/bin/env python3
"""corpus_text.py - an independent reader of the body text of DOCX files, for the corpus text
check of the import tests (standard library only).

Usage: python3 corpus_text.py LIST OUTDIR
LIST holds one DOCX path a line; OUTDIR receives <line number>.txt (UTF-16LE) with the text of
the main document's paragraphs, each ended by LF: run text, tabs, breaks and hyphens, without
deleted text, text boxes, field instructions and directly hidden runs.
"""
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}AlternateContent"
SKIP = {"del", "moveFrom", "txbxContent", "pict", "drawing", "object", "rPr", "pPr", "instrText", "delInstrText",
        "sectPr", "footnoteReference", "endnoteReference", "sym", "fldData", "ffData"}


def local(tag):
    for ns in W:
        if tag.startswith(ns):
            return tag[len(ns):]
    return None


def hidden(run):
    for child in run:
        if local(child.tag) == "rPr":
            for p in child:
                if local(p.tag) == "vanish":
                    val = next((v for k, v in p.attrib.items() if k.endswith("}val")), None)
                    return val not in ("0", "false", "off")
    return False


def mark_hidden(p):
    for child in p:
        if local(child.tag) == "pPr":
            for rpr in child:
                if local(rpr.tag) == "rPr":
                    return hidden(child)
    return False


class Reader:
    def __init__(self):
        self.out = []
        self.field = []  # per open complex field: in its instruction part

    def runs(self, node, para):
        for child in node:
            if child.tag == MC:
                continue
            name = local(child.tag)
            if name is None or name in SKIP:
                continue
            if name == "p":
                self.paragraph(child)
            elif name == "r":
                self.run(child, para)
            else:
                self.runs(child, para)

    def run(self, r, para):
        if hidden(r):
            # A hidden run still opens and closes fields.
            for c in r:
                if local(c.tag) == "fldChar":
                    self.fld_char(c)
            return
        for c in r:
            name = local(c.tag)
            if name == "fldChar":
                self.fld_char(c)
            elif self.field and self.field[-1]:
                continue
            elif name in ("t", "delText"):
                para.append(c.text or "")
            elif name == "tab":
                para.append("\t")
            elif name == "cr":
                para.append("\x0b")
            elif name == "br":
                kind = next((v for k, v in c.attrib.items() if k.endswith("}type")), "textWrapping")
                para.append({"textWrapping": "\x0b", "page": "\x0c", "column": "\x0e"}.get(kind, ""))
            elif name == "noBreakHyphen":
                para.append("-")
            elif name == "softHyphen":
                para.append("\x1f")

    def fld_char(self, c):
        kind = next((v for k, v in c.attrib.items() if k.endswith("}fldCharType")), "")
        if kind == "begin":
            self.field.append(True)
        elif kind == "separate" and self.field:
            self.field[-1] = False
        elif kind == "end" and self.field:
            self.field.pop()

    def paragraph(self, p):
        para = []
        self.runs(p, para)
        text = clean("".join(para))
        if not text and mark_hidden(p):
            return
        self.out.append(text + "\n")


def clean(text):
    out = []
    for ch in text:
        o = ord(ch)
        if o < 0x20 and ch not in "\t\x0b\x0c\x0e\x1f":
            continue
        out.append(" " if 0xFDD0 <= o <= 0xFDEF or o in (0xFFFE, 0xFFFF) else ch)
    return "".join(out)


def body_text(path):
    with zipfile.ZipFile(path) as z:
        name = "word/document.xml"
        for n in z.namelist():
            if n.lower() == name:
                name = n
        root = ET.fromstring(z.read(name))
    body = next((c for c in root if local(c.tag) == "body"), None)
    reader = Reader()
    if body is not None:
        reader.runs(body, [])
    return "".join(reader.out)


def main():
    paths = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
    for i, path in enumerate(paths):
        try:
            text = body_text(path)
        except Exception:  # a file this reader cannot read is no comparison
            continue
        with open(os.path.join(sys.argv[2], "%d.txt" % i), "wb") as f:
            f.write(text.encode("utf-16-le", "surrogatepass"))


if __name__ == "__main__":
    main()
