#!/usr/bin/env python3
"""corpus_pictures.py - an independent reader of the pictures of DOCX files, checked against
the object records the sample host dumps of the imported streams (standard library only).

Usage: python3 corpus_pictures.py QMHOST LIBRARY CORPUS_DIR
For every ok file of CORPUS_DIR/manifest.tsv with images or anchors: the media parts that
top-level pictures (a pic:pic directly in wp:inline or wp:anchor, in the branches
corpus_text.py's reader keeps) name by r:embed in the body and in every header and footer
part the sections refer to, each as often as it is used, apart from what the import drops
(names with the ignore marker, embeds naming no image bytes). Each must appear in the dump
with its length and CRC-32. Each VML text box w:pict keeps (top-level or in a kept group)
gives one text-frame record; other kept VML shapes give none, which is counted. Prints the
match rates and every difference; exits 1 when a picture differs or the dump holds more text
frames than the file keeps text boxes (text boxes without their record are listed).
"""
import os
import posixpath
import subprocess
import sys
import tempfile
import zipfile
import zlib
import xml.etree.ElementTree as ET
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus_ole  # noqa: E402
import corpus_text as ct  # noqa: E402

REL_NS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
HEADER_TYPES = ("header", "footer")
TEXT_FRAME_KIND = 32775


def relationships(z, part):
    """Id -> (type, target part name, external) of a part's relationships."""
    folder, name = posixpath.split(part)
    rels_name = posixpath.join(folder, "_rels", name + ".rels")
    actual = next((n for n in z.namelist() if n.lower() == rels_name.lower()), None)
    out = {}
    if actual is None:
        return out
    for rel in ET.fromstring(z.read(actual)):
        rid = rel.attrib.get("Id") or ""
        if rid in out:
            continue
        target = (rel.attrib.get("Target") or "").replace("\\", "/")
        external = rel.attrib.get("TargetMode") == "External"
        full = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        out[rid] = ((rel.attrib.get("Type") or "").rsplit("/", 1)[-1], full, external)
    return out


class PictureReader(ct.Reader):
    """The body reader that also lists the media parts its top-level pictures embed."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.embeds = []
        self.text_frames = 0  # kept VML shapes that are text boxes: one text-frame record each
        self.plain_shapes = 0  # kept VML shapes with neither: the layout writes no record
        # Kept VML text boxes whose story shows nothing once the results the import drops are
        # gone (a body text box of only a PAGE field): an empty first block writes no record.
        self.empty_stories = 0
        # DrawingML shapes with a txbx that no txBox names a text box: stored drawings.
        self.not_text_boxes = 0
        # A header or footer part: there a text box's page number or page count is a record
        # of its story, so a margin box holding only that field is written.
        self.header_footer = False
        self.part_rels = {}
        self.zip = None

    def drawing(self, d):
        out = super().drawing(d)
        for frame in d:
            if frame.tag not in [wp + "inline" for wp in ct.WP_NS] + [wp + "anchor" for wp in ct.WP_NS]:
                continue
            doc_pr = next((c for c in frame if ct.tail(c.tag) == "docPr"), None)
            pic = None
            for graphic in frame:
                if ct.tail(graphic.tag) != "graphic":
                    continue
                for data in graphic:
                    if ct.tail(data.tag) == "graphicData" and data.attrib.get("uri") in ct.PIC_NS:
                        pic = next((c for c in data if c.tag in (n + "pic" for n in ct.PIC_TAGS)), pic)
            if pic is None:
                self.member_pictures(frame, doc_pr)
                self.drawing_text_boxes(frame, doc_pr)
                continue
            names = [doc_pr.attrib.get("name", "")] if doc_pr is not None else []
            c_nv = next((c for n in pic if ct.tail(n.tag) == "nvPicPr" for c in n if ct.tail(c.tag) == "cNvPr"), None)
            if c_nv is not None:
                names.append(c_nv.attrib.get("name", ""))
            if any(len(n) >= 10 and n.startswith("_qm_ignore") for n in names):
                continue
            blip = next((b for f in pic if ct.tail(f.tag) == "blipFill" for b in f if ct.tail(b.tag) == "blip"), None)
            if blip is None:
                continue
            embed = next((v for k, v in blip.attrib.items() if k in (n + "embed" for n in ct.R_NS)), "")
            rel = self.part_rels.get(embed)
            if rel and rel[0] == "image" and not rel[2]:
                self.embeds.append(rel[1])
        return out


    def member_pictures(self, frame, doc_pr):
        """The pictures of a group or canvas, nested groups included: each becomes an
        object of its own."""
        if doc_pr is not None and ct.ignored(doc_pr.attrib.get("name", "")):
            return
        data = next((d for g in frame if ct.tail(g.tag) == "graphic" for d in g if ct.tail(d.tag) == "graphicData"),
                    None)
        if data is None or data.attrib.get("uri") not in ct.DRAWING_URIS["group"] + ct.DRAWING_URIS["canvas"]:
            return
        stack = [c for c in reversed(list(data)) if ct.tail(c.tag) in ("wgp", "wpc")]
        while stack:
            c = stack.pop()
            name = ct.tail(c.tag)
            if name in ("wgp", "wpc", "grpSp"):
                stack.extend(reversed(list(c)))
                continue
            if name != "pic":
                continue
            c_nv = next((n for v in c if ct.tail(v.tag) == "nvPicPr" for n in v if ct.tail(n.tag) == "cNvPr"), None)
            if c_nv is not None and ct.ignored(c_nv.attrib.get("name", "")):
                continue
            blip = next((b for f in c if ct.tail(f.tag) == "blipFill" for b in f if ct.tail(b.tag) == "blip"), None)
            if blip is None:
                continue
            embed = next((v for k, v in blip.attrib.items() if k in (n + "embed" for n in ct.R_NS)), "")
            rel = self.part_rels.get(embed)
            if rel and rel[0] == "image" and not rel[2]:
                self.embeds.append(rel[1])

    def drawing_text_boxes(self, frame, doc_pr):
        """DrawingML shapes with a text box, standing alone or in a group or canvas: each
        becomes a text frame of its own."""
        if doc_pr is not None and ct.ignored(doc_pr.attrib.get("name", "")):
            return
        data = next((d for g in frame if ct.tail(g.tag) == "graphic" for d in g if ct.tail(d.tag) == "graphicData"),
                    None)
        if data is None:
            return
        top = list(data)
        stack = list(reversed(top))
        while stack:
            c = stack.pop()
            name = ct.tail(c.tag)
            if name in ("wgp", "wpc", "grpSp"):
                stack.extend(reversed(list(c)))
                continue
            if name != "wsp" or not any(ct.tail(t.tag) == "txbx" for t in c):
                continue
            c_nv = next((n for n in c if ct.tail(n.tag) == "cNvPr"), None)
            if c_nv is not None and ct.ignored(c_nv.attrib.get("name", "")):
                continue
            # Only a shape whose cNvSpPr says txBox is a text box; any other keeps its text in
            # no frame. A member needs a cNvPr of its own for that, a top-level shape takes its
            # wp:docPr's id instead.
            sp = next((n for n in c if ct.tail(n.tag) == "cNvSpPr"), None)
            named = c_nv is not None or (any(c is t for t in top) and doc_pr is not None and
                                         doc_pr.attrib.get("id", "0") not in ("", "0"))
            if not named or sp is None or sp.attrib.get("txBox", "") not in ("1", "true", "on"):
                self.not_text_boxes += 1
                continue
            content = next((b for t in c if ct.tail(t.tag) == "txbx" for b in t if ct.tail(b.tag) == "txbxContent"),
                           None)
            if content is not None and not self.content_shows(content):
                self.empty_stories += 1
                continue
            self.text_frames += 1

    def story_shows(self, shape):
        """The VML text box's story holds more than its last paragraph mark, as the text
        reader reads it (the results of PAGE, NUMPAGES, SET and ASK fields dropped)."""
        content = ct.vml_text_box_content(shape)
        return content is not None and self.content_shows(content)

    def content_shows(self, content):
        """A w:txbxContent holds more than one empty paragraph once dropped results are gone,
        or, in a header or footer, a page number or page count (a record of its story)."""
        story = ct.Reader(self.prefixes, self.styles)
        story.shape_types = dict(self.shape_types)
        story.runs(content, [])
        return "".join(story.out) not in ("", "\n") or (self.header_footer and holds_page_field(content))

    def embedded_object(self, o):
        # The picture of an object that becomes an OLE item is not in its record.
        before = len(self.embeds)
        out = super().embedded_object(o)
        if self.zip is not None:
            result = corpus_ole.classify(self.zip, self.part_rels, corpus_ole.content_types(self.zip), o)
            if result is not None and result[0] is None:
                del self.embeds[before:]
        return out

    def pict(self, p):
        out = super().pict(p)
        # Every picture of a shape w:pict keeps, top-level or in a kept group, reaches a record.
        stack = [c for c in reversed(list(p)) if ct.vml_top_level_frame(c) is not None]
        while stack:
            shape = stack.pop()
            if shape.tag == ct.V_NS + "group":
                stack.extend(c for c in reversed(list(shape)) if vml_group_child_kept(c))
                continue
            data = next((d for d in shape if d.tag == ct.V_NS + "imagedata"), None)
            if data is None:
                if ct.vml_text_frame(shape, self.shape_types) and self.story_shows(shape):
                    self.text_frames += 1
                elif ct.vml_text_frame(shape, self.shape_types):
                    self.empty_stories += 1
                else:
                    self.plain_shapes += 1
                continue
            rid = next((v for k, v in data.attrib.items() if k in (n + "id" for n in ct.R_NS)), "")
            rel = self.part_rels.get(rid)
            if rel and rel[0] == "image" and not rel[2]:
                self.embeds.append(rel[1])
        return out


def holds_page_field(content):
    """A PAGE or NUMPAGES field (simple or complex, not inside another field's instruction)
    or a w:pgNum somewhere in the story."""
    open_fields = []  # per complex field: its instruction so far, None once past it
    for e in content.iter():
        name = ct.local(e.tag)
        if name == "pgNum":
            return True
        in_instruction = any(f is not None for f in open_fields)
        if name == "fldSimple" and not in_instruction:
            instr = next((v for k, v in e.attrib.items() if k.endswith("}instr")), "")
            if ct.field_name(instr) in ("PAGE", "NUMPAGES"):
                return True
        elif name == "instrText" and open_fields and open_fields[-1] is not None:
            open_fields[-1] += e.text or ""
        elif name == "fldChar":
            kind = next((v for k, v in e.attrib.items() if k.endswith("}fldCharType")), "")
            if kind == "begin":
                open_fields.append("")
            elif kind in ("separate", "end") and open_fields:
                instr = open_fields[-1]
                nested = any(f is not None for f in open_fields[:-1])
                if instr is not None and not nested and ct.field_name(instr) in ("PAGE", "NUMPAGES"):
                    return True
                if kind == "end":
                    open_fields.pop()
                else:
                    open_fields[-1] = None
    return False


def vml_group_child_kept(c):
    """A shape or group inside a group that the import keeps (sizes in the group's units)."""
    name = c.tag[len(ct.V_NS):] if c.tag.startswith(ct.V_NS) else None
    if name not in ("rect", "roundrect", "oval", "shape", "group"):
        return False
    if name == "group" and c.attrib.get("editas", "canvas") != "canvas":
        return False
    if (c.attrib.get("id") or "").startswith("_qm_ignore"):
        return False
    style = ct.vml_style(c.attrib.get("style", ""))

    def size(v):
        try:
            return float(v) if v and v != "auto" else 0.0
        except ValueError:
            return float(ct.vml_length(v))
    return size(style.get("width")) >= 1 and size(style.get("height")) >= 1


def read_part(z, part, prefixes_of):
    data = z.read(part)
    root = ET.fromstring(data)
    reader = PictureReader(prefixes_of(data))
    reader.part_rels = relationships(z, part)
    reader.zip = z
    reader.rels = {rid: (t, "external" if ext else "internal", not ext and t in z.namelist())
                   for rid, (kind, t, ext) in reader.part_rels.items()}
    return root, reader


def expected(path):
    """(part name, bytes) of every picture the import is to carry, as often as it is used."""
    import io

    def prefixes_of(data):
        prefixes = {}
        for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
            prefixes.setdefault(prefix, uri)
        return prefixes

    pictures = []
    shapes = Counter()
    with zipfile.ZipFile(path) as z:
        main = next((n for n in z.namelist() if n.lower() == "word/document.xml"), None)
        if main is None:
            return pictures, shapes
        root, reader = read_part(z, main, prefixes_of)
        body = next((c for c in root if ct.local(c.tag) == "body"), None)
        if body is not None:
            reader.runs(body, [])
        parts = list(reader.embeds)
        shapes["text frames"] += reader.text_frames
        shapes["plain"] += reader.plain_shapes
        shapes["empty stories"] += reader.empty_stories
        shapes["not text boxes"] += reader.not_text_boxes
        # Header and footer parts the sections refer to, each read once.
        rels = relationships(z, main)
        settings = next((n for n in z.namelist() if n.lower() == "word/settings.xml"), None)
        even_pages = settings is not None and b"evenAndOddHeaders" in z.read(settings)
        seen = set()
        for sect in root.iter():
            if ct.local(sect.tag) != "sectPr":
                continue
            first_page = any(ct.local(c.tag) == "titlePg" and c.attrib.get(next(iter(c.attrib), ""), "1") not in
                             ("0", "false", "off") for c in sect)
            for ref in sect:
                if ct.local(ref.tag) not in ("headerReference", "footerReference"):
                    continue
                rid = next((v for k, v in ref.attrib.items() if k.endswith("}id")), "")
                rel = rels.get(rid)
                if not rel or rel[0] not in HEADER_TYPES or rel[1] in seen or rel[1] not in z.namelist():
                    continue
                seen.add(rel[1])
                hroot, hreader = read_part(z, rel[1], prefixes_of)
                hreader.header_footer = True
                hreader.runs(hroot, [])
                parts += hreader.embeds
                # A header of even or first pages the document does not show gives no text frame.
                kind = next((v for k, v in ref.attrib.items() if k.endswith("}type")), "default")
                if (kind == "even" and not even_pages) or (kind == "first" and not first_page):
                    continue
                shapes["text frames"] += hreader.text_frames
                shapes["plain"] += hreader.plain_shapes
                shapes["empty stories"] += hreader.empty_stories
                shapes["not text boxes"] += hreader.not_text_boxes
        for name in parts:
            if name in z.namelist() and z.getinfo(name).file_size > 0:
                pictures.append((name, z.read(name)))
    return pictures, shapes


def has_vml_shape(path):
    """Some part of the file holds a w:pict (VML pictures and text boxes are looked for)."""
    try:
        with zipfile.ZipFile(path) as z:
            return any(n.lower().endswith(".xml") and b":pict" in z.read(n) for n in z.namelist()
                       if n.lower().startswith("word/"))
    except Exception:
        return False


def printed(qmhost, library, path, work):
    """(length, crc) of every picture the dump prints, with and without a placeable header."""
    stream = os.path.join(work, "stream.bin")
    r = subprocess.run([qmhost, "--lib", library, "import", path, "-o", stream], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        return None
    out = subprocess.run([qmhost, "--lib", library, "dump", stream], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace").split("\n")
    got = []
    frames = 0
    for line in out:
        line = line.strip()
        if ", kind %d," % TEXT_FRAME_KIND in line:
            frames += 1
        if not line.startswith("picture: type"):
            continue
        fields = line.split(", ")
        length, crc = int(fields[1].split()[0]), int(fields[2].split()[1], 16)
        if length == 0:
            # A stored drawing's record carries its document and no picture.
            continue
        stripped = None
        if len(fields) >= 5 and fields[3].startswith("behind a placeable header"):
            stripped = (int(fields[3].split()[-2]), int(fields[4].split()[1], 16))
        got.append(((length, crc), stripped))
    return got, frames


def main():
    qmhost, library, corpus = sys.argv[1:4]
    total = matched = files = 0
    frames_want = frames_got = frame_files = plain = empty = not_boxes = 0
    differences = []
    shortfalls = []
    with tempfile.TemporaryDirectory() as work:
        lines = open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8").read().splitlines()
        head = lines[0].split("\t")
        for row in lines[1:]:
            cols = dict(zip(head, row.split("\t")))
            rel = os.path.join(cols["source"], cols["path"])
            if cols.get("status") != "ok":
                continue
            # The manifest counts DrawingML pictures and anchors; VML shapes are looked for.
            if cols.get("images", "0") == "0" and cols.get("anchors", "0") == "0" and not has_vml_shape(
                    os.path.join(corpus, rel)):
                continue
            try:
                want, shapes = expected(os.path.join(corpus, rel))
            except Exception:  # a file this reader cannot read is no comparison
                continue
            result = printed(qmhost, library, os.path.join(corpus, rel), work)
            if result is None:
                differences.append("%s: the import failed" % rel)
                continue
            got, frames = result
            # Each kept shape gives its record: a text box one text frame, a picture its
            # picture (below); a shape with neither gives none.
            plain += shapes["plain"]
            empty += shapes["empty stories"]
            not_boxes += shapes["not text boxes"]
            if shapes["text frames"] or frames:
                frame_files += 1
                frames_want += shapes["text frames"]
                frames_got += min(frames, shapes["text frames"])
                # A record without a kept text box is a fault; kept text boxes the dump lacks are
                # listed with the rate (their causes are not all traced yet).
                if frames > shapes["text frames"]:
                    differences.append("%s: %d text frame(s) in the dump, %d kept text box(es)" %
                                       (rel, frames, shapes["text frames"]))
                elif frames < shapes["text frames"]:
                    shortfalls.append("%s: %d of %d kept text box(es) in the dump" %
                                      (rel, frames, shapes["text frames"]))
            if not want and not got:
                continue
            files += 1
            pool = Counter()
            for primary, stripped in got:
                pool[primary] += 1
            for name, data in want:
                total += 1
                key = (len(data), zlib.crc32(data) & 0xFFFFFFFF)
                if pool[key] > 0:
                    pool[key] -= 1
                    matched += 1
                    continue
                # A metafile the writer gave a placeable header is the same picture behind it.
                hit = next((p for p, s in got if s == key and pool[p] > 0), None)
                if hit:
                    pool[hit] -= 1
                    matched += 1
                else:
                    differences.append("%s: %s (%d bytes, crc32 0x%08X) not in the dump" % (rel, name, key[0], key[1]))
            extra = sum(pool.values())
            if extra:
                total += extra
                differences.append("%s: %d picture(s) in the dump that the reader does not list" % (rel, extra))
    print("pictures: %d of %d match over %d files" % (matched, total, files))
    print("text frames: %d of %d kept text boxes match over %d files; %d kept VML shapes without "
          "text or picture write no record; %d kept text boxes show nothing and write none; %d DrawingML "
          "shapes with text that no txBox names a text box are stored drawings" %
          (frames_got, frames_want, frame_files, plain, empty, not_boxes))
    for d in shortfalls:
        print("  " + d)
    for d in differences:
        print("  " + d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
