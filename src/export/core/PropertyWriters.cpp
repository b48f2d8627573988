// PropertyWriters.cpp - paragraph and run properties written as what differs from their
// base style: a property only the style has is switched off, an equal one is left out.
#include "export/core/PropertyWriters.h"

#include "export/core/StyleNames.h"

#include <algorithm>
#include <vector>

#include "export/core/WNodes.h"
#include "frame/NumberFormatting.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/LittleEndian.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/LanguageValues.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetInt;
using wnode::SetUInt;

namespace hs = hoststyle;
using Format = std::array<std::uint8_t, 109>;

// Both lie above the 24-bit colour range, so they can't be mistaken for a colour; FormatHexColor
// turns either into auto.
constexpr std::uint32_t kInheritedColor = 0x40000000, kBackgroundNone = 0x50000000;
// A stop at or beyond this position ends a tab list: the loops below stop there and ignore what
// follows.
constexpr std::uint16_t kNoTab = 32767;
// The clear value is set by WriteTabs itself, on a stop that the style has and the paragraph
// lacks.
constexpr std::uint8_t kRightEdgeTab = 5, kClearTab = 32;
// One bit for each of the fourteen run properties, 0x1 to 0x2000, as tested in LayOver and
// WriteRunProperties.
constexpr std::uint32_t kAllRunProperties = 0x3FFF;

// Expanded paragraph format fields.
constexpr std::size_t kFlags = 0, kLeft = 2, kRight = 4, kFirst = 6, kBefore = 8, kAfter = 10, kLine = 12,
                      kSides = 14, kWidth = 16, kDistance = 18, kListKind = 20, kTabs = 52, kOutline = 108;
// Expanded character format fields.
constexpr std::size_t kHeight = 0, kWeight = 8, kItalic = 10, kUnderline = 11, kStrike = 12, kCharset = 13,
                      kFace8 = 18, kFace16 = 66;

// An on/off element without a value means on, so cancelling a style's property needs the explicit
// value.
void Off(CWpxDomNode* node) { Set(node, kAttr_val, u"off"); }

std::uint16_t U16(const Format& f, std::size_t at) { return le::U16(f, at); }
std::int16_t I16(const Format& f, std::size_t at) { return static_cast<std::int16_t>(le::U16(f, at)); }

// A flag the paragraph has bare, one only the style has switched off.
void OnOff(CWpxDomNode* pPr, std::int32_t element, bool p, bool hasStyle, bool s) {
  // When both are on or both are off, nothing is written. Without a style an unset flag also stays
  // out, as there is nothing to cancel.
  if (p && (!hasStyle || !s)) Add(pPr, element);
  else if (!p && hasStyle && s) Off(Add(pPr, element));
}

struct Tab {
  std::uint8_t leader, alignment;
  std::uint16_t position;
};

// Unpacks every slot, the end markers included, so callers must stop at kNoTab themselves.
std::vector<Tab> Tabs(const Format& f, bool rtl) {
  std::vector<Tab> tabs;
  for (std::size_t k = 0; k < blk::kTabStops; ++k) {
    Tab t{f[kTabs + 4 * k], f[kTabs + 4 * k + 1], U16(f, kTabs + 4 * k + 2)};
    // Left and right trade places in a right-to-left paragraph: 3 - 1 = 2 and 3 - 2 = 1. Other
    // alignments stay as they are.
    if (rtl && (t.alignment == 1 || t.alignment == 2)) t.alignment = static_cast<std::uint8_t>(3 - t.alignment);
    tabs.push_back(t);
  }
  return tabs;
}

// The stop of u at position, searched in order up to a right-edge stop or the end marker.
const Tab* FindTab(const std::vector<Tab>& u, std::uint16_t position) {
  for (const Tab& t : u) {
    if (t.position >= kNoTab) break;
    // The position is tested before the right-edge check, so a right-edge stop can itself be found
    // by its stored position, while stops behind it can't.
    if (t.position == position) return &t;
    if (t.alignment == kRightEdgeTab) break;
  }
  return nullptr;
}

// Works in two passes before touching the tree: first the paragraph's stops that the style lacks
// or has differently, then a clear for each style stop with no counterpart. Without a style the
// second pass is skipped.
void WriteTabs(CWpxExporter& ex, CWpxDomNode* pPr, const Format& p, const Format* s) {
  const bool rtl = U16(p, kFlags) & 0x100;
  const std::vector<Tab> t = Tabs(p, rtl);
  std::vector<Tab> u;
  // Each list is mirrored by its own direction flag, so the comparison below sees final alignments
  // even when paragraph and style run in opposite directions.
  if (s) u = Tabs(*s, U16(*s, kFlags) & 0x100);
  std::vector<Tab> out;
  // The loop works on a copy, because t must keep the right-edge stop as stored for the FindTab
  // search in the second pass.
  for (Tab stop : t) {
    // A right-edge stop has no usable position of its own; it becomes an ordinary stop at the
    // section's text width and ends the list. With no current paragraph style it is skipped
    // instead.
    if (stop.alignment == kRightEdgeTab) {
      if (ex.m_paragraphStyle == nullptr) continue;
      std::int32_t width = 0;
      // Section numbers start at 1. With 0 or a number past the end the width stays 0, and the
      // list ends without this stop.
      if (ex.m_currentSection >= 1 && ex.m_currentSection <= ex.m_sections.size())
        width = ex.m_sections[ex.m_currentSection - 1].textWidth;
      if (width <= 0) break;
      stop.alignment = rtl ? 1 : 2;
      stop.position = static_cast<std::uint16_t>(std::min<std::int32_t>(width, 0xFFFF));
      if (!s || !FindTab(u, stop.position)) out.push_back(stop);
      break;
    }
    if (stop.position >= kNoTab) break;
    if (s) {
      const Tab* same = FindTab(u, stop.position);
      // Only a stop equal in position, leader and alignment is inherited. One that differs in
      // leader or alignment is written again at the same position and needs no clear.
      if (same && same->leader == stop.leader && same->alignment == stop.alignment) continue;
    }
    out.push_back(stop);
  }
  if (s)
    for (const Tab& stop : u) {
      if (stop.position >= kNoTab) break;
      // With a style stop at 720 and a paragraph stop at 1440, the output holds a stop at 1440 and
      // a clear at 720; without the clear the paragraph would show both.
      if (!FindTab(t, stop.position)) out.push_back({0, kClearTab, stop.position});
      if (stop.alignment == kRightEdgeTab) break;
    }
  // Checked before the parent is made, so that no empty w:tabs is left behind.
  if (out.empty()) return;
  CWpxDomNode* tabs = Add(pPr, kEl_tabs);
  static constexpr const char16_t* kLeaders[] = {nullptr, u"dot", u"middleDot", u"hyphen", u"underscore"};
  for (const Tab& stop : out) {
    CWpxDomNode* tab = Add(tabs, kEl_tab);
    const char16_t* val = u"left";
    if (stop.alignment == 2 || stop.alignment == kRightEdgeTab) val = u"right";
    else if (stop.alignment == 3) val = u"center";
    else if (stop.alignment == 4) val = u"decimal";
    else if (stop.alignment == kClearTab) val = u"clear";
    Set(tab, kAttr_val, val);
    // The range check also guards the index into kLeaders; leader 0 means none and gets no
    // attribute.
    if (stop.leader >= 1 && stop.leader <= 4) Set(tab, kAttr_leader, kLeaders[stop.leader]);
    SetUInt(tab, kAttr_pos, stop.position);
  }
}

void WriteBorders(CWpxDomNode* pPr, const Format& p, std::uint32_t color, const Format* s, std::uint32_t styleColor) {
  // The low four bits are the sides: 1 left, 2 right, 4 top, 8 bottom. Bit 0x40 makes the line
  // double, and 0x80 matters for the line between paragraphs.
  const std::uint16_t sides = U16(p, kSides);
  const bool anySide = sides & 0xF;
  const bool styleSide = s && (U16(*s, kSides) & 0xF);
  if (!anySide && !styleSide) return;
  // Borders are inherited whole or written whole. Bit 0x10 is masked out of the comparison because
  // nothing below depends on it.
  if (s && color == styleColor && (sides & ~0x10u) == (U16(*s, kSides) & ~0x10u) && U16(p, kWidth) == U16(*s, kWidth) &&
      U16(p, kDistance) == U16(*s, kDistance))
    return;
  CWpxDomNode* pBdr = Add(pPr, kEl_pBdr);
  const char16_t* style = sides & 0x40 ? u"double" : u"single";
  const std::uint32_t width = U16(p, kWidth);
  // Twips become eighths of a point, 20 twips being 8 eighths: a width of 15 gives 6. Widths 1 to
  // 3 give at least 1, the result is capped at 255, and 0 leaves the attribute out.
  const std::uint32_t sz = width == 0 ? 0 : width <= 3 ? 1 : std::min<std::int32_t>(platform::MulDiv(static_cast<std::int32_t>(width), 8, 20), 255);
  // Twips to whole points, rounded to nearest and capped at 31: 30 twips give 40 / 20 = 2.
  const std::uint32_t space = std::min<std::uint32_t>((U16(p, kDistance) + 10u) / 20u, 31u);
  std::u16string hex;
  FormatHexColor(color, &hex, false);
  auto side = [&](std::int32_t element, bool set) {
    CWpxDomNode* n = Add(pBdr, element);
    // A side that isn't set is still written, as none; otherwise the style's border on that side
    // would show through.
    if (!set) return Set(n, kAttr_val, u"none");
    Set(n, kAttr_val, style);
    if (sz != 0) SetUInt(n, kAttr_sz, sz);
    SetUInt(n, kAttr_space, space);
    Set(n, kAttr_color, hex);
  };
  side(kEl_top, sides & 0x4);
  side(kEl_left, sides & 0x1);
  side(kEl_bottom, sides & 0x8);
  side(kEl_right, sides & 0x2);
  const bool all = (sides & 0xF) == 0xF && (sides & 0x80);
  // The line between paragraphs goes with a top or bottom border, unless all four sides are set
  // together with 0x80. If it isn't written and the style has borders without 0x80, nil keeps the
  // style's from being inherited.
  if (anySide && (sides & 0xC) && !all) side(kEl_between, true);
  else if (styleSide && !(U16(*s, kSides) & 0x80)) Set(Add(pBdr, kEl_between), kAttr_val, u"nil");
}

// What the run writer compares: a character format with the values beside it.
struct RunState {
  std::array<std::uint8_t, 130> format{};
  CWpxExporter::RunValues values;
  // Limits which properties may be written. It stays full for plain runs and paragraph styles;
  // StyleRun narrows it for a character style.
  std::uint32_t mask = kAllRunProperties;
  std::uint32_t fontId = 0;
};

}  // namespace

std::u16string CharFormatFace(std::span<const std::uint8_t> f) {
  std::u16string face;
  // Reads up to 32 UTF-16 units and stops at a zero or the end of the span, so a name filling the
  // whole field needs no terminator.
  for (std::size_t at = kFace16; at + 1 < f.size(); at += 2) {
    const char16_t c = le::U16(f, at);
    if (c == 0) break;
    face.push_back(c);
  }
  // Fallback for a format without a UTF-16 name: up to 48 bytes, each widened to one character
  // unit with no code page conversion.
  if (face.empty())
    for (std::size_t at = kFace8; at < kFace16 && f[at] != 0; ++at) face.push_back(f[at]);
  return face;
}

namespace {

std::u16string Face(std::span<const std::uint8_t> f) { return CharFormatFace(f); }

std::uint32_t FontIdOf(CWpxExporter& ex, std::span<const std::uint8_t> f) {
  const std::u16string face = Face(f);
  // Font ids start at 1, and 0 means the format names no face. The call registers the font with
  // the exporter, so even a format that is only compared can add an entry.
  return face.empty() ? 0 : ex.RegisterFont(face, f[17], f[kCharset]);
}

// The values a style gives its runs, as the host record keeps them.
RunState StyleRun(CWpxExporter& ex, const ExportStyleRecord& style) {
  RunState r;
  const auto host = style.host;
  // The host record keeps the character format in two adjoining parts, which are expanded into the
  // same 130-byte layout that runs use, so both can be compared byte for byte.
  ExpandCharFormat(r.format, host.subspan(hs::kFont, blk::kCharFormatSize),
                   host.subspan(hs::kFont + blk::kCharFormatSize, blk::kCharFormatExtSize), 0);
  r.values.position = static_cast<std::int16_t>(le::U16(host, hs::kPosition));
  r.values.color = le::U32(host, hs::kColor);
  r.values.background = le::U32(host, hs::kBackground);
  r.values.language = le::U16(host, hs::kLanguage);
  std::uint32_t scale = le::U16(host, hs::kScale);
  // A stored 0 means unset and counts as 100 percent; without this the clamp would turn it into 1.
  if (scale == 0) scale = 100;
  r.values.scale = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(scale, 1, 600));
  r.values.spacing = static_cast<std::int16_t>(
      std::clamp<std::int32_t>(static_cast<std::int16_t>(le::U16(host, hs::kSpacing)), -31680, 31680));
  // Folds the host flags into the exporter's effect bits: 0x1 superscript, 0x2 subscript, 0x10
  // caps, 0x20 small caps. Superscript wins over subscript and small caps over caps; flags 0x12
  // give 0x2 and 0x10.
  const std::uint8_t e = host[hs::kCharFlags] & 0x7F;
  std::uint8_t effects = 0;
  if (e & 0x5) effects |= 0x1;
  else if (e & 0xA) effects |= 0x2;
  if (e & 0x60) effects |= 0x20;
  else if (e & 0x10) effects |= 0x10;
  r.values.effects = effects;
  // Only a character style carries a mask of what it sets; any other kind counts as setting
  // everything.
  r.mask = le::U16(host, hs::kKind) == hs::kCharacterKind ? le::U32(host, hs::kRunMask) : kAllRunProperties;
  r.fontId = FontIdOf(ex, r.format);
  return r;
}

// The character style's properties (by its mask) laid over the paragraph style's.
void LayOver(RunState& b, const RunState& c) {
  const std::uint32_t m = c.mask;
  auto copy = [&](std::size_t at, std::size_t n) { std::copy_n(c.format.begin() + at, n, b.format.begin() + at); };
  // Charset, face names and font id move together, because WriteRunProperties compares the id and
  // the charset separately and they must describe the same font. Height, weight and the rest have
  // their own bits.
  if (m & 0x1) {
    copy(kCharset, 1);
    copy(kFace8, 130 - kFace8);
    b.fontId = c.fontId;
  }
  if (m & 0x2) copy(kHeight, 2);
  if (m & 0x4) copy(kWeight, 2);
  if (m & 0x8) copy(kItalic, 1);
  if (m & 0x10) copy(kUnderline, 1);
  if (m & 0x20) copy(kStrike, 1);
  if (m & 0x40) b.values.position = c.values.position;
  if (m & 0x80) b.values.color = c.values.color;
  if (m & 0x100) b.values.background = c.values.background;
  if (m & 0x200) b.values.language = c.values.language;
  if (m & 0xC00) b.values.effects = c.values.effects;
  if (m & 0x1000) b.values.spacing = c.values.spacing;
  if (m & 0x2000) b.values.scale = c.values.scale;
}

// Heights count when negative, in twips: -240 gives (5 + 240) / 10 = 24 half-points, or 12 points.
// Zero and positive heights give the minimum of 1.
std::int32_t HalfPoints(std::int16_t height) {
  if (height >= 0) return 1;
  return std::max(1, (5 - height) / 10);
}
// Rounds halves away from zero. Division truncates towards zero, so the 5 must follow the sign:
// -15 gives -20 / 10 = -2.
std::int32_t PositionHalfPoints(std::int32_t twips) { return twips >= 0 ? (twips + 5) / 10 : (twips - 5) / 10; }
bool IsRtlCharset(std::uint8_t charset) { return charset == 177 || charset == 178; }

}  // namespace

// Describes a plain paragraph: no list, no border side, single line spacing and no tab stops.
std::array<std::uint8_t, 109> DefaultParagraphFormat() {
  Format f{};
  // Without the 0x8000 bit the line value is a percentage, so 100 is written as 240 with the auto
  // rule.
  le::PutU16(f, kLine, 100);
  le::PutU16(f, kSides, 0x220);
  le::PutU16(f, kWidth, 15);
  le::PutU16(f, kListKind, 1);
  le::PutU32(f, 44, kInheritedColor);
  le::PutU32(f, 48, kBackgroundNone);
  // The first slot already ends the list; filling them all keeps every slot a valid end marker.
  for (std::size_t k = 0; k < blk::kTabStops; ++k) {
    f[kTabs + 4 * k + 1] = 1;
    le::PutU16(f, kTabs + 4 * k + 2, kNoTab);
  }
  return f;
}

bool WriteParagraphProperties(CWpxExporter& ex, CWpxDomNode* pPr, const ExportStyleRecord* base) {
  if (pPr == nullptr) return false;
  // A style passed in takes precedence over the current paragraph style; if both are null, s stays
  // null and the comparisons below are skipped.
  if (base == nullptr) base = ex.m_paragraphStyle;
  const Format& p = ex.m_paragraphFormat;
  const Format* s = base ? &base->paragraph : nullptr;
  const bool style = s != nullptr;
  const std::uint16_t pf = U16(p, kFlags), sf = style ? U16(*s, kFlags) : 0;

  // The children from here to w:outlineLvl follow the sequence the w:pPr schema prescribes, so new
  // ones must go in at their schema place, not at the end.
  OnOff(pPr, kEl_keepNext, pf & 0x8, style, sf & 0x8);
  OnOff(pPr, kEl_keepLines, pf & 0x1, style, sf & 0x1);
  OnOff(pPr, kEl_pageBreakBefore, pf & 0x10, style, sf & 0x10);
  // The three bits count as one switch for the output but are compared separately. The value is
  // spelled out even when off, since leaving the element out doesn't switch widow control off.
  if (!style || (pf & 0xE0) != (sf & 0xE0)) Set(Add(pPr, kEl_widowControl), kAttr_val, pf & 0xE0 ? u"on" : u"off");

  const std::uint16_t listKind = U16(p, kListKind);
  // The paragraph's own numbering is written even if the style has it too. If only the style is
  // numbered, w:numId 0 takes the paragraph out of the list.
  if (listKind >= 2 || (style && U16(*s, kListKind) >= 2 && U16(*s, kListKind) <= 7)) {
    CWpxDomNode* numPr = Add(pPr, kEl_numPr);
    const bool own = listKind >= 2;
    SetUInt(Add(numPr, kEl_ilvl), kAttr_val, own ? ex.m_ilvl : 0);
    SetUInt(Add(numPr, kEl_numId), kAttr_val, own ? ex.m_numId : 0);
  }
  WriteBorders(pPr, p, ex.m_borderColor, s, style ? base->borderColor : 0);
  if (!style || ex.m_shadingColor != base->shadingColor) WriteShading(pPr, ex.m_shadingColor);
  WriteTabs(ex, pPr, p, s);

  const bool rtl = pf & 0x100, styleRtl = sf & 0x100;
  if (!style || rtl != styleRtl) {
    if (rtl) Add(pPr, kEl_bidi);
    else if (styleRtl) Off(Add(pPr, kEl_bidi));
  }

  const std::uint16_t line = U16(p, kLine);
  // The rule bit 0x2 belongs to the comparison, because the same number means a different spacing
  // under exact and atLeast.
  const bool lineSame = style && line == U16(*s, kLine) && (pf & 0x2) == (sf & 0x2);
  if (!(style && lineSame && U16(p, kBefore) == U16(*s, kBefore) && U16(p, kAfter) == U16(*s, kAfter))) {
    CWpxDomNode* spacing = Add(pPr, kEl_spacing);
    if (!style || U16(p, kBefore) != U16(*s, kBefore)) SetInt(spacing, kAttr_before, static_cast<std::int16_t>(U16(p, kBefore)));
    if (!style || U16(p, kAfter) != U16(*s, kAfter)) SetInt(spacing, kAttr_after, static_cast<std::int16_t>(U16(p, kAfter)));
    if (!lineSame) {
      std::int32_t value;
      const char16_t* rule;
      // With 0x8000 set, the low 15 bits are twips: 0x8168 gives 360. Otherwise the value is a
      // percentage of a line scaled to 240ths: 150 gives 360 with the auto rule.
      if (line & 0x8000) {
        value = line & 0x7FFF;
        rule = pf & 0x2 ? u"exact" : u"atLeast";
      } else {
        value = platform::MulDiv(line, 240, 100);
        rule = u"auto";
      }
      SetInt(spacing, kAttr_line, std::min(value, 31680));
      Set(spacing, kAttr_lineRule, rule);
    }
  }

  const std::int16_t left = I16(p, kLeft), right = I16(p, kRight), first = I16(p, kFirst);
  if (!(style && left == I16(*s, kLeft) && right == I16(*s, kRight) && first == I16(*s, kFirst))) {
    CWpxDomNode* ind = Add(pPr, kEl_ind);
    if (!style || left != I16(*s, kLeft)) SetInt(ind, kAttr_left, left);
    if (!style || right != I16(*s, kRight)) SetInt(ind, kAttr_right, right);
    if (!style || first != I16(*s, kFirst)) {
      // A negative first-line indent becomes a positive hanging one, so -360 is written as hanging
      // 360.
      if (first < 0) SetInt(ind, kAttr_hanging, -first);
      else SetInt(ind, kAttr_firstLine, first);
    }
  }

  // The direction bit 0x100 is compared along with the alignment bits because it changes the
  // written value: the same stored alignment yields left or right depending on it.
  if (!(style && (pf & 0xC300) == (sf & 0xC300))) {
    std::uint32_t alignment = pf >> 14;
    // Exchanges left and right for right-to-left paragraphs; centred and justified have no side
    // and stay.
    if (rtl && alignment <= 1) alignment ^= 1;
    static constexpr const char16_t* kJc[] = {u"left", u"right", u"center", u"both"};
    Set(Add(pPr, kEl_jc), kAttr_val, alignment == 3 && (pf & 0x200) ? u"mediumKashida" : kJc[alignment]);
  }

  const std::uint8_t outline = p[kOutline];
  // Levels 1 to 9 are written as 0 to 8, and 0, no level, as 9. Anything above 9 falls back to 8.
  if (!(style && outline == (*s)[kOutline]))
    SetUInt(Add(pPr, kEl_outlineLvl), kAttr_val, outline == 0 ? 9 : outline <= 9 ? outline - 1u : 8u);
  return true;
}

bool WriteRunProperties(CWpxExporter& ex, CWpxDomNode* rPr, std::span<const std::uint8_t, 130> format,
                        const ExportStyleRecord* own, const ExportStyleRecord* base) {
  if (rPr == nullptr) return false;
  RunState r;
  // From a style being written come the mask and the values outside the format; the format itself
  // is replaced by the caller's just below, which is why the font id is looked up again.
  if (own) r = StyleRun(ex, *own);
  else r.values = ex.m_run;
  std::copy(format.begin(), format.end(), r.format.begin());
  r.fontId = FontIdOf(ex, r.format);

  // A base can exist without being compared: if it isn't a paragraph style, every property the
  // mask allows is written. hasBase alone still decides on w:rtl and on cancelling an underline.
  bool hasBase = false, compare = false;
  const ExportStyleRecord* laid = nullptr;
  RunState b;
  if (base) {
    b = StyleRun(ex, *base);
    hasBase = true;
    compare = le::U16(base->host, hs::kKind) == hs::kParagraphKind;
  } else if (ex.m_paragraphStyle) {
    b = StyleRun(ex, *ex.m_paragraphStyle);
    hasBase = true;
    compare = le::U16(ex.m_paragraphStyle->host, hs::kKind) == hs::kParagraphKind;
    // Reached only when no base was passed in. The character style is laid over the paragraph
    // style so that the run is compared with what both give it together.
    if (ex.m_characterStyle) {
      LayOver(b, StyleRun(ex, *ex.m_characterStyle));
      laid = ex.m_characterStyle;
      compare = true;
    }
  }
  const std::uint32_t mask = r.mask;
  const bool rtlRun = IsRtlCharset(r.format[kCharset]);
  auto differs = [&](bool equal) { return !compare || !equal; };

  if (laid) Set(Add(rPr, kEl_rStyle), kAttr_val, StyleIdText(ex, laid->styleIdId));
  // A right-to-left run gets its font even if the mask leaves fonts out, and a change of direction
  // forces the font out although the id is equal.
  if (!Face(r.format).empty() && r.fontId != 0 && ((mask & 0x1) || rtlRun) &&
      (!compare || rtlRun != IsRtlCharset(b.format[kCharset]) || r.fontId != b.fontId)) {
    CWpxDomNode* fonts = Add(rPr, kEl_rFonts);
    const std::u16string& name = ex.m_root->m_fonts[r.fontId - 1].name;
    for (std::int32_t a : {kAttr_ascii, kAttr_hAnsi, kAttr_eastAsia, kAttr_cs}) Set(fonts, a, name);
  }
  if (mask & 0x4) {
    const std::uint16_t w = le::U16(r.format, kWeight);
    const bool written = differs(w == le::U16(b.format, kWeight));
    auto weight = [&](std::int32_t el) {
      CWpxDomNode* n = Add(rPr, el);
      // Only 700 counts as bold, but the comparison uses the raw weights: 500 over a style's 400
      // is written as an explicit off.
      if (w != 700) Off(n);
    };
    if (written) weight(kEl_b);
    // Right-to-left text takes its weight from the complex-script twin, so that one is written
    // even when equal to the base. Italic and size below follow the same pattern.
    if (written || rtlRun) weight(kEl_bCs);
  }
  if (mask & 0x8) {
    const std::uint8_t i = r.format[kItalic];
    const bool written = differs(i == b.format[kItalic]);
    auto italic = [&](std::int32_t el) {
      CWpxDomNode* n = Add(rPr, el);
      if (i == 0) Off(n);
    };
    if (written) italic(kEl_i);
    if (written || rtlRun) italic(kEl_iCs);
  }
  if (mask & 0x800) {
    for (auto [bit, el] : {std::pair{0x10, kEl_caps}, std::pair{0x20, kEl_smallCaps}})
      if (differs((r.values.effects & bit) == (b.values.effects & bit))) {
        CWpxDomNode* n = Add(rPr, el);
        if (!(r.values.effects & bit)) Off(n);
      }
  }
  if ((mask & 0x20) && differs(r.format[kStrike] == b.format[kStrike])) {
    CWpxDomNode* n = Add(rPr, kEl_strike);
    if (r.format[kStrike] == 0) Off(n);
  }
  // Proofing suppression belongs to a run; it is left out while a style is being written.
  if (!own && (r.values.flags & 0x1)) Add(rPr, kEl_noProof);
  if ((mask & 0x80) && differs(r.values.color == b.values.color)) {
    std::u16string hex;
    FormatHexColor(r.values.color, &hex, false);
    Set(Add(rPr, kEl_color), kAttr_val, hex);
  }
  if ((mask & 0x1000) && differs(r.values.spacing == b.values.spacing))
    SetInt(Add(rPr, kEl_spacing), kAttr_val, r.values.spacing);
  if ((mask & 0x2000) && differs(r.values.scale == b.values.scale)) SetUInt(Add(rPr, kEl_w), kAttr_val, r.values.scale);
  // Compared after rounding, so a difference the output can't show isn't written: 12 and 14 twips
  // both become 1 half-point.
  if ((mask & 0x40) && differs(PositionHalfPoints(r.values.position) == PositionHalfPoints(b.values.position)))
    SetInt(Add(rPr, kEl_position), kAttr_val, PositionHalfPoints(r.values.position));
  if (mask & 0x2) {
    const std::int32_t sz = HalfPoints(static_cast<std::int16_t>(le::U16(r.format, kHeight)));
    const bool written = differs(sz == HalfPoints(static_cast<std::int16_t>(le::U16(b.format, kHeight))));
    if (written) SetInt(Add(rPr, kEl_sz), kAttr_val, sz);
    if (written || rtlRun) SetInt(Add(rPr, kEl_szCs), kAttr_val, sz);
  }
  if ((mask & 0x10) && differs(r.format[kUnderline] == b.format[kUnderline])) {
    const std::uint8_t u = r.format[kUnderline];
    if (u != 0) Set(Add(rPr, kEl_u), kAttr_val, u & 0x4 ? u"words" : UnderlineValue(u, nullptr));
    else if (hasBase) Set(Add(rPr, kEl_u), kAttr_val, u"none");
  }
  if ((mask & 0x100) && differs(r.values.background == b.values.background)) WriteShading(rPr, r.values.background);
  if ((mask & 0x400) && differs((r.values.effects & 0xF) == (b.values.effects & 0xF))) {
    const std::uint8_t e = r.values.effects;
    // Baseline is written out because a missing element would let the style's superscript or
    // subscript apply.
    Set(Add(rPr, kEl_vertAlign), kAttr_val, e & 0x1 ? u"superscript" : e & 0x2 ? u"subscript" : u"baseline");
  }
  // Independent of the mask and of compare: written when there is no base or the direction differs
  // from it, with an explicit off for left-to-right.
  if (!hasBase || rtlRun != IsRtlCharset(b.format[kCharset])) {
    CWpxDomNode* n = Add(rPr, kEl_rtl);
    if (!rtlRun) Off(n);
  }
  if ((mask & 0x200) && differs(r.values.language == b.values.language)) {
    std::u16string tag;
    // If no tag is found for the language, the element is left out and the base's language stays
    // in force.
    if (LanguageTag(ex, r.values.language, &tag)) {
      CWpxDomNode* lang = Add(rPr, kEl_lang);
      for (std::int32_t a : {kAttr_val, kAttr_eastAsia, kAttr_bidi}) Set(lang, a, tag);
    }
  }
  return true;
}

void WriteShading(CWpxDomNode* parent, std::uint32_t color) {
  CWpxDomNode* shd = Add(parent, kEl_shd);
  Set(shd, kAttr_val, u"clear");
  Set(shd, kAttr_color, u"auto");
  std::u16string fill = u"auto";
  // Values above 24 bits, such as kBackgroundNone, keep the auto fill, which also overrides
  // shading from a style.
  if (color < 0x1000000) FormatHexColor(color, &fill, false);
  Set(shd, kAttr_fill, fill);
}

void FormatHexColor(std::uint32_t color, std::u16string* out, bool withHash) {
  out->clear();
  if (color == 0x40000000 || color == 0x50000000 || color == 0x80000000 || color == 0xFF000000) {
    *out = u"auto";
    return;
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  if (withHash) out->push_back(u'#');
  // The lowest byte is red and comes first in the text: 0x112233 becomes 332211.
  for (std::uint32_t byte : {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF}) {
    out->push_back(kHex[byte >> 4]);
    out->push_back(kHex[byte & 0xF]);
  }
}

bool LanguageTag(CWpxExporter& exporter, std::uint16_t lcid, std::u16string* out) {
  out->clear();
  if (lcid == 0) {
    *out = u"x-none";
    return true;
  }
  // The cache lives on the root exporter, so exporters sharing a root also share their lookups.
  CWpxExporter& root = *exporter.m_root;
  auto& cache = root.m_languageTags;
  auto hit = [&](std::size_t i) {
    root.m_lastLanguageTag = static_cast<std::uint32_t>(i);
    *out = cache[i].first;
    // An empty cached tag stands for an earlier failed lookup, so a repeat reports false again
    // without another conversion.
    return !out->empty();
  };
  // Neighbouring runs mostly share a language, so the last hit is tried before the search, which
  // runs from the newest entry back.
  if (root.m_lastLanguageTag < cache.size() && cache[root.m_lastLanguageTag].second == lcid)
    return hit(root.m_lastLanguageTag);
  for (std::size_t i = cache.size(); i-- > 0;)
    if (cache[i].second == lcid) return hit(i);
  std::u16string tag;
  const bool ok = LcidToLanguageTag(lcid, tag);
  if (!ok) tag.clear();
  // Failures are stored as well, with an empty tag; the new entry becomes the last hit.
  cache.emplace_back(tag, lcid);
  root.m_lastLanguageTag = static_cast<std::uint32_t>(cache.size() - 1);
  *out = tag;
  return ok && !tag.empty();
}

const char16_t* UnderlineValue(std::uint8_t underline, std::u16string* words) {
  if (words) *words = underline & 0x4 ? u"words" : u"";
  // The switch takes the whole byte, so a value with bit 0x4 set returns none here; callers test
  // that bit or read words first, as WriteRunProperties does.
  switch (underline) {
    case 1: return u"single";
    case 2: return u"double";
    case 8: return u"wave";
    default: return u"none";
  }
}

}  // namespace ql
