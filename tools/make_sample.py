#!/usr/bin/env python3
"""make_sample.py - writes the bundled sample document samples/sample.docx.

Usage: python3 tools/make_sample.py samples/sample.docx
A small WordprocessingML package of our own: two sections, a header and a footer, a few
paragraphs with runs. The output is byte-for-byte repeatable (fixed entry times)."""
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

CONTENT_TYPES = DECL + (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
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
    '</Relationships>')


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
    '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>' % (W, R)
    + para("A sample document")
    + para("This paragraph has ", "three runs", " of text.")
    + para("Tabs\tand a line", "<w:br/>")
    + '<w:p><w:pPr>%s</w:pPr>%s</w:p>' % (section(12240, 15840), '<w:r><w:t>End of the first section.</w:t></w:r>')
    + para("The second section is landscape.")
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
]


def main():
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in ENTRIES:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode("utf-8"))


if __name__ == "__main__":
    main()
