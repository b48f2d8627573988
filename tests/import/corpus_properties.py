#!/usr/bin/env python3
"""corpus_properties.py - an independent reader of the document properties of DOCX files,
checked against what the sample host prints for them (standard library only).

Usage: python3 corpus_properties.py QMHOST LIBRARY CORPUS
For every file of CORPUS/manifest.tsv with status "ok" it reads the title, creator, subject,
keywords, the created and modified dates, the application and the custom properties, runs
"QMHOST --lib LIBRARY import FILE --outputs" and compares them with the printed outputs.
Prints the match rate of each property and every difference; exits 1 when any differs.
"""
import datetime
import os
import re
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

REL = "http://schemas.openxmlformats.org/package/2006/relationships"
TYPES = {
    "core": ("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",),
    "app": ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
            "http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"),
    "custom": ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
               "http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties"),
}
CP = "{http://schemas.openxmlformats.org/package/2006/metadata/core-properties}"
DC = "{http://purl.org/dc/elements/1.1/}"
DCTERMS = "http://purl.org/dc/terms/"
XSI_TYPE = "{http://www.w3.org/2001/XMLSchema-instance}type"
EXT = ("{http://schemas.openxmlformats.org/officeDocument/2006/extended-properties}",
       "{http://purl.oclc.org/ooxml/officeDocument/extendedProperties}")
CUSTOM = ("{http://schemas.openxmlformats.org/officeDocument/2006/custom-properties}",
          "{http://purl.oclc.org/ooxml/officeDocument/customProperties}")
VT = ("{http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes}",
      "{http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes}")
FMTID = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}"
FIELDS = ("title", "creator", "subject", "keywords", "created", "modified", "application", "custom")


def part_names(z):
    names = {}
    try:
        root = ET.fromstring(z.read("_rels/.rels"))
    except (KeyError, ET.ParseError):
        return names
    for r in root.iter("{%s}Relationship" % REL):
        for key, types in TYPES.items():
            if r.get("Type") in types and r.get("TargetMode") != "External" and key not in names:
                names[key] = r.get("Target", "").lstrip("/")
    return names


def parse_with_prefixes(data):
    """The root and, per element, the prefixes in scope (innermost wins)."""
    scopes, stack, root = {}, [{}], None
    pending = {}
    for event, item in ET.iterparse(__import__("io").BytesIO(data), events=("start-ns", "start", "end")):
        if event == "start-ns":
            pending[item[0]] = item[1]
        elif event == "start":
            m = dict(stack[-1])
            m.update(pending)
            pending = {}
            stack.append(m)
            scopes[item] = m
            if root is None:
                root = item
        else:
            stack.pop()
    return root, scopes


def text_of(el):
    return "".join(el.itertext())


def w3cdtf(text):
    m = re.fullmatch(r"\s*(\d{4})(?:-(\d\d)(?:-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d)(?:\.\d+)?)?(Z|[+-]\d\d:\d\d))?)?)?\s*", text)
    if not m:
        return None
    y, mo, d, h, mi, s, tz = m.groups()
    try:
        t = datetime.datetime(int(y), int(mo or 1), int(d or 1), int(h or 0), int(mi or 0), int(s or 0))
    except ValueError:
        return None
    if tz and tz != "Z":
        sign = 1 if tz[0] == "+" else -1
        t -= sign * datetime.timedelta(hours=int(tz[1:3]), minutes=int(tz[4:6]))
    if not 1601 <= t.year <= 30827:
        return None
    return t.strftime("%Y-%m-%dT%H:%M:%S")


def read_core(data, out):
    root, scopes = parse_with_prefixes(data)
    if root is None or root.tag != CP + "coreProperties":
        return
    for el in root:
        if el.tag == DC + "title":
            out["title"] = text_of(el)
        elif el.tag in (DC + "creator", DC + "subject"):
            out[el.tag[len(DC):]] = text_of(el)
        elif el.tag == CP + "keywords":
            out["keywords"] = text_of(el).replace(",", "\t")
        elif el.tag in ("{%s}created" % DCTERMS, "{%s}modified" % DCTERMS):
            kind = el.get(XSI_TYPE)
            if kind is None:
                continue
            prefix, _, local = kind.rpartition(":")
            if local != "W3CDTF" or scopes[el].get(prefix) != DCTERMS:
                continue
            date = w3cdtf(text_of(el))
            out[el.tag[len(DCTERMS) + 2:]] = date or ""


def read_app(data, out):
    root = ET.fromstring(data)
    if root.tag not in (p + "Properties" for p in EXT):
        return
    for el in root:
        if el.tag in (p + "Application" for p in EXT):
            out["application"] = text_of(el)


def decode_escapes(s):
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)


def custom_value(kind, v):
    if kind == "Boolean":
        v = v.strip(" ")
        return {"0": "False", "false": "False", "1": "True", "true": "True"}.get(v)
    if kind == "Double":
        v = v.strip(" ")
        return v.replace(",", ".") if v else None
    if kind == "Int32":
        m = re.match(r"-?[0-9]+", v.strip(" "))
        return m.group(0) if m else None
    return decode_escapes(v).replace("\0", "")


def read_custom(data, out):
    root = ET.fromstring(data)
    if root.tag not in (p + "Properties" for p in CUSTOM):
        return
    kinds = {"bool": "Boolean", "r4": "Double", "r8": "Double", "i1": "Int32", "i2": "Int32", "i4": "Int32",
             "lpstr": "String", "lpwstr": "String"}
    found = []
    for el in root:
        if el.tag not in (p + "property" for p in CUSTOM):
            continue
        name = el.get("name", "").strip(" ")
        if not name or el.get("fmtid", "").strip(" ").upper() != FMTID:
            continue
        kind = value = None
        for v in el:
            for p in VT:
                if v.tag.startswith(p) and v.tag[len(p):] in kinds:
                    kind, value = kinds[v.tag[len(p):]], text_of(v)
        if kind is None:
            continue
        value = custom_value(kind, value)
        if value is not None:
            found.append("%s\x01%s\x01\x01%s" % (name.replace("\0", "").replace("\x01", ""), kind, value))
    if found:
        out["custom"] = "|".join(found) + "||"


def expected(path):
    out = {}
    with zipfile.ZipFile(path) as z:
        names = part_names(z)
        for key, reader in (("core", read_core), ("app", read_app), ("custom", read_custom)):
            if key in names and names[key] in z.namelist():
                try:
                    reader(z.read(names[key]), out)
                except ET.ParseError:
                    pass
    return out


def printed(qmhost, library, path):
    with tempfile.TemporaryDirectory() as work:
        r = subprocess.run([qmhost, "--lib", library, "import", path, "--outputs", "-o", os.path.join(work, "s")],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = r.stdout.decode("utf-8", "replace").split("\n")
    got = {}
    for i, line in enumerate(lines):
        if line.startswith("title: "):
            # A title with line breaks continues up to the next output.
            got["title"] = None if line == "title: none" else "\n".join(lines[i:])[7:].split("\nproperties: ")[0]
        elif line.startswith("properties: "):
            # A text with line breaks continues over the following lines.
            rest = "\n".join(lines[i:])[12:]
            parts = rest.split("|")
            if len(parts) >= 6:
                for k, v in zip(("created", "modified", "creator", "subject", "application", "keywords"), parts):
                    got[k] = v
        elif line.startswith("custom: "):
            got["custom"] = None if line == "custom: none" else "\n".join(lines[i:])[8:].split("\nprotection:")[0]
    return r.returncode, got


def main():
    qmhost, library, corpus = sys.argv[1:4]
    rows = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            if row.get("status") == "ok":
                rows.append(os.path.join(row["source"], row["path"]))
    same = {k: 0 for k in FIELDS}
    differences = []
    for rel in rows:
        want = expected(os.path.join(corpus, rel))
        code, got = printed(qmhost, library, os.path.join(corpus, rel))
        for k in FIELDS:
            w = want.get(k, None if k in ("title", "custom") else "")
            if k == "title" and w == "":
                w = None  # an empty title is none for the host
            if got.get(k) == w:
                same[k] += 1
            else:
                differences.append("%s: %s: expected %r, printed %r" % (rel, k, w, got.get(k)))
    for k in FIELDS:
        print("%-12s %d/%d" % (k, same[k], len(rows)))
    for d in differences:
        print(d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
