// ImportFormats.h - the importer's value records of paragraph and run formatting and their
// parts (borders, shading, tab stops, frames), with the sorted name lists whose positions the
// records store for enumerated attribute values. Plain values: a copy copies everything.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::uint32_t kColorAuto = 0xFF000000;   // automatic or not set
inline constexpr std::uint32_t kNoThemeColor = 14;        // "none" in the theme colour list
inline constexpr std::uint32_t kBorderStyleNone = 109;    // "none" in the border-style list
inline constexpr std::uint32_t kBorderNotGiven = 0xFFFFFFFE;
inline constexpr std::uint32_t kLanguageNotSet = 1024;

struct ThemeColorRef {
  std::uint32_t color = kNoThemeColor;
  std::int32_t shade = -1;
  std::int32_t tint = -1;
  bool operator==(const ThemeColorRef&) const = default;
};

struct Border {
  static constexpr std::uint32_t kShadow = 0x1;
  static constexpr std::uint32_t kFrame = 0x2;
  std::uint32_t style = kBorderStyleNone;
  std::uint32_t size = 0;   // eighths of a point; points for art borders
  std::uint32_t space = 0;  // twips
  std::uint32_t flags = 0;
  std::uint32_t color = kColorAuto;
  ThemeColorRef themeColor;
  bool operator==(const Border&) const = default;
};

// Top, left (start), bottom, right (end), between (insideH), bar (insideV).
class BorderSet {
public:
  enum Side : std::size_t { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3, kBetween = 4, kBar = 5 };
  static constexpr std::size_t kSides = 6;

  explicit BorderSet(std::uint32_t style = kBorderStyleNone) { Reset(style); }
  void Reset(std::uint32_t style) {
    for (Border& b : m_borders) {
      b = Border{};
      b.style = style;
    }
  }
  void Assign(const BorderSet& src) { m_borders = src.m_borders; }
  // Copies every side of src that was given (style not kBorderNotGiven) over this one.
  void MergeFrom(const BorderSet& src);

  Border& operator[](std::size_t side) { return m_borders[side]; }
  const Border& operator[](std::size_t side) const { return m_borders[side]; }
  bool operator==(const BorderSet&) const = default;

private:
  std::array<Border, kSides> m_borders;
};

struct ShadingRecord {
  static constexpr std::uint32_t kPatternNil = 5;
  std::uint32_t pattern = kPatternNil;  // 0xFFFFFFFF: a name not in the list
  std::uint32_t color = kColorAuto;
  ThemeColorRef themeColor;
  std::uint32_t fill = kColorAuto;
  ThemeColorRef themeFill;
  bool operator==(const ShadingRecord&) const = default;
};

struct TabStop {
  std::int32_t position = 0;   // 1 to 32766
  std::uint32_t kind = 0;      // tab-kind list; 0xFFFFFFFF not in it
  std::uint32_t leader = 4;    // "none"
  bool operator==(const TabStop&) const = default;
};

struct FrameProperties {
  std::uint32_t dropCap = 2;
  std::int32_t lines = 1;
  std::uint32_t w = 0, h = 0, vSpace = 0, hSpace = 0;
  std::uint32_t wrap = 0;
  std::uint32_t hAnchor = 2, vAnchor = 2;
  std::int32_t x = 0;
  std::int32_t xAlign = -1;
  std::int32_t y = 0;
  std::int32_t yAlign = -1;
  std::uint32_t hRule = 0;
  std::uint8_t anchorLock = 0;
  bool operator==(const FrameProperties&) const = default;
};

// Paragraph flag bits, one for each on/off property of a paragraph.
namespace para {
inline constexpr std::uint32_t kKeepNext = 0x1, kKeepLines = 0x2, kPageBreakBefore = 0x4, kWidowControl = 0x8,
                               kSuppressLineNumbers = 0x10, kSuppressAutoHyphens = 0x20, kKinsoku = 0x40,
                               kWordWrap = 0x80, kOverflowPunct = 0x100, kTopLinePunct = 0x200,
                               kAutoSpaceDE = 0x400, kAutoSpaceDN = 0x800, kBidi = 0x1000,
                               kAdjustRightInd = 0x2000, kSnapToGrid = 0x4000, kContextualSpacing = 0x8000,
                               kMirrorIndents = 0x10000, kSuppressOverlap = 0x20000,
                               kBeforeAutospacing = 0x40000, kAfterAutospacing = 0x80000;
// Extra flags.
inline constexpr std::uint32_t kFromTable = 0x1, kHasFrame = 0x2;
}  // namespace para

// Character flag bits.
namespace chr {
inline constexpr std::uint32_t kBold = 0x1, kBoldCs = 0x2, kItalic = 0x4, kItalicCs = 0x8, kCaps = 0x10,
                               kSmallCaps = 0x20, kStrike = 0x40, kDoubleStrike = 0x80, kNoProof = 0x1000,
                               kVanish = 0x4000, kRtl = 0x10000, kCs = 0x20000, kSpecVanish = 0x40000;
}  // namespace chr

// The flag bit of an on/off paragraph property (w:keepNext, w:bidi, ...), 0 for any other.
std::uint32_t ParagraphFlagOf(std::int32_t local);
// The flag bit of an on/off run property (w:b, w:vanish, ...), 0 for any other; *toggles tells
// whether it is one of the toggle properties, which flip an inherited value.
std::uint32_t CharacterFlagOf(std::int32_t local, bool* toggles = nullptr);

struct ParagraphFormat {
  std::uint32_t style = 0;  // 1-based style record, 0 none
  FrameProperties frame;
  std::uint32_t numId = 0;
  std::uint32_t ilvl = 0;
  BorderSet borders{kBorderStyleNone};
  ShadingRecord shading;
  std::vector<TabStop> tabs;  // ascending positions, no two equal
  std::uint32_t before = 0;
  std::int32_t beforeLines = 0;
  std::uint32_t after = 0;
  std::int32_t afterLines = 0;
  std::int32_t line = 240;
  std::uint32_t lineRule = 1;  // "auto"
  std::int32_t startIndent = 0;
  std::int32_t endIndent = 0;
  std::uint32_t hanging = 0;
  std::uint32_t firstLine = 0;
  std::int32_t startChars = 0, endChars = 0, hangingChars = 0, firstLineChars = 0;
  std::uint32_t jc = 5;              // "left"
  std::int32_t textDirection = -1;   // not set
  std::uint32_t textAlignment = 1;   // "baseline"
  std::uint32_t textboxTightWrap = 4;  // "none"
  std::uint32_t outlineLevel = 9;    // body text
  std::uint32_t divId = 0;
  std::uint32_t cnfStyle = 0;
  std::uint32_t flags = para::kWidowControl;
  std::uint32_t extraFlags = 0;

  void Assign(const ParagraphFormat& src) { *this = src; }
  bool operator==(const ParagraphFormat&) const = default;
};

struct CharacterFormat {
  std::uint32_t style = 0;
  std::uint32_t fontHint = 1;  // "default"
  std::array<std::uint32_t, 4> fonts{};              // ascii, eastAsia, hAnsi, cs: font records
  std::array<std::int32_t, 4> themeFonts{-1, -1, -1, -1};
  std::uint32_t color = kColorAuto;
  ThemeColorRef themeColor;
  std::int32_t spacing = 0;
  std::uint32_t scale = 100;
  std::int32_t position = 0;
  std::uint32_t size = 20;
  std::uint32_t sizeCs = 20;
  std::uint32_t highlight = kColorAuto;
  std::uint32_t underline = 11;  // "none"
  ShadingRecord shading;
  std::uint32_t vertAlign = 0;
  std::array<std::uint32_t, 3> languages{kLanguageNotSet, kLanguageNotSet, kLanguageNotSet};
  std::uint32_t flags = 0;

  void Assign(const CharacterFormat& src) {
    if (&src != this) *this = src;
  }
  bool operator==(const CharacterFormat&) const = default;
};

// The width of a border line in twips for the host; with artInPoints an art border's size
// counts in points.
std::uint32_t BorderWidthTwips(const Border& border, bool artInPoints);

// The name lists of enumerated values; a stored value is the name's position.
enum class ValueList : std::uint32_t {
  kThemeColor, kShadingPattern, kTabKind, kTabLeader, kJustification, kTextDirection, kTextAlignment,
  kTightWrap, kLineRule, kUnderline, kVerticalAlignment, kFontHint, kThemeFont,
  // Section values.
  kSectionStart, kOrientation, kHeaderFooterType, kPageBorderDisplay, kPageBorderOffset, kPageBorderZOrder,
  kCount,
};

// The list's names in code-unit order.
std::span<const std::u16string_view> ValueNames(ValueList list);
// The name's position in the list, 0xFFFFFFFF when it is not there.
std::uint32_t FindValueIndex(ValueList list, std::u16string_view name);
// A highlight name's colour (0x00BBGGRR, "none" 0xFF000000); false for an unknown name.
bool FindHighlightColor(std::u16string_view name, std::uint32_t& color);

}  // namespace ql
