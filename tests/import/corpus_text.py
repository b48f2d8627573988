#!/usr/bin/env python3
"""corpus_text.py - an independent reader of the body text of DOCX files, for the corpus text
check of the import tests (standard library only).

Usage: python3 corpus_text.py LIST OUTDIR
LIST holds one DOCX path a line; OUTDIR receives <line number>.txt (UTF-16LE) with the text of
the main document's paragraphs, each ended by LF: run text, tabs, breaks, hyphens and symbols,
"1" for each reference to a footnote the filter imports (hidden or not, as the filter does),
deleted and moved-away text with a readable w:id (without one it is dropped), without text
boxes, field instructions and hidden runs (directly or through their styles), and without the
results the import drops: those of PAGE, NUMPAGES, SET and ASK fields and of fields nested in
another field's instruction. Legacy form fields show what the host shows: a check box its
state's glyph (its own result, if any, follows as text), a drop-down list its chosen entry
instead of its result, and a text field or a drop-down list with nothing to show (a text field
of en spaces only too) one U+0002. Beside it, <line number>.del.txt holds the characters of
that text that are deleted: those of w:del and w:moveFrom, and the LF of a paragraph whose mark
is deleted, in text order. Of a
markup-compatibility AlternateContent it reads the branch the filter should choose: the Choice
whose required namespaces are supported best (CHOICE_WEIGHTS below, kept apart from the filter's
own namespace list so that a wrong weight there shows up as a difference), else the Fallback.
"""
import io
import os
import re
import sys
import posixpath
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
MC_NS = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"
MC = MC_NS + "AlternateContent"
WP_NS = ("{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}",
         "{http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing}")
PIC_NS = ("http://schemas.openxmlformats.org/drawingml/2006/picture", "http://purl.oclc.org/ooxml/drawingml/picture")
PIC_TAGS = tuple("{%s}" % n for n in PIC_NS)
DRAWING_URIS = {
    "shape": ("http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
              "http://schemas.microsoft.com/office/word/2008/6/28/wordprocessingShape"),
    "group": ("http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
              "http://schemas.microsoft.com/office/word/2008/6/28/wordprocessingGroup"),
    "canvas": ("http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas",),
}


def ignored(name):
    """A drawing name with the ignore marker drops its object."""
    return len(name) >= 10 and name.startswith("_qm_ignore")

R_NS = ("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}",
        "{http://purl.oclc.org/ooxml/officeDocument/relationships}")
IMAGE_TYPES = ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
               "http://purl.oclc.org/ooxml/officeDocument/relationships/image")
SKIP = {"del", "moveFrom", "txbxContent", "pict", "drawing", "object", "rPr", "pPr",
        "sectPr", "endnoteReference", "fldData", "ffData"}
# How well the import supports a namespace a Choice requires: the drawing shapes, groups and
# canvases fully, VML drawings partly (a VML-only Choice gives way to a Fallback beside it);
# the package's own namespaces are read too. Every other namespace, the 2008 previews of the
# shape namespaces among them, is not supported and rules its Choice out.
CHOICE_WEIGHTS = {
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape": 20,
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup": 20,
    "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas": 20,
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties": 20,
    "http://purl.oclc.org/ooxml/officeDocument/extendedProperties": 20,
    "http://schemas.openxmlformats.org/package/2006/content-types": 20,
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties": 20,
    "http://schemas.openxmlformats.org/package/2006/relationships": 20,
    "urn:schemas-microsoft-com:vml": 10,
}


def tail(tag):
    """The local name of a tag in any namespace."""
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else None


def local(tag):
    for ns in W:
        if tag.startswith(ns):
            return tag[len(ns):]
    return None


def vanish_of(rpr):
    """True or False where a run-property list sets w:vanish, else None."""
    for p in rpr if rpr is not None else ():
        if local(p.tag) == "vanish":
            val = next((v for k, v in p.attrib.items() if k.endswith("}val")), None)
            return val not in ("0", "false", "off")
    return None


# Fields whose result the body does not show: page numbers and counts (records of header and
# footer stories only) and the fields that set or ask for a bookmark's text.
DROPPED_RESULTS = {"PAGE", "NUMPAGES", "SET", "ASK"}


def ascii_upper(text):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


def drops_result(instruction):
    """Whether the field named first in the instruction loses its result in the body."""
    text = instruction.strip("".join(chr(c) for c in range(1, 33)))
    if text.startswith("\\"):
        text = text[1:].strip("".join(chr(c) for c in range(1, 33)))
    end = 0
    while end < len(text) and ord(text[end]) > 0x20 and text[end] not in "\"'\\":
        end += 1
    return ascii_upper(text[:end]) in DROPPED_RESULTS


def field_name(instruction):
    """The field's name as the analysis reads it, in capitals."""
    text = instruction.strip("".join(chr(c) for c in range(1, 33)))
    if text.startswith("\\"):
        text = text[1:].strip("".join(chr(c) for c in range(1, 33)))
    end = 0
    while end < len(text) and ord(text[end]) > 0x20 and text[end] not in "\"'\\":
        end += 1
    return ascii_upper(text[:end])


def on_off(node):
    """An on/off element: off only for the values 0, false and off."""
    return (attr(node, "val") or "") not in ("0", "false", "off") if attr(node, "val") is not None else True


def int32_or(text, fallback):
    if text is None or not re.fullmatch(r"[+-]?[0-9]+", text.strip()):
        return fallback
    n = int(text)
    return n if -2**31 <= n < 2**31 else fallback


def child_of(node, name):
    return next((c for c in node if local(c.tag) == name), None) if node is not None else None


class Styles:
    """Whether text is hidden through the styles: the document defaults, then the paragraph
    style's chain and the character style's chain (where vanish toggles, as the styles part's
    inheritance has it), then the run's own w:vanish."""

    def __init__(self, root):
        self.by_id, self.default_paragraph, self.base = {}, None, False
        if root is None:
            return
        defaults = child_of(child_of(child_of(root, "docDefaults"), "rPrDefault"), "rPr")
        self.base = bool(vanish_of(defaults))
        for st in root:
            if local(st.tag) != "style":
                continue
            sid, kind = attr(st, "styleId") or "", attr(st, "type") or "paragraph"
            based = child_of(st, "basedOn")
            entry = (kind, attr(based, "val") if based is not None else None, vanish_of(child_of(st, "rPr")))
            self.by_id.setdefault(sid, entry)
            if kind == "paragraph" and attr(st, "default") in ("1", "true", "on") and self.default_paragraph is None:
                self.default_paragraph = sid

    def chain_toggle(self, state, sid, kinds):
        seen, chain = set(), []
        while sid is not None and sid in self.by_id and sid not in seen and len(chain) < 101:
            seen.add(sid)
            if self.by_id[sid][0] not in kinds:
                break
            chain.append(sid)
            sid = self.by_id[sid][1]
        for sid in reversed(chain):
            if self.by_id[sid][2] is True:
                state = not state
            elif self.by_id[sid][2] is False:
                state = False
        return state

    def paragraph_state(self, ppr):
        ps = child_of(ppr, "pStyle")
        sid = attr(ps, "val") if ps is not None else None
        if sid not in self.by_id or self.by_id[sid][0] not in ("paragraph", "table"):
            sid = self.default_paragraph
        return self.chain_toggle(self.base, sid, ("paragraph",))

    def hidden(self, rpr, paragraph_state):
        direct = vanish_of(rpr)
        if direct is not None:
            return direct
        rs = child_of(rpr, "rStyle")
        sid = attr(rs, "val") if rs is not None else None
        return self.chain_toggle(paragraph_state, sid, ("character",)) if sid else paragraph_state


def breaks_section(p):
    for child in p:
        if local(child.tag) == "pPr":
            return any(local(c.tag) == "sectPr" for c in child)
    return False


def child_named(node, name):
    return next((c for c in node if local(c.tag) == name), None)


def row_cells(tr):
    """The w:tc of a row, looking through custom XML and content controls."""
    for c in tr:
        name = local(c.tag)
        if name == "tc":
            yield c
        elif name in ("customXml", "sdt", "sdtContent"):
            yield from row_cells(c)


def int_val(node, default):
    try:
        return int(attr(node, "val")) if node is not None and attr(node, "val") is not None else default
    except ValueError:
        return default


def merge_kind(tcpr, name):
    """'start', 'continue' or None for w:hMerge / w:vMerge."""
    m = child_named(tcpr, name) if tcpr is not None else None
    if m is None:
        return None
    val = attr(m, "val")
    return "continue" if val in (None, "continue") else "start" if val == "restart" else None


def row_info(tr, first_row):
    """The cells of a row with their grid columns and merge kinds as the filter keeps them."""
    cells = list(row_cells(tr))
    trpr = child_named(tr, "trPr")
    column = max(int_val(child_named(trpr, "gridBefore") if trpr is not None else None, 0), 0)
    info = []
    for i, tc in enumerate(cells):
        tcpr = child_named(tc, "tcPr")
        span = max(int_val(child_named(tcpr, "gridSpan") if tcpr is not None else None, 1), 1)
        h, v = merge_kind(tcpr, "hMerge"), merge_kind(tcpr, "vMerge")
        if first_row and v == "continue":
            v = None
        if i == 0 and h == "continue":
            h = None
        if i == len(cells) - 1 and h == "start":
            h = None
        info.append({"tc": tc, "first": column, "after": column + span, "h": h, "v": v, "split": False, "gone": False})
        column += span
    return info


def table_rows(tbl):
    """The w:tr of a table, looking through custom XML and content controls."""
    for c in tbl:
        name = local(c.tag)
        if name == "tr":
            yield c
        elif name in ("customXml", "sdt", "sdtContent"):
            yield from table_rows(c)


MAX_ROW_CELLS = 4096
MAX_REPAIRS = 16


def table_drops(tbl):
    """The cells of a table whose text the filter drops as merged away: horizontal merge
    continuations, and vertical continuations joined to the cell above, where rows that do
    not line up are made to by splitting cells into empty parts (at most 16 repairs a cell)."""
    rows = [row_info(tr, i == 0) for i, tr in enumerate(table_rows(tbl))]
    dropped = set()

    def drop(c):
        c["gone"] = True
        if c["tc"] is not None:
            dropped.add(id(c["tc"]))

    for info in rows:
        run = False
        for c in info:
            if c["h"] == "start":
                run = True
            elif c["h"] == "continue" and run:
                drop(c)
            else:
                run = False

    def records_of(info):
        out, i = [], 0
        while i < len(info):
            c = info[i]
            if c["v"] is None:
                i += 1
                continue
            last = i
            if c["h"] == "start":
                while last + 1 < len(info) and info[last + 1]["h"] == "continue":
                    last += 1
            out.append({"cols": (c["first"], info[last]["after"]), "fi": i, "li": last,
                        "cont": c["v"] == "continue", "above": None})
            i = last + 1
        return out

    recs = [None] * len(rows)
    joined = [False] * len(rows)

    def after(k, m):
        return len(rows[k]) - m["li"] - 1

    def top(k):
        while k > 0 and joined[k]:
            k -= 1
        return k

    def split_cell(k, c, n):
        row = rows[k]
        if row[c]["h"] == "start":
            while c + 1 < len(row) and row[c + 1]["h"] == "continue":
                c += 1
        while c + 1 < len(row) and row[c + 1]["split"]:
            c += 1
        for _ in range(n):
            row.insert(c + 1, {"tc": None, "first": None, "after": None, "h": None, "v": None, "split": True, "gone": True})
        for m in recs[k] or []:
            if m["fi"] > c:
                m["fi"] += n
                m["li"] += n
            elif m["li"] > c:
                m["li"] += n
        return c + n

    def split_rows(first, last, c, n, at_row):
        if n <= 0:
            return False, None
        for k in range(first, last + 1):
            if c >= len(rows[k]) or len(rows[k]) + n > MAX_ROW_CELLS:
                return False, None
        at = None
        for k in range(first, last + 1):
            a = split_cell(k, c, n)
            if k == at_row:
                at = a
        return True, at

    def mismatch(r, m, p):
        bits = 0
        if m["li"] - m["fi"] != p["li"] - p["fi"]:
            bits |= 0x2
        if m["fi"] < p["fi"]:
            bits |= 0x4
        if m["fi"] > p["fi"]:
            bits |= 0x8
        if after(r, m) < after(r - 1, p):
            bits |= 0x10
        if after(r, m) > after(r - 1, p):
            bits |= 0x20
        return bits

    def repair(r, m, p, bits):
        own = (top(r) if joined[r] else r, r)
        up = (top(r - 1), r if joined[r] else r - 1)
        ma, pa = after(r, m), after(r - 1, p)
        if bits & 0x4:
            return m["fi"] != 0 and split_rows(*own, m["fi"] - 1, p["fi"] - m["fi"], r)[0]
        if bits & 0x8:
            return p["fi"] != 0 and split_rows(*up, p["fi"] - 1, m["fi"] - p["fi"], r - 1)[0]
        if bits & 0x10:
            return ma != 0 and split_rows(*own, m["li"] + 1, pa - ma, r)[0]
        if bits & 0x20:
            return pa != 0 and split_rows(*up, p["li"] + 1, ma - pa, r - 1)[0]
        ms, ps = m["li"] - m["fi"], p["li"] - p["fi"]
        if ms < ps:
            ok, at = split_rows(*own, m["li"], ps - ms, r)
            if ok:
                m["li"] = max(m["li"], at)
            return ok
        ok, at = split_rows(*up, p["li"], ms - ps, r - 1)
        if ok:
            p["li"] = max(p["li"], at)
        return ok

    r = 0
    while r < len(rows):
        recs[r] = records_of(rows[r])
        if not rows[r] or r == 0:
            r += 1
            continue
        for m in recs[r]:
            if m["cont"]:
                m["above"] = next((a for a in recs[r - 1] if a["cols"] == m["cols"]), None)
        removed = False
        for m in recs[r]:
            p = m["above"]
            if p is None:
                continue
            aligned = False
            repairs = 0
            while True:
                bits = mismatch(r, m, p)
                if not bits:
                    aligned = True
                    break
                if repairs == MAX_REPAIRS or not repair(r, m, p, bits):
                    break
                repairs += 1
            if not aligned:
                continue
            joined[r] = True
            for c in range(m["fi"], min(m["li"], len(rows[r]) - 1) + 1):
                drop(rows[r][c])
            if all(c["gone"] for c in rows[r]):
                # Nothing of the row is left: it goes.
                del rows[r], recs[r], joined[r]
                removed = True
                break
        if not removed:
            r += 1
    return dropped


def attr(node, name):
    return next((v for k, v in node.attrib.items() if k == name or k.endswith("}" + name)), None)


def symbol(c, digits):
    """The character of w:sym (4 hex digits) or w:symEx (8), in its font; None without a font."""
    code, font = attr(c, "char") or "", attr(c, "font")
    if not font:
        return None
    try:
        value = int(code[:digits], 16) if len(code) >= digits or code == "0" else 0
    except ValueError:
        value = 0
    if digits == 8 and (value == 0 or value > 0x10FFFF or 0xFDD0 <= value <= 0xFDEF or value & 0xFFFE == 0xFFFE):
        value = 0xFFFD
    if 0xF020 <= value <= 0xF0FF:
        value -= 0xF000  # a symbol font's private-use code stands for its single-byte glyph
    return chr(value)


def readable_id(node):
    """The w:id of a revision mark reads as a 32-bit integer."""
    text = next((v for k, v in node.attrib.items() if k in (ns + "id" for ns in W)), None) or ""
    return re.fullmatch(r"[+-]?[0-9]+", text) is not None and -2**31 <= int(text) < 2**31


def mark_revisions(ppr):
    """(inserted, deleted) of a paragraph mark: its w:rPr's revision marks with a readable id."""
    rpr = child_of(ppr, "rPr")
    names = {local(c.tag) for c in rpr if readable_id(c)} if rpr is not None else set()
    return bool(names & {"ins", "moveTo"}), bool(names & {"del", "moveFrom"})


class Para(list):
    """A paragraph's pieces of text, each noted as deleted or not."""

    def __init__(self, reader):
        super().__init__()
        self.reader = reader
        self.deleted = []

    def append(self, text):
        super().append(text)
        if self.reader.deleting:
            self.deleted.append(text)


def last_paragraph(node, reader):
    """The last w:p begun under node, in the order the reader walks it."""
    found = None
    for child in node:
        if child.tag == MC:
            chosen = reader.branch(child)
            if chosen is not None:
                found = last_paragraph(chosen, reader) or found
            continue
        name = local(child.tag)
        if name is None or name in SKIP:
            continue
        if name == "p":
            found = child
        found = last_paragraph(child, reader) or found
    return found


V_NS = "{urn:schemas-microsoft-com:vml}"
O_NS = "{urn:schemas-microsoft-com:office:office}"
W2006_NS = "{http://schemas.microsoft.com/office/word/2006/wordml}"
W10_NS = "{urn:schemas-microsoft-com:office:word}"
VML_UNITS = {"in": 1440.0, "cm": 1440 / 2.54, "mm": 144 / 2.54, "pt": 20.0, "pc": 240.0, "px": 15.0}


def vml_length(value):
    """Twips of a VML length with its unit (a plain number is no length at the top level)."""
    value = value.strip()
    for unit, factor in VML_UNITS.items():
        if value.endswith(unit):
            try:
                return int(round(float(value[:-len(unit)]) * factor))
            except ValueError:
                return 0
    return 0


def vml_style(text):
    """The declarations of a style attribute as the import reads them, in order."""
    out = {}
    i, n = 0, len(text)
    while i < n:
        while i < n and text[i] in " \t\r\n":
            i += 1
        colon = text.find(":", i)
        if i >= n or colon < 0:
            break
        name = text[i:colon].strip()
        if not name:
            break
        j = colon + 1
        while j < n and text[j] in " \t\r\n":
            j += 1
        if j < n and text[j] in "\"'":
            close = text.find(text[j], j + 1)
            end = n if close < 0 else close
            value = text[j + 1:end]
            semi = text.find(";", end) if end < n else -1
        else:
            semi = text.find(";", j)
            value = text[j:n if semi < 0 else semi]
        i = n if semi < 0 else semi + 1
        value = value.strip()
        if not value:
            break
        out[name] = value
    return out


def vml_top_level_frame(c):
    """What the import keeps of a top-level VML element of w:pict: None, or whether it stands
    in the text and its v:imagedata."""
    name = c.tag[len(V_NS):] if c.tag.startswith(V_NS) else None
    if name not in ("rect", "roundrect", "oval", "shape", "group", "textbox"):
        return None
    if name == "group" and c.attrib.get("editas", "canvas") != "canvas":
        return None
    if (c.attrib.get("id") or "").startswith("_qm_ignore"):
        return None
    if c.attrib.get(O_NS + "bullet", "f") not in ("f", "false"):
        return None
    style = vml_style(c.attrib.get("style", ""))
    width = vml_length(style.get("width", "")) if style.get("width") != "auto" else 0
    height = vml_length(style.get("height", "")) if style.get("height") != "auto" else 0
    if width < 1 or height < 1:
        return None
    left = vml_length(style.get("left", style.get("margin-left", "0")))
    top = vml_length(style.get("top", style.get("margin-top", "0")))
    direct = name == "shape" and style.get("position") not in ("absolute", "static")
    wrapped = any(w.tag in (W10_NS + "wrap", V_NS + "wrap") for w in c)
    by_char = (style.get("mso-position-horizontal-relative") == "char" and
               style.get("mso-position-vertical-relative") in ("char", "line"))
    inline = left == 0 and top == 0 and (by_char or (direct and not wrapped))
    imagedata = next((d for d in c if d.tag == V_NS + "imagedata"), None) if name != "group" else None
    return {"inline": inline and imagedata is not None, "imagedata": imagedata, "stands": inline, "element": c}


def vml_shape_kind(c, shape_types):
    """The shape kind the import gives a VML element: 1 for a rectangle, 202 for a standalone
    text box, a shape's o:spt or its shape type's; None when unknown."""
    name = c.tag[len(V_NS):] if c.tag.startswith(V_NS) else None
    if name == "textbox":
        return "202"
    if name == "rect":
        return "1"
    if name == "shape":
        spt = c.attrib.get(O_NS + "spt")
        return spt if spt is not None else shape_types.get((c.attrib.get("type") or "").lstrip("#"))
    return None


def vml_text_box_content(c):
    """The w:txbxContent a VML shape that is neither a picture nor a group keeps as its story."""
    name = c.tag[len(V_NS):] if c.tag.startswith(V_NS) else None
    if name == "textbox":
        box = c
    else:
        if name not in ("rect", "roundrect", "oval", "shape") or any(d.tag == V_NS + "imagedata" for d in c):
            return None
        box = next((d for d in c if d.tag == V_NS + "textbox"), None)
        if box is None:
            return None
    return next((d for d in box if d.tag in [w + "txbxContent" for w in W + (W2006_NS,)]), None)


def vml_text_frame(c, shape_types):
    """The shape becomes a text frame: its story holds more than its last paragraph mark, or
    the shape is a text box as such (a rectangle, kind 24, the text-box kind)."""
    content = vml_text_box_content(c)
    if content is None:
        return False
    if vml_shape_kind(c, shape_types) in ("1", "24", "202"):
        return True
    paragraphs = sum(1 for e in content.iter() if local(e.tag) == "p")
    shown = any(local(e.tag) in ("tab", "br", "sym", "drawing", "pict", "object", "fldSimple", "instrText", "cr") or
                (local(e.tag) == "t" and e.text) for e in content.iter())
    return paragraphs > 1 or shown


class Reader:
    def __init__(self, prefixes, styles=None, notes=()):
        self.styles = styles or Styles(None)
        self.notes = notes  # the ids of the footnotes a reference inserts "1" for
        self.shape_types = {}  # v:shapetype id -> o:spt, the first of each id, in document order
        self.paragraph_vanish = self.styles.base  # what the current paragraph's style gives
        self.out = []
        self.out_deleted = []  # per paragraph in self.out: its deleted characters
        self.deleting = 0  # revision deletions open around the text being read
        self.in_paragraph = 0
        self.field = []  # per open field: {"instr": in its instruction part, "sup": result dropped, ...}
        self.prefixes = prefixes
        self.tables = 0  # tables open around the current paragraph
        self.last = None  # the last paragraph begun
        self.section_start = 0  # paragraphs in self.out before the current section
        self.cell_end = None  # the closing paragraph of the innermost cell
        self.rows = None  # of the innermost table: the ids of its cells merged away
        self.dropped = set()  # ids of the current table's cells merged away
        self.after_table = None  # paragraphs out when a table nested in the current cell ended
        self.rels = {}  # of the main document's image relationships: id -> (target, mode, bytes there)
        self.inline_drawing = False  # the current paragraph holds a wp:inline

    def branch(self, alternate):
        """The content of the AlternateContent branch the filter keeps, or None."""
        fallback, best, winner = None, 0, None
        for b in alternate:
            if b.tag == MC_NS + "Fallback" and fallback is None:
                fallback = b
            elif b.tag == MC_NS + "Choice":
                needs = (b.attrib.get("Requires") or "").split()
                scores = [CHOICE_WEIGHTS.get(self.prefixes.get(p, ""), 0) for p in needs]
                score = 0 if not scores or 0 in scores else sum(scores) // len(scores)
                if score > best:
                    best, winner = score, b
        if winner is not None and not (best == 10 and fallback is not None):
            return winner
        return fallback

    def runs(self, node, para):
        for child in node:
            if child.tag == MC:
                chosen = self.branch(child)
                if chosen is not None:
                    self.runs(chosen, para)
                continue
            name = local(child.tag)
            if name in ("del", "moveFrom") and self.in_paragraph:
                # Deleted text comes in, marked; without an id it must not come back as text.
                if readable_id(child):
                    self.deleting += 1
                    self.runs(child, para)
                    self.deleting -= 1
                continue
            if name is None or name in SKIP:
                continue
            if name == "p":
                self.paragraph(child)
            elif name == "tbl":
                self.tables += 1
                saved = self.rows
                self.rows = {"dropped": table_drops(child)}
                self.runs(child, para)
                self.rows = saved
                self.tables -= 1
                self.after_table = len(self.out)
            elif name == "tr" and self.rows is not None:
                saved, self.dropped = self.dropped, self.rows["dropped"]
                self.runs(child, para)
                self.dropped = saved
            elif name == "tc":
                # A cell keeps the mark of its closing paragraph, the last one begun in it.
                saved, self.cell_end = self.cell_end, last_paragraph(child, self)
                before = len(self.out)
                self.after_table = None
                self.runs(child, para)
                self.cell_end = saved
                # The empty paragraph that must close a cell after a nested table leaves no mark.
                if self.after_table is not None and len(self.out) == self.after_table + 1 and self.out[-1] == "\n":
                    self.out.pop()
                    self.out_deleted.pop()
                self.after_table = None
                # Merged-away cells lose their text.
                if id(child) in self.dropped:
                    del self.out[before:]
                    del self.out_deleted[before:]
            elif name == "r":
                self.run(child, para)
            elif name in ("fldSimple", "hyperlink"):
                # Both open a field in its result part; a simple field is analysed at once.
                sup = self.open_suppressed()
                if name == "fldSimple" and not sup:
                    sup = drops_result(next((v for k, v in child.attrib.items() if k.endswith("}instr")), ""))
                self.field.append({"instr": False, "sup": sup, "text": "", "simple": True})
                if not sup:
                    self.runs(child, para)
                self.field.pop()
            else:
                self.runs(child, para)

    def children(self, node):
        """The children of a run with every AlternateContent replaced by its kept branch."""
        for c in node:
            if c.tag == MC:
                chosen = self.branch(c)
                if chosen is not None:
                    yield from self.children(chosen)
            else:
                yield c

    def note_reference(self, c, para):
        text = attr(c, "id") or ""
        if re.fullmatch(r"[+-]?[0-9]+", text) and int(text) in self.notes:
            para.append("1")

    def open_suppressed(self):
        """A field opened now loses its result: its parent is in its instruction or drops its result."""
        return bool(self.field) and (self.field[-1]["instr"] or self.field[-1]["sup"])

    def run(self, r, para):
        if self.styles.hidden(child_of(r, "rPr"), self.paragraph_vanish):
            # A hidden run still opens and closes fields, adds to their instructions and
            # still refers to its notes.
            for c in self.children(r):
                if local(c.tag) == "fldChar":
                    self.fld_char(c, para)
                elif local(c.tag) == "footnoteReference":
                    self.note_reference(c, para)
                elif local(c.tag) in ("instrText", "delInstrText") and self.field and self.field[-1]["instr"]:
                    self.field[-1]["text"] += c.text or ""
            return
        for c in self.children(r):
            name = local(c.tag)
            if name == "fldChar":
                self.fld_char(c, para)
            elif name == "footnoteReference":
                self.note_reference(c, para)
            elif name in ("instrText", "delInstrText"):
                # Instruction text in a result part is result text.
                if self.field and self.field[-1]["instr"]:
                    self.field[-1]["text"] += c.text or ""
                elif not self.field or not self.field[-1]["sup"]:
                    para.append(c.text or "")
            elif self.field and (self.field[-1]["instr"] or self.field[-1]["sup"]):
                continue
            elif name in ("t", "delText"):
                para.append(c.text or "")
            elif name == "drawing":
                para.append(self.drawing(c))
            elif name == "pict":
                para.append(self.pict(c))
            elif name == "object":
                para.append(self.embedded_object(c))
            elif name == "tab":
                para.append("\t")
            elif name == "cr":
                para.append("\x0b")
            elif name == "br":
                kind = next((v for k, v in c.attrib.items() if k.endswith("}type")), "textWrapping")
                para.append({"textWrapping": "\x0b", "page": "\x0c", "column": "\x0e"}.get(kind, ""))
            elif name == "noBreakHyphen":
                para.append("-")
            elif name == "softHyphen":
                para.append("\x1f")
            elif name in ("sym", "symEx"):
                ch = symbol(c, 4 if name == "sym" else 8)
                if ch is not None:
                    para.append(ch)

    def drawing(self, d):
        """U+0001 for each inline picture of the drawing that keeps its picture."""
        out = ""
        for inline in d:
            if inline.tag not in (WP + "inline" for WP in WP_NS):
                continue
            # Any inline drawing, picture or not, marks its paragraph: the mark is written
            # even where an empty paragraph would end the story or leave a section break.
            self.inline_drawing = True
            doc_pr = next((c for c in inline if tail(c.tag) == "docPr"), None)
            pic = None
            for graphic in inline:
                if tail(graphic.tag) != "graphic":
                    continue
                for data in graphic:
                    if tail(data.tag) == "graphicData" and data.attrib.get("uri") in PIC_NS:
                        pic = next((c for c in data if c.tag in (n + "pic" for n in PIC_TAGS)), pic)
            if pic is None:
                out += self.drawing_shapes(inline, doc_pr)
                continue
            names = []
            if doc_pr is not None:
                names.append(doc_pr.attrib.get("name", ""))
            doc_id = (doc_pr.attrib.get("id") or "") if doc_pr is not None else ""
            if not doc_id.isdigit() or int(doc_id) == 0 or int(doc_id) > 0xFFFFFFFF:
                c_nv = next((c for n in pic if tail(n.tag) == "nvPicPr" for c in n if tail(c.tag) == "cNvPr"), None)
                if c_nv is not None:
                    names.append(c_nv.attrib.get("name", ""))
            if any(len(n) >= 10 and n.startswith("_qm_ignore") for n in names):
                continue
            blip = next((b for f in pic if tail(f.tag) == "blipFill" for b in f if tail(b.tag) == "blip"), None)
            if blip is not None and self.picture_found(blip):
                out += "\x01"
        return out

    def drawing_shapes(self, inline, doc_pr):
        """U+0001 for each object an inline shape, group or canvas leaves: a shape (a text
        box or a stored drawing) one; a group is broken up into its pictures and shapes, nested
        groups included, in document order; a canvas is one drawing followed by the pictures
        and text boxes that leave it."""
        if doc_pr is not None and ignored(doc_pr.attrib.get("name", "")):
            return ""
        data = next((d for g in inline if tail(g.tag) == "graphic" for d in g if tail(d.tag) == "graphicData"), None)
        if data is None:
            return ""
        uri = data.attrib.get("uri", "")
        kind = next((k for k, uris in DRAWING_URIS.items() if uri in uris), None)
        root = next((c for c in data if tail(c.tag) == {"shape": "wsp", "group": "wgp", "canvas": "wpc"}.get(kind)), None)
        if root is None:
            return ""
        if kind == "shape":
            return "\x01"
        out = "\x01" if kind == "canvas" else ""
        stack = [c for c in reversed(list(root))]
        while stack:
            c = stack.pop()
            name = tail(c.tag)
            if name in ("grpSp", "wgp") and c is not root:
                stack.extend(reversed(list(c)))
            elif name == "pic":
                if self.member_picture_kept(c):
                    out += "\x01"
            elif name == "wsp":
                # A member without cNvPr is never a text box; a group keeps it as a drawing.
                c_nv = next((n for n in c if tail(n.tag) == "cNvPr"), None)
                if c_nv is not None and ignored(c_nv.attrib.get("name", "")):
                    continue
                sp = next((n for n in c if tail(n.tag) == "cNvSpPr"), None)
                text_box = c_nv is not None and sp is not None and sp.attrib.get("txBox", "") in ("1", "true", "on")
                if kind == "group" or text_box:
                    out += "\x01"
        return out

    def member_picture_kept(self, pic):
        c_nv = next((c for n in pic if tail(n.tag) == "nvPicPr" for c in n if tail(c.tag) == "cNvPr"), None)
        if c_nv is not None and ignored(c_nv.attrib.get("name", "")):
            return False
        blip = next((b for f in pic if tail(f.tag) == "blipFill" for b in f if tail(b.tag) == "blip"), None)
        return blip is not None and self.picture_found(blip)

    def embedded_object(self, o):
        """An embedded object: its DrawingML picture is read as a run's drawing, its VML
        shapes as those of w:pict."""
        out = ""
        for d in self.children(o):
            if d.tag in (w + "drawing" for w in W):
                out += self.drawing(d)
        return out + self.pict(o)

    def pict(self, p):
        """U+0001 when the last shape w:pict keeps is a picture standing in the text."""
        # A w:pict marks its paragraph like an inline drawing.
        self.inline_drawing = True
        for t in p.iter(V_NS + "shapetype"):
            if t.attrib.get("id"):
                self.shape_types.setdefault(t.attrib["id"], t.attrib.get(O_NS + "spt"))
        last = None
        for c in p:
            shape = vml_top_level_frame(c)
            if shape is not None:
                last = shape
        if last is not None and last["stands"] and last["imagedata"] is None:
            # An inline text box: its record's character, its story in the record's stream.
            shape = last["element"]
            inline_box = vml_shape_kind(shape, self.shape_types) in ("1", "24", "202")
            return "\x01" if inline_box and vml_text_box_content(shape) is not None else ""
        if last is None or not last["inline"]:
            return ""
        data = last["imagedata"]
        rid = next((v for k, v in data.attrib.items() if k in (n + "id" for n in R_NS)), "")
        rel = self.rels.get(rid) if rid else None
        if rel and rel[0]:
            return "\x01"
        return "\x01" if O_NS + "href" in data.attrib else ""

    def picture_found(self, blip):
        """The blip's embed names an image part, or its link an external image."""
        embed = next((v for k, v in blip.attrib.items() if k in (n + "embed" for n in R_NS)), "")
        link = next((v for k, v in blip.attrib.items() if k in (n + "link" for n in R_NS)), "")
        rel = self.rels.get(embed) if embed else None
        if rel and rel[1] == "internal" and rel[0] and rel[2]:
            return True
        rel = self.rels.get(link) if link else None
        return bool(rel and rel[1] == "external" and rel[0])

    def fld_char(self, c, para):
        kind = next((v for k, v in c.attrib.items() if k.endswith("}fldCharType")), "")
        if kind == "begin":
            ff = next((f for f in c if local(f.tag) == "ffData"), None)
            self.field.append({"instr": True, "sup": self.open_suppressed(), "text": "", "simple": False, "ff": ff})
        elif kind == "separate" and self.field and self.field[-1]["instr"]:
            top = self.field[-1]
            top["instr"] = False
            top["sup"] = top["sup"] or drops_result(top["text"])
            self.form_begin(top, para)
        elif kind == "end" and self.field and not self.field[-1]["simple"]:
            top = self.field[-1]
            if top["instr"]:
                top["instr"] = False
                top["sup"] = top["sup"] or drops_result(top["text"])
                self.form_begin(top, para)
            self.form_end(top, para)
            self.field.pop()

    def form_begin(self, top, para):
        """At the analysis: a check box's glyph, a drop-down list's chosen entry."""
        if top["sup"] or any(f.get("form") for f in self.field[:-1]):
            return
        name = field_name(top["text"])
        ff = top.get("ff")
        if name == "FORMCHECKBOX":
            box = child_of(ff, "checkBox") if ff is not None else None
            state = None
            for c in (box if box is not None else ()):
                if local(c.tag) in ("default", "checked"):
                    state = on_off(c)
            para.append("\u2612" if state else "\u2610")
            top["form"] = "checkbox"
        elif name == "FORMDROPDOWN":
            entries, result, default = [], 25, 0
            for c in (child_of(ff, "ddList") if ff is not None else None) or ():
                if local(c.tag) == "listEntry" and len(entries) < 25:
                    entries.append(attr(c, "val") or "")
                elif local(c.tag) == "result":
                    result = int32_or(attr(c, "val"), -1) & 0xFFFFFFFF
                elif local(c.tag) == "default":
                    default = int32_or(attr(c, "val"), 0) & 0xFFFFFFFF
            listed = entries.index("") if "" in entries else len(entries)
            chosen = result if result != 25 else default
            top["form"], top["para"], top["at"] = "dropdown", para, len(para)
            if chosen < listed:
                para.append(entries[chosen])
                top["sup"] = True
        elif name == "FORMTEXT":
            top["form"], top["para"], top["at"] = "text", para, len(para)

    def form_end(self, top, para):
        """At the field's end: U+0002 for a text field or list showing nothing, or en spaces only."""
        if top.get("form") not in ("text", "dropdown") or top["para"] is not para:
            return
        shown = clean("".join(para[top["at"]:]))
        if not shown:
            para.append("\x02")
        elif top["form"] == "text" and set(shown) == {"\u2002"}:
            del para[top["at"]:]
            para.append("\x02")

    def paragraph(self, p):
        ppr = child_of(p, "pPr")
        inserted, deleted = mark_revisions(ppr)
        revised = inserted or deleted
        mine = self.last = {"index": None, "empty": False, "table": self.tables > 0, "revised": revised}
        para = Para(self)
        self.paragraph_vanish = self.styles.paragraph_state(ppr)
        mark_hidden = self.styles.hidden(child_of(ppr, "rPr"), self.paragraph_vanish)
        saved, self.deleting = self.deleting, 0
        self.in_paragraph += 1
        self.inline_drawing = False
        self.runs(p, para)
        self.in_paragraph -= 1
        self.deleting = saved
        text = clean("".join(para))
        removed = clean("".join(para.deleted))
        inline = self.inline_drawing
        self.inline_drawing = False
        if self.tables == 0 and breaks_section(p):
            # An empty paragraph that only closes a section with text of its own leaves no
            # mark, unless the mark carries a revision.
            has_text = len(self.out) > self.section_start
            keep = text or not has_text or revised or inline
            self.section_start = len(self.out) + (1 if keep else 0)
            if not keep:
                return
        elif not text and (mark_hidden or self.open_suppressed()) and p is not self.cell_end:
            # An empty paragraph whose mark the flow refuses (hidden, or inside a field's
            # instruction or dropped result) is no paragraph.
            return
        mine["index"], mine["empty"] = len(self.out), not text and not inline
        self.out.append(text + "\n")
        self.out_deleted.append(removed + ("\n" if deleted else ""))

    def end(self):
        """The body's last paragraph, when empty, outside tables and without a revision on its
        mark, is the story end: no LF."""
        last = self.last
        if last and last["index"] == len(self.out) - 1 and last["empty"] and not last["table"] and not last["revised"]:
            self.out.pop()
            self.out_deleted.pop()


def clean(text):
    out = []
    for ch in text:
        o = ord(ch)
        if o < 0x20 and ch not in "\t\x0b\x0c\x0e\x1f\x01\x02":
            continue
        out.append(" " if 0xFDD0 <= o <= 0xFDEF or o in (0xFFFE, 0xFFFF) else ch)
    return "".join(out)


def part_of_type(z, kind):
    """The part the main document's relationship of that kind (transitional or strict) names."""
    rels = next((n for n in z.namelist() if n.lower() == "word/_rels/document.xml.rels"), None)
    if rels is None:
        return None
    for rel in ET.fromstring(z.read(rels)):
        if (rel.attrib.get("Type") or "").rsplit("/", 1)[-1] == kind and rel.attrib.get("TargetMode") != "External":
            target = rel.attrib.get("Target") or ""
            name = target.lstrip("/") if target.startswith("/") else "word/" + target
            return next((n for n in z.namelist() if n.lower() == name.lower()), None)
    return None


def image_relationships(path):
    """The main document's image relationships: id -> (target, mode, whether bytes are there)."""
    out = {}
    with zipfile.ZipFile(path) as z:
        rels = next((n for n in z.namelist() if n.lower() == "word/_rels/document.xml.rels"), None)
        if rels is None:
            return out
        sizes = {i.filename: i.file_size for i in z.infolist()}
        for rel in ET.fromstring(z.read(rels)):
            rid = rel.attrib.get("Id") or ""
            if rid in out or (rel.attrib.get("Type") or "") not in IMAGE_TYPES:
                out.setdefault(rid, None)
                continue
            target = (rel.attrib.get("Target") or "").replace("\\", "/")
            if target in ("NULL", "null"):
                target = ""
            mode = rel.attrib.get("TargetMode")
            if mode == "External":
                out[rid] = (target, "external", False)
            elif mode in (None, "Internal"):
                name = target.lstrip("/") if target.startswith("/") else posixpath.normpath("word/" + target)
                out[rid] = (target, "internal", sizes.get(name, 0) > 0)
    return out


def footnotes(z):
    """The w:footnote elements of the footnotes part by id, of those the filter imports when
    referenced: the first note of each readable id, of type normal; a later note with an id
    already taken, even by a separator, is no note."""
    name = part_of_type(z, "footnotes")
    if name is None:
        return {}
    root = ET.fromstring(z.read(name))
    if local(root.tag) != "footnotes":
        return {}
    taken, notes = set(), {}
    for fn in root:
        if local(fn.tag) != "footnote":
            continue
        text = attr(fn, "id") or ""
        if not re.fullmatch(r"[+-]?[0-9]+", text):
            continue
        nid = int(text)
        if not -2**31 <= nid < 2**31 or nid in taken:
            continue
        taken.add(nid)
        kind = next((v for k, v in fn.attrib.items() if k.endswith("}type")), None)
        if kind is None or kind == "normal":
            notes[nid] = fn
    return notes


def body_text(path):
    with zipfile.ZipFile(path) as z:
        name = "word/document.xml"
        for n in z.namelist():
            if n.lower() == name:
                name = n
        data = z.read(name)
        notes = footnotes(z)
        styles_name = next((n for n in z.namelist() if n.lower() == "word/styles.xml"), None)
        try:
            styles = Styles(ET.fromstring(z.read(styles_name)) if styles_name else None)
        except ET.ParseError:
            styles = Styles(None)
    prefixes = {}
    for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(prefix, uri)
    root = ET.fromstring(data)
    body = next((c for c in root if local(c.tag) == "body"), None)
    reader = Reader(prefixes, styles, set(notes))
    reader.rels = image_relationships(path)
    if body is not None:
        reader.runs(body, [])
        reader.end()
    return "".join(reader.out), "".join(reader.out_deleted)


def main():
    paths = [line.rstrip("\n") for line in open(sys.argv[1], encoding="utf-8")]
    for i, path in enumerate(paths):
        try:
            text, deleted = body_text(path)
        except Exception:  # a file this reader cannot read is no comparison
            continue
        with open(os.path.join(sys.argv[2], "%d.txt" % i), "wb") as f:
            f.write(text.encode("utf-16-le", "surrogatepass"))
        with open(os.path.join(sys.argv[2], "%d.del.txt" % i), "wb") as f:
            f.write(deleted.encode("utf-16-le", "surrogatepass"))


if __name__ == "__main__":
    main()
