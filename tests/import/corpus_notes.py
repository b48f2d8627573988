#!/usr/bin/env python3
"""corpus_notes.py - an independent reader of the footnotes and comments of DOCX files, checked
against what the sample host dumps of the imported streams (standard library only).

Usage: python3 corpus_notes.py QMHOST LIBRARY CORPUS_DIR
For every ok file of CORPUS_DIR/manifest.tsv:
- footnotes: for each reference of the body to a note the filter imports (corpus_text.py's
  reader finds them where the body text has its "1"), the note's text as a note story keeps
  it: its paragraphs, the last one ending the story, less the text before the note's own mark
  and the character behind the mark when text comes before it;
- comments: those whose range the body opens and closes, with author, text (paragraphs joined
  by CR LF, the last CR LF cut from texts longer than two), whether they answer another (by
  commentsExtended) and their date (commentsExtensible's UTC date through commentsIds where
  given).
Prints the counts and match rates and every difference; exits 1 when there is one.
"""
import calendar
import io
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus_text as ct  # noqa: E402

W14 = "{http://schemas.microsoft.com/office/word/2010/wordml}"
W15 = "{http://schemas.microsoft.com/office/word/2012/wordml}"
W16CID = "{http://schemas.microsoft.com/office/word/2016/wordml/cid}"
W16CEX = "{http://schemas.microsoft.com/office/word/2018/wordml/cex}"
MARK = "\ue000"  # where a note's own mark stood
EPOCH = 116444736000000000  # 1970-01-01 as a FILETIME


def readable(text):
    """The sample host's spelling of a block text, unit by unit."""
    data = text.encode("utf-16-le", "surrogatepass")
    out = []
    for at in range(0, len(data), 2):
        unit = int.from_bytes(data[at:at + 2], "little")
        if unit == 0x0A:
            out.append("<p>")
        elif unit == 0x09:
            out.append("<tab>")
        elif unit == 0x0B:
            out.append("<br>")
        elif 0x20 <= unit < 0x7F:
            out.append(chr(unit))
        else:
            out.append("<U+%04X>" % unit)
    return "".join(out)


class BodyReader(ct.Reader):
    """The body reader that also lists the notes its references insert "1" for."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.referenced = []

    def note_reference(self, c, para):
        before = len(para)
        super().note_reference(c, para)
        if len(para) > before:
            self.referenced.append(int(ct.attr(c, "id")))


class NoteReader(ct.Reader):
    """A note's story: where its own mark stands (in any run, as the content pass dispatches
    the mark whatever the run's state), references to notes inserting nothing."""

    def run(self, r, para):
        self.para = para
        super().run(r, para)

    def children(self, node):
        for c in super().children(node):
            if ct.local(c.tag) == "footnoteRef":
                self.para.append(MARK)
            yield c

    def end(self):
        """The note's last paragraph ends the story: no LF."""
        last = self.last
        if last and last["index"] == len(self.out) - 1 and not last["table"] and self.out[-1].endswith("\n"):
            self.out[-1] = self.out[-1][:-1]


def note_text(note, prefixes, styles):
    reader = NoteReader(prefixes, styles)
    reader.runs(note, [])
    reader.end()
    text = "".join(reader.out)
    at = text.find(MARK)
    text = text.replace(MARK, "")
    if at >= 1:
        text = text[min(len(text), at + 1):]
    return text


def parse_date(text, zoneless_local):
    """A W3CDTF text as a FILETIME, or 0: with a zone as given, without one as local time
    when zoneless_local, else refused."""
    m = re.fullmatch(r"(\d{4,})(?:-(\d\d)(?:-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d)(?:\.(\d+))?)?(Z|[+-]\d\d:\d\d)?)?)?)?",
                     text.strip(" "))
    if not m:
        return 0
    y, mo, d, hh, mi, ss, frac, zone = m.groups()
    y, mo, d = int(y), int(mo or 1), int(d or 1)
    if not 1601 <= y <= 30827 or not 1 <= mo <= 12 or not 1 <= d <= calendar.monthrange(y, mo)[1]:
        return 0
    hh, mi, ss = int(hh or 0), int(mi or 0), int(ss or 0)
    if hh > 23 or mi > 59 or ss > 59:
        return 0
    ms = int(frac[:6]) * 1000 // 10 ** len(frac[:6]) if frac else 0
    days = calendar.timegm((y, mo, d, hh, mi, ss, 0, 0, 0))
    if m.group(4) is not None and zone is None:
        if not zoneless_local:
            return 0
        days = int(time.mktime((y, mo, d, hh, mi, ss, 0, 0, -1)))
    elif zone and zone != "Z":
        sign = 1 if zone[0] == "+" else -1
        days -= sign * (int(zone[1:3]) * 3600 + int(zone[4:6]) * 60)
    return EPOCH + days * 10000000 + ms * 10000


def comment_text(comment, reader):
    out = []

    def walk(node):
        for c in node:
            if c.tag == ct.MC:
                chosen = reader.branch(c)
                if chosen is not None:
                    walk(chosen)
                continue
            name = ct.local(c.tag)
            if name is None or name in ("del", "moveFrom", "pPr", "rPr", "sectPr", "tblPr", "trPr", "tcPr", "altChunk",
                                        "subDoc", "smartTagPr", "customXmlPr", "sdtPr"):
                continue
            if name == "p":
                walk(c)
                out.append("\r\n")
            elif name == "r":
                for x in reader.children(c):
                    k = ct.local(x.tag)
                    if k == "t":
                        out.append(filtered(x.text or ""))
                    elif k == "tab":
                        out.append("\t")
                    elif k == "noBreakHyphen":
                        out.append("-")
                    elif k == "sym":
                        code = ct.attr(x, "char") or ""
                        if ct.attr(x, "font"):
                            try:
                                value = int(code[:4], 16) if len(code) >= 4 or code == "0" else 0
                            except ValueError:
                                value = 0
                            out.append(filtered(chr(value)))
            elif name in ("bdo", "dir"):
                val = ct.attr(c, "val")
                if val in (None, "ltr", "rtl"):
                    rtl = val == "rtl"
                    out.append(("\u202e" if rtl else "\u202d") if name == "bdo" else ("\u202b" if rtl else "\u202a"))
                    walk(c)
                    out.append("\u202c")
                else:
                    walk(c)
            else:
                walk(c)

    walk(comment)
    text = "".join(out)
    if len(text) > 2 and text.endswith("\r\n"):
        text = text[:-2]
    return text


def filtered(text):
    out = []
    for ch in text:
        o = ord(ch)
        if o < 0x20 and ch != "\t":
            continue
        if 0xFDD0 <= o <= 0xFDEF or o & 0xFFFE == 0xFFFE:
            out.append(" ")
        elif 0xD800 <= o <= 0xDFFF:
            out.append(" ")
        else:
            out.append(ch)
    return "".join(out)


def hexval(node, ns, name):
    """Eight hexadecimal digits (what follows them unread), else 0."""
    v = node.attrib.get(ns + name) or ""
    return int(v[:8], 16) if re.fullmatch(r"[0-9A-Fa-f]{8}", v[:8]) else 0


def body_marks(body, reader):
    """The comment ids the body opens and closes, as the content pass meets them."""
    events = []

    def walk(node, in_paragraph=False):
        for c in node:
            if c.tag == ct.MC:
                chosen = reader.branch(c)
                if chosen is not None:
                    walk(chosen, in_paragraph)
                continue
            name = ct.local(c.tag)
            if name in ("del", "moveFrom") and in_paragraph:
                # Deleted text with an id is imported, its marks with it.
                if ct.readable_id(c):
                    walk(c, in_paragraph)
                continue
            if name is None or name in ct.SKIP or name in ("r",):
                continue
            if name in ("commentRangeStart", "commentRangeEnd"):
                v = ct.attr(c, "id") or ""
                if re.fullmatch(r"[+-]?[0-9]+", v) and -2**31 <= int(v) < 2**31:
                    events.append((name, int(v)))
            else:
                walk(c, in_paragraph or name == "p")

    walk(body)
    return events


def expected(path):
    with zipfile.ZipFile(path) as z:
        main = next(n for n in z.namelist() if n.lower() == "word/document.xml")
        data = z.read(main)
        styles_name = next((n for n in z.namelist() if n.lower() == "word/styles.xml"), None)
        try:
            styles = ct.Styles(ET.fromstring(z.read(styles_name)) if styles_name else None)
        except ET.ParseError:
            styles = ct.Styles(None)
        notes = ct.footnotes(z)
        parts = {k: ct.part_of_type(z, k) for k in ("comments", "commentsExtended", "commentsIds", "commentsExtensible")}
        trees = {k: (ET.fromstring(z.read(v)) if v else None) for k, v in parts.items()}
    prefixes = {}
    for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(prefix, uri)
    root = ET.fromstring(data)
    body = next((c for c in root if ct.local(c.tag) == "body"), None)
    reader = BodyReader(prefixes, styles, set(notes))
    if body is not None:
        reader.runs(body, [])
    note_texts = [note_text(notes[i], prefixes, styles) for i in reader.referenced]

    comments = []
    croot = trees["comments"]
    if croot is not None and ct.local(croot.tag) == "comments":
        for c in croot:
            if ct.local(c.tag) != "comment":
                continue
            rec = {"id": None, "author": "", "date": 0, "text": "", "paraId": 0, "parent": 0, "durable": 0}
            v = ct.attr(c, "id") or ""
            if re.fullmatch(r"[+-]?[0-9]+", v) and -2**31 <= int(v) < 2**31:
                rec["id"] = int(v)
            author = (ct.attr(c, "author") or "").strip("".join(chr(i) for i in range(1, 33)))
            rec["author"] = "" if author.upper() == "UNKNOWN" else author
            rec["date"] = parse_date(ct.attr(c, "date") or "", True)
            if rec["id"] is not None:
                rec["text"] = comment_text(c, reader)
                # The last paragraph with a readable id gives the comment its paragraph id.
                for p in c.iter():
                    if ct.local(p.tag) == "p" and re.fullmatch(r"[0-9A-Fa-f]{8}.*", p.attrib.get(W14 + "paraId", "")):
                        rec["paraId"] = hexval(p, W14, "paraId")
            comments.append(rec)
    if comments:
        by_para = {}
        for i, rec in enumerate(comments):
            if rec["paraId"]:
                by_para.setdefault(rec["paraId"], i)
        ex = trees["commentsExtended"]
        if ex is not None and ex.tag == W15 + "commentsEx":
            for e in ex:
                if e.tag == W15 + "commentEx":
                    pid = hexval(e, W15, "paraId")
                    if pid and pid in by_para:
                        comments[by_para[pid]]["parent"] = hexval(e, W15, "paraIdParent")
        ids = trees["commentsIds"]
        if ids is not None and ids.tag == W16CID + "commentsIds":
            for e in ids:
                if e.tag == W16CID + "commentId":
                    pid, did = hexval(e, W16CID, "paraId"), hexval(e, W16CID, "durableId")
                    if pid and did and pid in by_para:
                        comments[by_para[pid]]["durable"] = did
            cex = trees["commentsExtensible"]
            if cex is not None and cex.tag == W16CEX + "commentsExtensible":
                by_durable = {}
                for i, rec in enumerate(comments):
                    if rec["durable"]:
                        by_durable.setdefault(rec["durable"], i)
                for e in cex:
                    if e.tag == W16CEX + "commentExtensible":
                        did = hexval(e, W16CEX, "durableId")
                        date = parse_date(e.attrib.get(W16CEX + "dateUtc") or "", False)
                        if did and date and did in by_durable:
                            comments[by_durable[did]]["date"] = date
    # Ranges: the first comment of an id takes the first start and then the first end.
    state = {}
    first_of = {}
    for i, rec in enumerate(comments):
        if rec["id"] is not None:
            first_of.setdefault(rec["id"], i)
    if body is not None:
        for kind, cid in body_marks(body, reader):
            i = first_of.get(cid)
            if i is None:
                continue
            s = state.setdefault(i, set())
            if kind == "commentRangeStart" and not s:
                s.add("start")
            elif kind == "commentRangeEnd" and "end" not in s:
                s.add("end")
    kept = {i for i, rec in enumerate(comments)
            if rec["id"] is not None and rec["text"] and state.get(i) == {"start", "end"}}
    # Replies to a comment that is not kept go with it; a parent is the comment of that paragraph.
    by_para = {}
    for i, rec in enumerate(comments):
        if rec["paraId"]:
            by_para.setdefault(rec["paraId"], i)

    def parent_of(i):
        p = comments[i]["parent"]
        j = by_para.get(p) if p else None
        return None if j is None or j == i or comments[j]["id"] == -1 else j

    changed = True
    while changed:
        changed = False
        for i in list(kept):
            j = parent_of(i)
            if j is not None and j not in kept:
                kept.discard(i)
                changed = True
    result = sorted((comments[i]["author"], comments[i]["text"], parent_of(i) is not None, comments[i]["date"])
                    for i in kept)
    return note_texts, result


def printed(qmhost, library, path, work):
    stream = os.path.join(work, "s")
    r = subprocess.run([qmhost, "--lib", library, "import", path, "-o", stream], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        return None, None
    out = subprocess.run([qmhost, "--lib", library, "dump", stream], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace").split("\n")
    notes, comments, in_note, in_body = [], [], False, False
    for line in out:
        if line.startswith("block "):
            in_body = True
        elif line and not line.startswith(" "):
            in_body = False
        if not in_body:
            continue
        if line.startswith("  note reference:"):
            notes.append(None)
            in_note = True
        elif in_note and line.startswith("  text: "):
            notes[-1] = line[len("  text: "):]
            in_note = False
        elif line.startswith("  comment: "):
            m = re.match(r'  comment: characters \d+-\d+, ordinal \d+, (reply|comment), author "(.*)", date (\d+), text "(.*)"$',
                         line)
            if m:
                comments.append((m.group(2), m.group(4), m.group(1) == "reply", int(m.group(3))))
    return notes, sorted(comments)


def main():
    qmhost, library, corpus = sys.argv[1:4]
    counts = {"notes": [0, 0], "comments": [0, 0]}
    files = {"notes": 0, "comments": 0}
    differences = []
    with tempfile.TemporaryDirectory() as work:
        for row in open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8").read().splitlines()[1:]:
            cols = row.split("\t")
            if cols[0] != "ok":
                continue
            rel = os.path.join(cols[1], cols[3])
            try:
                want_notes, want_comments = expected(os.path.join(corpus, rel))
            except Exception:  # a file this reader cannot read is no comparison
                continue
            if not want_notes and not want_comments:
                continue
            got_notes, got_comments = printed(qmhost, library, os.path.join(corpus, rel), work)
            if got_notes is None:
                differences.append("%s: the import failed" % rel)
                continue
            # Dates to the millisecond: comments at one place with one date are told apart by
            # a tick or a few, which the host's order adds.
            want_comments = sorted((readable(a), readable(t), r, d // 10000) for a, t, r, d in want_comments)
            got_comments = sorted((a, t, r, d // 10000) for a, t, r, d in got_comments)
            for key, want, got in (("notes", [readable(t) for t in want_notes], got_notes),
                                   ("comments", want_comments, got_comments)):
                if not want and not got:
                    continue
                files[key] += 1
                counts[key][0] += max(len(want), len(got))
                same = sum(1 for w, g in zip(want, got) if w == g)
                counts[key][1] += same
                if same != max(len(want), len(got)):
                    for i in range(max(len(want), len(got))):
                        w = want[i] if i < len(want) else None
                        g = got[i] if i < len(got) else None
                        if w != g:
                            differences.append("%s: %s %d: expected %r, printed %r" % (rel, key, i, w, g))
    for key in ("notes", "comments"):
        total, same = counts[key]
        print("%-8s files %d, %d compared, %d matching (%.1f%%)" % (key, files[key], total, same,
                                                                   100.0 * same / max(total, 1)))
    for d in differences:
        print(d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
