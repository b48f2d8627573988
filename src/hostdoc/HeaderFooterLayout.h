// HeaderFooterLayout.h - placing the frames of a section's headers and footers: the page's
// vertical areas, from the header and footer heights the host measures, and the resizing and
// moving of each frame against those areas, written into the frames' object records.
#pragma once

#include <array>
#include <cstdint>

namespace ql {

class CFIShape;
class CWpxImporter;
struct SectionRecord;
struct TBlock;

struct HeaderFooterLayoutState {
  // Bits of flags.
  static constexpr std::uint32_t kHeaderBlocks = 0x0001;
  static constexpr std::uint32_t kHeaderActive = 0x0002;
  static constexpr std::uint32_t kFooterBlocks = 0x0004;
  static constexpr std::uint32_t kFooterActive = 0x0008;
  static constexpr std::uint32_t kHeaderKnown = 0x0010;
  static constexpr std::uint32_t kHeaderRequested = 0x0020;
  static constexpr std::uint32_t kFooterKnown = 0x0040;
  static constexpr std::uint32_t kFooterRequested = 0x0080;
  static constexpr std::uint32_t kAnchorParagraphStart = 0x0100;
  static constexpr std::uint32_t kAnchorRightToLeft = 0x0200;
  static constexpr std::uint32_t kAnchorInCell = 0x0400;
  static constexpr std::uint32_t kAnchorCellStart = 0x0800;
  static constexpr std::uint32_t kAreasComputed = 0x1000;
  static constexpr std::uint32_t kAnchorFlags = 0x0F00;

  std::int32_t headerTop = 0, headerBottom = 0, headerHeight = 0;
  std::int32_t footerTop = 0, footerLine = 0, footerHeight = 0;
  std::int32_t bodyTop = 0, bodyBottom = 0, bodyHeight = 0;
  std::int32_t pageHeight = 0, bottomAreaHeight = 0;

  const SectionRecord* geometrySection = nullptr;  // the section the values below came from
  std::int32_t pageWidth = 0;
  std::int32_t leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
  std::int32_t textWidth = 0;
  std::uint32_t columnCount = 0;

  // The anchor context, made again for each new block or position.
  const TBlock* anchorBlock = nullptr;
  std::uint32_t anchorPosition = 0;
  std::uint32_t paragraphFirst = 0;
  std::int32_t areaLeft = 0, areaRight = 0;
  std::int32_t leftIndent = 0, rightIndent = 0, firstLineIndent = 0;
  std::int32_t cellOffset = 0, cellRight = 0;
  std::array<std::int16_t, 8> cellInsets{};

  std::uint32_t flags = 0;
};

// Measures, resizes and moves the frames of one header/footer pair of the section.
void LayoutHeaderFooterFrames(CWpxImporter* importer, SectionRecord* section, std::uint32_t headerSlot,
                              std::uint32_t footerSlot);
// Clears the state and sets up the page areas; false when neither slot is active.
bool PreparePageAreas(HeaderFooterLayoutState& state, const SectionRecord& section, std::uint32_t headerSlot,
                      std::uint32_t footerSlot);
void SetLayoutGeometry(HeaderFooterLayoutState& state, const SectionRecord& section);
// Performs the requested measurements; true when it measured anything.
bool MeasureHeaderFooter(CWpxImporter* importer, SectionRecord* section, std::uint32_t headerSlot,
                         std::uint32_t footerSlot);
void PlaceFramesHorizontally(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot);
void PlaceFramesVertically(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, bool header);
void PrepareAnchorContext(HeaderFooterLayoutState& state, const SectionRecord& section, std::uint32_t slot,
                          const TBlock* block, std::uint32_t position);
// Each changes the frame and its children and writes the result into their object records.
void ScaleFrameWidth(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, CFIShape* frame,
                     std::int32_t newLength, std::int32_t oldLength, std::int32_t origin);
void ScaleFrameHeight(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, CFIShape* frame,
                      std::int32_t newLength, std::int32_t oldLength, std::int32_t origin);
void MoveFrameHorizontally(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, CFIShape* frame,
                           std::int32_t delta);
void MoveFrameVertically(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, CFIShape* frame,
                         std::int32_t delta);

}  // namespace ql
