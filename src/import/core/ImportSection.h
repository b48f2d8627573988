// ImportSection.h - one section of the main document as the import reads it: the values of
// its w:sectPr and its header and footer part names. Its host record (hostdoc's
// SectionRecord, which the stream writer copies) is the importer's section of the same index.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hostdoc/SectionRecord.h"
#include "import/core/ImportFormats.h"
#include "import/parts/FootnoteProperties.h"

namespace Parsers {
class Element;
}  // namespace Parsers

namespace ql {

class CWpxImporter;

struct ImportSection {
  static constexpr std::uint32_t kTitlePage = 0x1;
  static constexpr std::uint32_t kEqualColumns = 0x2;
  static constexpr std::uint32_t kSeparator = 0x4;
  static constexpr std::uint32_t kRestartNumbering = 0x8;
  static constexpr std::uint32_t kNoEndnote = 0x10;
  static constexpr std::uint32_t kClosingParagraphHasText = 0x20;
  static constexpr std::size_t kMaxColumns = SectionRecord::kMaxColumns;

  std::uint32_t number = 0;
  std::uint32_t startType = 3;  // "nextPage"
  std::uint32_t pageHeight = 15840, pageWidth = 12240;
  std::int32_t left = 1800, top = 1440, right = 1800, bottom = 1440;
  std::uint32_t orientation = 1;  // "portrait"
  std::uint32_t pageNumberFormat = 13;
  std::uint32_t pageNumberStart = 1;
  Parsers::Element* endElement = nullptr;
  FootnoteProperties footnotes;
  std::uint32_t footnoteColumns = 0;
  std::uint32_t columnCount = 1;
  std::array<std::uint32_t, kMaxColumns> columnWidths{};
  std::array<std::uint32_t, kMaxColumns> columnSpacings{720};
  std::uint32_t headerDistance = 720, footerDistance = 720;
  std::array<std::u16string, SectionRecord::kSlots> partNames;  // by header and footer slot
  BorderSet pageBorders{kBorderStyleNone};
  std::uint32_t borderDisplay = 0;  // "allPages"
  std::uint32_t borderOffset = 1;   // "text"
  std::uint32_t borderZOrder = 1;   // "front"
  std::uint32_t flags = kEqualColumns;
  std::uint32_t firstPosition = 0, endPosition = 0;
};

// A new default section at the end of the list, current, ending at the last block element.
void NewSection(CWpxImporter& importer);
// A w:sectPr of the main story: a new section whose properties its children give.
void BeginSection(CWpxImporter& importer);
void SectionPropertiesHandler(CWpxImporter& importer);
void EndSectionProperties(CWpxImporter& importer);
// Checks the values and fills the host record.
void FinishSection(ImportSection& section, SectionRecord& host, std::uint32_t pageBorderOptions);
// The end of the main story's body: the default section when there is none, the last
// section's end, and the first section's page values in the document record.
void CloseSectionList(CWpxImporter& importer);

}  // namespace ql
