// RunProperties.cpp - w:rPr children into the current run format.
#include "import/core/RunProperties.h"

#include <algorithm>

#include "frame/NumberParsing.h"
#include "import/core/AttributeReaders.h"
#include "import/core/CWpxImporter.h"
#include "import/core/PropertyTokens.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
#include "ooxml/ColorValues.h"
#include "ooxml/LanguageValues.h"
#include "ooxml/MeasureValues.h"

namespace ql {
namespace {

// Writes one child of a run's property element into the importer's current CharacterFormat.
// RunPropertiesHandler looks at the element on top of the walk, settles on/off properties through
// their flag bit, and sends the others through a switch whose larger cases have a reader of their
// own. The readers take attributes from the importer's one shared cursor and change the format in
// place. A property that is not named keeps its value, so the order in which elements are met
// matters.
constexpr std::int32_t kMaxSpacing = 31680;

// Tests the attribute the cursor stands on, so a successful NextAttribute or FindAttribute must
// come first.
bool AttributeIsW(CWpxImporter& importer) { return IsWNamespace(Cursor(importer).currentNamespaceIndex); }

void ReadFonts(CWpxImporter& importer, CharacterFormat& cf) {
  bool font[4] = {}, theme[4] = {};
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer)) continue;
    const std::u16string& v = Cursor(importer).Value();
    int slot = -1;
    bool isTheme = false;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_ascii: slot = 0; break;
      case kAttr_eastAsia: slot = 1; break;
      case kAttr_hAnsi: slot = 2; break;
      case kAttr_cs: slot = 3; break;
      case kAttr_asciiTheme: slot = 0; isTheme = true; break;
      case kAttr_eastAsiaTheme: slot = 1; isTheme = true; break;
      case kAttr_hAnsiTheme: slot = 2; isTheme = true; break;
      case kAttr_cstheme: slot = 3; isTheme = true; break;
      case kAttr_hint: {
        const std::uint32_t i = FindValueIndex(ValueList::kFontHint, v);
        // An unrecognised hint is stored as index 1 and not ignored.
        cf.fontHint = i == 0xFFFFFFFFu ? 1 : i;
        break;
      }
      default: break;
    }
    if (slot < 0) continue;
    if (isTheme) {
      const std::uint32_t i = FindValueIndex(ValueList::kThemeFont, v);
      cf.themeFonts[slot] = i == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(i);
      theme[slot] = true;
    } else {
      cf.fonts[slot] = FindOrAddFont(importer, v);
      font[slot] = true;
    }
  }
  // A literal font displaces an inherited theme font, unless the same element also names a theme
  // font for that slot. With ascii alone, themeFonts[0] becomes -1 and slots 1 to 3 stay. The test
  // waits for the end of the loop because the attributes may come in either order.
  for (int k = 0; k < 4; ++k)
    if (font[k] && !theme[k]) cf.themeFonts[k] = -1;
}

void ReadColor(CWpxImporter& importer, CharacterFormat& cf) {
  bool valSeen = false;
  std::uint32_t themeLooked = kNoThemeColor;
  while (NextAttribute(importer)) {
    // "val" counts in any namespace, the other attributes in WordprocessingML only.
    if (!AttributeIsW(importer) && !AttributeIs(importer, kAttr_val)) continue;
    const std::u16string& v = Cursor(importer).Value();
    std::uint32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_val:
        // Set before parsing, so even unreadable text resets the theme colour below.
        valSeen = true;
        ParseHexColorOrAuto(v, cf.color);
        break;
      case kAttr_themeColor:
        // An unknown name stores "none" but still counts as a theme colour below.
        themeLooked = FindValueIndex(ValueList::kThemeColor, v);
        cf.themeColor.color = themeLooked == 0xFFFFFFFFu ? kNoThemeColor : themeLooked;
        break;
      case kAttr_themeShade:
        cf.themeColor.shade = ParseHexDigits(v, &n, 2) ? static_cast<std::int32_t>(n) : -1;
        break;
      case kAttr_themeTint:
        cf.themeColor.tint = ParseHexDigits(v, &n, 2) ? static_cast<std::int32_t>(n) : -1;
        break;
      default: break;
    }
  }
  // The theme colour wins over a literal one: val FF0000 with themeColor accent1 ends as automatic
  // plus the theme reference. With val alone the whole reference is reset, shade and tint
  // included, so an inherited theme colour cannot hide the new one.
  if (themeLooked != kNoThemeColor) {
    cf.color = kColorAuto;
  } else if (valSeen) {
    cf.themeColor = ThemeColorRef{};
  }
}

// Half-points: a plain unsigned decimal as it is, else a universal measure in twips / 10.
void ReadSize(CWpxImporter& importer, std::uint32_t& size) {
  if (!FindAttribute(importer, kAttr_val)) return;
  const std::u16string& v = Cursor(importer).Value();
  std::uint32_t n = 0;
  // "24" is taken as 24 half-points. "12pt" fails this first parse, gives 240 twips and so 240 /
  // 10 = 24 as well.
  if (ParseUInt32(v, &n)) {
    size = n;
  } else if (ParseMeasureToTwips(v, n, 0)) {
    size = n / 10;
  }
}

void ReadLanguages(CWpxImporter& importer, CharacterFormat& cf) {
  while (NextAttribute(importer)) {
    if (!AttributeIsW(importer) && !AttributeIs(importer, kAttr_val)) continue;
    int slot = -1;
    if (AttributeIs(importer, kAttr_val)) slot = 0;
    else if (AttributeIs(importer, kAttr_eastAsia)) slot = 1;
    else if (AttributeIs(importer, kAttr_bidi)) slot = 2;
    if (slot < 0) continue;
    // Cleared before parsing, so the previous language is gone even if the new tag cannot be read.
    cf.languages[slot] = kLanguageNotSet;
    ParseLanguageId(Cursor(importer).Value(), cf.languages[slot]);
  }
}

}  // namespace

void RunPropertiesHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  CharacterFormat& cf = importer.m_characterFormat;
  const std::int32_t local = top.localIndex;
  if (const std::uint32_t bit = CharacterFlagOf(local)) {
    MarkHandled(importer);
    cf.flags = ReadValOnOff(importer) ? cf.flags | bit : cf.flags & ~bit;
    return;
  }
  std::int32_t n = 0;
  std::uint32_t u = 0;
  switch (local) {
    case kEl_rStyle: {
      MarkHandled(importer);
      if (importer.m_stateFlags & kStylesUnavailable) break;
      // A val of another namespace does not count; the search goes on to the next one.
      bool found = false;
      while (!found && FindAttribute(importer, kAttr_val)) found = AttributeIsW(importer);
      if (!found) break;
      const std::uint32_t n = FindStyleByName(importer, Cursor(importer).Value());
      // Style numbers are 1-based, with 0 for no match, so style n sits at index n - 1.
      if (n == 0 || n > importer.m_styles.size()) break;
      ApplyRunProperties(cf, importer.m_styles[n - 1].runTokens, true);
      cf.style = n;
      break;
    }
    case kEl_rFonts: MarkHandled(importer); ReadFonts(importer, cf); break;
    case kEl_color: MarkHandled(importer); ReadColor(importer, cf); break;
    // No val resets the spacing to 0, but an unreadable one leaves the old value. A readable 40000
    // is cut to 31680.
    case kEl_spacing:
      MarkHandled(importer);
      if (!FindAttribute(importer, kAttr_val)) cf.spacing = 0;
      else if (ParseSignedTwipsMeasure(Cursor(importer).Value(), n)) cf.spacing = std::clamp(n, -kMaxSpacing, kMaxSpacing);
      break;
    case kEl_w:
      MarkHandled(importer);
      cf.scale = 100;
      if (ReadValInt(importer, 100)) {
        const std::int32_t s = Cursor(importer).valueSlot;
        // Values below 1 give 100 and values above 600 give 600. The lower test is made while the
        // number is still signed; casting -5 first would turn it into a huge scale.
        cf.scale = s < 1 ? 100 : static_cast<std::uint32_t>(std::min(s, 600));
      }
      break;
    case kEl_position:
      MarkHandled(importer);
      cf.position = 0;
      if (FindAttribute(importer, kAttr_val) && ParseSignedHpsMeasure(Cursor(importer).Value(), n)) cf.position = n;
      break;
    case kEl_sz: MarkHandled(importer); ReadSize(importer, cf.size); break;
    case kEl_szCs: MarkHandled(importer); ReadSize(importer, cf.sizeCs); break;
    case kEl_highlight:
      MarkHandled(importer);
      cf.highlight = kColorAuto;
      if (FindAttribute(importer, kAttr_val) && FindHighlightColor(Cursor(importer).Value(), u)) cf.highlight = u;
      break;
    case kEl_u:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        u = FindValueIndex(ValueList::kUnderline, Cursor(importer).Value());
        cf.underline = u == 0xFFFFFFFFu ? 12 : u;
      }
      break;
    case kEl_vertAlign:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val)) {
        u = FindValueIndex(ValueList::kVerticalAlignment, Cursor(importer).Value());
        cf.vertAlign = u == 0xFFFFFFFFu ? 0 : u;
      }
      break;
    case kEl_lang: MarkHandled(importer); ReadLanguages(importer, cf); break;
    case kEl_shd: MarkHandled(importer); ReadShadingAttributes(importer, cf.shading); break;
    default: break;
  }
}

}  // namespace ql
