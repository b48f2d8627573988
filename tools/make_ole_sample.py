#!/usr/bin/env python3
"""make_ole_sample.py - writes samples/ole.docx, the embedded-object sample of the Windows run.

Usage: python3 tools/make_ole_sample.py samples/ole.docx
One paragraph with an embedded object: its picture an inline WMF (behind a placeable
header), its description a w:objectEmbed naming an OLE storage written here: a compound file
of 512-byte sectors with one 4,096-byte stream in regular sectors (no mini stream). Imported
on Linux and on Windows, the object's presentation stream must agree. The output is
byte-for-byte repeatable (fixed entry times)."""
import struct
import sys
import zipfile

DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture"
END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
CLASS = bytes([0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])


def entry(name, kind, child, start, size, clsid=bytes(16)):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    e = encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
    e += struct.pack("<III", FREE, FREE, child) + clsid + struct.pack("<I", 0) + bytes(16)
    return e + struct.pack("<IQ", start, size)


def storage():
    data = bytes((i * 7) & 0xFF for i in range(4096))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
    header += bytes(6) + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
    fat = [FATSECT, END] + list(range(3, 10)) + [END]
    fat_sector = b"".join(struct.pack("<I", v) for v in fat + [FREE] * (128 - len(fat)))
    directory = entry("Root Entry", 5, 1, END, 0, CLASS) + entry("Contents", 2, FREE, 2, len(data))
    directory += (entry("", 0, FREE, 0, 0)) * 2
    return header + fat_sector + directory + data


def wmf():
    body = struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0) + struct.pack("<IH", 3, 0)
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", head):
        checksum ^= word
    return head + struct.pack("<H", checksum) + body


DOCUMENT = DECL + (
    f'<w:document xmlns:w="{W}" xmlns:r="{R}"><w:body><w:p><w:r><w:t>Object: </w:t></w:r><w:r>'
    '<w:object w:dxaOrig="1440" w:dyaOrig="720"><w:drawing>'
    f'<wp:inline xmlns:wp="{WP}"><wp:extent cx="914400" cy="457200"/><wp:docPr id="1" name="Object 1"/>'
    f'<a:graphic xmlns:a="{A}"><a:graphicData uri="{PIC}"><pic:pic xmlns:pic="{PIC}"><pic:nvPicPr>'
    '<pic:cNvPr id="0" name="image1.wmf"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId2"/>'
    '</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>'
    '<w:objectEmbed w:drawAspect="content" r:id="rId1" w:progId="Equation.3" w:shapeId="1" w:fieldCodes=""/>'
    '</w:object></w:r></w:p><w:sectPr/></w:body></w:document>')

PARTS = {
    "[Content_Types].xml": DECL + (
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="wmf" ContentType="image/x-wmf"/>'
        '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
        '</Types>'),
    "_rels/.rels": DECL + (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>'),
    "word/_rels/document.xml.rels": DECL + (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject" Target="embeddings/oleObject1.bin"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.wmf"/>'
        '</Relationships>'),
    "word/document.xml": DOCUMENT,
    "word/embeddings/oleObject1.bin": storage(),
    "word/media/image1.wmf": wmf(),
}

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, content in PARTS.items():
        info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, content.encode("utf-8") if isinstance(content, str) else content)
