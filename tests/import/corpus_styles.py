#!/usr/bin/env python3
"""corpus_styles.py - an independent reader of the styles of DOCX files, for the corpus style
check of the import tests (standard library only).

Usage: python3 corpus_styles.py LIST OUTDIR
LIST holds one DOCX path a line; OUTDIR receives <line number>.txt (UTF-8) with
  S<TAB>kind<TAB>name<TAB>based-on name<TAB>next name   one line per host style, in order: the
      character and paragraph styles kept, named as the import renames them ("heading 1" becomes
      "Heading 1", "toc 3" "TOC_Level3", clashes get a number), based-on and next by name;
  P<TAB>text<TAB>offset<TAB>face<TAB>size<TAB>bold<TAB>italic<TAB>source   one line per body
      paragraph outside tables that has a printable ASCII character: its visible text (hex of
      UTF-16LE), the offset of that first character in it, and the face (ascii font, hex of
      UTF-16LE), size in
      half-points, bold and italic it gets from the document defaults, the theme fonts, the
      paragraph and character style chains (toggling) and the direct properties; source is
      "theme" when the face came from a theme font, else "plain".
The built-in style names come from tools/tables/builtin_styles.txt and host_style_names.txt.
"""
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

W = ("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}",
     "{http://purl.oclc.org/ooxml/wordprocessingml/main}")
A = ("{http://schemas.openxmlformats.org/drawingml/2006/main}", "{http://purl.oclc.org/ooxml/drawingml/main}")
TABLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables")
OFF = ("0", "false", "off")
KIND = {"paragraph": 1, "character": 2, "table": 3, "numbering": 4}
TYPE_KIND = {2: 1, 0: 2, 3: 3, 1: 4}


def read_tables():
    names, display, ids, kinds = {}, {}, {}, {}
    with open(os.path.join(TABLES, "builtin_styles.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            sti, kind, ui, name, sid = line.rstrip("\n").split("\t")
            sti = int(sti)
            names[name], display[ui], ids[sid], kinds[sti] = sti, sti, sti, KIND[kind]
            display.setdefault(sti, ui)
    host = []
    with open(os.path.join(TABLES, "host_style_names.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            host.append(line.split()[1])
    ui_of = {}
    with open(os.path.join(TABLES, "builtin_styles.txt"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#") and line.strip():
                cells = line.rstrip("\n").split("\t")
                ui_of[int(cells[0])] = cells[2]
    return names, display, ids, kinds, host, ui_of


BUILTIN, DISPLAY, IDS, KINDS, HOST, UI = read_tables()


def local(tag, spaces=W):
    for ns in spaces:
        if tag.startswith(ns):
            return tag[len(ns):]
    return None


def wattr(node, name):
    """An attribute in a WordprocessingML namespace."""
    for ns in W:
        v = node.attrib.get(ns + name)
        if v is not None:
            return v
    return None


def anyattr(node, name):
    return next((v for k, v in node.attrib.items() if k == name or k.endswith("}" + name)), None)


def child(node, name):
    return next((c for c in node if local(c.tag) == name), None) if node is not None else None


def reserved(name):
    return name in BUILTIN or name in IDS or name in DISPLAY or name in HOST


class Style:
    def __init__(self):
        self.type, self.sid, self.name, self.flags = 2, None, None, 0
        self.based, self.next = None, None
        self.based_ref = self.next_ref = None
        self.builtin = -1
        self.rpr = None
        self.host = 0


def read_styles(root):
    styles, name_table, id_table = [], set(), set()
    builtin_slot, host_slot = {}, {}
    default = {0: None, 2: None}
    normal = None
    for el in root:
        if local(el.tag) != "style":
            continue
        s = Style()
        new_id = False
        for key, v in el.attrib.items():
            if not any(key.startswith(ns) for ns in W):
                continue
            k = key.split("}")[1]
            if k == "type":
                s.type = {"character": 0, "numbering": 1, "paragraph": 2, "table": 3}.get(v, -1)
            elif k == "styleId":
                new_id = bool(v) and v not in id_table
                s.sid = v if v else None
                if v:
                    id_table.add(v)
            elif k == "default":
                s.flags = s.flags & ~2 if v in OFF else s.flags | 2
        if not new_id:
            if not s.flags & 2:
                continue
            s.flags |= 8
            s.sid = None
        styles.append(s)
        index = len(styles) - 1
        if s.type in (0, 2):
            s.flags |= 0x40
            if s.flags & 2:
                prev = default[s.type]
                if prev is not None:
                    styles[prev].flags &= ~2
                    if styles[prev].flags & 8:
                        styles[prev].flags &= ~0x40
                default[s.type] = index
        for c in el:
            n = local(c.tag)
            if n == "name":
                text = wattr(c, "val") or ""
                name_step(s, index, text, styles, name_table, builtin_slot, host_slot)
                if s.builtin == 0 and s.type == 2:
                    normal = index
            elif n == "basedOn" and s.type != 1:
                s.based_ref = wattr(c, "val")
            elif n == "next":
                s.next_ref = wattr(c, "val")
            elif n == "rPr":
                s.rpr = c
    return styles, name_table, default, normal


def name_step(s, index, text, styles, table, builtin_slot, host_slot):
    s.name = text or None
    if not text or text in table:
        s.flags |= 4
        if text:
            s.name = text
        return
    table.add(text)
    sti = BUILTIN.get(text, -1)
    if sti < 0:
        if text in HOST:
            if text == "[Normal]" and s.type == 2 and 0 not in host_slot:
                host_slot[0] = index
            else:
                s.flags |= 4
        return
    if sti in builtin_slot or KINDS[sti] != TYPE_KIND.get(s.type):
        s.flags |= 4
        return
    s.builtin = sti
    builtin_slot[sti] = index
    if sti == 65 and s.type == 0:
        s.flags &= ~0x40
    host = {29: 13, 38: 12, 266: 11}.get(sti, sti - 18 if 19 <= sti <= 27 else None)
    renamed = HOST[host] if host is not None else UI[sti]
    grew = renamed not in table
    table.add(renamed)
    s.name = renamed
    if grew or renamed == text:
        if host is not None:
            host_slot[host] = index
        return
    if host is not None and host_slot.get(host, index) != index:
        styles[host_slot[host]].flags |= 4
        host_slot[host] = index
        return
    for other in styles[:index]:
        if other.name == renamed:
            other.flags |= 4
            break
    if host is not None:
        host_slot[host] = index


def unique(name, table):
    if not reserved(name):
        table.add(name)
        return name
    n = 0
    while True:
        n += 1
        cand = name + str(n)
        if cand in table:
            continue
        table.add(cand)
        if not reserved(cand):
            return cand


def finish(styles, table, default, normal):
    first = {}
    for i, s in enumerate(styles):
        if s.sid and s.sid not in first:
            first[s.sid] = i
    for i, s in enumerate(styles):
        b = first.get(s.based_ref) if s.based_ref else None
        if b is not None and b != i and s.type in (0, 2, 3) and styles[b].type == s.type:
            s.based = b
        s.next = first.get(s.next_ref) if s.next_ref else None
        if s.name is None and not s.flags & 4:
            s.name = unique(s.sid or "s", table)
        if s.flags & 4:
            s.name = unique(s.name or "s", table)
    # Cycles and chains longer than 100 are cut as the import cuts them.
    state = {}
    for i in range(len(styles)):
        resolve(styles, i, state)
    dflt = default[2] if default[2] is not None else normal
    if dflt is None:
        s = Style()
        s.flags, s.sid = 0x40, "Normal"
        name = "Normal"
        n = 0
        while name in table:
            n += 1
            name = "Normal" + str(n)
        table.add(name)
        s.name = name
        styles.append(s)
        dflt = len(styles) - 1
    number = 0
    for s in styles:
        if s.flags & 0x40:
            number += 1
            s.host = number
    return dflt


def resolve(styles, start, state):
    s = styles[start]
    if state.get(start) == "busy":
        return False
    if state.get(start) == "done" or s.based is None:
        return True
    chain = [start]
    state[start] = "busy"
    while True:
        cur = styles[chain[-1]]
        b = cur.based
        if state.get(b) == "busy" or len(chain) > 100:
            cur.based = None
            break
        if state.get(b) == "done" or styles[b].based is None:
            break
        state[b] = "busy"
        chain.append(b)
    for i in reversed(chain):
        state[i] = "done" if styles[i].based is not None else None
    return True


def style_lines(styles, dflt):
    out = []
    by_number = {s.host: s for s in styles if s.flags & 0x40}
    dnum = styles[dflt].host

    def number_of(i):
        return styles[i].host or dnum
    for s in styles:
        if not s.flags & 0x40:
            continue
        based = by_number.get(number_of(s.based)).name if s.based is not None else ""
        nxt = ""
        if s.type != 0 and s.next is not None and s.next != styles.index(s):
            n = number_of(s.next)
            if n != s.host:
                nxt = by_number[n].name
        out.append("S\t%d\t%s\t%s\t%s" % (2 if s.type == 0 else 1, s.name, based, nxt))
    return out


def theme_fonts(z):
    fonts = {}
    try:
        names = z.namelist()
        part = next((n for n in names if n.startswith("word/theme/") and n.endswith(".xml")), None)
        if part is None:
            return fonts
        root = ET.fromstring(z.read(part))
    except (KeyError, ET.ParseError):
        return fonts
    for el in root.iter():
        n = local(el.tag, A)
        if n in ("majorFont", "minorFont"):
            latin = next((c for c in el if local(c.tag, A) == "latin"), None)
            if latin is not None:
                fonts[n[:5]] = latin.attrib.get("typeface", "")
    return fonts


class Format:
    def __init__(self):
        self.face, self.theme, self.size, self.bold, self.italic = None, None, 20, False, False

    def copy(self):
        f = Format()
        f.face, f.theme, f.size, f.bold, f.italic = self.face, self.theme, self.size, self.bold, self.italic
        return f


def on(el):
    v = anyattr(el, "val")
    return v not in OFF


def apply_rpr(f, rpr, toggle):
    if rpr is None:
        return
    for c in rpr:
        n = local(c.tag)
        if n == "rFonts":
            theme = wattr(c, "asciiTheme")
            face = wattr(c, "ascii")
            if face is not None:
                f.face = face
                if theme is None:
                    f.theme = None
            if theme is not None:
                f.theme = theme
        elif n == "sz":
            v = anyattr(c, "val")
            try:
                v = int(v)
                if v:
                    f.size = v
            except (TypeError, ValueError):
                pass
        elif n in ("b", "i"):
            attr = "bold" if n == "b" else "italic"
            if not on(c):
                setattr(f, attr, False)
            elif toggle:
                setattr(f, attr, not getattr(f, attr))
            else:
                setattr(f, attr, True)


def chain(styles, i):
    out = []
    while i is not None and len(out) <= 101:
        out.append(i)
        i = styles[i].based
    return list(reversed(out))


RUN_CONTAINERS = {"hyperlink", "smartTag", "ins", "moveTo", "fldSimple", "sdt", "sdtContent", "customXml", "dir", "bdo"}


def runs_of(p):
    for c in p:
        n = local(c.tag)
        if n == "r":
            yield c
        elif n in RUN_CONTAINERS:
            yield from runs_of(c)


def body_paragraphs(node):
    for c in node:
        n = local(c.tag)
        if n == "p":
            yield c
        elif n in ("sdt", "sdtContent", "customXml"):
            yield from body_paragraphs(c)


def paragraph_lines(z, styles, dflt):
    out = []
    try:
        root = ET.fromstring(z.read("word/document.xml"))
        sroot = ET.fromstring(z.read("word/styles.xml"))
    except (KeyError, ET.ParseError):
        return out
    theme = theme_fonts(z)
    base = Format()
    defaults = child(child(child(sroot, "docDefaults"), "rPrDefault"), "rPr")
    apply_rpr(base, defaults, False)
    by_id = {}
    for i, s in enumerate(styles):
        if s.sid and s.sid not in by_id:
            by_id[s.sid] = i
    body = child(root, "body")
    if body is None:
        return out
    for p in body_paragraphs(body):
        ppr = child(p, "pPr")
        ps = child(ppr, "pStyle")
        pi = by_id.get(wattr(ps, "val")) if ps is not None else None
        if pi is None or styles[pi].type not in (2, 3):
            pi = dflt
        pf = base.copy()
        for i in chain(styles, pi):
            apply_rpr(pf, styles[i].rpr, True)
        text, first = [], None
        for r in runs_of(p):
            rpr = child(r, "rPr")
            if rpr is not None and any(local(c.tag) == "vanish" and on(c) for c in rpr):
                continue
            f = pf.copy()
            rs = child(rpr, "rStyle")
            ri = by_id.get(wattr(rs, "val")) if rs is not None else None
            if ri is not None:
                for i in chain(styles, ri):
                    apply_rpr(f, styles[i].rpr, True)
            apply_rpr(f, rpr, False)
            for c in r:
                n = local(c.tag)
                if n == "t":
                    t = c.text or ""
                    for ch in t:
                        if first is None and "!" <= ch <= "~":
                            first = (len("".join(text)), f)
                        text.append(ch)
                elif n == "tab":
                    text.append("\t")
        if first is None:
            continue
        offset, f = first
        face, source = f.face, "plain"
        if f.theme is not None:
            face, source = theme.get("major" if f.theme.startswith("major") else "minor", face), "theme"
        joined = "".join(text)
        out.append("P\t%s\t%d\t%s\t%d\t%d\t%d\t%s" % (joined.encode("utf-16-le").hex(), offset,
                                                    (face or "").encode("utf-16-le").hex(), f.size, f.bold, f.italic,
                                                    source))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        files = [line.rstrip("\n") for line in f if line.strip()]
    for number, path in enumerate(files):
        try:
            z = zipfile.ZipFile(path)
            root = ET.fromstring(z.read("word/styles.xml"))
        except (KeyError, zipfile.BadZipFile, ET.ParseError, OSError):
            continue
        if local(root.tag) != "styles":
            continue
        styles, table, default, normal = read_styles(root)
        dflt = finish(styles, table, default, normal)
        lines = style_lines(styles, dflt) + paragraph_lines(z, styles, dflt)
        with open(os.path.join(sys.argv[2], "%d.txt" % number), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
