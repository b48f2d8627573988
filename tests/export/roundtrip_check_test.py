#!/usr/bin/env python3
"""roundtrip_check_test.py - the round-trip check's own parts: the dump reader, words, the
subsequence count, XML part selection, table paragraphs, and LibreOffice runs that hang or
skip files (through a stand-in soffice). Usage: python3 tests/export/roundtrip_check_test.py"""
import os
import random
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roundtrip_check as rc  # noqa: E402

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def lcs_by_table(a, b):
    row = [0] * (len(b) + 1)
    for x in a:
        prev_diag, row[0] = 0, 0
        for j, y in enumerate(b, 1):
            prev_diag, row[j] = row[j], prev_diag + 1 if x == y else max(row[j], row[j - 1])
    return row[-1]


class Words(unittest.TestCase):
    def test_dump_text_reads_back(self):
        cases = [
            ("a<p>b<tab>c<br>d", "a\nb\tc\x0bd"),
            ("caf<U+00E9>", "caf\u00e9"),
            ("<U+D83D><U+DE00>!", "\U0001F600!"),
            ("x<U+0000><U+0000>", "x"),  # the story's final U+0000 is not text
            ("<", "<"),
        ]
        for printed, text in cases:
            dump = "stream: version 1800\nblock 1: 3 characters\n  text: %s\n  paragraph run: 1\n" % printed
            self.assertEqual(rc.body_text_of_dump(dump), text, printed)

    def test_only_top_level_blocks_are_body(self):
        dump = ("block 1: 4 characters\n  text: one<p>\nblock 2: 4 characters\n  text: two<p>\n"
                "section 1: page 1 x 1\n  header: 6 characters, UTF-16 text\n  text: header\n")
        self.assertEqual(rc.body_text_of_dump(dump), "one\ntwo\n")

    def test_words(self):
        cases = [
            ("Hello, world!", ["Hello", "world"]),
            ("foot\u00adnote hy\x1fphen", ["footnote", "hyphen"]),  # soft hyphens join
            ("footnotes1, and", ["footnotes", "1", "and"]),  # a note number glued on
            ("1.5 H2O", ["1", "5", "H", "2", "O"]),
            ("\u65e5\u672c\u8a9e", ["\u65e5", "\u672c", "\u8a9e"]),
            ("Word\u6587\u66f8", ["Word", "\u6587", "\u66f8"]),  # in the order written
            ("x\u0301y e\u0301", ["x\u0301y", "\u00e9"]),  # marks stay with their letter
            ("\uf06f Urgent", ["o", "Urgent"]),  # a symbol font's private-use code
            ("\u0939\u093f\u0928\u094d\u0926\u0940", ["\u0939\u093f\u0928\u094d\u0926\u0940"]),
            ("<tab>\t-", ["tab"]),
        ]
        for text, expected in cases:
            self.assertEqual(rc.words(text), expected, text)

    def test_lcs_matches_the_table(self):
        rng = random.Random(18)
        for _ in range(500):
            a = [rng.choice("abcd") for _ in range(rng.randint(0, 25))]
            b = [rng.choice("abcde") for _ in range(rng.randint(0, 25))]
            self.assertEqual(rc.lcs_length(a, b), lcs_by_table(a, b), (a, b))

    def test_recall_counts_order(self):
        ref = "the quick brown fox".split()
        cases = [
            ("the quick brown fox", 1.0),
            ("THE extra the quick, brown - fox.", 1.0),
            ("fox brown quick the", 0.25),  # every word there, out of order
            ("the brown fox", 0.75),
            ("", 0.0),
        ]
        for text, share in cases:
            self.assertAlmostEqual(rc.recall(ref, text)[0], share, msg=text)
        self.assertEqual(rc.recall(ref, "the brown fox")[1], [("quick", 1)])


class XmlParts(unittest.TestCase):
    def test_parts_chosen_by_name_and_content_type(self):
        overrides = {"/word/odd.bin": "application/vnd.x+xml", "/word/pic.xml": "image/png"}
        defaults = {"dat": "text/xml", "png": "image/png", "": "application/xml; charset=utf-8"}
        cases = [("word/document.xml", True), ("_rels/.rels", True), ("word/ODD.BIN", True), ("a/b.dat", True),
                 ("media/p.png", False), ("word/pic.xml", True), ("noext", True), ("a.b/noext", True),
                 ("x.bin", False)]
        for name, expected in cases:
            self.assertEqual(rc.is_xml_part(name, overrides, defaults), expected, name)

    def test_bad_parts_are_named(self):
        with tempfile.TemporaryDirectory() as work:
            package = os.path.join(work, "p.docx")
            with zipfile.ZipFile(package, "w") as z:
                z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                           'content-types"><Default Extension="x" ContentType="application/xml"/></Types>')
                z.writestr("word/document.xml", "<a><b></a>")
                z.writestr("../../evil.x", "<open>")
                z.writestr("media/image.png", "<not xml, not checked")
                z.writestr("word/fine.xml", "<fine/>")
            problems = rc.check_xml_parts(package, os.path.join(work, "scratch"))
            self.assertEqual(sorted(p.split(":", 1)[0] for p in problems), ["../../evil.x", "word/document.xml"])
            self.assertFalse(os.path.exists(os.path.join(work, "evil.x")))


def docx(path, body):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("word/document.xml", '<w:document xmlns:w="%s"><w:body>%s</w:body></w:document>' % (W, body))


def para(text):
    return "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % text


class Tables(unittest.TestCase):
    def test_table_paragraphs_are_left_out(self):
        body = para("before") + "<w:tbl><w:tr><w:tc>%s%s</w:tc></w:tr></w:tbl>" % (para("cell"), para("more")) + para("after")
        cases = [
            ("before\ncell\nmore\nafter\n", ["before", "after", ""], ""),
            # The stream reads a body paragraph differently: the paragraphs are diffed.
            ("bef0re\ncell\nmore\nafter\n", ["bef0re", "after", ""], "diff"),
            ("before\nmore\nafter\n", ["before", "after", ""], "diff"),
            ("before\ncell\nmore\nafter\nextra\n", ["before", "after", "extra", ""], ""),
        ]
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "t.docx")
            docx(path, body)
            for stream, kept, note in cases:
                got, said = rc.body_paragraphs_outside_tables(stream, path, "word/document.xml")
                self.assertEqual(got, kept, stream)
                self.assertIn(note, said)

    def test_unreadable_original_leaves_every_paragraph(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "t.docx")
            docx(path, para("x"))
            got, said = rc.body_paragraphs_outside_tables("a\nb", path, "word/missing.xml")
            self.assertEqual(got, ["a", "b"])
            self.assertIn("not told apart", said)


# Converts each input to <name>.txt holding the input's own text; one whose text says "hang"
# never finishes, one that says "broken" gives no output (as a file LibreOffice cannot load).
FAKE_SOFFICE = r"""#!/usr/bin/env python3
import os, sys, time
args = sys.argv[1:]
out = args[args.index("--outdir") + 1]
for path in args[args.index("--outdir") + 2:]:
    text = open(path).read()
    if "hang" in text:
        time.sleep(60)
    if "broken" in text:
        continue
    name = os.path.splitext(os.path.basename(path))[0]
    with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8-sig") as f:
        f.write(text)
"""


class Office(unittest.TestCase):
    def run_office(self, contents, batch_size, timeout=2.0):
        with tempfile.TemporaryDirectory() as work:
            soffice = os.path.join(work, "soffice")
            with open(soffice, "w") as f:
                f.write(FAKE_SOFFICE)
            os.chmod(soffice, 0o755)
            items = []
            for n, text in enumerate(contents):
                path = os.path.join(work, "in%d.docx" % n)
                with open(path, "w") as f:
                    f.write(text)
                items.append(("f%d" % n, path))
            office = rc.Office(soffice, work, 2, timeout)
            return office.convert_all(items, batch_size, 2), office

    def test_one_hanging_file_costs_only_itself(self):
        (texts, lost, timeouts), office = self.run_office(["one", "hang", "three", "four"], batch_size=4)
        self.assertEqual(texts, {"f0": "one", "f2": "three", "f3": "four"})
        self.assertEqual(lost, {"f1"})
        self.assertEqual(timeouts, 1)
        self.assertEqual(office.retried, 4)  # the batch's outputs are not trusted after a kill

    def test_a_file_left_out_is_tried_alone(self):
        (texts, lost, timeouts), office = self.run_office(["one", "broken", "three"], batch_size=3)
        self.assertEqual(texts, {"f0": "one", "f2": "three"})
        self.assertEqual((lost, timeouts, office.retried), (set(), 0, 1))

    def test_batches_share_the_instances(self):
        contents = ["w%d" % n for n in range(7)]
        (texts, lost, timeouts), office = self.run_office(contents, batch_size=2)
        self.assertEqual(texts, {"f%d" % n: t for n, t in enumerate(contents)})
        self.assertEqual((office.batches, office.retried), (4, 0))
        self.assertEqual(sorted(office.profiles), sorted(set(office.profiles)))


if __name__ == "__main__":
    unittest.main()
