#!/usr/bin/env python3
"""drawing_client_check_test.py - the drawing check's own parts: embeddings opened through
libgsf (sound, cut short, not a compound file), which parts count as embeddings, and the
frames counted in an ODT package. Usage: python3 tests/export/drawing_client_check_test.py"""
import io
import os
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import drawing_client_check as dc  # noqa: E402

SAMPLE = os.path.join(HERE, "..", "..", "samples", "ole.docx")
OLE = "application/vnd.openxmlformats-officedocument.oleObject"


def package(parts, types):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   + types + "</Types>")
        for name, data in parts.items():
            z.writestr(name, data)
    buf.seek(0)
    return zipfile.ZipFile(buf)


class Embeddings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cfb = dc.CompoundFiles()
        with zipfile.ZipFile(SAMPLE) as z:
            cls.storage = z.read("word/embeddings/oleObject1.bin")

    def test_sound_and_broken_storages(self):
        s = self.storage
        cases = [
            ("the sample's storage", s, None),
            ("empty", b"", "does not open"),
            ("not a compound file", b"\x00" * 1024, "does not open"),
            ("header only", s[:512], "does not open"),
            ("directory declares more than the file holds", s[:2048], "libgsf: "),
            ("last stream cut short", s[:-100], "does not read to its end"),
        ]
        for what, data, want in cases:
            got = self.cfb.problem(data)
            if want is None:
                self.assertIsNone(got, what)
            else:
                self.assertIsNotNone(got, what)
                self.assertIn(want, got, what)
        # A fault leaves nothing behind for the next file.
        self.assertIsNone(self.cfb.problem(s))

    def test_embedding_parts_by_name_or_content_type(self):
        z = package({"word/embeddings/OLEObject0001.bin": b"", "word/embeddings/x.xlsx": b"", "word/objects/o.ole": b"",
                     "word/media/image1.bin": b"", "word/media/OLEImage0001.wmf": b""},
                    '<Override PartName="/word/objects/O.ole" ContentType="%s"/>'
                    '<Override PartName="/word/media/image1.bin" ContentType="image/png"/>' % OLE)
        self.assertEqual(sorted(dc.embedding_parts(z)), ["word/embeddings/OLEObject0001.bin", "word/objects/o.ole"])
        z = package({"word/a.dat": b"", "word/b.png": b""}, '<Default Extension="dat" ContentType="%s"/>' % OLE)
        self.assertEqual(dc.embedding_parts(z), ["word/a.dat"])


class Frames(unittest.TestCase):
    def test_pictures_and_objects_of_content_and_styles(self):
        d = dc.NS_DRAW
        content = ('<r xmlns:draw="%s"><draw:frame><draw:image/></draw:frame>'
                   '<draw:frame><draw:object/><draw:image/></draw:frame><draw:frame><draw:object-ole/></draw:frame>'
                   '<draw:frame><draw:text-box/></draw:frame></r>' % d)
        styles = '<r xmlns:draw="%s"><draw:frame><draw:image/></draw:frame></r>' % d
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "drawing_client_check_test_%d.odt" % os.getpid())
        try:
            with zipfile.ZipFile(path, "w") as z:
                z.writestr("content.xml", content)
                z.writestr("styles.xml", styles)
            self.assertEqual(dc.count_objects(path), (2, 2))
            with zipfile.ZipFile(path, "w") as z:
                z.writestr("content.xml", "<r>")
            self.assertIsNone(dc.count_objects(path))
        finally:
            os.unlink(path)


if __name__ == "__main__":
    unittest.main()
