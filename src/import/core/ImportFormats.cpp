// ImportFormats.cpp - border-set merging and the value name lists.
#include "import/core/ImportFormats.h"

#include <algorithm>

#include "ooxml/NameTables.h"
#include "ooxml/TextValues.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Merges border sets, computes border widths and translates schema names into list positions,
// colours and flag bits. Formatting records store a name's position, so the order of a list gives
// stored values their meaning, and default values in the records rely on it. The lookups are
// binary searches, which also need the names in code-unit order. Inserting or moving a name
// therefore shifts stored numbers, and the constants that repeat them must follow, such as
// kNoThemeColor, 14, for "none" in the first list.
constexpr std::u16string_view kThemeColors[] = {
    u"accent1"sv, u"accent2"sv, u"accent3"sv, u"accent4"sv, u"accent5"sv, u"accent6"sv,
    u"background1"sv, u"background2"sv, u"dark1"sv, u"dark2"sv, u"followedHyperlink"sv, u"hyperlink"sv,
    u"light1"sv, u"light2"sv, u"none"sv, u"text1"sv, u"text2"sv};
// The digits sort as characters, not as numbers, so "pct5" stands between "pct45" and "pct50".
// "nil" has to stay at position 5, the value of ShadingRecord::kPatternNil.
constexpr std::u16string_view kShadingPatterns[] = {
    u"clear"sv, u"diagCross"sv, u"diagStripe"sv, u"horzCross"sv, u"horzStripe"sv, u"nil"sv, u"pct10"sv,
    u"pct12"sv, u"pct15"sv, u"pct20"sv, u"pct25"sv, u"pct30"sv, u"pct35"sv, u"pct37"sv, u"pct40"sv,
    u"pct45"sv, u"pct5"sv, u"pct50"sv, u"pct55"sv, u"pct60"sv, u"pct62"sv, u"pct65"sv, u"pct70"sv,
    u"pct75"sv, u"pct80"sv, u"pct85"sv, u"pct87"sv, u"pct90"sv, u"pct95"sv, u"reverseDiagStripe"sv,
    u"solid"sv, u"thinDiagCross"sv, u"thinDiagStripe"sv, u"thinHorzCross"sv, u"thinHorzStripe"sv,
    u"thinReverseDiagStripe"sv, u"thinVertStripe"sv, u"vertStripe"sv};
constexpr std::u16string_view kTabKinds[] = {u"bar"sv, u"center"sv, u"clear"sv, u"decimal"sv, u"end"sv,
                                             u"left"sv, u"num"sv, u"right"sv, u"start"sv};
// "none" is position 4, the default leader of a TabStop.
constexpr std::u16string_view kTabLeaders[] = {u"dot"sv, u"heavy"sv, u"hyphen"sv,
                                               u"middleDot"sv, u"none"sv, u"underscore"sv};
// "left" is position 5, the default jc of a ParagraphFormat.
constexpr std::u16string_view kJustifications[] = {
    u"both"sv, u"center"sv, u"distribute"sv, u"end"sv, u"highKashida"sv, u"left"sv, u"lowKashida"sv,
    u"mediumKashida"sv, u"numTab"sv, u"right"sv, u"start"sv, u"thaiDistribute"sv};
// Position 0 is a real direction here, which is why an unset direction is held as -1.
constexpr std::u16string_view kTextDirections[] = {u"btLr"sv, u"lr"sv, u"lrTb"sv, u"lrTbV"sv, u"lrV"sv,
                                                   u"rl"sv, u"rlV"sv, u"tb"sv, u"tbLrV"sv, u"tbRl"sv,
                                                   u"tbRlV"sv, u"tbV"sv};
constexpr std::u16string_view kTextAlignments[] = {u"auto"sv, u"baseline"sv, u"bottom"sv, u"center"sv, u"top"sv};
constexpr std::u16string_view kTightWraps[] = {u"allLines"sv, u"firstAndLastLine"sv, u"firstLineOnly"sv,
                                               u"lastLineOnly"sv, u"none"sv};
// "auto" is position 1, the default lineRule, which goes with the default line value of 240.
constexpr std::u16string_view kLineRules[] = {u"atLeast"sv, u"auto"sv, u"exact"sv};
// Capitals sort before small letters, so "dashLongHeavy" comes ahead of "dashedHeavy". "none" is
// position 11, the default underline.
constexpr std::u16string_view kUnderlines[] = {
    u"dash"sv, u"dashDotDotHeavy"sv, u"dashDotHeavy"sv, u"dashLong"sv, u"dashLongHeavy"sv,
    u"dashedHeavy"sv, u"dotDash"sv, u"dotDotDash"sv, u"dotted"sv, u"dottedHeavy"sv, u"double"sv,
    u"none"sv, u"single"sv, u"thick"sv, u"wave"sv, u"wavyDouble"sv, u"wavyHeavy"sv, u"words"sv};
constexpr std::u16string_view kVerticalAlignments[] = {u"baseline"sv, u"subscript"sv, u"superscript"sv};
constexpr std::u16string_view kFontHints[] = {u"cs"sv, u"default"sv, u"eastAsia"sv};
constexpr std::u16string_view kThemeFonts[] = {u"majorAscii"sv, u"majorBidi"sv, u"majorEastAsia"sv,
                                               u"majorHAnsi"sv, u"minorAscii"sv, u"minorBidi"sv,
                                               u"minorEastAsia"sv, u"minorHAnsi"sv};
constexpr std::u16string_view kSectionStarts[] = {u"continuous"sv, u"evenPage"sv, u"nextColumn"sv,
                                                  u"nextPage"sv, u"oddPage"sv};
constexpr std::u16string_view kOrientations[] = {u"landscape"sv, u"portrait"sv};
constexpr std::u16string_view kHeaderFooterTypes[] = {u"default"sv, u"even"sv, u"first"sv};
constexpr std::u16string_view kPageBorderDisplays[] = {u"allPages"sv, u"firstPage"sv, u"notFirstPage"sv};
constexpr std::u16string_view kPageBorderOffsets[] = {u"page"sv, u"text"sv};
constexpr std::u16string_view kPageBorderZOrders[] = {u"back"sv, u"front"sv};

// The rows must follow the order of ValueList, because ValueNames uses the enumerator as the
// index. The assertion below compares only the counts, so two swapped rows would still compile and
// give wrong positions.
constexpr std::span<const std::u16string_view> kLists[] = {
    kThemeColors, kShadingPatterns, kTabKinds, kTabLeaders, kJustifications, kTextDirections,
    kTextAlignments, kTightWraps, kLineRules, kUnderlines, kVerticalAlignments, kFontHints, kThemeFonts,
    kSectionStarts, kOrientations, kHeaderFooterTypes, kPageBorderDisplays, kPageBorderOffsets,
    kPageBorderZOrders};
static_assert(std::size(kLists) == static_cast<std::size_t>(ValueList::kCount));

struct HighlightRow {
  std::u16string_view name;
  std::uint32_t color;
};
// Sorted by name for the binary search. Red is in the low byte: "red" is 0x0000FF, "blue"
// 0xFF0000, and "darkYellow", 0x008080, mixes half red with half green.
constexpr HighlightRow kHighlights[] = {
    {u"black"sv, 0x000000},      {u"blue"sv, 0xFF0000},        {u"cyan"sv, 0xFFFF00},
    {u"darkBlue"sv, 0x800000},   {u"darkCyan"sv, 0x808000},    {u"darkGray"sv, 0x808080},
    {u"darkGreen"sv, 0x008000},  {u"darkMagenta"sv, 0x800080}, {u"darkRed"sv, 0x000080},
    {u"darkYellow"sv, 0x008080}, {u"green"sv, 0x00FF00},       {u"lightGray"sv, 0xC0C0C0},
    {u"magenta"sv, 0xFF00FF},    {u"none"sv, kColorAuto},      {u"red"sv, 0x0000FF},
    {u"white"sv, 0xFFFFFF},      {u"yellow"sv, 0x00FFFF}};

}  // namespace

void BorderSet::MergeFrom(const BorderSet& src) {
  // A given side replaces the whole border, colour and spacing included. A side with style "none"
  // counts as given and so clears the one below it; only kBorderNotGiven lets the old side stand.
  for (std::size_t i = 0; i < kSides; ++i)
    if (src.m_borders[i].style != kBorderNotGiven) m_borders[i] = src.m_borders[i];
}

// Sizes are eighths of a point and a point is 20 twips, hence the factor 20/8. Double and thick
// lines count twice and triple lines three times: size 4 gives 10 twips for a single line, 20 for
// a double and 30 for a triple.
std::uint32_t BorderWidthTwips(const Border& b, bool artInPoints) {
  constexpr std::uint32_t kNil = 108, kDouble = 61, kThick = 156, kTriple = 183;
  // 0xFFFFFFFF is a style name that was not found; like the not-given mark and the two "no border"
  // styles, it has no width.
  if (b.style == kBorderNotGiven || b.style == 0xFFFFFFFFu || b.style == kNil || b.style == kBorderStyleNone) return 0;
  // The size is kept as read; the width comes from the schema's range of sizes, so that a
  // hostile size can neither wrap nor overflow the host's 16-bit width fields.
  const auto eighths = [&] { return std::clamp(static_cast<std::int32_t>(b.size), 2, 96); };
  // A zero size means a default width, here 10 twips. It is tested before the clamp, which would
  // otherwise turn it into size 2.
  if (b.style == kDouble) return b.size == 0 ? 10 : static_cast<std::uint32_t>(platform::MulDiv(2 * eighths(), 20, 8));
  if (b.style == kThick) return b.size == 0 ? 5 : static_cast<std::uint32_t>(platform::MulDiv(2 * eighths(), 20, 8));
  if (b.style == kTriple) return b.size == 0 ? 15 : static_cast<std::uint32_t>(platform::MulDiv(3 * eighths(), 20, 8));
  if (b.size == 0) return 5;
  // For art borders the size is in whole points, held to 1 to 31: size 12 gives 240 twips, where a
  // line border of size 12 gives 30.
  if (artInPoints && !IsLineBorderStyle(static_cast<std::int32_t>(b.style)))
    return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(b.size), 1, 31) * 20);
  return static_cast<std::uint32_t>(platform::MulDiv(eighths(), 20, 8));
}

std::span<const std::u16string_view> ValueNames(ValueList list) {
  // The index is not checked, so the argument must be one of the real lists and not kCount.
  return kLists[static_cast<std::size_t>(list)];
}

std::uint32_t FindValueIndex(ValueList list, std::u16string_view name) {
  const auto names = ValueNames(list);
  const auto it = std::lower_bound(names.begin(), names.end(), name);
  // The search stops at the first name not below the wanted one, which may be a different name:
  // "pct11" lands on "pct12" and is rejected here. The comparison is case-sensitive.
  if (it == names.end() || *it != name) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(it - names.begin());
}

bool FindHighlightColor(std::u16string_view name, std::uint32_t& color) {
  const auto it = std::lower_bound(std::begin(kHighlights), std::end(kHighlights), name,
                                   [](const HighlightRow& r, std::u16string_view n) { return r.name < n; });
  // On an unknown name the caller's colour is left unchanged.
  if (it == std::end(kHighlights) || it->name != name) return false;
  color = it->color;
  return true;
}

// A zero result lets a caller tell that the element is no on/off paragraph property. The bits
// kBeforeAutospacing and kAfterAutospacing are not returned by any case here.
std::uint32_t ParagraphFlagOf(std::int32_t local) {
  switch (local) {
    case kEl_keepNext: return para::kKeepNext;
    case kEl_keepLines: return para::kKeepLines;
    case kEl_pageBreakBefore: return para::kPageBreakBefore;
    case kEl_widowControl: return para::kWidowControl;
    case kEl_suppressLineNumbers: return para::kSuppressLineNumbers;
    case kEl_suppressAutoHyphens: return para::kSuppressAutoHyphens;
    case kEl_kinsoku: return para::kKinsoku;
    case kEl_wordWrap: return para::kWordWrap;
    case kEl_overflowPunct: return para::kOverflowPunct;
    case kEl_topLinePunct: return para::kTopLinePunct;
    case kEl_autoSpaceDE: return para::kAutoSpaceDE;
    case kEl_autoSpaceDN: return para::kAutoSpaceDN;
    case kEl_bidi: return para::kBidi;
    case kEl_adjustRightInd: return para::kAdjustRightInd;
    case kEl_snapToGrid: return para::kSnapToGrid;
    case kEl_contextualSpacing: return para::kContextualSpacing;
    case kEl_mirrorIndents: return para::kMirrorIndents;
    case kEl_suppressOverlap: return para::kSuppressOverlap;
    default: return 0;
  }
}

std::uint32_t CharacterFlagOf(std::int32_t local, bool* toggles) {
  // The outer switch holds the toggle properties; the rest fall to its default, which clears the
  // mark before the inner switch looks for a plain on/off property. An unknown element therefore
  // gives 0 and is not reported as a toggle.
  bool toggle = true;
  std::uint32_t bit = 0;
  switch (local) {
    case kEl_b: bit = chr::kBold; break;
    case kEl_bCs: bit = chr::kBoldCs; break;
    case kEl_i: bit = chr::kItalic; break;
    case kEl_iCs: bit = chr::kItalicCs; break;
    case kEl_caps: bit = chr::kCaps; break;
    case kEl_smallCaps: bit = chr::kSmallCaps; break;
    case kEl_strike: bit = chr::kStrike; break;
    case kEl_vanish: bit = chr::kVanish; break;
    default:
      toggle = false;
      switch (local) {
        case kEl_dstrike: bit = chr::kDoubleStrike; break;
        case kEl_cs: bit = chr::kCs; break;
        case kEl_rtl: bit = chr::kRtl; break;
        case kEl_noProof: bit = chr::kNoProof; break;
        case kEl_specVanish: bit = chr::kSpecVanish; break;
        default: break;
      }
  }
  // The pointer is null by default, for callers that need only the bit.
  if (toggles) *toggles = toggle;
  return bit;
}

}  // namespace ql
