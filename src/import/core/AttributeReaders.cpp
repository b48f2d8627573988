// AttributeReaders.cpp - shading, border, width and frame attributes.
#include "import/core/AttributeReaders.h"

#include <algorithm>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/ColorValues.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Turns the attributes of the current XML element into shading, border, width and frame records.
// The readers step the importer's shared cursor with NextAttribute, pass over attributes outside
// the w namespaces and convert the value by local name. Shading, border and width records are
// reset first, while frame properties keep what the caller had for attributes that are missing.
// The two element handlers pick a slot from the element's name, mark the element as handled and
// leave the result in scratch storage on the importer.
const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }

bool CurrentIsW(CWpxImporter& importer) { return IsWNamespace(Cursor(importer).currentNamespaceIndex); }

// An empty or unknown name gives kNoThemeColor, so the lookup's own miss value 0xFFFFFFFF does not
// reach the record.
std::uint32_t ThemeColorIndex(const std::u16string& v) {
  if (v.empty()) return kNoThemeColor;
  const std::uint32_t i = FindValueIndex(ValueList::kThemeColor, v);
  return i == 0xFFFFFFFFu ? kNoThemeColor : i;
}

// -1, then two hexadecimal digits.
void ReadShadeOrTint(const std::u16string& v, std::int32_t& out) {
  // Set first so that a value that does not parse ends as -1; BF gives 191.
  out = -1;
  std::uint32_t n = 0;
  if (ParseHexDigits(v, &n, 2)) out = static_cast<std::int32_t>(n);
}

// An empty or unreadable value leaves color as it was, which for the callers here is the default
// of the freshly reset record.
void ReadColor(const std::u16string& v, std::uint32_t& color) {
  if (v.empty()) return;
  if (v == u"auto"sv) {
    color = kColorAuto;
    return;
  }
  std::uint32_t c = 0;
  if (ParseHexColor(v, c)) color = c;
}

// Everything but these three words counts as on, an empty value included.
bool IsOffWord(const std::u16string& v) { return v == u"0"sv || v == u"false"sv || v == u"off"sv; }

// Returns the position of v in names, and that position is what gets stored. The order of each
// list is therefore part of the record's meaning and must not change.
std::uint32_t IndexOr(std::initializer_list<std::u16string_view> names, const std::u16string& v, std::uint32_t fallback) {
  std::uint32_t i = 0;
  for (std::u16string_view n : names) {
    if (n == v) return i;
    ++i;
  }
  return fallback;
}

// Unsigned twips: a plain unsigned decimal, else a measure in which a bare number is twips.
bool ReadFrameTwips(const std::u16string& v, std::uint32_t& out) {
  std::uint32_t n = 0;
  // A value with a leading minus is kept off the plain path and left to the measure parser to
  // judge.
  if (ParseUInt32(v, &n) && !v.starts_with(u'-')) {
    out = n;
    return true;
  }
  return ParseMeasureToTwips(v, out, 635);
}

}  // namespace

// Reads leading blanks, one optional sign and digits, and ignores what follows: "12pt" gives 12.
// Without digits the result is 0.
std::uint32_t ReadBorderInteger(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t n = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    digits = true;
    n = n * 10 + (text[i] - u'0');
    // Checked after each digit, so the 64-bit sum cannot overflow however long the text is. The
    // sign plays no part: -9999999999 gives this value as well.
    if (n > 0x7FFFFFFF) return 0xFFFFFFFFu;
  }
  if (!digits) return 0;
  // A negative number comes back as its 32-bit two's complement, so -3 is 0xFFFFFFFD and -1 equals
  // the overflow value.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(negative ? -n : n));
}

// Starts from a default record, so missing attributes keep their defaults. Text and fill have
// separate theme entries, each with its own shade and tint, and the attributes may come in any
// order.
void ReadShadingAttributes(CWpxImporter& importer, ShadingRecord& s) {
  s = ShadingRecord{};
  while (NextAttribute(importer)) {
    if (!CurrentIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_val: s.pattern = FindValueIndex(ValueList::kShadingPattern, v); break;
      case kAttr_color: ReadColor(v, s.color); break;
      case kAttr_fill: ParseHexColorOrAuto(v, s.fill); break;
      case kAttr_themeColor: s.themeColor.color = ThemeColorIndex(v); break;
      case kAttr_themeFill: s.themeFill.color = ThemeColorIndex(v); break;
      case kAttr_themeShade: ReadShadeOrTint(v, s.themeColor.shade); break;
      case kAttr_themeTint: ReadShadeOrTint(v, s.themeColor.tint); break;
      case kAttr_themeFillShade: ReadShadeOrTint(v, s.themeFill.shade); break;
      case kAttr_themeFillTint: ReadShadeOrTint(v, s.themeFill.tint); break;
      default: break;
    }
  }
}

void ReadBorderAttributes(CWpxImporter& importer, Border& b) {
  b = Border{};
  while (NextAttribute(importer)) {
    if (!CurrentIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_val: {
        const std::int32_t row = FindNameRow(v, kBorderStyleNames, kBorderStyleNamesCount);
        // An unknown style name is stored as no border, while the other attributes are still read.
        b.style = row < 0 ? kBorderStyleNone : static_cast<std::uint32_t>(row);
        break;
      }
      case kAttr_sz: b.size = ReadBorderInteger(v); break;
      case kAttr_space: {
        const std::uint32_t n = ReadBorderInteger(v);
        // Stored as 20 times the number, so 4 gives 80. The overflow value becomes 0xFFFFFFEC,
        // which is -20 in 32 bits.
        b.space = n == 0xFFFFFFFFu ? 0xFFFFFFECu : n * 20;
        break;
      }
      case kAttr_color: ReadColor(v, b.color); break;
      case kAttr_themeColor: b.themeColor.color = ThemeColorIndex(v); break;
      case kAttr_themeShade: ReadShadeOrTint(v, b.themeColor.shade); break;
      case kAttr_themeTint: ReadShadeOrTint(v, b.themeColor.tint); break;
      case kAttr_shadow:
        if (!IsOffWord(v)) b.flags |= Border::kShadow;
        break;
      case kAttr_frame:
        if (!IsOffWord(v)) b.flags |= Border::kFrame;
        break;
      default: break;
    }
  }
}

// Serves several border containers through one set of slots: start shares with left, end with
// right, insideH with between and insideV with bar. A second element for the same side replaces
// the first.
void BorderElementHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  std::size_t side = 0;
  switch (top.localIndex) {
    case kEl_top: side = BorderSet::kTop; break;
    case kEl_left: case kEl_start: side = BorderSet::kLeft; break;
    case kEl_bottom: side = BorderSet::kBottom; break;
    case kEl_right: case kEl_end: side = BorderSet::kRight; break;
    case kEl_between: case kEl_insideH: side = BorderSet::kBetween; break;
    case kEl_bar: case kEl_insideV: side = BorderSet::kBar; break;
    default: return;
  }
  // Reached only for a known side; other elements return above and stay unmarked.
  MarkHandled(importer);
  ReadBorderAttributes(importer, importer.m_borderScratch[side]);
}

// Fills width and returns the same reference. The value is stored only if its notation suits the
// type; otherwise the type is kept and the value stays at its default.
WidthValue& ReadWidthValue(CWpxImporter& importer, WidthValue& width) {
  width = WidthValue{};
  // Held back until all attributes are read, because the type may come after the number and
  // decides how the number is used.
  std::int32_t value = 0;
  std::uint32_t kind = 0;
  bool haveValue = false;
  while (NextAttribute(importer)) {
    if (!CurrentIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    if (AttributeIs(importer, kAttr_type)) {
      // The order of the names has to match the kWidth constants that the result is compared with
      // below. An unknown type counts as dxa.
      const std::uint32_t t = IndexOr({u"auto"sv, u"dxa"sv, u"nil"sv, u"pct"sv}, v, kWidthDxa);
      width.type = t;
    } else if (AttributeIs(importer, kAttr_w)) {
      std::int32_t n = 0;
      std::uint32_t k = 0;
      if (ParseMeasurementOrPercent(v, n, k)) {
        value = n;
        kind = k;
        haveValue = true;
      }
    }
  }
  if (!haveValue) return width;
  if (width.type == kWidthDxa && (kind == kMeasureWhole || kind == kMeasureTwips)) {
    width.value = value;
  } else if (width.type == kWidthPct && kind == kMeasureWhole) {
    width.value = value;
  } else if (width.type == kWidthPct && kind == kMeasurePercent) {
    // Percent notation is scaled down to the unit of the plain pct number: a parsed 1000 is stored
    // as 50.
    width.value = value / 20;
  }
  return width;
}

// Gives 0 for the types auto, nil and pct, since their value is not a twips length.
std::int32_t ReadTwipsWidth(CWpxImporter& importer) {
  WidthValue w;
  ReadWidthValue(importer, w);
  return w.type == kWidthDxa ? w.value : 0;
}

void CellMarginHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  const bool strict = top.namespaceIndex == kNs_wStrict;
  if (!IsWNamespace(top.namespaceIndex)) return;
  std::size_t slot = 0;
  switch (top.localIndex) {
    case kEl_start: slot = 0; break;
    // In the strict namespace left and right are not accepted and stay unmarked; start and end
    // work in both and use the same slots.
    case kEl_left: if (strict) return; slot = 0; break;
    case kEl_top: slot = 1; break;
    case kEl_end: slot = 2; break;
    case kEl_right: if (strict) return; slot = 2; break;
    case kEl_bottom: slot = 3; break;
    default: return;
  }
  MarkHandled(importer);
  // The slots run start, top, end, bottom. The slot is written even if the width is unusable, and
  // then holds 0.
  importer.m_marginScratch[slot] = ReadTwipsWidth(importer);
}

// Does not reset f, so values set by the caller survive for missing attributes. For the listed
// names, an unknown word does overwrite the field with the fallback index.
void ReadFrameProperties(CWpxImporter& importer, FrameProperties& f) {
  while (NextAttribute(importer)) {
    if (!CurrentIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    std::int32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_dropCap: f.dropCap = IndexOr({u"drop"sv, u"margin"sv, u"none"sv}, v, 2); break;
      case kAttr_lines:
        // Parsed into n first, so a bad number leaves the old line count in place.
        if (ParseInt32(v, &n)) f.lines = n;
        break;
      case kAttr_w: ReadFrameTwips(v, f.w); break;
      case kAttr_h: ReadFrameTwips(v, f.h); break;
      case kAttr_vSpace: ReadFrameTwips(v, f.vSpace); break;
      case kAttr_hSpace: ReadFrameTwips(v, f.hSpace); break;
      case kAttr_wrap:
        // "tight" is stored as 5; an unknown word gives 2, the index of "none".
        f.wrap = IndexOr({u"around"sv, u"auto"sv, u"none"sv, u"notBeside"sv, u"through"sv, u"tight"sv}, v, 2);
        break;
      case kAttr_hAnchor: f.hAnchor = IndexOr({u"margin"sv, u"page"sv, u"text"sv}, v, 2); break;
      case kAttr_vAnchor: f.vAnchor = IndexOr({u"margin"sv, u"page"sv, u"text"sv}, v, 2); break;
      case kAttr_x: ParseSignedTwipsMeasure(v, f.x); break;
      case kAttr_y: ParseSignedTwipsMeasure(v, f.y); break;
      case kAttr_xAlign:
        f.xAlign = static_cast<std::int32_t>(
            IndexOr({u"center"sv, u"inside"sv, u"left"sv, u"outside"sv, u"right"sv}, v, 0));
        break;
      case kAttr_yAlign:
        // The fallback 1 is "center" in this list, whereas in the xAlign list "center" is 0.
        f.yAlign = static_cast<std::int32_t>(
            IndexOr({u"bottom"sv, u"center"sv, u"inline"sv, u"inside"sv, u"outside"sv, u"top"sv}, v, 1));
        break;
      case kAttr_hRule: f.hRule = IndexOr({u"atLeast"sv, u"auto"sv, u"exact"sv}, v, 1); break;
      case kAttr_anchorLock: f.anchorLock = IsOffWord(v) ? 0 : 1; break;
      default: break;
    }
  }
}

}  // namespace ql
