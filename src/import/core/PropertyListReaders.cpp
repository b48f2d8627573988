// PropertyListReaders.cpp - property elements into the property token list.
#include "import/core/PropertyListReaders.h"

#include <algorithm>
#include <string_view>

#include "frame/NumberParsing.h"
#include "import/core/AttributeReaders.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/ColorValues.h"
#include "ooxml/LanguageValues.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Records property elements as a flat list of 32-bit words in m_propertyTokens, to be applied
// later rather than at once. A simple property is a token and its value; a compound one is a head
// token, token and value pairs and kGroupEnd, and border, margin and tab lists nest such groups.
// Nested elements push a handler whose end step closes the outer group. Nothing in the list gives
// a group's length, so a head without its kGroupEnd would make what follows unreadable. While a
// style's run properties are recorded, Mark also notes which ones it sets.
constexpr std::int32_t kMaxSpacing = 31680;
// Also what FindValueIndex returns for an unknown name. Several readers store it as the value
// instead of leaving the pair out, so code that walks the list has to expect it.
constexpr std::uint32_t kNotInList = 0xFFFFFFFFu;

// Table, row and cell value lists, each sorted, stored as the position.
constexpr std::u16string_view kTableAlignments[] = {u"center"sv, u"end"sv, u"left"sv, u"right"sv, u"start"sv};
constexpr std::u16string_view kTableLayouts[] = {u"autofit"sv, u"fixed"sv};
constexpr std::u16string_view kHeightRules[] = {u"atLeast"sv, u"auto"sv, u"exact"sv};
constexpr std::u16string_view kCellAlignments[] = {u"both"sv, u"bottom"sv, u"center"sv, u"top"sv};
constexpr std::u16string_view kMerges[] = {u"continue"sv, u"restart"sv};
// ReadWidthGroup compares these positions with kWidthDxa and kWidthPct and falls back on 1, which
// is "dxa"; the order here and those constants have to agree.
constexpr std::u16string_view kWidthTypes[] = {u"auto"sv, u"dxa"sv, u"nil"sv, u"pct"sv};

template <std::size_t N>
std::uint32_t IndexIn(const std::u16string_view (&names)[N], std::u16string_view v) {
  const auto it = std::find(std::begin(names), std::end(names), v);
  return it == std::end(names) ? kNotInList : static_cast<std::uint32_t>(it - std::begin(names));
}

PropertyTokenList& List(CWpxImporter& importer) { return importer.m_propertyTokens; }
// Token and value go in as a pair with nothing to tell them apart but their position, so a lone
// push would shift the meaning of what follows.
void Append(CWpxImporter& importer, std::uint32_t token, std::uint32_t value) {
  List(importer).push_back(token);
  List(importer).push_back(value);
}
void AppendToken(CWpxImporter& importer, std::uint32_t token) { List(importer).push_back(token); }

std::uint32_t ElementToken(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  return MakeToken(top.namespaceIndex, top.localIndex);
}
std::uint32_t AttributeToken(CWpxImporter& importer) { return Cursor(importer).Token(); }
const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }
bool AttributeIsW(CWpxImporter& importer) { return IsWNamespace(Cursor(importer).currentNamespaceIndex); }
bool IsOff(const std::u16string& v) { return v == u"0"sv || v == u"false"sv || v == u"off"sv; }

// The run property masks of the style being read, while they are recorded.
void Mark(CWpxImporter& importer, std::uint32_t first, std::uint32_t second = 0) {
  // Does nothing outside style recording, so the run readers can call it without checking. The
  // style being read is the last in m_styles, and bits are added with "or", so earlier properties
  // of the same style stay marked.
  if (!(importer.m_stateFlags & kRecordingStyleMasks) || importer.m_styles.empty()) return;
  StyleRecord& style = importer.m_styles.back();
  style.runMask |= first;
  style.runMask2 |= second;
}

// The "val" of the element's own namespace.
bool FindOwnVal(CWpxImporter& importer) {
  const std::int32_t ns = WalkState(importer).Top().namespaceIndex;
  while (FindAttribute(importer, kAttr_val))
    if (Cursor(importer).currentNamespaceIndex == ns) return true;
  return false;
}

// -1, then two hexadecimal digits.
std::uint32_t ShadeOrTint(const std::u16string& v) {
  std::uint32_t n = 0;
  // "80" gives 128. Callers append the result without a test, so an unreadable value is recorded
  // as 0xFFFFFFFF.
  return ParseHexDigits(v, &n, 2) ? n : 0xFFFFFFFFu;
}

void EndGroup(CWpxImporter& importer) {
  AppendToken(importer, kGroupEnd);
  RestoreHandler(importer);
}

// A group of side groups: the head now, the terminator when the element ends.
void BeginSideGroup(CWpxImporter& importer, ChildHandler sides) {
  // For a w:pBdr with one w:top the list becomes w:pBdr, w:top, the pairs of w:top, kGroupEnd,
  // kGroupEnd: the first terminator is the side's, the second comes from EndGroup.
  AppendToken(importer, ElementToken(importer));
  PushHandler(importer, sides, EndGroup);
}

// Serves paragraph, table and cell borders alike, so the accepted names are the sum of their sides
// and none is checked against its parent. Another element returns before a word is added, which
// keeps the outer group well formed. A side is read from its attributes in one go and closes its
// own group.
void BorderListChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_top: case kEl_left: case kEl_start: case kEl_bottom: case kEl_right: case kEl_end:
    case kEl_between: case kEl_bar: case kEl_insideH: case kEl_insideV: break;
    default: return;
  }
  MarkHandled(importer);
  AppendToken(importer, ElementToken(importer));
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    const std::uint32_t token = AttributeToken(importer);
    std::uint32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_val: {
        const std::int32_t row = FindNameRow(v, kBorderStyleNames, kBorderStyleNamesCount);
        Append(importer, token, row < 0 ? kNotInList : static_cast<std::uint32_t>(row));
        break;
      }
      case kAttr_sz: case kAttr_space: {
        // Sign skipped, not applied; digits until the next one would overflow.
        std::size_t i = 0;
        while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
        if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) ++i;
        // 64 bits hold ten times the largest accepted value, so the test sees the overflow before
        // it is stored: "4294967296" stops at 429496729. "-12" and "12pt" both give 12, and text
        // without digits is recorded as 0.
        std::uint64_t x = 0;
        for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
          const std::uint64_t y = x * 10 + (v[i] - u'0');
          if (y > 0xFFFFFFFFu) break;
          x = y;
        }
        Append(importer, token, static_cast<std::uint32_t>(x));
        break;
      }
      case kAttr_color:
        // The comma expression sets n for "auto" and yields true, which skips the hexadecimal
        // parse. Empty or unreadable text adds no pair.
        if (!v.empty() && (v == u"auto"sv ? (n = kColorAuto, true) : ParseHexColor(v, n))) Append(importer, token, n);
        break;
      case kAttr_themeColor: Append(importer, token, FindValueIndex(ValueList::kThemeColor, v)); break;
      case kAttr_themeShade: case kAttr_themeTint: Append(importer, token, ShadeOrTint(v)); break;
      case kAttr_shadow: case kAttr_frame: Append(importer, token, IsOff(v) ? 0 : 1); break;
      default: break;
    }
  }
  AppendToken(importer, kGroupEnd);
}

// {w, value} when it counts, {type, index} when a type was given, then the terminator.
void ReadWidthGroup(CWpxImporter& importer) {
  // Whether w counts depends on type, and the attributes can come in either order, so both are
  // gathered before a word is written. The default 1 is "dxa", used when type is missing.
  std::uint32_t type = 1, typeToken = 0, wToken = 0, kind = 0;
  bool typeGiven = false, valueRead = false;
  std::int32_t value = 0;
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    if (AttributeIs(importer, kAttr_type)) {
      const std::uint32_t i = IndexIn(kWidthTypes, Value(importer));
      // An unknown type is treated as "dxa" and also recorded as 1, since typeGiven is set
      // regardless.
      type = i == kNotInList ? 1 : i;
      typeToken = AttributeToken(importer);
      typeGiven = true;
    } else if (AttributeIs(importer, kAttr_w)) {
      wToken = AttributeToken(importer);
      valueRead = ParseMeasurementOrPercent(Value(importer), value, kind);
    }
  }
  // A zero width is left out, so w 0 with type dxa leaves just the type pair.
  if (valueRead && value != 0) {
    // The unit has to suit the type: a w of 1200 with type auto is dropped. For pct a plain number
    // is stored unchanged, while one parsed as a percentage is divided by 20, so a parser result
    // of 1000 is stored as 50.
    if (type == kWidthDxa && (kind == kMeasureWhole || kind == kMeasureTwips)) Append(importer, wToken, static_cast<std::uint32_t>(value));
    else if (type == kWidthPct && kind == kMeasureWhole) Append(importer, wToken, static_cast<std::uint32_t>(value));
    else if (type == kWidthPct && kind == kMeasurePercent) Append(importer, wToken, static_cast<std::uint32_t>(value / 20));
  }
  if (typeGiven) Append(importer, typeToken, type);
  AppendToken(importer, kGroupEnd);
}

void BeginWidthGroup(CWpxImporter& importer) {
  MarkHandled(importer);
  AppendToken(importer, ElementToken(importer));
  ReadWidthGroup(importer);
}

void MarginListChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const bool strict = top.namespaceIndex == kNs_wStrict;
  switch (top.localIndex) {
    case kEl_top: case kEl_bottom: case kEl_start: case kEl_end: break;
    // Strict documents name these sides start and end, so left and right in that namespace are
    // skipped before a head is written.
    case kEl_left: case kEl_right: if (strict) return; break;
    default: return;
  }
  BeginWidthGroup(importer);
}

void TabsChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_tab)) return;
  MarkHandled(importer);
  AppendToken(importer, ElementToken(importer));
  // The pairs are held back so that they go out as pos, leader, val whatever the attribute order.
  // With val then pos 720, the list gets w:tab, pos, 720, val, its index, kGroupEnd. An unreadable
  // pos leaves its pair out; an unknown leader or kind is recorded as kNotInList.
  std::uint32_t posToken = 0, leaderToken = 0, valToken = 0, leader = kNotInList, kind = kNotInList;
  std::int32_t pos = 0;
  bool posRead = false, leaderRead = false, valRead = false;
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_pos: posToken = AttributeToken(importer); posRead = ParseSignedTwipsMeasure(v, pos); break;
      case kAttr_leader: leaderToken = AttributeToken(importer); leaderRead = true; leader = FindValueIndex(ValueList::kTabLeader, v); break;
      case kAttr_val: valToken = AttributeToken(importer); valRead = true; kind = FindValueIndex(ValueList::kTabKind, v); break;
      default: break;
    }
  }
  if (posRead) Append(importer, posToken, static_cast<std::uint32_t>(pos));
  if (leaderRead) Append(importer, leaderToken, leader);
  if (valRead) Append(importer, valToken, kind);
  AppendToken(importer, kGroupEnd);
}

// w:numPr itself leaves no head or terminator: w:ilvl and w:numId are written as plain pairs.
// Unreadable text counts as 0, while a missing "val" adds nothing.
void NumberingPropertiesChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_ilvl) && !IsW(importer, kEl_numId)) return;
  MarkHandled(importer);
  if (!FindAttribute(importer, kAttr_val)) return;
  std::int32_t n = 0;
  if (!ParseInt32(Value(importer), &n)) n = 0;
  Append(importer, ElementToken(importer), static_cast<std::uint32_t>(n));
}

// Makes no choice between hanging and firstLine, as ReadIndent in ParagraphProperties.cpp does:
// both are recorded in attribute order, under their own tokens. An indent that can't be read
// leaves no pair.
void ReadIndentGroup(CWpxImporter& importer) {
  AppendToken(importer, ElementToken(importer));
  while (NextAttribute(importer)) {
    const std::int32_t ns = Cursor(importer).currentNamespaceIndex;
    if (!IsWNamespace(ns)) continue;
    const bool strict = ns == kNs_wStrict;
    std::u16string_view v = Value(importer);
    const std::uint32_t token = AttributeToken(importer);
    std::int32_t i = 0;
    std::uint32_t u = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_left: case kAttr_right: if (strict) break; [[fallthrough]];
      case kAttr_start: case kAttr_end:
        if (ParseSignedTwipsMeasure(v, i)) Append(importer, token, static_cast<std::uint32_t>(i));
        break;
      case kAttr_leftChars: case kAttr_rightChars: if (strict) break; [[fallthrough]];
      case kAttr_startChars: case kAttr_endChars: case kAttr_firstLineChars: case kAttr_hangingChars:
        if (ParseInt32(std::u16string(v), &i)) Append(importer, token, static_cast<std::uint32_t>(i));
        break;
      case kAttr_hanging:
        // A hanging indent written as a negative number still means its size.
        if (v.starts_with(u'-')) v.remove_prefix(1);
        [[fallthrough]];
      // A hanging value of "-360" arrives as "360"; a first-line value keeps its sign and is left
      // to the parser to accept or refuse.
      case kAttr_firstLine:
        if (ParseTwipsMeasure(v, u)) Append(importer, token, u);
        break;
      default: break;
    }
  }
  AppendToken(importer, kGroupEnd);
}

// Measures and line counts add a pair when they parse. The autospacing switches and the line rule
// add one whatever their text, so an unknown rule is recorded as kNotInList, where ReadSpacing in
// ParagraphProperties.cpp would store 1.
void ReadSpacingGroup(CWpxImporter& importer) {
  AppendToken(importer, ElementToken(importer));
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    const std::uint32_t token = AttributeToken(importer);
    std::int32_t i = 0;
    std::uint32_t u = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_before: case kAttr_after: if (ParseTwipsMeasure(v, u)) Append(importer, token, u); break;
      case kAttr_beforeLines: case kAttr_afterLines:
        if (ParseInt32(v, &i)) Append(importer, token, static_cast<std::uint32_t>(i));
        break;
      case kAttr_line: if (ParseSignedTwipsMeasure(v, i)) Append(importer, token, static_cast<std::uint32_t>(i)); break;
      case kAttr_lineRule: Append(importer, token, FindValueIndex(ValueList::kLineRule, v)); break;
      case kAttr_beforeAutospacing: case kAttr_afterAutospacing: Append(importer, token, IsOff(v) ? 0 : 1); break;
      default: break;
    }
  }
  AppendToken(importer, kGroupEnd);
}

void ReadFontsGroup(CWpxImporter& importer) {
  AppendToken(importer, ElementToken(importer));
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    const std::uint32_t token = AttributeToken(importer);
    switch (Cursor(importer).currentLocalIndex) {
      // The fallthrough shares the append: ascii also marks the style's font mask, while eastAsia
      // and hAnsi are recorded without a mark. The asciiTheme case below works the same way.
      case kAttr_ascii: Mark(importer, runmask::kFonts); [[fallthrough]];
      case kAttr_eastAsia: case kAttr_hAnsi:
        Append(importer, token, FindOrAddFont(importer, v));
        break;
      case kAttr_cs: Mark(importer, 0, 0x1); Append(importer, token, FindOrAddFont(importer, v)); break;
      case kAttr_asciiTheme: Mark(importer, runmask::kFonts); [[fallthrough]];
      case kAttr_eastAsiaTheme: case kAttr_hAnsiTheme:
        Append(importer, token, FindValueIndex(ValueList::kThemeFont, v));
        break;
      case kAttr_cstheme: Mark(importer, 0, 0x1); Append(importer, token, FindValueIndex(ValueList::kThemeFont, v)); break;
      case kAttr_hint:
        // An unknown hint is dropped, while an unknown theme font above is recorded as kNotInList.
        if (const std::uint32_t i = FindValueIndex(ValueList::kFontHint, v); i != kNotInList) Append(importer, token, i);
        break;
      default: break;
    }
  }
  AppendToken(importer, kGroupEnd);
}

void ReadColorGroup(CWpxImporter& importer) {
  AppendToken(importer, ElementToken(importer));
  // Taken after the head, so a larger size at the end means at least one pair was written. Without
  // one the empty group still goes out, but the style is not marked as setting a colour.
  const std::size_t start = List(importer).size();
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer) && !AttributeIs(importer, kAttr_val)) continue;
    const std::u16string& v = Value(importer);
    const std::uint32_t token = AttributeToken(importer);
    std::uint32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_val: if (ParseHexColorOrAuto(v, n)) Append(importer, token, n); break;
      case kAttr_themeColor: Append(importer, token, FindValueIndex(ValueList::kThemeColor, v)); break;
      case kAttr_themeShade: case kAttr_themeTint: Append(importer, token, ShadeOrTint(v)); break;
      default: break;
    }
  }
  if (List(importer).size() != start) Mark(importer, runmask::kColor);
  AppendToken(importer, kGroupEnd);
}

void ReadLanguageGroup(CWpxImporter& importer) {
  AppendToken(importer, ElementToken(importer));
  const std::size_t start = List(importer).size();
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer) && !AttributeIs(importer, kAttr_val)) continue;
    if (!AttributeIs(importer, kAttr_val) && !AttributeIs(importer, kAttr_eastAsia) && !AttributeIs(importer, kAttr_bidi))
      continue;
    // A language that can't be parsed is still recorded, as kLanguageNotSet, and so marks the
    // style as well. The second assignment makes sure of that value whatever the parser left in
    // lcid.
    std::uint32_t lcid = kLanguageNotSet;
    if (!ParseLanguageId(Value(importer), lcid)) lcid = kLanguageNotSet;
    Append(importer, AttributeToken(importer), lcid);
  }
  if (List(importer).size() != start) Mark(importer, runmask::kLanguage);
  AppendToken(importer, kGroupEnd);
}

// {token, index} when "val" is present; with onlyListed only for a name in the list, else the
// raw lookup result, which the appliers' range checks judge.
template <std::size_t N>
void AppendListVal(CWpxImporter& importer, const std::u16string_view (&names)[N], bool onlyListed) {
  if (!FindAttribute(importer, kAttr_val)) return;
  const std::uint32_t i = IndexIn(names, Value(importer));
  if (onlyListed && i == kNotInList) return;
  Append(importer, ElementToken(importer), i);
}

// Off is recorded as 0 rather than left out, so that it can switch off what an earlier source
// turned on.
void AppendOnOff(CWpxImporter& importer) {
  MarkHandled(importer);
  Append(importer, ElementToken(importer), ReadValOnOff(importer) ? 1 : 0);
}

}  // namespace

// The caller passes its own element's token, since one shading reader serves paragraphs, runs,
// tables and cells. The result tells whether a group was recorded; RunPropertiesChildHandler marks
// the style by it.
bool ReadShading(CWpxImporter& importer, std::uint32_t token) {
  PropertyTokenList& list = List(importer);
  // The head's position, kept for the rollback at the end: if the list held 10 words and no
  // attribute adds a pair, it has 11 afterwards and is cut back to 10.
  const std::size_t head = list.size();
  AppendToken(importer, token);
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Value(importer);
    const std::uint32_t attr = AttributeToken(importer);
    std::uint32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_color:
        if (v == u"auto"sv) Append(importer, attr, kColorAuto);
        else if (!v.empty() && ParseHexColor(v, n)) Append(importer, attr, n);
        break;
      case kAttr_fill: if (ParseHexColorOrAuto(v, n)) Append(importer, attr, n); break;
      case kAttr_themeColor: case kAttr_themeFill: Append(importer, attr, FindValueIndex(ValueList::kThemeColor, v)); break;
      case kAttr_themeShade: case kAttr_themeTint: case kAttr_themeFillShade: case kAttr_themeFillTint:
        Append(importer, attr, ShadeOrTint(v));
        break;
      case kAttr_val: Append(importer, attr, FindValueIndex(ValueList::kShadingPattern, v)); break;
      default: break;
    }
  }
  if (list.size() == head + 1) {
    list.resize(head);
    return false;
  }
  AppendToken(importer, kGroupEnd);
  return true;
}

// Records what ParagraphPropertiesHandler would write straight into a format, so no style or
// numbering is applied here and no table test is made. w:pStyle has no case in the switch.
void ParagraphPropertiesChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const std::int32_t local = top.localIndex;
  if (ParagraphFlagOf(local) != 0) return AppendOnOff(importer);
  std::int32_t n = 0;
  switch (local) {
    case kEl_cnfStyle: MarkHandled(importer); Append(importer, ElementToken(importer), ReadCnfStyle(importer)); break;
    case kEl_divId: case kEl_outlineLvl:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        if (!ParseInt32(Value(importer), &n)) n = 0;
        Append(importer, ElementToken(importer), static_cast<std::uint32_t>(n));
      }
      break;
    case kEl_jc: case kEl_textDirection: case kEl_textAlignment: case kEl_textboxTightWrap: {
      MarkHandled(importer);
      if (!FindOwnVal(importer)) break;
      const ValueList list = local == kEl_jc              ? ValueList::kJustification
                             : local == kEl_textDirection ? ValueList::kTextDirection
                             : local == kEl_textAlignment ? ValueList::kTextAlignment
                                                          : ValueList::kTightWrap;
      // An unlisted alignment is left out, which differs from the direct reader, where it becomes
      // 5.
      const std::uint32_t i = FindValueIndex(list, Value(importer));
      if (i != kNotInList) Append(importer, ElementToken(importer), i);
      break;
    }
    case kEl_ind: MarkHandled(importer); ReadIndentGroup(importer); break;
    case kEl_spacing: MarkHandled(importer); ReadSpacingGroup(importer); break;
    // RestoreHandler rather than EndGroup, because no head was written for w:numPr.
    case kEl_numPr: PushHandler(importer, NumberingPropertiesChildHandler, RestoreHandler); break;
    case kEl_pBdr: BeginSideGroup(importer, BorderListChildHandler); break;
    case kEl_shd: MarkHandled(importer); ReadShading(importer, ElementToken(importer)); break;
    case kEl_tabs: BeginSideGroup(importer, TabsChildHandler); break;
    default: break;
  }
}

void RunPropertiesChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const std::int32_t local = top.localIndex;
  // On/off properties share one append; the inner switch just adds the style mark. Some elements
  // share a bit, as w:strike and w:dstrike do, and those without a case mark none.
  if (CharacterFlagOf(local) != 0) {
    switch (local) {
      case kEl_b: Mark(importer, runmask::kBold); break;
      case kEl_bCs: Mark(importer, 0, 0x4); break;
      case kEl_i: case kEl_iCs: Mark(importer, runmask::kItalic); break;
      case kEl_strike: case kEl_dstrike: Mark(importer, runmask::kStrike); break;
      case kEl_caps: case kEl_smallCaps: Mark(importer, runmask::kCaps); break;
      default: break;
    }
    return AppendOnOff(importer);
  }
  const std::uint32_t token = ElementToken(importer);
  std::int32_t n = 0;
  std::uint32_t u = 0;
  switch (local) {
    case kEl_rFonts: MarkHandled(importer); ReadFontsGroup(importer); break;
    case kEl_color: MarkHandled(importer); ReadColorGroup(importer); break;
    case kEl_sz: case kEl_szCs:
      MarkHandled(importer);
      // A size of 0 or unreadable text adds neither pair nor mark. w:sz and w:szCs mark different
      // masks, so a style can be seen to set one without the other.
      if (FindAttribute(importer, kAttr_val) && ParseHpsMeasure(Value(importer), u) && u != 0) {
        Append(importer, token, u);
        if (local == kEl_sz) Mark(importer, runmask::kSize);
        else Mark(importer, 0, 0x2);
      }
      break;
    case kEl_position:
      MarkHandled(importer);
      if (!FindAttribute(importer, kAttr_val) || !ParseSignedHpsMeasure(Value(importer), n)) n = 0;
      Append(importer, token, static_cast<std::uint32_t>(n));
      Mark(importer, runmask::kPosition);
      break;
    case kEl_spacing:
      MarkHandled(importer);
      // A missing "val" means 0, but unreadable text leaves the property out altogether. Values
      // are held within kMaxSpacing in both directions: 40000 becomes 31680 and -40000 becomes
      // -31680.
      if (!FindAttribute(importer, kAttr_val)) n = 0;
      else if (ParseSignedTwipsMeasure(Value(importer), n)) n = std::clamp(n, -kMaxSpacing, kMaxSpacing);
      else break;
      Append(importer, token, static_cast<std::uint32_t>(n));
      Mark(importer, runmask::kSpacing);
      break;
    case kEl_w:
      MarkHandled(importer);
      n = 100;
      // 0 and negative percentages go back to 100 and large ones stop at 600, so 900 becomes 600.
      // The else branch resets n in case a failed parse changed it.
      if (FindAttribute(importer, kAttr_val) && ParseZoomPercent(Value(importer), n)) n = n < 1 ? 100 : std::min(n, 600);
      else n = 100;
      Append(importer, token, static_cast<std::uint32_t>(n));
      Mark(importer, runmask::kScale);
      break;
    case kEl_highlight:
      MarkHandled(importer);
      if (!FindAttribute(importer, kAttr_val) || !FindHighlightColor(Value(importer), u)) u = kColorAuto;
      Append(importer, token, u);
      Mark(importer, runmask::kShading);
      break;
    case kEl_u:
      MarkHandled(importer);
      // w:u is written as a group even without "val", though the style is then not marked as
      // setting an underline.
      AppendToken(importer, token);
      if (FindAttribute(importer, kAttr_val)) {
        Append(importer, AttributeToken(importer), FindValueIndex(ValueList::kUnderline, Value(importer)));
        Mark(importer, runmask::kUnderline);
      }
      AppendToken(importer, kGroupEnd);
      break;
    case kEl_vertAlign:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        Append(importer, token, FindValueIndex(ValueList::kVerticalAlignment, Value(importer)));
        Mark(importer, runmask::kVertAlign);
      }
      break;
    case kEl_lang: MarkHandled(importer); ReadLanguageGroup(importer); break;
    case kEl_shd:
      MarkHandled(importer);
      if (ReadShading(importer, token)) Mark(importer, runmask::kShading);
      break;
    default: break;
  }
}

void TablePropertiesChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const std::uint32_t token = ElementToken(importer);
  std::int32_t n = 0;
  switch (top.localIndex) {
    case kEl_jc: {
      MarkHandled(importer);
      // The table alignment list, which the table appliers read; not the paragraph one.
      if (!FindAttribute(importer, kAttr_val) || !AttributeIsW(importer)) break;
      // An alignment outside the list is still recorded, as kNotInList; the row handler leaves it
      // out instead.
      const std::uint32_t i = IndexIn(kTableAlignments, Value(importer));
      Append(importer, token, i);
      break;
    }
    case kEl_bidiVisual: AppendOnOff(importer); break;
    case kEl_shd: MarkHandled(importer); ReadShading(importer, token); break;
    case kEl_tblBorders: BeginSideGroup(importer, BorderListChildHandler); break;
    case kEl_tblCellMar: BeginSideGroup(importer, MarginListChildHandler); break;
    case kEl_tblInd: case kEl_tblW: BeginWidthGroup(importer); break;
    case kEl_tblLayout: {
      MarkHandled(importer);
      const std::int32_t ns = top.namespaceIndex;
      while (FindAttribute(importer, kAttr_type)) {
        // The continue goes on to the next type attribute when this one is in another namespace.
        // The break after the append leaves the loop, not the switch. A layout of "fixed" is
        // stored as 1.
        if (Cursor(importer).currentNamespaceIndex != ns) continue;
        Append(importer, token, IndexIn(kTableLayouts, Value(importer)));
        break;
      }
      break;
    }
    case kEl_tblLook: MarkHandled(importer); Append(importer, token, ReadTableLook(importer)); break;
    case kEl_tblStyleColBandSize: case kEl_tblStyleRowBandSize:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        // A recorded band size is at least 1: unreadable text becomes 1, and 0 or a negative
        // number is dropped.
        if (!ParseInt32(Value(importer), &n)) n = 1;
        if (n >= 1) Append(importer, token, static_cast<std::uint32_t>(n));
      }
      break;
    default: break;
  }
}

void RowPropertiesChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const std::uint32_t token = ElementToken(importer);
  std::int32_t n = 0;
  switch (top.localIndex) {
    case kEl_cantSplit: case kEl_tblHeader: AppendOnOff(importer); break;
    case kEl_gridAfter: case kEl_gridBefore:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        if (!ParseInt32(Value(importer), &n)) n = 0;
        Append(importer, token, static_cast<std::uint32_t>(n));
      }
      break;
    case kEl_jc: MarkHandled(importer); AppendListVal(importer, kTableAlignments, true); break;
    case kEl_trHeight: {
      MarkHandled(importer);
      // The height and its rule are written in attribute order, and the group is closed even when
      // neither was usable. An unknown rule is recorded as kNotInList.
      AppendToken(importer, token);
      while (NextAttribute(importer)) {
        if (!AttributeIsW(importer)) continue;
        const std::u16string& v = Value(importer);
        // Filled by either parser below: the first takes "300" as it stands, while text starting
        // with a minus is turned over to the second even if the first accepted it.
        std::uint32_t u = 0;
        if (AttributeIs(importer, kAttr_hRule)) {
          Append(importer, AttributeToken(importer), IndexIn(kHeightRules, v));
        } else if (AttributeIs(importer, kAttr_val)) {
          // A plain decimal, else a measure in which a bare number is twips.
          if ((ParseUInt32(v, &u) && !v.starts_with(u'-')) || ParseMeasureToTwips(v, u, 635))
            Append(importer, AttributeToken(importer), u);
        }
      }
      AppendToken(importer, kGroupEnd);
      break;
    }
    case kEl_wAfter: case kEl_wBefore: BeginWidthGroup(importer); break;
    default: break;
  }
}

void CellPropertiesChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  const std::uint32_t token = ElementToken(importer);
  std::int32_t n = 0;
  switch (top.localIndex) {
    case kEl_gridSpan:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        // An unreadable span counts as one column; a missing "val" records nothing.
        if (!ParseInt32(Value(importer), &n)) n = 1;
        Append(importer, token, static_cast<std::uint32_t>(n));
      }
      break;
    // "continue" is recorded as 0 and "restart" as 1; an unknown word goes in as kNotInList.
    case kEl_hMerge: case kEl_vMerge: MarkHandled(importer); AppendListVal(importer, kMerges, false); break;
    case kEl_vAlign: MarkHandled(importer); AppendListVal(importer, kCellAlignments, false); break;
    case kEl_shd: MarkHandled(importer); ReadShading(importer, token); break;
    // Borders and margins stay open until their element ends, while w:tcW is read and closed
    // within this call.
    case kEl_tcBorders: BeginSideGroup(importer, BorderListChildHandler); break;
    case kEl_tcMar: BeginSideGroup(importer, MarginListChildHandler); break;
    case kEl_tcW: BeginWidthGroup(importer); break;
    default: break;
  }
}

}  // namespace ql
