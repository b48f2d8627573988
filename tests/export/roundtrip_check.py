#!/usr/bin/env python3
"""roundtrip_check.py - every sound corpus file, imported and exported again, opened in a real
word processor: the package must pass `unzip -t`, each XML part `xmllint`, and LibreOffice must
read it and hold the imported body text (standard library only).

Usage: python3 tests/export/roundtrip_check.py [--qmhost PATH] [--corpus DIR]
           [--exported DIR | --self-test] [--min-recall R] [--jobs N] ...
Exit 0 when every file passes and the mean recall reaches --min-recall, 1 when not, 2 on a
usage or set-up fault, 77 (skip) when the corpus or a client program is missing.

Recall of a file: the share of the body words of the original's import (the top-level blocks
of `qmhost dump`, table paragraphs left out) that LibreOffice's text of the package holds in
order, counted by an exact longest common subsequence over words. Table paragraphs are told
apart by the independent reader of tests/import/corpus_text.py, which walks the original's
document.xml and knows which paragraphs lie inside w:tbl; its paragraphs are aligned with the
stream's (one to one when the texts agree, else by a paragraph diff). With --tables the words
of table paragraphs count too.
"""
import argparse
import collections
import concurrent.futures
import csv
import difflib
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import urllib.parse
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "import"))
import corpus_text  # noqa: E402  (the independent body reader, shared with the import tests)

SKIP = 77
CONTENT_TYPES_NS = "{http://schemas.openxmlformats.org/package/2006/content-types}"
NOT_OPENED = "LibreOffice does not open it"
PART_LIMIT = 256 << 20  # bytes of one part unpacked for xmllint; a bigger one is a fault
MANIFEST_FEATURES = ("tables", "textboxes", "footnotes", "endnotes", "comments", "fields", "formfields", "sdt",
                     "tracked", "hdrftr", "math", "altchunk", "customxml", "mc_ac", "frames", "smarttag", "glossary")


# ---- text and words ----------------------------------------------------------------------

DUMP_ESCAPE = re.compile(r"<p>|<tab>|<br>|<U\+([0-9A-F]{4})>")
# Characters that join the pieces of a word without being part of it: soft hyphens (the host's
# U+001F and Unicode's), zero-width joiners and marks.
JOINERS = dict.fromkeys(map(ord, "\x1f\u00ad\u200b\u200c\u200d\u2060\ufeff"))
# A symbol font's private-use code stands for its single-byte glyph: the import reads w:sym so,
# LibreOffice's text keeps the private-use character.
SYMBOL_FONT = {c: c - 0xF000 for c in range(0xF020, 0xF100)}


def dump_units(line):
    """The UTF-16 code units of a block's text as `qmhost dump` prints it: printable ASCII as
    is, "<p>" for U+000A, "<tab>", "<br>" for U+000B, "<U+XXXX>" for the rest. A literal "<p>"
    in the document reads as a paragraph end: the dump cannot tell them apart."""
    units, at = [], 0
    for m in DUMP_ESCAPE.finditer(line):
        units.extend(map(ord, line[at:m.start()]))
        token = m.group(0)
        units.append(0x0A if token == "<p>" else 0x09 if token == "<tab>" else 0x0B if token == "<br>"
                     else int(m.group(1), 16))
        at = m.end()
    units.extend(map(ord, line[at:]))
    return units


def units_text(units):
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    return raw.decode("utf-16-le", "replace")


def body_text_of_dump(dump):
    """The text of the stream's top-level blocks, in order, without the story's final U+0000.
    Header and footer blocks are indented below their section and are not body."""
    units, want_text = [], False
    for line in dump.splitlines():
        if line.startswith("block "):
            want_text = True
        elif want_text and line.startswith("  text: "):
            units.extend(dump_units(line[len("  text: "):]))
            want_text = False
        elif not line.startswith("  "):
            want_text = False
    while units and units[-1] == 0:
        units.pop()
    return units_text(units)


def words(text):
    """Maximal runs of letters (with their combining marks) or of digits; each wide East Asian
    character is a word of its own, since those scripts put no space between words. Letters and
    digits part because LibreOffice's text glues a note's number to the word it follows."""
    text = unicodedata.normalize("NFC", text.translate(JOINERS).translate(SYMBOL_FONT))
    out, word, kind = [], [], None
    for ch in text:
        if kind == "letter" and unicodedata.category(ch).startswith("M"):
            word.append(ch)
            continue
        this = "digit" if ch.isdigit() else "letter" if ch.isalnum() else None
        wide = this is not None and unicodedata.east_asian_width(ch) in ("W", "F")
        if word and (this != kind or wide):
            out.append("".join(word))
            word = []
        if wide:
            out.append(ch)
            this = None
        elif this:
            word.append(ch)
        kind = this
    if word:
        out.append("".join(word))
    return out


def lcs_length(a, b):
    """Length of the longest common subsequence of two word lists, bit-parallel over a (each bit
    of `row` is a position of a; a zero bit is one matched so far)."""
    where = {}
    for i, w in enumerate(a):
        where[w] = where.get(w, 0) | (1 << i)
    full = (1 << len(a)) - 1
    row = full
    for w in b:
        m = where.get(w)
        if m:
            u = row & m
            row = ((row + u) | (row - u)) & full
    return len(a) - bin(row).count("1")


# ---- which stream paragraphs lie in tables -----------------------------------------------

class TableMarkingReader(corpus_text.Reader):
    """The independent reader, noting for each paragraph it keeps whether it lies in a table."""

    def __init__(self, prefixes):
        super().__init__(prefixes)
        self.out = _MarkedList(self)


class _MarkedList(list):
    def __init__(self, reader):
        super().__init__()
        self.reader, self.in_table = reader, []

    def append(self, item):
        super().append(item)
        self.in_table.append(self.reader.tables > 0)

    def pop(self, *index):
        self.in_table.pop(*index)
        return super().pop(*index)


def original_paragraphs(path, main_part):
    """(paragraph texts, in-table flags) of the original's body as the independent reader sees it."""
    with zipfile.ZipFile(path) as z:
        name = main_part
        for n in z.namelist():
            if n.lower() == main_part.lower():
                name = n
        data = z.read(name)
    prefixes = {}
    for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(prefix, uri)
    root = ET.fromstring(data)
    body = next((c for c in root if corpus_text.local(c.tag) == "body"), None)
    reader = TableMarkingReader(prefixes)
    if body is not None:
        reader.runs(body, [])
        reader.end()
    return [p[:-1] for p in reader.out], list(reader.out.in_table)


def body_paragraphs_outside_tables(stream_text, path, main_part):
    """The stream's paragraphs that do not lie in a table, and a note when the tables could
    not be told apart exactly."""
    paragraphs = stream_text.split("\n")  # the last piece is the story's unended paragraph
    try:
        theirs, in_table = original_paragraphs(path, main_part)
    except Exception as e:  # an original the reader cannot walk: no table is left out
        return paragraphs, "tables not told apart (%s)" % type(e).__name__
    if not any(in_table):
        return paragraphs, ""
    flags = [False] * len(paragraphs)
    note = ""
    if paragraphs[:len(theirs)] == theirs:
        flags[:len(theirs)] = in_table
    else:
        note = "tables told apart by a paragraph diff"
        matcher = difflib.SequenceMatcher(None, paragraphs, theirs, autojunk=False)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes():
            if tag == "equal" or (tag == "replace" and i2 - i1 == j2 - j1):
                flags[i1:i2] = in_table[j1:j2]
    return [p for p, t in zip(paragraphs, flags) if not t], note


# ---- the programs ------------------------------------------------------------------------

def run(cmd, timeout=120, **kw):
    """Runs cmd in its own process group; returns (code, stdout, stderr), code None on timeout
    (the group is killed)."""
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         start_new_session=True, **kw)
    try:
        out, err = p.communicate(timeout=timeout)
        return p.returncode, out, err
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return None, out, err


def text_of(data):
    return data.decode("utf-8", "replace")


def content_types(z):
    """(overrides by lower-case part name, defaults by lower-case extension)."""
    name = next((n for n in z.namelist() if n.lower() == "[content_types].xml"), None)
    overrides, defaults = {}, {}
    if name is None:
        return overrides, defaults
    try:
        root = ET.fromstring(z.read(name))
    except (ET.ParseError, zipfile.BadZipFile, ValueError, RuntimeError, OSError):
        return overrides, defaults  # xmllint reports the part itself
    for e in root:
        if e.tag == CONTENT_TYPES_NS + "Override":
            overrides[e.get("PartName", "").lower()] = e.get("ContentType", "")
        elif e.tag == CONTENT_TYPES_NS + "Default":
            defaults[e.get("Extension", "").lower()] = e.get("ContentType", "")
    return overrides, defaults


def is_xml_part(name, overrides, defaults):
    lower = name.lower()
    if lower.endswith((".xml", ".rels")):
        return True
    base = lower.rsplit("/", 1)[-1]
    kind = overrides.get("/" + lower)
    if kind is None:
        kind = defaults.get(base.rsplit(".", 1)[1] if "." in base else "", "")
    kind = kind.split(";")[0].strip().lower()
    return kind.endswith("+xml") or kind.endswith("/xml")


def check_xml_parts(package, scratch):
    """Problems of the package's XML parts under xmllint, [] when every part is well formed."""
    problems = []
    os.makedirs(scratch, exist_ok=True)
    files = {}
    with zipfile.ZipFile(package) as z:
        overrides, defaults = content_types(z)
        for k, info in enumerate(z.infolist()):
            if info.is_dir() or not is_xml_part(info.filename, overrides, defaults):
                continue
            target = os.path.join(scratch, "%d.xml" % k)  # never the entry's own, untrusted, name
            size = 0
            try:
                with z.open(info) as src, open(target, "wb") as dst:
                    while True:
                        chunk = src.read(1 << 20)
                        if not chunk:
                            break
                        size += len(chunk)
                        if size > PART_LIMIT:
                            raise ValueError("larger than %d bytes" % PART_LIMIT)
                        dst.write(chunk)
            except Exception as e:  # a part that does not unpack is the package's fault
                problems.append("%s: does not unpack (%s)" % (info.filename, e))
                continue
            files[target] = info.filename
    if files:
        code, _, err = run(["xmllint", "--noout", "--nonet"] + list(files), timeout=300)
        if code != 0:
            bad = collections.OrderedDict()
            for line in text_of(err).splitlines():
                head = line.split(":", 1)[0]
                if head in files and head not in bad:
                    bad[head] = line[len(head) + 1:].strip()
            if not bad:
                problems.append("xmllint failed (%s)" % ("timeout" if code is None else "exit %d" % code))
            problems += ["%s: %s" % (files[k], v) for k, v in bad.items()]
    shutil.rmtree(scratch, ignore_errors=True)
    return problems


class Office:
    """Up to `jobs` LibreOffice instances, each with its own profile, converting batches of
    packages to UTF-8 text (or to what FILTER names, into files of EXTENSION). A batch that
    times out, or leaves files unconverted, is retried file by file, so one bad file costs
    only itself."""

    FILTER = "txt:Text (encoded):UTF8"
    EXTENSION = "txt"

    def __init__(self, soffice, work, jobs, timeout):
        self.soffice, self.work, self.timeout = soffice, work, timeout
        self.profiles = collections.deque(os.path.join(work, "profile%d" % i) for i in range(jobs))
        self.lock = threading.Lock()
        self.batches = 0
        self.retried = 0

    def _convert(self, profile, items):
        """Converts items [(key, path)] in one soffice run; returns ({key: text}, timed out)."""
        indir, outdir = tempfile.mkdtemp(prefix="in", dir=self.work), tempfile.mkdtemp(prefix="out", dir=self.work)
        inputs = {}
        for key, path in items:
            ext = os.path.splitext(path)[1].lower() or ".docx"
            staged = os.path.join(indir, key + ext)
            os.symlink(os.path.abspath(path), staged)
            inputs[key] = staged
        cmd = [self.soffice, "-env:UserInstallation=file://" + urllib.parse.quote(profile), "--headless",
               "--norestore", "--nolockcheck", "--nodefault", "--convert-to", self.FILTER, "--outdir", outdir]
        code, _, _ = run(cmd + list(inputs.values()), timeout=self.timeout, cwd=self.work)
        texts = {}
        for key in inputs:
            out = os.path.join(outdir, key + "." + self.EXTENSION)
            if os.path.exists(out):
                with open(out, "rb") as f:
                    texts[key] = f.read().decode("utf-8-sig", "replace")
        shutil.rmtree(indir, ignore_errors=True)
        shutil.rmtree(outdir, ignore_errors=True)
        return texts, code is None

    def convert(self, items):
        """({key: text}, keys that timed out alone, whether the batch timed out)."""
        with self.lock:
            profile = self.profiles.popleft()
            self.batches += 1
        try:
            texts, timed_out = self._convert(profile, items)
            if timed_out:
                texts = {}  # the file being written when the run was killed may be cut short
            lost = []
            if len(items) > 1:
                # Files left unconverted by a run that timed out or stopped early, one at a time.
                for key, path in items:
                    if key in texts:
                        continue
                    with self.lock:
                        self.retried += 1
                    more, alone_timed_out = self._convert(profile, [(key, path)])
                    texts.update(more)
                    if alone_timed_out:
                        lost.append(key)
            elif timed_out:
                lost = [items[0][0]]
            return texts, lost, timed_out
        finally:
            with self.lock:
                self.profiles.append(profile)

    def convert_all(self, items, batch_size, jobs):
        """({key: text} for every item LibreOffice read, keys that timed out, batches that did)."""
        batches = [items[i:i + batch_size] for i in range(0, len(items), batch_size)]
        texts, lost, timeouts = {}, set(), 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for got, late, timed_out in pool.map(self.convert, batches):
                texts.update(got)
                lost.update(late)
                timeouts += timed_out
        return texts, lost, timeouts


# ---- one file ----------------------------------------------------------------------------

class Result:
    def __init__(self, index, relative, original, main_part, features):
        self.index, self.relative, self.original, self.features = index, relative, original, features
        self.main_part = main_part
        self.key = "f%d" % index
        self.package = None
        self.failures = []  # faults that fail the check
        self.notes = []
        self.reference = None  # body words outside tables
        self.recall = None
        self.missing = []
        self.baseline = None  # the original's own recall, for files below the listing mark

    def fail(self, what):
        self.failures.append(what)


def prepare(r, args, work):
    try:
        prepare_checked(r, args, work)
    except Exception as e:  # one file the harness trips on fails alone, and loudly
        r.fail("the check itself failed: %s: %s" % (type(e).__name__, e))
        r.package = None


def prepare_checked(r, args, work):
    """Imports the original for the reference words, finds or makes the package, checks it."""
    stream = os.path.join(work, r.key + ".stream")
    code, out, err = run([args.qmhost, "import", r.original, "-o", stream])
    if code != 0:
        r.fail("the original does not import: %s" % (text_of(out + err).strip().splitlines() or ["exit %s" % code])[-1])
    else:
        code, out, err = run([args.qmhost, "dump", stream])
        os.unlink(stream)
        if code != 0:
            r.fail("the imported stream does not dump (exit %s)" % code)
        else:
            body = body_text_of_dump(text_of(out))
            if args.tables:
                paragraphs, note = body.split("\n"), ""
            else:
                paragraphs, note = body_paragraphs_outside_tables(body, r.original, r.main_part)
            if note:
                r.notes.append(note)
            r.reference = words("\n".join(paragraphs))
    if args.self_test:
        r.package = r.original
    elif args.exported:
        r.package = os.path.join(args.exported, r.relative)
        if not os.path.isfile(r.package):
            r.fail("no exported file at %s" % r.package)
            r.package = None
    else:
        r.package = os.path.join(work, r.key + ".docx")
        code, out, err = run([args.qmhost, "roundtrip", r.original, "-o", r.package])
        if code != 0 or not os.path.isfile(r.package):
            r.fail("the round trip fails: %s" % (text_of(out + err).strip().splitlines() or ["exit %s" % code])[-1])
            r.package = None
    if r.package is None:
        return
    code, out, err = run(["unzip", "-tqq", r.package])
    if code != 0:
        said = [l.strip() for l in text_of(out + err).splitlines() if l.strip() and not l.startswith("[")]
        r.fail("unzip -t: %s" % (" ".join(" ".join(said).split())[:240] if said else "exit %s" % code))
        return
    try:
        for problem in check_xml_parts(r.package, os.path.join(work, r.key + ".xml")):
            r.fail("xmllint: " + problem)
    except zipfile.BadZipFile as e:
        r.fail("not a ZIP package: %s" % e)


def recall(reference, text):
    """(share of the reference words the text holds in order, the words it lacks most)."""
    theirs = words(text)
    have = collections.Counter(theirs)
    # Words only one side has take no part in a common subsequence: leaving them out first
    # keeps the bit rows short.
    kept = [w for w in reference if w in have]
    wanted = set(kept)
    share = lcs_length(kept, [w for w in theirs if w in wanted]) / len(reference)
    return share, (collections.Counter(reference) - have).most_common(8)


# ---- the run -----------------------------------------------------------------------------

def ok_manifest_rows(corpus):
    """(row number, path below the corpus, {column: cell}) of every ok row of the manifest."""
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    head, rows = rows[0], rows[1:]
    for n, cells in enumerate(rows):
        if len(cells) > 3 and cells[0] == "ok":
            yield n, cells[1] + "/" + cells[3], dict(zip(head, cells))


def manifest_rows(corpus):
    for n, relative, cell in ok_manifest_rows(corpus):
        features = [f for f in MANIFEST_FEATURES if cell.get(f) == "1"]
        if cell.get("field_codes"):
            features.append("field codes " + cell["field_codes"])
        yield n, relative, cell.get("main_part") or "word/document.xml", features


def has_roundtrip(qmhost):
    code, out, err = run([qmhost], timeout=30)
    return "roundtrip" in text_of(out + err)


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--qmhost", default=os.path.join(SOURCE_DIR, "build", "qmhost"), help="the sample host (default: build/qmhost)")
    p.add_argument("--corpus", default=os.path.join(SOURCE_DIR, "..", "shared", "corpus"), help="the corpus (default: ../shared/corpus)")
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--exported", metavar="DIR", help="check packages exported already, at DIR/<folder>/<path> as in the manifest")
    mode.add_argument("--self-test", action="store_true", help="check the original corpus files instead of exports (the harness' baseline)")
    p.add_argument("--tables", action="store_true", help="count the words of table paragraphs too")
    p.add_argument("--min-recall", type=float, default=0.99, help="the mean recall to reach (default 0.99)")
    p.add_argument("--list-below", type=float, default=0.99, help="list files whose recall is below this (default 0.99)")
    p.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="parallel LibreOffice instances, at most 4")
    p.add_argument("--batch-size", type=int, default=32, help="files per LibreOffice run (default 32)")
    p.add_argument("--timeout", type=float, default=180, help="seconds per LibreOffice run (default 180)")
    p.add_argument("--soffice", default=shutil.which("soffice") or "soffice", help="the LibreOffice program")
    p.add_argument("--only", metavar="TEXT", help="only the files whose corpus path holds TEXT")
    p.add_argument("--report", metavar="FILE", help="also write one line a file, tab-separated")
    p.add_argument("--verbose", action="store_true", help="print every file")
    p.add_argument("--keep", action="store_true", help="keep the work directory")
    args = p.parse_args()
    if not 1 <= args.jobs <= 4 or args.batch_size < 1 or args.timeout <= 0:
        p.error("--jobs must be 1 to 4, --batch-size and --timeout positive")
    return args


def describe(r):
    parts = []
    if r.missing:
        parts.append("words not in LibreOffice's text: " + ", ".join("%s x%d" % (w, n) if n > 1 else w for w, n in r.missing))
    elif r.recall is not None and r.recall < 1:
        parts.append("every word is there, some out of order")
    if r.baseline is not None:
        parts.append("the original scores %.4f" % r.baseline +
                     (" (as much lost on the original: the client's reading or the harness)" if r.baseline <= r.recall + 1e-9 else ""))
    if r.features:
        parts.append("features: " + " ".join(r.features))
    parts += r.notes
    return "; ".join(parts)


def main():
    args = parse_args()
    started = time.monotonic()
    if not os.path.isfile(os.path.join(args.corpus, "manifest.tsv")):
        print("roundtrip_check: skipped: no corpus at %s (give --corpus DIR)" % os.path.normpath(args.corpus))
        return SKIP
    for tool in (args.soffice, "xmllint", "unzip"):
        if not shutil.which(tool):
            print("roundtrip_check: skipped: %s is not installed (tools/setup.sh installs it)" % tool)
            return SKIP
    if not os.access(args.qmhost, os.X_OK):
        print("roundtrip_check: no sample host at %s (build it, or give --qmhost)" % args.qmhost, file=sys.stderr)
        return 2
    if not args.self_test and not args.exported and not has_roundtrip(args.qmhost):
        print("roundtrip_check: %s has no roundtrip command: give --exported DIR or --self-test" % args.qmhost, file=sys.stderr)
        return 2
    if args.exported and not os.path.isdir(args.exported):
        print("roundtrip_check: no directory %s" % args.exported, file=sys.stderr)
        return 2

    results = [Result(n, rel, os.path.join(args.corpus, rel), main, feats) for n, rel, main, feats in manifest_rows(args.corpus)
               if not args.only or args.only in rel]
    if not results:
        print("roundtrip_check: no ok file in the manifest%s" % (" matches --only" if args.only else ""), file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="qm_roundtrip_")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(lambda r: prepare(r, args, work), results))
        prepared = time.monotonic()
        office = Office(args.soffice, work, args.jobs, args.timeout)
        items = [(r.key, r.package) for r in results if r.package and not any(f.startswith(("unzip", "not a ZIP")) for f in r.failures)]
        texts, lost, timeouts = office.convert_all(items, args.batch_size, args.jobs)
        by_key = {r.key: r for r in results}
        for key, path in items:
            r = by_key[key]
            if key not in texts:
                r.fail(NOT_OPENED + (" (no text within %g s)" % args.timeout if key in lost else ""))
            elif r.reference:
                r.recall, r.missing = recall(r.reference, texts[key])
        low = [r for r in results if r.recall is not None and r.recall < args.list_below]
        unopened = [r for r in results if any(f.startswith(NOT_OPENED) for f in r.failures)]
        if (low or unopened) and not args.self_test:
            # The originals of these files tell the harness' and the client's share of the loss.
            originals, _, _ = office.convert_all([(r.key, r.original) for r in low + unopened], args.batch_size, args.jobs)
            for r in unopened:
                r.notes.append("the original opens" if r.key in originals else "the original does not open either")
            for r in low:
                if r.key in originals:
                    r.baseline = recall(r.reference, originals[r.key])[0]
        converted = time.monotonic()
    finally:
        if args.keep:
            print("roundtrip_check: work directory kept at %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)

    measured = [r for r in results if r.recall is not None]
    failed = [r for r in results if r.failures]
    mean = sum(r.recall for r in measured) / len(measured) if measured else 0.0
    total_words = sum(len(r.reference) for r in measured)
    found = sum(r.recall * len(r.reference) for r in measured)
    what = "original files (self-test)" if args.self_test else "exported packages" if args.exported else "round trips"
    print("roundtrip_check: %d ok files, %s" % (len(results), what))
    for r in results:
        if r.failures:
            for f in r.failures:
                print("  FAIL %s: %s" % (r.relative, f))
            if r.notes and r.recall is None:
                print("       (%s)" % "; ".join(r.notes))
    for r in sorted(low, key=lambda r: r.recall):
        print("  below %.2f: %s recall %.4f (%d words): %s" % (args.list_below, r.relative, r.recall, len(r.reference), describe(r)))
    if args.verbose:
        for r in results:
            print("  %s: %s" % (r.relative, "recall %.4f of %d words" % (r.recall, len(r.reference)) if r.recall is not None
                                 else "no body words" if r.reference == [] and not r.failures else "not measured"))
    no_words = [r for r in results if r.reference == [] and not r.failures]
    print("  not opened: %d; failed checks: %d; without body words (no recall): %d" %
          (len(unopened), len(failed), len(no_words)))
    if timeouts:
        print("  LibreOffice runs that timed out (retried file by file): %d" % timeouts)
    print("  LibreOffice runs: %d (%d single-file retries), %d instances" % (office.batches, office.retried, args.jobs))
    print("  mean recall %.4f over %d files (%d of %d words found: %.4f); %d files below %.2f" %
          (mean, len(measured), round(found), total_words, found / total_words if total_words else 0.0, len(low), args.list_below))
    print("  wall time %.1f s (import, round trip and package checks %.1f s, LibreOffice %.1f s)" %
          (time.monotonic() - started, prepared - started, converted - prepared))
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            f.write("path\trecall\twords\tfailures\tdetails\n")
            for r in results:
                f.write("%s\t%s\t%s\t%s\t%s\n" % (r.relative, "" if r.recall is None else "%.4f" % r.recall,
                                                  "" if r.reference is None else len(r.reference),
                                                  " | ".join(r.failures), describe(r) if r.recall is not None else ""))
    ok = not failed and measured and mean >= args.min_recall
    print("roundtrip_check: %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
