// SettingsPart.cpp - the settings part: revision and border switches, even and odd headers,
// the default tab stop, the decimal symbol and list separator, compatibility switches, the
// colour-scheme mapping, the footnote numbering, the producer version and the protection.
#include "import/parts/SettingsPart.h"

#include "import/core/CWpxImporter.h"
#include "import/core/HostParameters.h"
#include "import/core/Stories.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
#include "import/parts/DocumentPropertiesPart.h"
#include "import/parts/FootnoteProperties.h"
#include "import/parts/PartReading.h"
#include "import/parts/ProtectionSettings.h"
#include "ooxml/MeasureValues.h"
#include "package/PackageInput.h"

namespace ql {
namespace {

constexpr std::size_t kSettingsSlot = 6;
constexpr std::uint32_t kAutoSpacing = 0x20000;          // importer state word
constexpr std::uint32_t kEvenAndOddHeaders = 0x80000;    // importer state word
constexpr std::uint32_t kHangingIndentTab = 0x1;         // paragraph compatibility word

void SetBit(std::uint32_t& word, std::uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

// A w:val's first character, when it is given and not empty.
void ReadFirstCharacter(CWpxImporter& importer, char16_t& out) {
  if (!FindWVal(importer)) return;
  const std::u16string& v = Cursor(importer).Value();
  if (!v.empty()) out = v[0];
}

// The theme colour a scheme name stands for, by the name's order in the scheme.
std::int32_t SchemeColorIndex(std::u16string_view name) {
  struct Row {
    std::u16string_view name;
    std::int32_t index;
  };
  static constexpr Row kRows[] = {
      {u"accent1", 0}, {u"accent2", 1}, {u"accent3", 2}, {u"accent4", 3}, {u"accent5", 4}, {u"accent6", 5},
      {u"dark1", 8}, {u"dark2", 9}, {u"followedHyperlink", 10}, {u"hyperlink", 11}, {u"light1", 12}, {u"light2", 13},
  };
  for (const Row& r : kRows)
    if (r.name == name) return r.index;
  return -1;
}

// The theme colour a mapping attribute sets, or -1.
std::int32_t MappedColorIndex(std::int32_t attribute) {
  switch (attribute) {
    case kAttr_accent1: return 0;
    case kAttr_accent2: return 1;
    case kAttr_accent3: return 2;
    case kAttr_accent4: return 3;
    case kAttr_accent5: return 4;
    case kAttr_accent6: return 5;
    case kAttr_bg1: return 6;
    case kAttr_bg2: return 7;
    case kAttr_followedHyperlink: return 10;
    case kAttr_hyperlink: return 11;
    case kAttr_t1: return 15;
    case kAttr_t2: return 16;
    default: return -1;
  }
}

// In attribute order, so a later mapping copies what an earlier one made.
void ReadColorSchemeMapping(CWpxImporter& importer) {
  MarkHandled(importer);
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (!IsWNamespace(cursor.currentNamespaceIndex)) continue;
    const std::int32_t target = MappedColorIndex(cursor.currentLocalIndex);
    const std::int32_t source = SchemeColorIndex(cursor.Value());
    if (target < 0 || source < 0 || target == source) continue;
    importer.m_themeColors[target] = importer.m_themeColors[source];
    // The colour resolved for the replaced record is no longer its colour.
    importer.m_colorMap[target] = ColorMapEntry{};
  }
}

void ReadDefaultTabStop(CWpxImporter& importer) {
  MarkHandled(importer);
  if (!FindWVal(importer)) return;
  std::uint32_t twips = 0;
  if (!ParseTwipsMeasure(Cursor(importer).Value(), twips)) twips = 720;
  SetDefaultTabStops(importer, static_cast<std::int32_t>(twips));
}

void ReadProducerVersionSetting(CWpxImporter& importer) {
  MarkHandled(importer);
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor))
    if (cursor.currentLocalIndex == kAttr_val && cursor.currentNamespaceIndex == kNs_qm24) {
      ParseProducerVersion(importer, cursor.Value(), true);
      return;
    }
}

// Only the transitional names: a strict document has no such switches.
void CompatibilityHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_w) return;
  if (top.localIndex == kEl_doNotUseHTMLParagraphAutoSpacing) {
    MarkHandled(importer);
    if (ReadValOnOff(importer)) importer.m_stateFlags &= ~kAutoSpacing;
  } else if (top.localIndex == kEl_noTabHangInd) {
    MarkHandled(importer);
    if (ReadValOnOff(importer)) importer.m_compatibilityOptions &= ~kHangingIndentTab;
  }
}

}  // namespace

void SettingsHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) {
    if (top.localIndex == kEl_qmVer && top.namespaceIndex == kNs_qm24) ReadProducerVersionSetting(importer);
    else ProtectionSettingsHandler(importer);
    return;
  }
  switch (top.localIndex) {
    case kEl_trackRevisions: MarkHandled(importer); SetBit(importer.m_revisionFlags, 0x1, ReadValOnOff(importer)); break;
    case kEl_doNotTrackFormatting: MarkHandled(importer); SetBit(importer.m_revisionFlags, 0x2, ReadValOnOff(importer)); break;
    case kEl_doNotTrackMoves: MarkHandled(importer); SetBit(importer.m_revisionFlags, 0x4, ReadValOnOff(importer)); break;
    case kEl_bordersDoNotSurroundHeader:
      MarkHandled(importer);
      SetBit(importer.m_pageBorderOptions, 0x2, !ReadValOnOff(importer));
      break;
    case kEl_bordersDoNotSurroundFooter:
      MarkHandled(importer);
      SetBit(importer.m_pageBorderOptions, 0x4, !ReadValOnOff(importer));
      break;
    case kEl_evenAndOddHeaders: MarkHandled(importer); SetBit(importer.m_stateFlags, kEvenAndOddHeaders, ReadValOnOff(importer)); break;
    case kEl_decimalSymbol: MarkHandled(importer); ReadFirstCharacter(importer, importer.m_decimalSymbol); break;
    case kEl_listSeparator: MarkHandled(importer); ReadFirstCharacter(importer, importer.m_listSeparator); break;
    case kEl_defaultTabStop: ReadDefaultTabStop(importer); break;
    case kEl_compat: PushHandler(importer, CompatibilityHandler, RestoreHandler); break;
    case kEl_footnotePr: ReadFootnoteProperties(importer, importer.m_footnoteProperties); break;
    case kEl_clrSchemeMapping: ReadColorSchemeMapping(importer); break;
    default: ProtectionSettingsHandler(importer); break;
  }
}

namespace {

void SettingsRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_settings)) PushHandler(importer, SettingsHandler, RestoreHandler);
}

}  // namespace

void ReadSettingsPart(CWpxImporter& importer) {
  ReadKnownPart(importer, kSettingsSlot, kPartSettings, SettingsRootHandler);
  // With or without settings the document record gets its note numbering.
  ApplyFootnoteNumbering(importer, importer.m_footnoteProperties);
}

}  // namespace ql
