#!/usr/bin/env python3
"""corpus_lists.py - an independent reader of the list labels of DOCX files, checked against the
list parts the sample host dumps (standard library only).

Usage: python3 corpus_lists.py QMHOST CORPUS_DIR
For every ok file of CORPUS_DIR/manifest.tsv: the body paragraphs in document order (table
paragraphs included, so that the order lines up with the host's paragraphs); for those outside
tables the label each shows at its own level, counted with starts, start overrides and restarts
(kind class and number, or "bullet"); against what the host derives from the dumped list parts
(restart: the part's number; continue: one more than the last shown at that level
with that label kind). Prints the
match rate and the files whose paragraph counts differ; exits 1 when a label differs, or the
characters around a number the host shows, unless the file is in KNOWN with the reason. Files
whose paragraph counts differ are lined up by paragraph text (letters and digits only, a
longest-common-subsequence match), and their labels are compared where the texts agree.
For every numbered label whose level text holds one placeholder, the characters before and
after it are compared with the host's prefix and suffix texts.
"""
import difflib
import os
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
KINDS = {"lowerLetter": 4, "upperLetter": 5, "upperRoman": 6, "lowerRoman": 7}
# Files whose labels may differ, by path below the corpus, with the reason.
KNOWN = {}


def local(tag):
    for ns in W:
        if tag.startswith(ns):
            return tag[len(ns):]
    return None


def child(e, name):
    if e is None:
        return None
    for c in e:
        if local(c.tag) == name:
            return c
    return None


def val(e, name="val"):
    if e is None:
        return None
    for ns in W:
        v = e.get(ns + name)
        if v is not None:
            return v
    return None


def to_int(s, default):
    try:
        return int(s)
    except (TypeError, ValueError):
        return default


def read_part(z, name):
    try:
        return ET.fromstring(z.read(name))
    except (KeyError, ET.ParseError):
        return None


def levels_of(e):
    out = {}
    for lvl in e:
        if local(lvl.tag) != "lvl":
            continue
        i = to_int(val(lvl, "ilvl"), 0)
        if i in out or not 0 <= i <= 8:
            continue
        fmt = val(child(lvl, "numFmt")) or "decimal"
        text = val(child(lvl, "lvlText"))
        legal = child(lvl, "isLgl") is not None and val(child(lvl, "isLgl")) not in ("0", "false", "off")
        restart = to_int(val(child(lvl, "lvlRestart")), None)
        out[i] = dict(start=to_int(val(child(lvl, "start")), 1), fmt=fmt, text=text, legal=legal, restart=restart)
    return out


def readable(text):
    """The text as the sample host's dump spells it."""
    out = []
    for ch in text:
        c = ord(ch)
        if c == 0x0A:
            out.append("<p>")
        elif c == 0x09:
            out.append("<tab>")
        elif c == 0x0B:
            out.append("<br>")
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        else:
            for unit in (chr(0xD800 + ((c - 0x10000) >> 10)), chr(0xDC00 + ((c - 0x10000) & 0x3FF))) if c > 0xFFFF else (ch,):
                out.append("<U+%04X>" % ord(unit))
    return "".join(out)


def around(level):
    """The characters before and after a level text's one placeholder; None for other texts."""
    text = level["text"] or ""
    marks = [i for i in range(len(text) - 1) if text[i] == "%" and text[i + 1].isdigit()]
    if len(marks) != 1:
        return None
    return readable(text[:marks[0]]), readable(text[marks[0] + 2:])


def key_of(text):
    """A paragraph's text as the alignment compares it: letters and digits, lower case."""
    return "".join(ch.lower() for ch in text if ch.isascii() and ch.isalnum())


def kind_of(level):
    fmt, text = level["fmt"], level["text"] or ""
    if fmt == "none":
        return None
    own = any(text[i] == "%" and text[i + 1:i + 2].isdigit() for i in range(len(text)))
    if fmt == "bullet" or not own:
        return "bullet" if (fmt == "bullet" or "%" not in text) and text else None
    if level["legal"]:
        return 3
    return KINDS.get(fmt, 3)


def expected(path):
    z = zipfile.ZipFile(path)
    doc = read_part(z, "word/document.xml")
    numbering = read_part(z, "word/numbering.xml")
    styles = read_part(z, "word/styles.xml")
    abstracts, nums = {}, {}
    if numbering is not None:
        for e in numbering:
            if local(e.tag) == "abstractNum":
                i = to_int(val(e, "abstractNumId"), 0)
                if i not in abstracts:
                    abstracts[i] = levels_of(e)
            elif local(e.tag) == "num":
                i = to_int(val(e, "numId"), 0)
                if i == 0 or i in nums:
                    continue
                over = {}
                for o in e:
                    if local(o.tag) == "lvlOverride":
                        l = to_int(val(o, "ilvl"), -1)
                        so = child(o, "startOverride")
                        over[l] = dict(start=max(1, to_int(val(so), 1)) if so is not None else None,
                                       levels=levels_of(o))
                nums[i] = dict(abstract=to_int(val(child(e, "abstractNumId")), 0), over=over)
    style_num = {}
    if styles is not None:
        raw = {}
        for s in styles:
            if local(s.tag) != "style":
                continue
            np = child(child(s, "pPr"), "numPr")
            raw[val(s, "styleId")] = (val(child(s, "basedOn")),
                                      None if np is None else (val(child(np, "numId")), val(child(np, "ilvl"))))
        for sid in raw:
            # numId and ilvl are inherited one by one along basedOn (each is its own property).
            seen, cur, found = set(), sid, [None, None]
            while cur in raw and cur not in seen:
                seen.add(cur)
                for k in (0, 1):
                    if raw[cur][1] is not None and found[k] is None:
                        found[k] = raw[cur][1][k]
                cur = raw[cur][0]
            if found != [None, None]:
                style_num[sid] = tuple(found)
    paras, texts, arounds = [], [], []
    counters, applied = {}, set()
    body = child(doc, "body")

    def text_of(p):
        return "".join(t.text or "" for t in p.iter() if local(t.tag) == "t")

    def walk(e, in_table):
        for c in e:
            n = local(c.tag)
            if n == "p":
                arounds.append(None)
                lab = label(c)  # table paragraphs count too
                paras.append(lab if not in_table else "table")
                texts.append(key_of(text_of(c)))
                if in_table:
                    arounds[-1] = None
            elif n == "tbl":
                walk(c, True)
            elif n in ("tr", "tc", "sdt", "sdtContent", "customXml", "ins", "smartTag"):
                walk(c, in_table)

    def label(p):
        ppr = child(p, "pPr")
        np = child(ppr, "numPr")
        num_id, ilvl = None, None
        st = val(child(ppr, "pStyle"))
        if st in style_num:
            num_id, ilvl = style_num[st]
        if np is not None:
            if child(np, "numId") is not None:
                num_id = val(child(np, "numId"))
            if child(np, "ilvl") is not None:
                ilvl = val(child(np, "ilvl"))
        num_id, ilvl = to_int(num_id, 0), to_int(ilvl, 0)
        if num_id == 0 or num_id not in nums or not 0 <= ilvl <= 8:
            return None
        num = nums[num_id]
        if num["abstract"] not in abstracts:
            return None
        levels = abstracts[num["abstract"]]
        over = num["over"].get(ilvl, {})
        level = over.get("levels", {}).get(ilvl) or levels.get(ilvl)
        if level is None:
            return None
        kind = kind_of(level)
        c = counters.setdefault(num["abstract"], {})
        if over.get("start") is not None and (num_id, ilvl) not in applied:
            applied.add((num_id, ilvl))
            c[ilvl] = over["start"] if not over.get("levels", {}).get(ilvl) else level["start"]
        elif ilvl in c:
            c[ilvl] += 1
        else:
            c[ilvl] = max(level["start"], 1)
        for k in range(ilvl + 1, 9):
            deeper = levels.get(k)
            r = deeper["restart"] if deeper else None
            if r is None or (r != 0 and r <= ilvl + 1):
                c.pop(k, None)
        if kind is None or kind == "bullet":
            return kind
        arounds[-1] = around(level)
        v = c[ilvl]
        if kind in (6, 7):
            v %= 4000
        return (kind, v if 0 < v <= 65535 else 1)

    if body is not None:
        walk(body, False)
    return paras, texts, arounds


def host(qmhost, path, tmp):
    if subprocess.run([qmhost, "import", path, "-o", tmp], capture_output=True).returncode != 0:
        return None
    out = subprocess.run([qmhost, "dump", tmp], capture_output=True, text=True, errors="replace").stdout
    paras, texts, arounds, last, in_body, size = [], [], [], {}, False, 0
    for line in out.splitlines():
        if line.startswith("block "):
            in_body = True
            size = int(line.split(":", 1)[1].split()[0])
        elif line and not line.startswith(" ") or line.startswith("  note reference:"):
            in_body = False  # the block's notes, if any, come after its own records
        if not in_body:
            continue
        if line.startswith("  text: "):
            # A block's paragraphs, each ended by the host's paragraph end.
            texts.extend(key_of(t) for t in strip_spelled(line[len("  text: "):]).split("\n"))
            if texts and line.endswith("<p>"):
                texts.pop()
        elif line.startswith("  paragraph run:"):
            if int(line.split("characters ", 1)[1].split("-")[0]) > size:
                in_body = False  # the paragraph of the block's terminator
                continue
            paras.append(None)
            arounds.append(None)
        elif line.startswith("    list:"):
            f = dict(x.strip().split(" ", 1) for x in line.split(":", 1)[1].split(",")[:5])
            kind, level, number, flags = int(f["kind"]), int(f["level"]), int(f["number"]), int(f["flags"], 16)
            if kind == 2:
                paras[-1] = "bullet"
                continue
            # Runs are kept per level and label kind.
            v = number if (flags & 1) or not (flags & 2) or (level, kind) not in last else last[(level, kind)] + 1
            for key in [k for k in last if k[0] > level]:
                del last[key]  # a numbered paragraph clears the deeper levels' runs
            last[(level, kind)] = v
            paras[-1] = (kind, v)
            # The host keeps the character next to the number on each side apart from the
            # rest of the text on that side: prefix, before, number, after, suffix text.
            marks = line.split(", before U+", 1)[1]
            before, after = marks[:4], marks.split(", after U+", 1)[1][:4]
            texts_around = line.split('prefix "', 1)[1].split('", suffix text "', 1)
            prefix, suffix = texts_around[0], texts_around[1].split('", bullet ', 1)[0]
            spell = lambda code: "" if code == "0000" else readable(chr(int(code, 16)))
            arounds[-1] = (prefix + spell(before), spell(after) + suffix)
    del texts[len(paras):]
    return paras, texts, arounds


def strip_spelled(text):
    """A dumped text with paragraph ends as line feeds and the other spelled characters gone."""
    out, i = [], 0
    while i < len(text):
        if text.startswith("<p>", i):
            out.append("\n")
            i += 3
            continue
        if text[i] == "<":
            end = text.find(">", i)
            if end > 0 and (text[i + 1:end] in ("tab", "br") or text[i + 1:end].startswith("U+")):
                i = end + 1
                continue
        out.append(text[i])
        i += 1
    return "".join(out)


def pairs_of(want_texts, got_texts):
    """Paragraph index pairs (file, host) whose texts line up; paragraphs without letters or
    digits line up with any such paragraph, so they are left out."""
    matcher = difflib.SequenceMatcher(None, want_texts, got_texts, autojunk=False)
    for a, b, n in matcher.get_matching_blocks():
        for k in range(n):
            if want_texts[a + k]:
                yield a + k, b + k


def main():
    qmhost, corpus = sys.argv[1], sys.argv[2]
    total = match = files = aligned = 0
    realigned = realigned_total = realigned_match = 0
    around_total = around_match = 0
    diffs = []
    unexplained = 0
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "s.stream")
        for row in open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8").read().splitlines()[1:]:
            cols = row.split("\t")
            if cols[0] != "ok":
                continue
            path = os.path.join(corpus, cols[1], cols[3])
            try:
                want, want_texts, want_arounds = expected(path)
            except Exception:
                continue
            if not any(w not in (None, "table") for w in want):
                continue
            files += 1
            result = host(qmhost, path, tmp)
            if result is None:
                diffs.append("%s: not imported" % path)
                continue
            got, got_texts, got_arounds = result
            if len(got) == len(want):
                aligned += 1
                pairs = list(zip(range(len(want)), range(len(got))))
            else:
                realigned += 1
                pairs = list(pairs_of(want_texts, got_texts))
                diffs.append("%s: %d host paragraphs, %d in the file; %d lined up by text" %
                             (path, len(got), len(want), len(pairs)))
            for i, j in pairs:
                w, g = want[i], got[j]
                if w in (None, "table"):
                    continue
                if len(got) == len(want):
                    total += 1
                else:
                    realigned_total += 1
                if want_arounds[i] is not None:
                    around_total += 1
                    if want_arounds[i] == got_arounds[j]:
                        around_match += 1
                    else:
                        # Where the host shows a number, the characters around it must agree;
                        # a paragraph without the label is the label comparison's to count.
                        if got_arounds[j] is not None and \
                                os.path.relpath(path, corpus).replace(os.sep, "/") not in KNOWN:
                            unexplained += 1
                    if want_arounds[i] != got_arounds[j] and len(diffs) < 400:
                        diffs.append("%s: paragraph %d: around the number want %s got %s" %
                                     (path, i + 1, want_arounds[i], got_arounds[j]))
                if w == g:
                    if len(got) == len(want):
                        match += 1
                    else:
                        realigned_match += 1
                    continue
                if os.path.relpath(path, corpus).replace(os.sep, "/") not in KNOWN:
                    unexplained += 1
                if len(diffs) < 400:
                    diffs.append("%s: paragraph %d: want %s got %s" % (path, i + 1, w, g))
    print("files with labels %d, aligned %d; labels %d, matching %d (%.1f%%)" %
          (files, aligned, total, match, 100.0 * match / max(total, 1)))
    print("files lined up by text %d; labels %d, matching %d (%.1f%%)" %
          (realigned, realigned_total, realigned_match, 100.0 * realigned_match / max(realigned_total, 1)))
    print("single-placeholder labels %d, characters around the number matching %d (%.1f%%)" %
          (around_total, around_match, 100.0 * around_match / max(around_total, 1)))
    for d in diffs:
        print(d)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
