// StyleRecord.h - one w:style of the styles part as the import keeps it: identity, references,
// formats and the property token lists of its properties and table-style conditions. The
// styles reader builds them, the style resolution completes them, the body reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "import/core/ImportFormats.h"
#include "import/core/PropertyTokens.h"

namespace ql {

// Importer state bits of the styles import (the reading bit 0x1 is TextFlow's kReadingStyles).
inline constexpr std::uint32_t kBuildingCharacterStyle = 0x2;  // a character style's host record
inline constexpr std::uint32_t kStylesUnavailable = 0x4;       // the style data were dropped
inline constexpr std::uint32_t kRecordingStyleMasks = 0x8;     // run readers mark the current style

// The property lists of a table style's conditions, a row of them per list kind. Most
// styles have no conditions and a table style uses few of the kinds, so a row is made at its
// first write; reading a row never written gives empty lists.
class ConditionTokenLists {
public:
  static constexpr std::size_t kConditions = 13, kKinds = 5;
  using Row = std::array<PropertyTokenList, kConditions>;

  ConditionTokenLists() = default;
  ConditionTokenLists(ConditionTokenLists&&) noexcept = default;
  ConditionTokenLists& operator=(ConditionTokenLists&&) noexcept = default;
  ConditionTokenLists(const ConditionTokenLists& other) { CopyFrom(other); }
  ConditionTokenLists& operator=(const ConditionTokenLists& other) {
    if (&other != this) CopyFrom(other);
    return *this;
  }

  Row& operator[](std::size_t kind) {
    std::unique_ptr<Row>& row = m_rows[kind];
    if (!row) row = std::make_unique<Row>();
    return *row;
  }
  const Row& operator[](std::size_t kind) const { return m_rows[kind] ? *m_rows[kind] : Empty(); }
  bool HasRow(std::size_t kind) const noexcept { return m_rows[kind] != nullptr; }

private:
  static const Row& Empty() {
    static const Row kEmpty{};
    return kEmpty;
  }
  void CopyFrom(const ConditionTokenLists& other) {
    for (std::size_t k = 0; k < kKinds; ++k)
      m_rows[k] = other.m_rows[k] ? std::make_unique<Row>(*other.m_rows[k]) : nullptr;
  }

  std::array<std::unique_ptr<Row>, kKinds> m_rows;
};

struct StyleRecord {
  static constexpr std::int32_t kCharacter = 0, kNumbering = 1, kParagraph = 2, kTable = 3, kOther = -1;
  // flags
  static constexpr std::uint32_t kCustom = 0x1, kDefault = 0x2, kRename = 0x4, kDefaultWithoutId = 0x8,
                                 kResolving = 0x20, kHostStyle = 0x40, kResolved = 0x80;
  // The body's tab-transfer marks: "toc 1" to "toc 9", "TOC Heading", and the transfer done.
  static constexpr std::uint32_t kTabTransfer = 0x200, kTabTransferIfRightMargin = 0x400, kTabTransferDone = 0x800;
  static constexpr std::size_t kConditions = 13;
  enum ListKind : std::size_t { kTableList, kRowList, kCellList, kParagraphList, kRunList, kListKinds };

  std::uint32_t styleId = 0;    // in the style-id atoms
  std::uint32_t name = 0;       // in the style-name atoms
  std::uint32_t basedOn = 0;    // 1-based records, 0 none
  std::uint32_t next = 0;
  std::uint32_t link = 0;
  std::uint32_t basedOnId = 0;  // in the style-reference atoms
  std::uint32_t nextId = 0;
  std::uint32_t linkId = 0;
  std::int32_t type = kParagraph;
  std::int32_t builtin = -1;
  std::uint32_t hostNumber = 0;
  std::uint32_t hostRecordOffset = 0;
  std::uint32_t flags = 0;
  ParagraphFormat paragraphFormat;
  CharacterFormat characterFormat;
  PropertyTokenList paragraphTokens;
  PropertyTokenList runTokens;
  std::uint32_t runMask = 0;   // the run properties its w:rPr gives (also inherited ones)
  std::uint32_t runMask2 = 0;  // their complex-script forms
  PropertyTokenList tableTokens;
  PropertyTokenList rowTokens;
  PropertyTokenList cellTokens;
  // Table-level union (table, row, cell lists), then one mask per list kind: the bit of each
  // condition whose list of that kind is not empty.
  std::uint32_t conditionUnion = 0;
  std::array<std::uint32_t, kListKinds> conditionMasks{};
  std::int32_t currentCondition = -1;
  ConditionTokenLists conditionTokens;
};
static_assert(ConditionTokenLists::kConditions == StyleRecord::kConditions &&
              ConditionTokenLists::kKinds == StyleRecord::kListKinds);

// Run property mask bits (first word); the second word has 0x1 cs fonts, 0x2 szCs, 0x4 bCs.
namespace runmask {
inline constexpr std::uint32_t kFonts = 0x1, kSize = 0x2, kBold = 0x4, kItalic = 0x8, kUnderline = 0x10,
                               kStrike = 0x20, kPosition = 0x40, kColor = 0x80, kShading = 0x100,
                               kLanguage = 0x200, kVertAlign = 0x400, kCaps = 0x800, kSpacing = 0x1000,
                               kScale = 0x2000, kNoteMark = 0x4000, kAll = 0x7FFF;
}  // namespace runmask

}  // namespace ql
