#!/usr/bin/env python3
"""shape_client_check.py - DrawingML shapes, groups and canvases as a real word processor sees
them after a round trip (standard library only).

For every sound corpus file with shapes, groups, canvases or content controls, an independent
reader walks the source's markup (the body and the header and footer parts the document shows,
the markup-compatibility branch the import keeps, the import's drop marker honoured) and counts
the drawings in the units LibreOffice shows them in: a shape is one custom shape (or line or
connector), a group or a canvas one group. What the import does not keep as a drawing is
attributed to its cause, computed from the same markup:
  - a shape that is a text box (`txBox`) becomes a text frame (counted apart, reported);
  - a group is broken up: its shapes become drawings of their own and the group itself is gone;
  - a canvas is kept whole, as one stored drawing re-emitted without a fallback, which this
    client does not read: the canvas and everything it keeps show nothing. The cause holds
    only when the export's own markup holds as many canvases with as many shapes.
The file is imported with the round-trip options and exported by the sample host; LibreOffice
converts the export (and the source, for the report) to ODT, and the custom shapes, lines,
connectors and groups of content.xml and styles.xml are counted. The export's count must equal
the source's less its attributed causes; any other difference fails the check (exit 1), as do
a failing round trip and an export LibreOffice does not read.

Usage: python3 tests/export/shape_client_check.py [--qmhost PATH] [--corpus DIR] [--work DIR]
           [--jobs N] [--only TEXT]
Prints one line per file holding drawings (source markup, its causes, expected, export, and
what LibreOffice reads of the source), then the match rates. 77 (skip) when the corpus or
LibreOffice is missing, 2 on a set-up fault.
"""
import argparse
import collections
import io
import os
import shutil
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "import"))
import corpus_pictures as cp  # noqa: E402  (relationships of a part)
import corpus_text as ct  # noqa: E402  (the independent body reader)
import drawing_client_check as dc  # noqa: E402  (LibreOffice to ODT)
import roundtrip_check as rc  # noqa: E402
import sdt_client_check as sc  # noqa: E402  (the round trip's import options)

NS_DRAW = "{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}"
# What LibreOffice makes of a DrawingML shape, by its geometry: a custom shape, a line or a
# connector. Text frames of the export (VML text boxes) come back as polygons or as frames
# holding a text box.
SHAPE_KINDS = ("custom-shape", "line", "connector")
MAX_DEPTH = 64  # groups nested deeper than this are a fault of the file, not walked
TRUE = ("1", "true", "on")


class Tally:
    """What a part's drawings come to: shapes and groups as LibreOffice would show them all,
    and the share of them each cause takes away."""

    def __init__(self):
        self.shapes = 0  # plain shapes, top-level or members
        self.groups = 0  # groups and canvases, one LibreOffice group each
        self.text_boxes = 0  # shapes that become text frames
        self.broken_groups = 0  # groups whose members are kept, the group not
        self.canvases = []  # per canvas: its plain shapes, kept in its stored document
        self.canvas_hidden = 0  # shapes and groups shown by nothing: the canvases and their content
        self.deep = 0  # groups nested past MAX_DEPTH
        self.strict = False  # the main part is strict: reported, this client reads few drawings there

    def add(self, other):
        for k in ("shapes", "groups", "text_boxes", "broken_groups", "canvas_hidden", "deep"):
            setattr(self, k, getattr(self, k) + getattr(other, k))
        self.canvases += other.canvases

    def source(self):
        """Shapes and groups LibreOffice would show if it read every drawing of the source."""
        return self.shapes + self.groups

    def expected(self):
        """What the export is to show: the source less every attributed cause."""
        return self.source() - self.text_boxes - self.broken_groups - self.canvas_hidden


def text_box(shape, member):
    """The shape says it is a text box; a member must name itself too (a top-level shape is
    named by its frame's docPr): a member without cNvPr is kept as a drawing."""
    sp = next((n for n in shape if ct.tail(n.tag) == "cNvSpPr"), None)
    if member and not any(ct.tail(n.tag) == "cNvPr" for n in shape):
        return False
    return sp is not None and sp.attrib.get("txBox", "") in TRUE


def dropped(node, tag):
    c_nv = next((n for n in node if ct.tail(n.tag) == tag), None)
    return c_nv is not None and ct.ignored(c_nv.attrib.get("name", ""))


def tally_graphic(frame):
    """The tally of one wp:inline or wp:anchor, from its graphic's shape, group or canvas."""
    t = Tally()
    doc_pr = next((c for c in frame if ct.tail(c.tag) == "docPr"), None)
    if doc_pr is not None and ct.ignored(doc_pr.attrib.get("name", "")):
        return t
    data = next((d for g in frame if ct.tail(g.tag) == "graphic" for d in g if ct.tail(d.tag) == "graphicData"), None)
    if data is None:
        return t
    uri = data.attrib.get("uri", "")
    kind = next((k for k, uris in ct.DRAWING_URIS.items() if uri in uris), None)
    root = next((c for c in data if ct.tail(c.tag) == {"shape": "wsp", "group": "wgp", "canvas": "wpc"}.get(kind)),
                None)
    if root is None:
        return t
    if kind == "shape":
        if text_box(root, False):
            t.text_boxes += 1
        t.shapes += 1
        return t
    canvas = kind == "canvas"
    t.groups += 1
    if canvas:
        t.canvas_hidden += 1
    else:
        t.broken_groups += 1
    kept = 0
    stack = [(c, 1) for c in reversed(list(root))]
    while stack:
        c, depth = stack.pop()
        name = ct.tail(c.tag)
        if name in ("grpSp", "wgp"):
            if depth > MAX_DEPTH:
                t.deep += 1
                continue
            if dropped(c, "cNvPr"):
                continue
            t.groups += 1
            if canvas:
                t.canvas_hidden += 1
            else:
                t.broken_groups += 1
            stack.extend((g, depth + 1) for g in reversed(list(c)))
        elif name == "wsp":
            if dropped(c, "cNvPr"):
                continue
            t.shapes += 1
            if text_box(c, True):
                # A text box leaves its group or canvas as a text frame of its own.
                t.text_boxes += 1
            elif canvas:
                t.canvas_hidden += 1
                kept += 1
    if canvas:
        t.canvases.append(kept)
    return t


class ShapeReader(ct.Reader):
    """The body reader, tallying the drawings of the runs it keeps."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.tally = Tally()

    def drawing(self, d):
        for frame in d:
            if frame.tag in [wp + "inline" for wp in ct.WP_NS] + [wp + "anchor" for wp in ct.WP_NS]:
                self.tally.add(tally_graphic(frame))
        return super().drawing(d)


def prefixes_of(data):
    prefixes = {}
    for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(prefix, uri)
    return prefixes


def read_part(z, part):
    data = z.read(part)
    reader = ShapeReader(prefixes_of(data))
    reader.rels = {rid: (t, "external" if ext else "internal", not ext and t in z.namelist())
                   for rid, (kind, t, ext) in cp.relationships(z, part).items()}
    root = ET.fromstring(data)
    return root, reader


def source_tally(path):
    """The tally of the body and of every header and footer part the document shows."""
    total = Tally()
    with zipfile.ZipFile(path) as z:
        main = next((n for n in z.namelist() if n.lower() == "word/document.xml"), None)
        if main is None:
            return total
        root, reader = read_part(z, main)
        total.strict = root.tag.startswith(ct.W[1])
        body = next((c for c in root if ct.local(c.tag) == "body"), None)
        if body is not None:
            reader.runs(body, [])
        total.add(reader.tally)
        rels = cp.relationships(z, main)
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
                if not rel or rel[0] not in cp.HEADER_TYPES or rel[1] in seen or rel[1] not in z.namelist():
                    continue
                # A header of even or first pages the document does not show shows no drawing.
                kind = next((v for k, v in ref.attrib.items() if k.endswith("}type")), "default")
                if (kind == "even" and not even_pages) or (kind == "first" and not first_page):
                    continue
                seen.add(rel[1])
                hroot, hreader = read_part(z, rel[1])
                hreader.runs(hroot, [])
                total.add(hreader.tally)
    return total


def exported_canvases(path):
    """Per wpc:wpc of the exported package's WordprocessingML parts: the wps:wsp it holds."""
    out = []
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not (name.startswith("word/") and name.endswith(".xml")) or z.getinfo(name).file_size > rc.PART_LIMIT:
                continue
            try:
                root = ET.fromstring(z.read(name))
            except ET.ParseError:
                continue
            for c in root.iter():
                if ct.tail(c.tag) == "wpc":
                    out.append(sum(1 for s in c.iter() if ct.tail(s.tag) == "wsp"))
    return sorted(out)


def count_shapes(odt):
    """(shapes and groups, text frames) of an ODT file's content.xml and styles.xml, None when
    it does not read."""
    shapes = frames = 0
    try:
        with zipfile.ZipFile(odt) as z:
            for part in ("content.xml", "styles.xml"):
                if part not in z.namelist():
                    continue
                for e in ET.fromstring(z.read(part)).iter():
                    if not e.tag.startswith(NS_DRAW):
                        continue
                    name = e.tag[len(NS_DRAW):]
                    if name in SHAPE_KINDS or name == "g":
                        shapes += 1
                    elif name == "polygon" or (name == "frame" and any(c.tag == NS_DRAW + "text-box" for c in e)):
                        frames += 1
    except (zipfile.BadZipFile, ET.ParseError):
        return None
    return shapes, frames


class ShapeOffice(dc.OdtOffice):
    count = staticmethod(count_shapes)


def causes(t, canvases_ok):
    out = []
    if t.text_boxes:
        out.append("%d text box%s as text frames" % (t.text_boxes, "es" if t.text_boxes > 1 else ""))
    if t.broken_groups:
        out.append("%d group%s broken up into %s members" % (t.broken_groups, "s" if t.broken_groups > 1 else "",
                                                               "their" if t.broken_groups > 1 else "its"))
    if t.canvases:
        out.append("%d canvas%s (%d shapes) not shown: no fallback, which this client needs%s"
                   % (len(t.canvases), "es" if len(t.canvases) > 1 else "", sum(t.canvases),
                      "" if canvases_ok else "; BUT the export does not hold them"))
    if t.deep:
        out.append("%d groups nested deeper than %d, not counted" % (t.deep, MAX_DEPTH))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--qmhost", default=os.path.join(rc.SOURCE_DIR, "build", "qmhost"))
    p.add_argument("--corpus", default=os.path.join(rc.SOURCE_DIR, "..", "shared", "corpus"))
    p.add_argument("--soffice", default=shutil.which("soffice") or "soffice")
    p.add_argument("--work", help="directory for the LibreOffice profile and scratch files (kept)")
    p.add_argument("--jobs", type=int, default=1)
    p.add_argument("--timeout", type=int, default=300)
    p.add_argument("--only", metavar="TEXT", help="only the files whose corpus path holds TEXT")
    args = p.parse_args()
    if not os.path.isfile(os.path.join(args.corpus, "manifest.tsv")) or not shutil.which(args.soffice):
        print("shape_client_check: no corpus or no LibreOffice: skipped", file=sys.stderr)
        return rc.SKIP
    if not os.access(args.qmhost, os.X_OK):
        print("shape_client_check: no sample host at %s" % args.qmhost, file=sys.stderr)
        return 2
    head, rows = None, []
    with open(os.path.join(args.corpus, "manifest.tsv"), encoding="utf-8") as f:
        for n, line in enumerate(f):
            cells = line.rstrip("\n").split("\t")
            if head is None:
                head = cells
                continue
            cell = dict(zip(head, cells))
            name = cell["source"] + "/" + cell["path"]
            if cell.get("status") != "ok" or args.only and args.only not in name:
                continue
            if all(cell.get(k, "0") in ("", "0") for k in ("shapes", "groups", "canvases", "sdt")):
                continue
            rows.append(("f%d" % n, os.path.join(args.corpus, cell["source"], cell["path"]), name))
    if args.work:
        os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="shapecheck", dir=args.work)
    try:
        items, tallies, failed, names, canvases_ok = [], {}, [], {}, {}
        for key, path, name in rows:
            try:
                t = source_tally(path)
            except (zipfile.BadZipFile, ET.ParseError, KeyError) as e:
                failed.append("%s: the source's markup does not read (%s)" % (name, e))
                continue
            exported = os.path.join(work, key + "x.docx")
            stream = os.path.join(work, key + ".qms")
            code, _, _ = rc.run([args.qmhost, "import", path, "-o", stream, "--options", sc.IMPORT_OPTIONS])
            if code == 0:
                code, _, _ = rc.run([args.qmhost, "export", stream, "-o", exported])
            if code != 0 or not os.path.isfile(exported):
                failed.append("%s: the round trip fails" % name)
                continue
            names[key], tallies[key] = name, t
            canvases_ok[key] = exported_canvases(exported) == sorted(t.canvases)
            items.append((key + "x", exported))
            if t.source():
                items.append((key, path))  # what LibreOffice reads of the source, for the report
        profile_home = args.work or work
        office = ShapeOffice(args.soffice, profile_home, args.jobs, args.timeout)
        counts, _, _ = office.convert_all(items, 8, args.jobs)
        raw = attributed = drawn = 0
        unexplained, unread = [], []
        totals = collections.Counter()
        for key, name in sorted(names.items(), key=lambda kv: kv[1]):
            t, got = tallies[key], counts.get(key + "x")
            if got is None:
                unread.append(name)
                continue
            export_shapes, export_frames = got
            ok = export_shapes == t.expected() and canvases_ok[key] and not t.deep
            if not t.source() and export_shapes == 0:
                continue
            drawn += 1
            raw += export_shapes == t.source()
            attributed += ok
            totals.update(source=t.source(), expected=t.expected(), export=export_shapes,
                          text_boxes=t.text_boxes, export_frames=export_frames)
            theirs = counts.get(key)
            print("%s: source %d, %s; expected %d, export %d%s; text frames in the export %d; "
                  "LibreOffice reads %s of the source%s" %
                  (name, t.source(), ", ".join(causes(t, canvases_ok[key])) or "no cause", t.expected(),
                   export_shapes, "" if ok else " UNEXPLAINED", export_frames,
                   theirs[0] if theirs else "nothing", " (strict markup)" if t.strict else ""))
            if not ok:
                unexplained.append(name)
        for line in failed:
            print(line)
        for name in unread:
            print("%s: LibreOffice does not read the export" % name)
        print("files with drawings: %d; export equal to the source: %d of %d; every difference attributed: %d of %d"
              % (drawn, raw, drawn, attributed, drawn))
        print("shapes and groups: %(source)d in the sources, %(expected)d expected, %(export)d in the exports; "
              "text boxes %(text_boxes)d, text frames in the exports %(export_frames)d" % totals)
        return 1 if failed or unread or unexplained else 0
    finally:
        # The profile stays with --work, so the next run starts LibreOffice faster.
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
