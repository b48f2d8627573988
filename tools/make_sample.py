#!/usr/bin/env python3
"""make_sample.py - writes the bundled sample document samples/sample.docx.

Usage: python3 tools/make_sample.py samples/sample.docx
A small WordprocessingML package of our own: two sections, a header and a footer, a few
paragraphs with runs, an inline picture and one anchored on the page. The output is byte-for-byte repeatable (fixed entry times)."""
import struct
import sys
import zipfile
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

CONTENT_TYPES = DECL + (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Default Extension="png" ContentType="image/png"/>'
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
    '<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>'
    '</Types>')

PACKAGE_RELS = DECL + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
    '</Relationships>')

DOCUMENT_RELS = DECL + (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>'
    '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>'
    '</Relationships>')


def png(width, height, rgb):
    """A PNG of one colour (the same bytes on every run with one zlib build)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


GRAPHIC = ('<wp:extent cx="914400" cy="457200"/><wp:docPr id="%d" name="%s"/>'
           '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
           '<pic:nvPicPr><pic:cNvPr id="%d" name="image1.png"/><pic:cNvPicPr/></pic:nvPicPr>'
           '<pic:blipFill><a:blip r:embed="rId3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
           '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="457200"/></a:xfrm>'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>')
INLINE_PICTURE = '<w:r><w:drawing><wp:inline>%s</wp:inline></w:drawing></w:r>' % (GRAPHIC % (1, "Inline picture", 1))
ANCHORED_PICTURE = (
    '<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="2"'
    ' behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
    '<wp:positionH relativeFrom="page"><wp:align>right</wp:align></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
    '%s</wp:anchor></w:drawing></w:r>' % (GRAPHIC % (2, "Anchored picture", 2)).replace(
        '<wp:docPr', '<wp:wrapSquare wrapText="bothSides"/><wp:docPr'))


def para(*runs):
    body = "".join('<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % t for t in runs)
    return "<w:p>%s</w:p>" % body


def section(width, height):
    return ('<w:sectPr><w:headerReference w:type="default" r:id="rId1"/>'
            '<w:footerReference w:type="default" r:id="rId2"/>'
            '<w:pgSz w:w="%d" w:h="%d"/>'
            '<w:pgMar w:top="1440" w:right="1800" w:bottom="1440" w:left="1800" w:header="720" w:footer="720" w:gutter="0"/>'
            '</w:sectPr>' % (width, height))


DOCUMENT = DECL + (
    '<w:document xmlns:w="%s" xmlns:r="%s" xmlns:wp="%s" xmlns:a="%s" xmlns:pic="%s"><w:body>' % (W, R, WP, A, PIC)
    + para("A sample document").replace("</w:p>", INLINE_PICTURE + "</w:p>")
    + para("This paragraph has ", "three runs", " of text.")
    + para("Tabs\tand a line", "<w:br/>")
    + '<w:p><w:pPr>%s</w:pPr>%s</w:p>' % (section(12240, 15840), '<w:r><w:t>End of the first section.</w:t></w:r>')
    + para("The second section is landscape.").replace("<w:r>", ANCHORED_PICTURE + "<w:r>", 1)
    + para("Caf\u00e9, \u00fcber, na\u00efve: text beyond ASCII.")
    + section(15840, 12240)
    + '</w:body></w:document>')

HEADER = DECL + '<w:hdr xmlns:w="%s">%s</w:hdr>' % (W, para("Sample header"))
FOOTER = DECL + '<w:ftr xmlns:w="%s">%s</w:ftr>' % (W, para("Sample footer"))

# a literal tab in w:t is whitespace, not a tab: use the element
DOCUMENT = DOCUMENT.replace("Tabs\tand", 'Tabs</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve">and')
DOCUMENT = DOCUMENT.replace("<w:t xml:space=\"preserve\"><w:br/></w:t>", "<w:br/>")

ENTRIES = [
    ("[Content_Types].xml", CONTENT_TYPES),
    ("_rels/.rels", PACKAGE_RELS),
    ("word/_rels/document.xml.rels", DOCUMENT_RELS),
    ("word/document.xml", DOCUMENT),
    ("word/header1.xml", HEADER),
    ("word/footer1.xml", FOOTER),
    ("word/media/image1.png", png(16, 8, (0x2E, 0x75, 0xB6))),
]


def main():
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text if isinstance(text, bytes) else text.encode("utf-8"))


if __name__ == "__main__":
    main()
