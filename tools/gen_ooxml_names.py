#!/usr/bin/env python3
"""gen_ooxml_names.py - builds the element, attribute and namespace tables of the OOXML markup.

Usage: python3 tools/gen_ooxml_names.py tools/tables src/ooxml/generated

Reads ooxml_elements.txt, ooxml_attributes.txt and ooxml_namespaces.txt from the list folder and
writes OoxmlNames.h (the index constants) and OoxmlNames.cpp (the tables) into the output folder;
reads the simple-type value lists (VALUE_TABLES below) and writes OoxmlValues.h and OoxmlValues.cpp.
Every table is sorted by the UTF-16 code units of its names (URIs for namespaces), so an index is a
row position and follows from the lists alone; duplicates are refused.
"""
import os
import sys

ELEMENTS = "ooxml_elements.txt"
ATTRIBUTES = "ooxml_attributes.txt"
NAMESPACES = "ooxml_namespaces.txt"
# (list file, array name, constant prefix, whether each line carries a value)
VALUE_TABLES = [
    ("ooxml_border_styles.txt", "kBorderStyleNames", "kBorder_", False),
    ("ooxml_number_formats.txt", "kNumberFormatNames", "kNumFmt_", False),
    ("ooxml_system_colors.txt", "kSystemColorNames", "kSysClr_", True),
    ("ooxml_vml_colors.txt", "kVmlColorNames", "kVmlClr_", True),
    ("ooxml_preset_colors.txt", "kPresetColorNames", "kPrstClr_", True),
    ("ooxml_scheme_colors.txt", "kSchemeColorNames", "kSchemeClr_", False),
    ("ooxml_measure_units.txt", "kMeasureUnits", "kUnit_", True),
    ("ooxml_on_off.txt", "kOnOffValues", "kOnOff_", True),
    ("ooxml_preset_patterns.txt", "kPresetPatternNames", "kPrstPatt_", False),
    ("ooxml_preset_dashes.txt", "kPresetDashNames", "kPrstDash_", False),
    ("ooxml_line_caps.txt", "kLineCapNames", "kLineCap_", False),
    ("ooxml_compound_lines.txt", "kCompoundLineNames", "kCmpd_", False),
    ("ooxml_pen_alignments.txt", "kPenAlignmentNames", "kPenAlign_", False),
    ("ooxml_line_end_types.txt", "kLineEndTypeNames", "kLineEnd_", False),
    ("ooxml_line_end_sizes.txt", "kLineEndSizeNames", "kLineEndSize_", False),
    ("ooxml_path_shades.txt", "kPathShadeNames", "kPathShade_", False),
    ("ooxml_tile_flips.txt", "kTileFlipNames", "kTileFlip_", False),
    ("ooxml_sdt_calendars.txt", "kSdtCalendarNames", "kSdtCal_", False),
    ("ooxml_sdt_locks.txt", "kSdtLockNames", "kSdtLock_", False),
    ("ooxml_sdt_date_storage.txt", "kSdtDateStorageNames", "kSdtStore_", False),
    ("ooxml_sdt_appearances.txt", "kSdtAppearanceNames", "kSdtLook_", False),
    ("ooxml_combine_brackets.txt", "kCombineBracketNames", "kBrackets_", False),
    ("ooxml_text_effects.txt", "kTextEffectNames", "kEffect_", False),
    ("ooxml_emphasis_marks.txt", "kEmphasisMarkNames", "kEm_", False),
    ("ooxml_highlight_colors.txt", "kHighlightColorNames", "kHighlight_", False),
    ("ooxml_font_hints.txt", "kFontHintNames", "kHint_", False),
    ("ooxml_vertical_alignments.txt", "kVerticalAlignNames", "kVertAlign_", False),
    ("ooxml_shading_patterns.txt", "kShadingPatternNames", "kShd_", False),
    ("ooxml_underline_styles.txt", "kUnderlineStyleNames", "kUnderline_", False),
    ("ooxml_preset_shapes.txt", "kPresetShapeNames", "kPrstShape_", False),
    ("ooxml_black_white_modes.txt", "kBlackWhiteModeNames", "kBwMode_", False),
    ("ooxml_path_fill_modes.txt", "kPathFillModeNames", "kPathFill_", False),
    ("ooxml_text_vert_overflows.txt", "kTextVertOverflowNames", "kTextVertOverflow_", False),
    ("ooxml_text_horz_overflows.txt", "kTextHorzOverflowNames", "kTextHorzOverflow_", False),
    ("ooxml_text_vertical_types.txt", "kTextVerticalNames", "kTextVert_", False),
    ("ooxml_text_wraps.txt", "kTextWrapNames", "kTextWrap_", False),
    ("ooxml_text_anchors.txt", "kTextAnchorNames", "kTextAnchor_", False),
    ("vml_fill_types.txt", "kVmlFillTypeNames", "kVmlFill_", True),
    ("vml_line_styles.txt", "kVmlLineStyleNames", "kVmlLine_", True),
    ("vml_wrap_types.txt", "kVmlWrapTypeNames", "kVmlWrap_", True),
    ("vml_editas_values.txt", "kVmlEditAsNames", "kVmlEditAs_", False),
    ("vml_style_properties.txt", "kVmlStylePropertyNames", "kVmlProp_", False),
    ("vml_style_values.txt", "kVmlStyleValueNames", "kVmlVal_", False),
]
COMMAND = "python3 tools/gen_ooxml_names.py tools/tables src/ooxml/generated"


def utf16_key(text):
    return text.encode("utf-16-be")


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.strip()
            if line and not line.startswith("#"):
                yield line_no, line


def constant_name(text):
    """A value name as part of a C++ name: CSS-like names keep their hyphens as underscores."""
    return text.replace("-", "_")


def check_identifier(path, line_no, text):
    if not text.isascii() or not all(c.isalnum() or c == "_" for c in text):
        sys.exit(f"{path}:{line_no}: {text!r} cannot be part of a C++ name")


def read_names(path):
    names = []
    for line_no, line in read_lines(path):
        check_identifier(path, line_no, line)
        names.append(line)
    names.sort(key=utf16_key)
    for a, b in zip(names, names[1:]):
        if a == b:
            sys.exit(f"{path}: duplicate name {a}")
    return names


def read_values(path, with_value):
    rows = []
    for line_no, line in read_lines(path):
        fields = line.split()
        if len(fields) != (2 if with_value else 1):
            sys.exit(f"{path}:{line_no}: expected a name" + (" and a value" if with_value else ""))
        check_identifier(path, line_no, constant_name(fields[0]))
        rows.append((fields[0], int(fields[1], 0) if with_value else None))
    rows.sort(key=lambda r: utf16_key(r[0]))
    for a, b in zip(rows, rows[1:]):
        if a[0] == b[0]:
            sys.exit(f"{path}: duplicate name {a[0]}")
    return rows


def write_values(list_dir, out_dir):
    h = [
        "// OoxmlValues.h - generated by tools/gen_ooxml_names.py; do not edit.",
        f"// Command: {COMMAND}",
        "// The sorted tables of simple-type values and the row positions of their names.",
        "#pragma once",
        "",
        '#include "ooxml/NameTables.h"',
        "",
        "namespace ql {",
    ]
    c = [
        "// OoxmlValues.cpp - generated by tools/gen_ooxml_names.py; do not edit.",
        f"// Command: {COMMAND}",
        '#include "ooxml/generated/OoxmlValues.h"',
        "",
        "namespace ql {",
    ]
    for file, array, prefix, with_value in VALUE_TABLES:
        rows = read_values(os.path.join(list_dir, file), with_value)
        row_type = "ValueRow" if with_value else "NameRow"
        count = f"{array}Count"
        h += ["", f"inline constexpr std::uint32_t {count} = {len(rows)};",
              f"extern const {row_type} {array}[{count}];"]
        h += [f"inline constexpr std::int32_t {prefix}{constant_name(n)} = {i};" for i, (n, _) in enumerate(rows)]
        c += ["", f"const {row_type} {array}[{count}] = {{"]
        for i, (n, v) in enumerate(rows):
            value = f", 0x{v:X}" if with_value else ""
            c.append(f"    {{{u16_literal(n)}, {len(n)}{value}}},  // {i}")
        c.append("};")
    h += ["", "}  // namespace ql"]
    c += ["", "}  // namespace ql"]
    write(os.path.join(out_dir, "OoxmlValues.h"), h)
    write(os.path.join(out_dir, "OoxmlValues.cpp"), c)


def read_namespaces(path):
    rows = []
    for line_no, line in read_lines(path):
        fields = line.split()
        if len(fields) not in (4, 5):
            sys.exit(f"{path}:{line_no}: expected identifier, URI, prefix, weight [, transitional]")
        ident, uri, prefix, weight = fields[:4]
        check_identifier(path, line_no, ident)
        if prefix != "-":
            check_identifier(path, line_no, prefix)
        rows.append({"ident": ident, "uri": uri, "prefix": None if prefix == "-" else prefix,
                     "weight": int(weight), "maps_to": fields[4] if len(fields) == 5 else None})
    rows.sort(key=lambda r: utf16_key(r["uri"]))
    for a, b in zip(rows, rows[1:]):
        if a["uri"] == b["uri"]:
            sys.exit(f"{path}: duplicate URI {a['uri']}")
    idents = {}
    for i, r in enumerate(rows):
        if r["ident"] in idents:
            sys.exit(f"{path}: duplicate identifier {r['ident']}")
        idents[r["ident"]] = i
    for r in rows:
        if r["maps_to"] is not None:
            if r["maps_to"] not in idents:
                sys.exit(f"{path}: {r['ident']} maps to unknown row {r['maps_to']}")
            if rows[idents[r["maps_to"]]]["maps_to"] is not None:
                sys.exit(f"{path}: {r['ident']} maps to another strict row")
    return rows, idents


def u16_literal(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(path, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main(list_dir, out_dir):
    elements = read_names(os.path.join(list_dir, ELEMENTS))
    attributes = read_names(os.path.join(list_dir, ATTRIBUTES))
    namespaces, idents = read_namespaces(os.path.join(list_dir, NAMESPACES))
    prefixes = sorted({r["prefix"] for r in namespaces if r["prefix"]}, key=utf16_key)

    h = [
        "// OoxmlNames.h - generated by tools/gen_ooxml_names.py; do not edit.",
        f"// Command: {COMMAND}",
        "// Row positions of the sorted element, attribute and namespace tables (NameTables.h).",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace ql {",
        "",
        f"inline constexpr std::uint32_t kElementNameCount = {len(elements)};",
        f"inline constexpr std::uint32_t kAttributeNameCount = {len(attributes)};",
        f"inline constexpr std::uint32_t kNamespaceCount = {len(namespaces)};",
        f"inline constexpr std::uint32_t kPrefixRecordCount = {len(prefixes)};",
        "",
        "// Element local indexes.",
    ]
    h += [f"inline constexpr std::int32_t kEl_{n} = {i};" for i, n in enumerate(elements)]
    h += ["", "// Attribute local indexes."]
    h += [f"inline constexpr std::int32_t kAttr_{n} = {i};" for i, n in enumerate(attributes)]
    h += ["", "// Namespace indexes."]
    h += [f"inline constexpr std::int32_t kNs_{r['ident']} = {i};  // {r['uri']}"
          for i, r in enumerate(namespaces)]
    h += ["", "}  // namespace ql"]

    c = [
        "// OoxmlNames.cpp - generated by tools/gen_ooxml_names.py; do not edit.",
        f"// Command: {COMMAND}",
        '#include "ooxml/NameTables.h"',
        "",
        "namespace ql {",
        "",
        f"const NameRow kElementNames[{len(elements)}] = {{",
    ]
    c += [f"    {{{u16_literal(n)}, {len(n)}}},  // {i}" for i, n in enumerate(elements)]
    c += ["};", "", f"const NameRow kAttributeNames[{len(attributes)}] = {{"]
    c += [f"    {{{u16_literal(n)}, {len(n)}}},  // {i}" for i, n in enumerate(attributes)]
    c += ["};", "", "namespace {", "", f"const PrefixRecord kPrefixes[{len(prefixes)}] = {{"]
    c += [f"    {{{u16_literal(p)}, {len(p)}}},  // {i}" for i, p in enumerate(prefixes)]
    c += ["};", "", "}  // namespace", "", f"const NamespaceRow kNamespaces[{len(namespaces)}] = {{"]
    for i, r in enumerate(namespaces):
        prefix = f"&kPrefixes[{prefixes.index(r['prefix'])}]" if r["prefix"] else "nullptr"
        c.append(f"    {{{u16_literal(r['uri'])}, {prefix}, {len(r['uri'])}, {r['weight']}}},"
                 f"  // {i} {r['ident']}")
    c += ["};", "", f"const std::int32_t kStrictToTransitional[{len(namespaces)}] = {{"]
    for i, r in enumerate(namespaces):
        target = idents[r["maps_to"]] if r["maps_to"] else i
        c.append(f"    {target},  // {r['ident']}" + (f" -> {r['maps_to']}" if r["maps_to"] else ""))
    c += ["};", "", "}  // namespace ql"]

    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "OoxmlNames.h"), h)
    write(os.path.join(out_dir, "OoxmlNames.cpp"), c)
    write_values(list_dir, out_dir)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
