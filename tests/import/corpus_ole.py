#!/usr/bin/env python3
"""corpus_ole.py - lists the embedded objects of a DOCX body that an import should make OLE
items of (standard library only).

Usage: python3 corpus_ole.py FILE.docx
Prints one line per w:object of the main document part whose description (o:OLEObject or
w:objectEmbed) is an embedded content object with an oleObject relationship to a part of the
oleObject content type holding a compound file of more than 512 bytes:
  <part name>\t<picture kind: wmf, png, emf or other>\t<description: vml or drawingml>
and one line "# <reason>\t<part name>" for each object description that is passed over.
"""
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
R = ("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}",
     "{http://purl.oclc.org/ooxml/officeDocument/relationships}")
O = "{urn:schemas-microsoft-com:office:office}"
V = "{urn:schemas-microsoft-com:vml}"
OLE_TYPE = "application/vnd.openxmlformats-officedocument.oleObject"
SIGNATURE = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])


def content_types(z):
    root = ET.fromstring(z.read("[Content_Types].xml"))
    defaults, overrides = {}, {}
    for e in root:
        tag = e.tag.rsplit("}", 1)[-1]
        if tag == "Default":
            defaults[e.attrib.get("Extension", "").lower()] = e.attrib.get("ContentType", "")
        elif tag == "Override":
            overrides[e.attrib.get("PartName", "").lower()] = e.attrib.get("ContentType", "")
    def of(part):
        name = "/" + part
        if name.lower() in overrides:
            return overrides[name.lower()]
        return defaults.get(posixpath.splitext(part)[1][1:].lower(), "")
    return of


def relationships(z, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    out = {}
    if rels not in z.namelist():
        return out
    for rel in ET.fromstring(z.read(rels)):
        target = (rel.attrib.get("Target") or "").replace("\\", "/")
        full = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        out.setdefault(rel.attrib.get("Id", ""), (rel.attrib.get("Type", "").rsplit("/", 1)[-1], full,
                                                  rel.attrib.get("TargetMode") == "External"))
    return out


def picture_kind(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return "png"
    if data[:4] == b"\xd7\xcd\xc6\x9a" or data[:2] in (b"\x01\x00", b"\x02\x00") and data[2:4] == b"\x09\x00":
        return "wmf"
    if len(data) >= 44 and data[:4] == b"\x01\x00\x00\x00" and data[40:44] == b" EMF":
        return "emf"
    return "other"


def classify(z, rels, type_of, obj):
    """(None, part, picture, road) for a w:object the import makes an OLE item of, (reason,
    part) for one whose description it passes over, None for one without a description."""
    desc = None
    for c in obj:
        if c.tag == O + "OLEObject" or c.tag in [w + "objectEmbed" for w in W]:
            desc = c
    if desc is None:
        return None
    vml = desc.tag == O + "OLEObject"
    get = lambda name: desc.attrib.get(name if vml else next((w + name for w in W if w + name in desc.attrib), name))
    rid = next((desc.attrib[r + "id"] for r in R if r + "id" in desc.attrib), "")
    rel = rels.get(rid)
    part = rel[1] if rel else ""
    aspect, kind = get("DrawAspect" if vml else "drawAspect"), (get("Type") if vml else "Embed")
    if kind != "Embed" or aspect != ("Content" if vml else "content"):
        return ("not an embedded content object", part)
    if not rel or rel[0] != "oleObject" or rel[2] or type_of(part) != OLE_TYPE:
        return ("no oleObject part", part)
    data = z.read(part) if part in z.namelist() else b""
    if len(data) <= 512 or data[:8] != SIGNATURE:
        return ("not a compound file", part)
    # A shape marked as a picture bullet is dropped with its picture, and so its object.
    bullet = next((v for e in obj.iter() if e.tag == V + "shape" for k, v in e.attrib.items() if k == O + "bullet"),
                  None)
    if bullet is not None and bullet not in ("f", "false"):
        return ("a bullet picture", part)
    picture = "other"
    for e in obj.iter():
        embed = None
        if e.tag == V + "imagedata":
            embed = next((e.attrib[r + "id"] for r in R if r + "id" in e.attrib), None)
        elif e.tag.endswith("}blip"):
            embed = next((e.attrib[r + "embed"] for r in R if r + "embed" in e.attrib), None)
        if embed and embed in rels and rels[embed][1] in z.namelist():
            picture = picture_kind(z.read(rels[embed][1]))
            break
    return (None, part, picture, "vml" if vml else "drawingml")


def main():
    z = zipfile.ZipFile(sys.argv[1])
    main_part = "word/document.xml"
    rels = relationships(z, main_part)
    type_of = content_types(z)
    root = ET.fromstring(z.read(main_part))
    for obj in root.iter():
        if obj.tag not in [w + "object" for w in W]:
            continue
        result = classify(z, rels, type_of, obj)
        if result is None:
            continue
        if result[0] is not None:
            print("# " + result[0] + "\t" + result[1])
        else:
            print("\t".join(result[1:]))


if __name__ == "__main__":
    main()
