#!/usr/bin/env python3
"""lo_summary.py - what LibreOffice reads of a corpus file and of its round trip (import, then
export), compared kind by kind: paragraph style names in use, sections (page size, orientation,
margins), bookmark names, footnote texts, comment authors and texts, title and author, and the
label of every list paragraph (standard library only).

Usage: python3 tests/export/lo_summary.py [--qmhost PATH] [--corpus DIR] [--per-feature N]
           [--only TEXT] [--jobs N] [--report FILE] [--verbose] ...
Exit 0 when every round trip opens and every kind reaches its --min-rate, 1 when not, 2 on a
usage or set-up fault, 77 (skip) when the corpus or LibreOffice is missing.

Both packages are converted by LibreOffice headless: to flat ODF text (`--convert-to fodt`) for
the structure, and to UTF-8 text for the list labels, which LibreOffice's text export writes
in front of each list paragraph as it numbers it. The rate of a kind is the share of the
original's items that the round trip's summary holds (in order, for texts and labels).
Style names are compared without case and spaces: LibreOffice renames some built-in styles,
and the export may write a built-in style under its built-in name where the original used
another spelling of it. Bookmarks with a reserved name (the prefixes "_Toc", "_Hlk", "_Hlt",
"_Ref", "_GoBack" and "OLE_LINK", in any case) are left out on both sides: the import keeps
none of them as a bookmark of its own.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import roundtrip_check as rc  # noqa: E402  (LibreOffice runs, the manifest, the sample host)

SKIP = rc.SKIP
NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
    "meta": "urn:oasis:names:tc:opendocument:xmlns:meta:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}
KINDS = ("styles", "sections", "bookmarks", "footnotes", "comments", "title", "author", "labels", "tables",
         "hyperlinks", "fields")
# The text fields LibreOffice reads from field instructions, by element: each is compared with
# the text LibreOffice shows (its own recomputation where it recomputes).
FIELD_ELEMENTS = ("page-number", "page-count", "date", "time", "bookmark-ref", "reference-ref", "sequence",
                  "sequence-ref", "file-name", "author-name", "initial-creator", "creation-date", "title",
                  "subject", "user-defined", "text-input", "drop-down", "placeholder", "expression",
                  "variable-get", "variable-set", "user-field-get", "database-display", "chapter",
                  "alphabetical-index", "table-of-content", "bibliography", "illustration-index")
# Manifest columns that choose the files of a short run (--per-feature), beside sections > 1.
FEATURES = ("footnotes", "comments", "bookmarks", "numbering")


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


# ---- what one flat ODF document says -----------------------------------------------------------

def paragraph_text(element, skip=()):
    """The text of an element as LibreOffice holds it: text:s as its spaces, text:tab and
    text:line-break as TAB and LF, notes and annotations inside it left out (iterative: the
    nesting is the document's)."""
    out = []
    stack = [(element, False)]
    while stack:
        node, done = stack.pop()
        if done:
            if node.tail and node is not element:
                out.append(node.tail)
            continue
        tag = node.tag
        if node is not element and tag in skip:
            if node.tail:
                out.append(node.tail)
            continue
        if tag == q("text:s"):
            out.append(" " * int(node.get(q("text:c"), "1") or 1))
        elif tag == q("text:tab"):
            out.append("\t")
        elif tag == q("text:line-break"):
            out.append("\n")
        elif node.text:
            out.append(node.text)
        stack.append((node, True))
        for child in reversed(list(node)):
            stack.append((child, False))
    return "".join(out)


def block_text(element, skip=()):
    """Paragraphs of an element (a note body, an annotation) joined by LF, spaces collapsed
    and the end trimmed: a final empty paragraph does not count."""
    lines = []
    for p in element.iter():
        if p.tag in (q("text:p"), q("text:h")):
            lines.append(" ".join(paragraph_text(p, skip).split()))
    return "\n".join(lines).strip()


def length_mm(value):
    m = re.match(r"^\s*(-?[0-9.]+)\s*(in|cm|mm|pt|pc)?\s*$", value or "")
    if not m:
        return None
    factor = {"in": 25.4, "cm": 10.0, "mm": 1.0, "pt": 25.4 / 72, "pc": 25.4 / 6, None: 1.0}[m.group(2)]
    return round(float(m.group(1)) * factor, 1)


def summary_of_flat_odf(data):
    """{kind: list} of a flat ODF text document: style names in use (sorted set), the page
    layouts in body order, bookmark names, footnote texts, comments (author, text), title and
    author, each table's cell texts by row, hyperlink targets, and text fields with what they
    show."""
    root = ET.fromstring(data)
    styles, pages, layouts = {}, {}, {}
    for holder in ("office:styles", "office:automatic-styles", "office:master-styles"):
        for node in root.iter(q(holder)):
            for s in node:
                if s.tag == q("style:style"):
                    styles[(s.get(q("style:family")), s.get(q("style:name")))] = s
                elif s.tag == q("style:page-layout"):
                    props = s.find(q("style:page-layout-properties"))
                    if props is not None:
                        layouts[s.get(q("style:name"))] = (
                            length_mm(props.get(q("fo:page-width"))), length_mm(props.get(q("fo:page-height"))),
                            props.get(q("style:print-orientation")) or "",
                            tuple(length_mm(props.get(q("fo:margin-" + side))) for side in ("top", "bottom", "left", "right")))
                elif s.tag == q("style:master-page"):
                    pages[s.get(q("style:name"))] = s.get(q("style:page-layout-name"))

    automatic = set()
    for node in root.iter(q("office:automatic-styles")):
        for s in node:
            if s.tag == q("style:style"):
                automatic.add((s.get(q("style:family")), s.get(q("style:name"))))

    def common_style(family, name):
        # An automatic style stands for its parent; a common one is named by its display name.
        seen = set()
        while name and (family, name) in automatic and name not in seen:
            seen.add(name)
            name = styles[(family, name)].get(q("style:parent-style-name"))
        if not name:
            return None
        s = styles.get((family, name))
        return (s.get(q("style:display-name")) if s is not None else None) or name

    def master_of(family, name):
        seen = set()
        while name and (family, name) in styles and name not in seen:
            seen.add(name)
            s = styles[(family, name)]
            if s.get(q("style:master-page-name")):
                return s.get(q("style:master-page-name"))
            name = s.get(q("style:parent-style-name"))
        return None

    text = root.find(q("office:body") + "/" + q("office:text"))
    summary = {k: [] for k in KINDS if k != "labels"}
    if text is None:
        return summary
    used = set()
    notes = (q("text:note"), q("office:annotation"))
    # Paragraphs in notes and comments take part in the style names; not in the sections.
    for p in text.iter():
        if p.tag in (q("text:p"), q("text:h")):
            name = common_style("paragraph", p.get(q("text:style-name")))
            if name:
                used.add(name)
    summary["styles"] = sorted({normalise_style(n) for n in used})
    # Sections: the page layout at the start and at every change of page style, in body order.
    current = None
    for p in iter_body_blocks(text):
        family = "table" if p.tag == q("table:table") else "paragraph"
        master = master_of(family, p.get(q("table:style-name") if family == "table" else q("text:style-name")))
        if master is None and current is None:
            master = "Standard"
        if master is not None and master in pages:
            layout = layouts.get(pages[master])
            if not summary["sections"] or summary["sections"][-1] != layout:
                summary["sections"].append(layout)
            current = master
    for b in text.iter():
        if b.tag in (q("text:bookmark"), q("text:bookmark-start")):
            if not is_reserved_bookmark(b.get(q("text:name")) or ""):
                summary["bookmarks"].append(b.get(q("text:name")) or "")
        elif b.tag == q("text:note") and b.get(q("text:note-class")) == "footnote":
            body = b.find(q("text:note-body"))
            summary["footnotes"].append(block_text(body, notes) if body is not None else "")
        elif b.tag == q("office:annotation"):
            author = b.find(q("dc:creator"))
            summary["comments"].append(((author.text or "").strip() if author is not None else "",
                                        block_text(b, (q("dc:creator"), q("dc:date")) + notes)))
    # Tables: per table (nested ones too, in document order) its cell texts row by row; not
    # the data tables of embedded objects such as charts.
    found, walk = [], [text]
    while walk:
        node = walk.pop()
        if node.tag == q("table:table"):
            found.append(node)
        if not node.tag.endswith(("}object", "}object-ole")):
            walk.extend(reversed(list(node)))
    for t in found:
        rows = []
        stack = list(reversed(list(t)))
        groups = {q("table:table-header-rows"), q("table:table-rows"), q("table:table-row-group")}
        while stack:
            node = stack.pop()
            if node.tag == q("table:table-row"):
                rows.append(" | ".join(block_text(c, notes) for c in node if c.tag == q("table:table-cell")))
            elif node.tag in groups:
                stack.extend(reversed(list(node)))
        summary["tables"].append(" / ".join(rows))
    fields = {q("text:" + name) for name in FIELD_ELEMENTS}
    for node in text.iter():
        if node.tag == q("text:a"):
            summary["hyperlinks"].append(node.get(q("xlink:href")) or "")
        elif node.tag in fields:
            name = node.tag.split("}")[1]
            body = node.find(q("text:index-body"))
            shown = block_text(body, notes) if body is not None else " ".join(paragraph_text(node, notes).split())
            summary["fields"].append(name + ": " + shown)
    meta = root.find(q("office:meta"))
    if meta is not None:
        for kind, tag in (("title", "dc:title"), ("author", "meta:initial-creator")):
            node = meta.find(q(tag))
            if node is not None and (node.text or "").strip():
                summary[kind] = [node.text.strip()]
    return summary


def iter_body_blocks(text):
    """The top-level paragraphs, headings and tables of the body, list items and sections
    entered (iterative)."""
    stack = list(reversed(list(text)))
    containers = {q("text:list"), q("text:list-item"), q("text:list-header"), q("text:section")}
    while stack:
        node = stack.pop()
        if node.tag in (q("text:p"), q("text:h"), q("table:table")):
            yield node
        elif node.tag in containers:
            stack.extend(reversed(list(node)))


RESERVED_BOOKMARKS = ("_toc", "_hlk", "_hlt", "_ref", "_goback", "ole_link")


def is_reserved_bookmark(name):
    return name.casefold().startswith(RESERVED_BOOKMARKS)


def normalise_style(name):
    return "".join(name.split()).casefold()


# ---- list labels from LibreOffice's text export ---------------------------------------------

LABEL = re.compile(r"^ {4,}(\S+)")


def labels_of_text(text):
    """The label of every list paragraph: LibreOffice's text export indents a list paragraph
    and writes its label, then a space, in front of its text."""
    return [m.group(1) for m in map(LABEL.match, text.splitlines()) if m]


# ---- comparing -----------------------------------------------------------------------------

def present(original, exported):
    """How many of the original's items the export holds, in any order."""
    return sum((collections.Counter(original) & collections.Counter(exported)).values())


def matched(kind, original, exported):
    """How many of the original's items of a kind the export holds (in order, but for the
    sets of style and bookmark names)."""
    if kind in ("styles", "bookmarks"):
        return present(original, exported)
    return rc.lcs_length(original, exported)


def differences(original, exported, limit=3):
    """A few items of each side the other lacks, for the report."""
    lost = list((collections.Counter(original) - collections.Counter(exported)).elements())[:limit]
    added = list((collections.Counter(exported) - collections.Counter(original)).elements())[:limit]
    return lost, added


# ---- the run -----------------------------------------------------------------------------

class FlatOffice(rc.Office):
    FILTER = "fodt"
    EXTENSION = "fodt"


class File:
    def __init__(self, index, relative, original, features):
        self.relative, self.original, self.features = relative, original, features
        self.key = "f%d" % index
        self.package = None
        self.failures = []
        self.summaries = {}  # "o" / "e" -> {kind: list}
        self.unread = None  # why the original has no summary


def select(rows, per_feature):
    """Every ok file, or up to per_feature files for each feature (the short run)."""
    if per_feature is None:
        return rows
    chosen, counts = [], collections.Counter()
    for row in rows:
        n, rel, feats, sections = row
        wanted = [f for f in FEATURES if f in feats and counts[f] < per_feature]
        if sections > 1 and counts["sections"] < per_feature:
            wanted.append("sections")
        if wanted:
            counts.update(wanted)
            chosen.append(row)
    return chosen


def manifest(corpus):
    """(row number, path below the corpus, compared features, section count) of every ok file."""
    for n, relative, cell in rc.ok_manifest_rows(corpus):
        try:
            sections = int(cell.get("sections") or 1)
        except ValueError:
            sections = 1
        yield n, relative, [f for f in FEATURES if cell.get(f) == "1"], sections


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--qmhost", default=os.path.join(rc.SOURCE_DIR, "build", "qmhost"), help="the sample host (default: build/qmhost)")
    p.add_argument("--corpus", default=os.path.join(rc.SOURCE_DIR, "..", "shared", "corpus"), help="the corpus (default: ../shared/corpus)")
    p.add_argument("--per-feature", type=int, metavar="N", help="only up to N files for each compared feature (a short run)")
    p.add_argument("--only", metavar="TEXT", help="only the files whose corpus path holds TEXT")
    p.add_argument("--min-rate", action="append", default=[], metavar="KIND=R",
                   help="the rate a kind must reach (repeatable; default: every kind 0)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="parallel LibreOffice instances, at most 4")
    p.add_argument("--batch-size", type=int, default=24, help="files per LibreOffice run (default 24)")
    p.add_argument("--timeout", type=float, default=180, help="seconds per LibreOffice run (default 180)")
    p.add_argument("--soffice", default=shutil.which("soffice") or "soffice", help="the LibreOffice program")
    p.add_argument("--report", metavar="FILE", help="also write every difference, one line each, tab-separated")
    p.add_argument("--verbose", action="store_true", help="print every file's differences")
    args = p.parse_args()
    if not 1 <= args.jobs <= 4 or args.batch_size < 1 or args.timeout <= 0:
        p.error("--jobs must be 1 to 4, --batch-size and --timeout positive")
    args.rates = {}
    for item in args.min_rate:
        kind, _, value = item.partition("=")
        if kind not in KINDS:
            p.error("--min-rate: unknown kind %r (kinds: %s)" % (kind, ", ".join(KINDS)))
        try:
            args.rates[kind] = float(value)
        except ValueError:
            p.error("--min-rate: %r is not KIND=RATE" % item)
    return args


def round_trip(f, args, work):
    f.package = os.path.join(work, f.key + "e.docx")
    code, out, err = rc.run([args.qmhost, "roundtrip", f.original, "-o", f.package])
    if code != 0 or not os.path.isfile(f.package):
        f.failures.append("the round trip fails: %s" % (rc.text_of(out + err).strip().splitlines() or ["exit %s" % code])[-1])
        f.package = None


def main():
    args = parse_args()
    started = time.monotonic()
    if not os.path.isfile(os.path.join(args.corpus, "manifest.tsv")):
        print("lo_summary: skipped: no corpus at %s (give --corpus DIR)" % os.path.normpath(args.corpus))
        return SKIP
    if not shutil.which(args.soffice):
        print("lo_summary: skipped: %s is not installed (tools/setup.sh installs it)" % args.soffice)
        return SKIP
    if not os.access(args.qmhost, os.X_OK) or not rc.has_roundtrip(args.qmhost):
        print("lo_summary: no sample host with a roundtrip command at %s (build it, or give --qmhost)" % args.qmhost, file=sys.stderr)
        return 2
    rows = [r for r in manifest(args.corpus) if not args.only or args.only in r[1]]
    files = [File(n, rel, os.path.join(args.corpus, rel), feats) for n, rel, feats, _ in select(rows, args.per_feature)]
    if not files:
        print("lo_summary: no ok file in the manifest%s" % (" matches --only" if args.only else ""), file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="qm_lo_summary_")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(lambda f: round_trip(f, args, work), files))
        items = []
        for f in files:
            if f.package:
                items += [(f.key + "o", f.original), (f.key + "e", f.package)]
        batch = max(2, min(args.batch_size, -(-len(items) // args.jobs)))
        flat, lost, _ = FlatOffice(args.soffice, work, args.jobs, args.timeout).convert_all(items, batch, args.jobs)
        plain, _, _ = rc.Office(args.soffice, work, args.jobs, args.timeout).convert_all(items, batch, args.jobs)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for f in files:
        if not f.package:
            continue
        for side in "oe":
            key = f.key + side
            if key not in flat:
                if side == "e":
                    f.failures.append(rc.NOT_OPENED + (" (timed out)" if key in lost else ""))
                else:
                    f.unread = "LibreOffice does not read the original" + (" (timed out)" if key in lost else "")
                continue
            try:
                s = summary_of_flat_odf(flat[key].encode("utf-8"))
            except ET.ParseError as e:
                f.failures.append("LibreOffice's flat ODF of the %s does not parse: %s" % ("original" if side == "o" else "export", e))
                continue
            s["labels"] = labels_of_text(plain.get(key, ""))
            f.summaries[side] = s

    totals = {k: [0, 0, 0, 0, 0] for k in KINDS}  # files with the kind, items, matched, files that differ, present
    lines = []
    for f in files:
        if len(f.summaries) != 2:
            continue
        o, e = f.summaries["o"], f.summaries["e"]
        for kind in KINDS:
            if not o[kind] and not e[kind]:
                continue
            t = totals[kind]
            got = matched(kind, o[kind], e[kind])
            t[0] += 1
            t[1] += len(o[kind])
            t[2] += got
            t[4] += present(o[kind], e[kind])
            if o[kind] != e[kind]:
                t[3] += 1
                lost, added = differences(o[kind], e[kind])
                lines.append((f.relative, kind, len(o[kind]), len(e[kind]), got, lost, added))

    failed = [f for f in files if f.failures]
    print("lo_summary: %d ok files (%d round trips compared)" % (len(files), sum(len(f.summaries) == 2 for f in files)))
    for f in failed:
        for what in f.failures:
            print("  FAIL %s: %s" % (f.relative, what))
    for f in files:
        if f.unread and not f.failures:
            print("  not compared: %s: %s" % (f.relative, f.unread))
    ok = not failed
    for kind in KINDS:
        n, items, got, differ, anyOrder = totals[kind]
        rate = got / items if items else 1.0
        need = args.rates.get(kind, 0.0)
        short = rate < need
        ok = ok and not short
        print("  %-9s %4d files, %6d of %6d items kept (%.4f; %d in any order), %3d files differ%s" %
              (kind, n, got, items, rate, anyOrder, differ, " BELOW %.4f" % need if short else ""))
    if args.verbose:
        for rel, kind, no, ne, got, lost, added in lines:
            print("  %s: %s %d -> %d (%d kept); lost %r; added %r" % (rel, kind, no, ne, got, lost, added))
    if args.report:
        with open(args.report, "w", encoding="utf-8") as out:
            out.write("path\tkind\toriginal\texport\tkept\tlost\tadded\n")
            for rel, kind, no, ne, got, lost, added in lines:
                out.write("%s\t%s\t%d\t%d\t%d\t%r\t%r\n" % (rel, kind, no, ne, got, lost, added))
    print("  wall time %.1f s" % (time.monotonic() - started))
    print("lo_summary: %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
