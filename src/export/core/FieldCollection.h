// FieldCollection.h - one field of a text block as the export writes it: the runs and
// characters it covers, its mark record (the data it carries) and whether it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ql {

class TextBlockView;

// Host field kinds the export knows.
namespace fieldkind {
inline constexpr std::uint8_t kAddress = 1, kBookmarkLink = 2, kPage = 3, kBookmarkRun = 4, kTyped = 7,
                              kInstruction = 8, kPageCount = 9, kCheckBox = 14, kDropDown = 15, kText = 16,
                              kDate = 17;
// Kinds whose fields have a mark record: 1 to 9, 14, 15 and 17.
constexpr bool HasMark(std::uint32_t kind) noexcept { return kind < 32 && ((0x2C3FEu >> kind) & 1u) != 0; }
}  // namespace fieldkind

struct ExportFieldRecord {
  // flags
  static constexpr std::uint32_t kEmptyRun = 0x1;        // its only run is empty
  static constexpr std::uint32_t kReachesBlockEnd = 0x2;
  static constexpr std::uint32_t kContinues = 0x4;       // into the next block (with 0x2)
  static constexpr std::uint32_t kTextFollows = 0x10;    // the next run carries no field and has text
  static constexpr std::uint32_t kSingleFieldMark = 0x20;

  std::span<const std::uint8_t> mark;  // the whole mark record, empty when none was found
  std::span<const std::uint8_t> data;  // behind its 14-byte header
  std::uint16_t id = 0;
  std::uint16_t tooltipString = 0;  // 1-based block string
  std::uint32_t value = 0;          // page fields: the number format in the high half
  std::uint32_t tooltip = 0;        // atom in the root's tooltip table, 0 none
  std::uint32_t type = 0;           // typed fields: the field type, 1 for a name the table lacks
  std::uint32_t dataUnits = 0;      // typed fields: the data's length in UTF-16 units
  std::uint32_t nameLength = 0;     // typed fields: the type name's length before trimming
  std::uint8_t kind = 0;            // 0: not written
  std::uint32_t firstRun = 0, lastRun = 0;  // 1-based
  std::uint32_t first = 0, last = 0;        // 1-based block positions
  std::uint32_t flags = 0;
  // A form field made a content control: its markup, range and table depth (controlFlags 8).
  std::u16string controlMarkup;
  std::uint32_t controlFlags = 0;
  std::uint32_t controlStart = 0, controlEnd = 0, controlDepth = 0;
};

// The text of a mark's data up to its first U+0000 within the data; false (and *out empty)
// when no U+0000 ends it there or the text is empty.
bool MarkText(std::span<const std::uint8_t> data, std::u16string* out);
// Every UTF-16 unit of a mark's data (an odd last byte is dropped).
std::u16string MarkUnits(std::span<const std::uint8_t> data);

// The field-argument form of the character at text[at] appended to *out; returns the
// position of the next character (at itself for U+0000 or the end).
std::size_t AppendEscapedFieldChar(std::u16string* out, std::u16string_view text, std::size_t at);

}  // namespace ql
