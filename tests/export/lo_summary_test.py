#!/usr/bin/env python3
"""lo_summary_test.py - the LibreOffice summary's own parts on small built documents: style
names through automatic styles, page layouts in body order, bookmarks, footnote and comment
texts, title and author, list labels of the text export, and the per-kind counts.
Usage: python3 tests/export/lo_summary_test.py"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lo_summary as ls  # noqa: E402

HEAD = ('<office:document xmlns:office="%(office)s" xmlns:style="%(style)s" xmlns:text="%(text)s" '
        'xmlns:fo="%(fo)s" xmlns:dc="%(dc)s" xmlns:meta="%(meta)s" xmlns:table="%(table)s" xmlns:xlink="%(xlink)s" '
        'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0">' % ls.NS)

STYLES = """
<office:meta><dc:title>The title</dc:title><meta:initial-creator>Ann</meta:initial-creator></office:meta>
<office:styles>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"/>
  <style:style style:name="Standard" style:family="paragraph"/>
</office:styles>
<office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Heading_20_1"/>
  <style:style style:name="P2" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Wide"/>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in"
    style:print-orientation="portrait" fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1.25in" fo:margin-right="1.25in"/>
  </style:page-layout>
  <style:page-layout style:name="pm2"><style:page-layout-properties fo:page-width="27.94cm" fo:page-height="21.59cm"
    style:print-orientation="landscape" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>
  </style:page-layout>
</office:automatic-styles>
<office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
  <style:master-page style:name="Wide" style:page-layout-name="pm2"/>
</office:master-styles>
"""

BODY = """
<office:body><office:text>
  <text:h text:style-name="P1">Head<text:bookmark text:name="_Toc1"/><text:bookmark text:name="kept"/>ing</text:h>
  <text:list><text:list-item><text:p text:style-name="Standard">a<text:s text:c="3"/>b<text:note text:note-class="footnote">
    <text:note-citation>1</text:note-citation><text:note-body><text:p>Note <text:span>one</text:span></text:p><text:p/></text:note-body>
  </text:note></text:p></text:list-item></text:list>
  <text:p text:style-name="P2"><office:annotation><dc:creator>Bob</dc:creator><dc:date>2024-01-01T00:00:00</dc:date>
    <text:p>first</text:p><text:p>second<text:tab/>line</text:p></office:annotation><text:bookmark-start text:name="mark"/>x
    <text:bookmark-end text:name="mark"/></text:p>
  <text:p text:style-name="P2">same page style</text:p>
  <text:p text:style-name="Standard">back on the first</text:p>
</office:text></office:body></office:document>
"""


class FlatOdf(unittest.TestCase):
    def setUp(self):
        self.s = ls.summary_of_flat_odf((HEAD + STYLES + BODY).encode("utf-8"))

    def test_style_names_in_use_through_automatic_styles(self):
        self.assertEqual(self.s["styles"], ["heading1", "standard"])

    def test_sections_follow_the_page_style_changes(self):
        portrait = (215.9, 279.4, "portrait", (25.4, 25.4, 31.8, 31.8))
        landscape = (279.4, 215.9, "landscape", (20.0, 20.0, 20.0, 20.0))
        # The first page style stays until a paragraph names another; naming the same again is no change.
        self.assertEqual(self.s["sections"], [portrait, landscape])

    def test_bookmarks_notes_comments_and_properties(self):
        # A reserved name is left out: the import keeps none as a bookmark of its own.
        self.assertEqual(self.s["bookmarks"], ["kept", "mark"])
        # Spaces collapse, a final empty paragraph does not count, the citation is not text.
        self.assertEqual(self.s["footnotes"], ["Note one"])
        self.assertEqual(self.s["comments"], [("Bob", "first\nsecond line")])
        self.assertEqual(self.s["title"], ["The title"])
        self.assertEqual(self.s["author"], ["Ann"])

    def test_note_text_stays_out_of_its_paragraph(self):
        p = ls.ET.fromstring((HEAD + BODY).encode("utf-8")).find(".//" + ls.q("text:list-item") + "/" + ls.q("text:p"))
        self.assertEqual(ls.paragraph_text(p, (ls.q("text:note"),)).strip(), "a   b")

    def test_a_document_without_body_or_meta(self):
        s = ls.summary_of_flat_odf((HEAD + "</office:document>").encode("utf-8"))
        self.assertEqual({k: v for k, v in s.items() if v}, {})

    def test_deep_nesting_does_not_recurse(self):
        deep = "<text:span>" * 3000 + "x" + "</text:span>" * 3000
        doc = HEAD + '<office:body><office:text><text:p>' + deep + '</text:p></office:text></office:body></office:document>'
        p = ls.ET.fromstring(doc.encode("utf-8")).find(".//" + ls.q("text:p"))
        self.assertEqual(ls.paragraph_text(p), "x")


class TablesLinksFields(unittest.TestCase):
    def test_cells_by_row_links_and_fields(self):
        cell = '<table:table-cell><text:p>%s</text:p></table:table-cell>'
        body = ('<office:body><office:text><table:table><table:table-header-rows><table:table-row>' + cell % "h1" +
                cell % "h2" + '</table:table-row></table:table-header-rows><table:table-row>' + cell % "a" +
                '<table:covered-table-cell/></table:table-row><table:table-row><table:table-cell><text:p>b</text:p>'
                '<table:table><table:table-row>' + cell % "in" + '</table:table-row></table:table></table:table-cell>' +
                cell % "c" + '</table:table-row></table:table>'
                '<text:p>see <text:a xlink:href="http://example.org/">there</text:a> page <text:page-number>3'
                '</text:page-number> of <text:page-count>9</text:page-count></text:p>'
                '<text:table-of-content><text:index-body><text:p>One 1</text:p><text:p>Two 2</text:p></text:index-body>'
                '</text:table-of-content><text:p><draw:frame><draw:object><table:table><table:table-row>' +
                cell % "chart data" + '</table:table-row></table:table></draw:object></draw:frame></text:p>'
                '</office:text></office:body></office:document>')
        s = ls.summary_of_flat_odf((HEAD + body).encode("utf-8"))
        self.assertEqual(s["tables"], ["h1 | h2 / a / b\nin | c", "in"])
        self.assertEqual(s["hyperlinks"], ["http://example.org/"])
        self.assertEqual(s["fields"], ["page-number: 3", "page-count: 9", "table-of-content: One 1\nTwo 2"])


class Labels(unittest.TestCase):
    def test_labels_of_the_text_export(self):
        text = "\ufeffTitle\n    1. One\n        a) Two\n    \u2022 Bullet\nPlain 1. not a label\n"
        self.assertEqual(ls.labels_of_text(text.lstrip("\ufeff")), ["1.", "a)", "\u2022"])


class Comparing(unittest.TestCase):
    def test_kept_items_by_kind(self):
        cases = [
            ("footnotes", ["a", "b", "c"], ["a", "c"], 2),
            ("footnotes", ["a", "b"], ["b", "a"], 1),  # in order
            ("styles", ["x", "y"], ["y", "x"], 2),  # a set
            ("bookmarks", ["m", "m", "n"], ["m"], 1),  # a multiset
            ("labels", [], ["1."], 0),
        ]
        for kind, original, exported, kept in cases:
            self.assertEqual(ls.matched(kind, original, exported), kept, (kind, original, exported))

    def test_differences_name_both_sides(self):
        self.assertEqual(ls.differences(["a", "b", "b"], ["b", "c"]), (["a", "b"], ["c"]))

    def test_short_run_takes_a_few_files_of_each_feature(self):
        rows = [(0, "a", ["footnotes"], 1), (1, "b", ["footnotes"], 1), (2, "c", ["footnotes", "comments"], 1),
                (3, "d", [], 3), (4, "e", [], 1), (5, "f", [], 2)]
        self.assertEqual([r[1] for r in ls.select(rows, 1)], ["a", "c", "d"])
        self.assertEqual(ls.select(rows, None), rows)


if __name__ == "__main__":
    unittest.main()
