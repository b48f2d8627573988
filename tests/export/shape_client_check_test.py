#!/usr/bin/env python3
"""shape_client_check_test.py - the shape check's own parts: the tally of a drawing's shapes,
groups and canvases and of the causes that take them away, the headers a document shows, the
canvases of an exported package, and the shapes and text frames counted in an ODT package.
Usage: python3 tests/export/shape_client_check_test.py"""
import os
import sys
import tempfile
import unittest
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import shape_client_check as sc  # noqa: E402

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
      'xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
URI = {"wps": sc.ct.DRAWING_URIS["shape"][0], "wpg": sc.ct.DRAWING_URIS["group"][0],
       "wpc": sc.ct.DRAWING_URIS["canvas"][0]}
PLAIN = '<wps:wsp><wps:cNvPr id="2" name="s"/><wps:cNvSpPr/><wps:spPr/></wps:wsp>'
BOX = '<wps:wsp><wps:cNvPr id="3" name="t"/><wps:cNvSpPr txBox="1"/><wps:spPr/><wps:txbx/></wps:wsp>'
# A member that says it is a text box but has no cNvPr: the import keeps it as a drawing.
UNNAMED_BOX = '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr/><wps:txbx/></wps:wsp>'
TOP_BOX = '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr/><wps:txbx/></wps:wsp>'
TOP_PLAIN = '<wps:wsp><wps:cNvSpPr/><wps:spPr/><wps:txbx/></wps:wsp>'  # text, but not a text box


def anchor(prefix, inner, name="d"):
    return ('<wp:anchor %s><wp:docPr id="1" name="%s"/><a:graphic><a:graphicData uri="%s">%s</a:graphicData>'
            '</a:graphic></wp:anchor>' % (NS, name, URI[prefix], inner))


def group(inner, prefix="wpg", tag="wgp"):
    return "<%s:%s><wpg:cNvGrpSpPr/><wpg:grpSpPr/>%s</%s:%s>" % (prefix, tag, inner, prefix, tag)


class Tallies(unittest.TestCase):
    def test_causes_computed_from_the_markup(self):
        # (what, frame, (source, text boxes, broken groups, canvases' shapes, expected))
        canvas = "<wpc:wpc>%s%s%s%s</wpc:wpc>" % (PLAIN, PLAIN, BOX, group(PLAIN))
        cases = [
            ("plain top-level shape", anchor("wps", TOP_PLAIN), (1, 0, 0, [], 1)),
            ("top-level text box, named by its docPr", anchor("wps", TOP_BOX), (1, 1, 0, [], 0)),
            ("dropped by its name", anchor("wps", TOP_PLAIN, "_qm_ignore_x"), (0, 0, 0, [], 0)),
            ("group of a shape, a text box and an unnamed one", anchor("wpg", group(PLAIN + BOX + UNNAMED_BOX)),
             (4, 1, 1, [], 2)),
            ("nested groups are broken up too", anchor("wpg", group(PLAIN + group(PLAIN, "wpg", "grpSp"))),
             (4, 0, 2, [], 2)),
            # The canvas keeps its plain shapes and its group; its text box leaves it.
            ("canvas", anchor("wpc", canvas), (6, 1, 0, [3], 0)),
        ]
        for what, xml, (source, boxes, broken, canvases, expected) in cases:
            t = sc.tally_graphic(ET.fromstring(xml))
            self.assertEqual((t.source(), t.text_boxes, t.broken_groups, t.canvases, t.expected()),
                             (source, boxes, broken, canvases, expected), what)

    def test_groups_nested_too_deep_are_a_fault_not_a_crash(self):
        inner = PLAIN
        for _ in range(sc.MAX_DEPTH + 5):
            inner = group(inner, "wpg", "grpSp")
        t = sc.tally_graphic(ET.fromstring(anchor("wpg", group(inner))))
        self.assertEqual(t.deep, 1)


def docx(path, body, header=None, title_page=False):
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header"'
            ' Target="header1.xml"/></Relationships>')
    sect = ('<w:sectPr><w:headerReference w:type="first" r:id="rId1"/>%s</w:sectPr>'
            % ("<w:titlePg/>" if title_page else ""))
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("word/document.xml", "<w:document %s><w:body>%s%s</w:body></w:document>" % (NS, body, sect))
        z.writestr("word/_rels/document.xml.rels", rels)
        if header is not None:
            z.writestr("word/header1.xml", "<w:hdr %s>%s</w:hdr>" % (NS, header))


def run_of(frame):
    return "<w:p><w:r><w:drawing>%s</w:drawing></w:r></w:p>" % frame


class Packages(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="shape_client_check_test")
        self.path = os.path.join(self.dir, "a.docx")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_the_kept_branch_and_the_headers_the_document_shows(self):
        alternate = ('<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>%s</w:drawing></mc:Choice>'
                     '<mc:Fallback><w:drawing>%s</w:drawing></mc:Fallback></mc:AlternateContent></w:r></w:p>'
                     % (anchor("wps", TOP_PLAIN), anchor("wpg", group(PLAIN + PLAIN))))
        header = run_of(anchor("wps", TOP_PLAIN)) + run_of(anchor("wps", TOP_PLAIN))
        docx(self.path, alternate, header)
        self.assertEqual(sc.source_tally(self.path).source(), 1)  # a first-page header not shown
        docx(self.path, alternate, header, title_page=True)
        self.assertEqual(sc.source_tally(self.path).source(), 3)

    def test_canvases_of_an_export(self):
        canvas = "<wpc:wpc>%s%s</wpc:wpc>" % (PLAIN, PLAIN)
        docx(self.path, run_of(anchor("wpc", canvas)) + run_of(anchor("wpc", "<wpc:wpc/>")),
             run_of(anchor("wpc", "<wpc:wpc>%s</wpc:wpc>" % PLAIN)))
        self.assertEqual(sc.exported_canvases(self.path), [0, 1, 2])

    def test_shapes_and_text_frames_of_content_and_styles(self):
        d = sc.NS_DRAW[1:-1]
        content = ('<r xmlns:draw="%s"><draw:custom-shape/><draw:g><draw:line/><draw:connector/></draw:g>'
                   '<draw:polygon/><draw:frame><draw:text-box/></draw:frame><draw:frame><draw:image/></draw:frame>'
                   '<draw:path/></r>' % d)
        styles = '<r xmlns:draw="%s"><draw:custom-shape/></r>' % d
        odt = os.path.join(self.dir, "a.odt")
        with zipfile.ZipFile(odt, "w") as z:
            z.writestr("content.xml", content)
            z.writestr("styles.xml", styles)
        self.assertEqual(sc.count_shapes(odt), (5, 2))
        with zipfile.ZipFile(odt, "w") as z:
            z.writestr("content.xml", "<r>")
        self.assertIsNone(sc.count_shapes(odt))


if __name__ == "__main__":
    unittest.main()
