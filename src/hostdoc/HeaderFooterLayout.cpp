// HeaderFooterLayout.cpp - measuring headers and footers through the host window and
// placing their frames.
#include "hostdoc/HeaderFooterLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "frame/CGlobalMem.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "platform/GlobalMemory.h"
#include "platform/HostWindow.h"

namespace ql {

namespace {

using State = HeaderFooterLayoutState;

constexpr std::uint32_t kMeasureMessage = 0x0514;
// Marks a percentage the frame does not have. It has to be tested before scaling, since as a
// number it would be a huge negative share.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);
// Percentages are kept in thousandths of a percent: 50000 of a width of 9000 gives 4500.
constexpr std::int32_t kPercentBase = 100000;

// Saturates instead of wrapping, so extreme sizes from a document end at the 32-bit limits and
// keep their sign.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// a x b / c rounded as MulDiv, over 64 bits so large differences do not wrap.
std::int32_t Scale(std::int64_t a, std::int32_t b, std::int32_t c) {
  // A zero divisor gives 0 rather than a fault. Otherwise a is clamped first so that the product
  // fits 64 bits, and half the divisor is added to the absolute value, which rounds halves away
  // from zero: -5 x 1 / 2 gives -3.
  if (c == 0) return 0;
  const std::int64_t p = std::int64_t(Clamp32(a)) * b;
  const std::int64_t d = std::abs(std::int64_t(c));
  const std::int64_t q = (std::abs(p) + d / 2) / d;
  return Clamp32((p < 0) != (c < 0) ? -q : q);
}

// Margins wider than the page leave a width of 0, never a negative one.
std::int32_t TextWidth(const SectionRecord& s) {
  return Clamp32(std::max<std::int64_t>(0, std::int64_t(s.pageWidth) - s.leftMargin - s.rightMargin));
}

// Slots 0 and 2 are laid out as even pages, where the mirrored alignments and margins change
// sides.
bool IsEvenSlot(std::uint32_t slot) { return slot == 0 || slot == 2; }

// The frame's anchored record in the slot's list, or empty.
std::span<std::uint8_t> RecordOf(SectionRecord* section, std::uint32_t slot, const CFIShape* frame) {
  // layoutWord3 is a 1-based position in the slot's records, and 0 means the frame has none. A
  // returned span holds at least a full header, so callers may read and write header fields
  // without another check.
  if (slot >= SectionRecord::kSlots || frame->layoutWord3 == 0) return {};
  auto& records = section->slotObjects[slot];
  if (frame->layoutWord3 > records.size()) return {};
  CSharedBuffer& r = records[frame->layoutWord3 - 1];
  if (r.Size() < objrec::kV2HeaderSize) return {};
  return {r.Data(), static_cast<std::size_t>(r.Size())};
}

// The record's anchor block, when it is whole and inside the record.
std::span<std::uint8_t> AnchorBlockOf(std::span<std::uint8_t> record) {
  // The caller must pass a record at least as long as its header. Both lengths are widened to 64
  // bits so that the sums below cannot wrap on large values.
  const std::uint64_t length = le::U32(record, objrec::kV2AnchorBlockLength);
  const std::uint64_t rest = le::U32(record, objrec::kV2RestLength);
  if (length < objrec::kAnchorBlockHead || length > record.size() || rest < length ||
      objrec::kV2HeaderSize + rest > record.size())
    return {};
  // The anchor block is the tail of the data after the header. With a rest of 200 bytes and a
  // block of 60, it starts 140 bytes past the header. The test that rest is not below length keeps
  // this offset from going under the header.
  return record.subspan(static_cast<std::size_t>(objrec::kV2HeaderSize + rest - length), static_cast<std::size_t>(length));
}

// The frame and all its children; an explicit stack, since nesting comes from the document.
template <class Visit>
void ForFrameTree(CFIShape* frame, Visit&& visit) {
  // A frame is visited before its children, and siblings from last to first. The visitors here
  // change each frame from its own rect and shared arguments, so this order does not affect the
  // result.
  std::vector<CFIShape*> stack{frame};
  while (!stack.empty()) {
    CFIShape* f = stack.back();
    stack.pop_back();
    if (!f) continue;
    visit(f);
    for (const auto& child : f->children) stack.push_back(child.get());
  }
}

// Stretches a whole frame tree along one axis around origin, changing both the rects and the
// anchor sizes in the records. Going from 200 to 300 with origin 100, a child at 150 with length
// 40 moves to 175 and becomes 60 long. The outer frame stays put because callers pass its own
// start as origin.
void ScaleFrame(SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t newLength,
                std::int32_t oldLength, std::int32_t origin, bool horizontal) {
  ForFrameTree(frame, [&](CFIShape* f) {
    std::int32_t& start = horizontal ? f->rect.left : f->rect.top;
    std::int32_t& end = horizontal ? f->rect.right : f->rect.bottom;
    std::int64_t length = std::int64_t(end) - start;
    if (oldLength == 0) {
      // Nothing to scale from: the frame takes the new length where it stands.
      length = newLength;
    } else {
      if (start != origin) start = Clamp32(origin + std::int64_t(Scale(std::int64_t(start) - origin, newLength, oldLength)));
      length = length == oldLength ? newLength : Scale(length, newLength, oldLength);
    }
    end = Clamp32(std::int64_t(start) + length);
    const auto record = RecordOf(section, slot, f);
    // A frame without a record still has its rect scaled, so later placement works with the new
    // size.
    if (record.empty()) return;
    const auto anchor = AnchorBlockOf(record);
    // The version-2 header has no size fields: without an anchor block the size stays.
    if (!anchor.empty())
      le::PutU32(anchor, horizontal ? objrec::kAnchorWidth : objrec::kAnchorHeight,
                 static_cast<std::uint32_t>(std::max<std::int64_t>(0, length)));
  });
}

// Writes rect position plus delta into the records and leaves the rects alone. Placing a frame
// twice therefore does not add up two moves, and children keep their distance from the outer frame
// because all get the same delta.
void MoveFrame(SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t delta, bool horizontal) {
  ForFrameTree(frame, [&](CFIShape* f) {
    const std::int64_t position = std::int64_t(horizontal ? f->rect.left : f->rect.top) + delta;
    const auto record = RecordOf(section, slot, f);
    if (position == 0 || record.empty()) return;
    // The horizontal field is only 16 bits wide, so the position is clamped to its range: 40000 is
    // stored as 32767 instead of wrapping to a negative value. The vertical field has 32 bits.
    if (horizontal)
      le::PutU16(record, objrec::kV2X,
                 static_cast<std::uint16_t>(std::clamp<std::int64_t>(position, std::numeric_limits<std::int16_t>::min(),
                                                                     std::numeric_limits<std::int16_t>::max())));
    else
      le::PutU32(record, objrec::kV2Y, static_cast<std::uint32_t>(Clamp32(position)));
  });
}

// Where an aligned frame of size w starts in an area.
struct Area {
  std::int64_t start = 0, size = 0;
};
// Alignment 0 keeps the frame's own offset, 1 is the start, 2 the centre and 3 the end; other
// values use the percentage. In an area from 0 to 9000, a frame 2000 wide is centred at 3500 and
// ends flush from 7000, while 25000 percent units put it at 2250.
std::int64_t Align(const Area& a, std::int32_t alignment, std::int32_t offset, std::int32_t w, std::int32_t percent) {
  switch (alignment) {
    case 0: return a.start + offset;
    case 1: return a.start;
    case 2: return a.start + (a.size - w) / 2;
    case 3: return a.start + a.size - w;
    default: return percent == kUnset ? a.start : a.start + Scale(a.size, percent, kPercentBase);
  }
}

// The base length for a width given as a percentage. Kinds 4 and 5 are mirrored margins: 4 is the
// left margin on an odd page and the right one on an even page, and 5 is the reverse.
std::int32_t PageReference(const State& st, std::uint32_t kind, bool even) {
  switch (kind) {
    case 0: return st.textWidth;
    case 1: return st.pageWidth;
    case 2: return st.leftMargin;
    case 3: return st.rightMargin;
    case 4: return even ? st.rightMargin : st.leftMargin;
    default: return even ? st.leftMargin : st.rightMargin;
  }
}

}  // namespace

// Asks the host window how tall the block becomes at the section's text width. The block and the
// document data go into one global memory block, and the host answers through a rectangle. 0
// stands for no block, no window or any failure, so callers need no error path.
std::int32_t CWpxImporter::MeasureBlockHeight(const TBlock* block) {
  if (!block || !m_hostWindow) return 0;
  try {
    // The width comes from m_currentSection, so the layout must set it before measuring; with no
    // section the host is given a width of 0.
    const std::int32_t width = m_currentSection ? TextWidth(*m_currentSection) : 0;
    const std::span<const std::uint8_t> bytes = block->m_bytes.Bytes();
    // The parts are a 14-byte head, the block, 4 zero bytes, the document data and 2 closing zero
    // bytes. The gaps rely on the memory being allocated zeroed.
    const std::size_t size = 14 + bytes.size() + 4 + m_docData->SerializedSize() + 2;
    CGlobalMem memory;
    auto* p = static_cast<std::uint8_t*>(memory.AllocateLocked(size, platform::kGMEM_MOVEABLE | platform::kGMEM_ZEROINIT));
    const std::span<std::uint8_t> out(p, size);
    le::PutU16(out, 0, static_cast<std::uint16_t>(m_hostVersion));
    le::PutU16(out, 2, 1);
    le::PutU32(out, 4, 14);
    if (!bytes.empty()) std::memcpy(p + 14, bytes.data(), bytes.size());
    const std::size_t docAt = 14 + bytes.size() + 4;
    const auto rest = m_docData->Serialize(out.subspan(docAt));
    // Exactly the 2 closing bytes must be left over. Anything else means that Serialize did not
    // write the size announced by SerializedSize, and the host is not asked.
    if (rest.size() != 2) return 0;
    // The memory is unlocked before the send because the host receives the handle, not the
    // pointer.
    memory.Unlock();
    // SendMessage returns only after the window has handled the message, so the address of this
    // local rectangle stays valid for the host.
    platform::Rect rect{0, 0, width, 0};
    const std::intptr_t answer = platform::SendMessage(m_hostWindow, kMeasureMessage,
                                                       reinterpret_cast<std::uintptr_t>(memory.Handle()),
                                                       reinterpret_cast<std::intptr_t>(&rect));
    // Only the low 16 bits of the answer count as success, and an empty or inverted rectangle
    // gives no height either.
    if ((answer & 0xFFFF) == 0 || rect.bottom <= rect.top) return 0;
    return Clamp32(std::int64_t(rect.bottom) - rect.top);
  } catch (const std::exception&) {
    // Measuring is a courtesy of the host: any failure, memory included, means no height.
    return 0;
  }
}

// The section's address is the cache key, so a change to the sizes of the same section goes
// unnoticed until the state is reset, as PreparePageAreas does.
void SetLayoutGeometry(State& st, const SectionRecord& s) {
  if (st.geometrySection == &s) return;
  st.geometrySection = &s;
  st.pageWidth = Clamp32(s.pageWidth);
  st.pageHeight = Clamp32(s.pageHeight);
  st.leftMargin = Clamp32(s.leftMargin);
  st.topMargin = Clamp32(s.topMargin);
  st.rightMargin = Clamp32(s.rightMargin);
  st.bottomMargin = Clamp32(s.bottomMargin);
  st.textWidth = TextWidth(s);
  st.columnCount = s.columnCount;
}

// Starts a fresh state for one header and footer pair. It returns false when a slot is out of
// range or neither slot is active, and then there is nothing to lay out. A slot without blocks
// counts as known at once, so no frame waits for its height.
bool PreparePageAreas(State& st, const SectionRecord& s, std::uint32_t headerSlot, std::uint32_t footerSlot) {
  st = State();
  if (headerSlot >= SectionRecord::kSlots || footerSlot >= SectionRecord::kSlots) return false;
  if (!s.slotBlocks[headerSlot].empty())
    st.flags |= State::kHeaderBlocks | ((s.slotMask & sec::kBlockFlag[headerSlot]) ? State::kHeaderActive : 0);
  else
    st.flags |= State::kHeaderKnown;
  if (!s.slotBlocks[footerSlot].empty())
    st.flags |= State::kFooterBlocks | ((s.slotMask & sec::kBlockFlag[footerSlot]) ? State::kFooterActive : 0);
  else
    st.flags |= State::kFooterKnown;
  if (!(st.flags & (State::kHeaderActive | State::kFooterActive))) return false;
  SetLayoutGeometry(st, s);
  st.headerTop = Clamp32(s.headerDistance);
  st.footerLine = Clamp32(std::int64_t(st.pageHeight) - s.footerDistance);
  // These areas are provisional and treat header and footer as having no height;
  // MeasureHeaderFooter corrects them. With page height 15840, bottom margin 1440 and footer
  // distance 720, the footer line is 15120, the body ends at 14400 and the bottom area is 1440.
  st.bodyTop = std::max(st.headerTop, st.topMargin);
  st.bodyBottom = Clamp32(std::min<std::int64_t>(std::int64_t(st.pageHeight) - st.bottomMargin, st.footerLine));
  st.bodyHeight = Clamp32(std::int64_t(st.bodyBottom) - st.bodyTop);
  st.bottomAreaHeight = Clamp32(std::int64_t(st.pageHeight) - st.bodyBottom);
  st.flags |= State::kAreasComputed;
  // The footer is requested up front because vertical positions in it are stored relative to
  // footerTop, which only measuring provides. The header's height waits until a frame needs it.
  if (st.flags & State::kFooterActive) st.flags |= State::kFooterRequested;
  return true;
}

// Serves the pending requests and returns true only if a height was newly measured, which tells
// the caller that waiting frames can be tried again. The slots must already have passed the range
// check in PreparePageAreas.
bool MeasureHeaderFooter(CWpxImporter* importer, SectionRecord* section, std::uint32_t headerSlot,
                         std::uint32_t footerSlot) {
  State& st = importer->m_headerFooterLayout;
  const auto first = [&](std::uint32_t slot) -> const TBlock* {
    const auto& blocks = section->slotBlocks[slot];
    return blocks.empty() ? nullptr : blocks.front().get();
  };
  bool measured = false;
  if ((st.flags & State::kHeaderRequested) && !(st.flags & State::kHeaderKnown)) {
    st.headerHeight = importer->MeasureBlockHeight(first(headerSlot));
    st.headerBottom = Clamp32(std::int64_t(st.headerTop) + st.headerHeight);
    // A tall header pushes the body down. With header top 720, height 900 and top margin 1440, the
    // body starts at 1620; a height of 500 would leave it at 1440.
    st.bodyTop = std::max(st.headerBottom, st.topMargin);
    st.bodyHeight = Clamp32(std::int64_t(st.bodyBottom) - st.bodyTop);
    // Set even when the measured height is 0, so a host that gives no answer is not asked again
    // and no frame keeps waiting.
    st.flags |= State::kHeaderKnown;
    measured = true;
  }
  st.flags &= ~State::kHeaderRequested;
  if ((st.flags & State::kFooterRequested) && !(st.flags & State::kFooterKnown)) {
    st.footerHeight = importer->MeasureBlockHeight(first(footerSlot));
    st.footerTop = Clamp32(std::int64_t(st.footerLine) - st.footerHeight);
    // A tall footer pushes the body up. In the example of page height 15840, a footer of 1000
    // starts at 14120, so the body ends there and not at 14400.
    st.bodyBottom = Clamp32(std::min<std::int64_t>(std::int64_t(st.pageHeight) - st.bottomMargin, st.footerTop));
    st.bodyHeight = Clamp32(std::int64_t(st.bodyBottom) - st.bodyTop);
    st.bottomAreaHeight = Clamp32(std::int64_t(st.pageHeight) - st.bodyBottom);
    st.flags |= State::kFooterKnown;
    measured = true;
  }
  st.flags &= ~State::kFooterRequested;
  return measured;
}

// Prepares the areas, measures what is already requested, then places each active slot's frames,
// horizontally first because that needs no heights. Vertical placement may find a height missing
// and request it; the height is then measured and that slot gets a second vertical pass. Heights
// found for the header are reused for the footer.
void LayoutHeaderFooterFrames(CWpxImporter* importer, SectionRecord* section, std::uint32_t headerSlot,
                              std::uint32_t footerSlot) {
  State& st = importer->m_headerFooterLayout;
  importer->m_currentSection = section;
  if (!PreparePageAreas(st, *section, headerSlot, footerSlot)) return;
  MeasureHeaderFooter(importer, section, headerSlot, footerSlot);
  for (const auto& [slot, header] : {std::pair{headerSlot, true}, std::pair{footerSlot, false}}) {
    if (!(st.flags & (header ? State::kHeaderActive : State::kFooterActive))) continue;
    PlaceFramesHorizontally(importer, section, slot);
    PlaceFramesVertically(importer, section, slot, header);
    const bool requested = st.flags & (State::kHeaderRequested | State::kFooterRequested);
    if (requested && MeasureHeaderFooter(importer, section, headerSlot, footerSlot)) {
      // Only the frames that waited for a height are placed again.
      st.flags &= ~State::kAreasComputed;
      // With kAreasComputed cleared, ready() turns away frames that need only the page areas and
      // were handled in the first pass. The flag is restored afterwards for the next slot.
      PlaceFramesVertically(importer, section, slot, header);
      st.flags |= State::kAreasComputed;
    }
  }
}

// Works out the horizontal surroundings of an anchor position: its paragraph's indents and
// direction, and the usable width of the table cell around it. Without a block, or when no
// paragraph holds the position, the area is the full text width.
void PrepareAnchorContext(State& st, const SectionRecord& section, std::uint32_t, const TBlock* block,
                          std::uint32_t position) {
  SetLayoutGeometry(st, section);
  // Consecutive frames at the same anchor reuse the result. A null block does not count as a
  // match, so it goes on to reset the fields.
  if (st.anchorBlock == block && st.anchorPosition == position && block) return;
  st.anchorBlock = block;
  st.anchorPosition = position;
  st.paragraphFirst = 0;
  st.areaLeft = 0;
  st.areaRight = st.textWidth;
  st.leftIndent = st.rightIndent = st.firstLineIndent = 0;
  st.cellOffset = st.cellRight = 0;
  st.cellInsets = {};
  st.flags &= ~State::kAnchorFlags;
  if (!block) return;
  std::vector<std::uint8_t> copy(block->m_bytes.Bytes().begin(), block->m_bytes.Bytes().end());
  TextBlockView view;
  view.Parse(copy);
  const auto paraRuns = view.Records(BlockSection::kParaRuns);
  const auto paraFormats = view.Records(BlockSection::kParaFormats);
  bool found = false;
  for (std::size_t at = 0; at + blk::kParaRunSize <= paraRuns.size(); at += blk::kParaRunSize) {
    const std::uint16_t format = le::U16(paraRuns, at), first = le::U16(paraRuns, at + 2), last = le::U16(paraRuns, at + 4);
    // Both ends of a paragraph run are inclusive.
    if (position < first || position > last) continue;
    found = true;
    st.paragraphFirst = first;
    if (position == first) st.flags |= State::kAnchorParagraphStart;
    // Format numbers are 1-based, with 0 for none. A number beyond the table leaves the indents at
    // 0.
    if (format != 0 && std::size_t(format) * blk::kParaFormatSize <= paraFormats.size()) {
      const auto f = paraFormats.subspan((format - 1u) * blk::kParaFormatSize, blk::kParaFormatSize);
      if (le::U16(f, 0) & 0x100) st.flags |= State::kAnchorRightToLeft;
      st.leftIndent = le::I16(f, 2);
      st.rightIndent = le::I16(f, 4);
      st.firstLineIndent = le::I16(f, 6);
    }
    break;
  }
  if (!found) return;
  if (!(view.Flags1() & blk::kTables)) return;
  const auto tables = view.Records(BlockSection::kTables);
  const auto props = view.Records(BlockSection::kTableProps);
  std::size_t at = 0;
  for (std::uint32_t t = 0; t < view.Section(BlockSection::kTables).count; ++t) {
    const std::uint32_t cells = std::uint32_t(le::U16(tables, at)) * le::U16(tables, at + 2);
    at += blk::kTableHeadSize;
    for (std::uint32_t c = 0; c < cells; ++c, at += blk::kCellSize) {
      const auto cell = tables.subspan(at, blk::kCellSize);
      const std::uint16_t first = le::U16(cell, 0), last = le::U16(cell, 2);
      // A cell whose first position lies after its last covers no text and is passed over.
      if (first > last || position < first || position > last) continue;
      st.flags |= State::kAnchorInCell;
      if (position == first) st.flags |= State::kAnchorCellStart;
      // Offsets add up when the cells of several tables cover the position, while the right edge
      // is taken from the latest match. Cells at 2000 and then 500 with width 1500 give an offset
      // of 2500 and a right edge of 4000.
      st.cellOffset = Clamp32(std::int64_t(st.cellOffset) + le::I32(cell, 4));
      st.cellRight = Clamp32(std::int64_t(st.cellOffset) + le::U32(cell, 8));
      const std::uint16_t index = le::U16(cell, 12);
      if (index != 0 && std::size_t(index) * blk::kTablePropsSize <= props.size())
        for (std::size_t i = 0; i < 8; ++i)
          st.cellInsets[i] = le::I16(props, (index - 1u) * blk::kTablePropsSize + 2 * i);
      // The skip counts the current cell too, because break bypasses the loop's own step. A match
      // at cell 2 of 6 moves on by 4 cells, to the next table's head.
      at += std::size_t(cells - c) * blk::kCellSize;  // the rest of this table is passed over
      break;
    }
  }
  if (st.flags & State::kAnchorInCell) {
    // Insets 0 and 4 narrow the cell from the left, 2 and 6 from the right. A cell from 2500 to
    // 4000 with insets 0 and 2 at 100 and the others at 0 leaves 2600 to 3900. Insets larger than
    // the cell give an empty area, not a negative one.
    st.areaLeft = Clamp32(std::int64_t(st.cellInsets[4]) + st.cellInsets[0] + st.cellOffset);
    st.areaRight = std::max(Clamp32(std::int64_t(st.cellRight) - st.cellInsets[2] - st.cellInsets[6]), st.areaLeft);
  }
}

// Positions count from the left edge of the text, so the page itself starts at minus the left
// margin. On a page 12240 wide with margins of 1440, a frame 2000 wide aligned to the page's right
// edge gets -1440 + 12240 - 2000 = 8800.
void PlaceFramesHorizontally(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot) {
  State& st = importer->m_headerFooterLayout;
  SetLayoutGeometry(st, *section);
  const bool even = IsEvenSlot(slot);
  const TBlock* block = section->slotBlocks[slot].empty() ? nullptr : section->slotBlocks[slot].front().get();
  const auto frames = section->slotFrames[slot];  // the list may not change under the loop
  for (const auto& holder : frames) {
    CFIShape* f = holder.get();
    if (!f) continue;
    std::int32_t w = Clamp32(std::int64_t(f->rect.right) - f->rect.left);
    // The percentage width is applied before the position, since centring and right alignment
    // depend on the final width. Scaling keeps the left edge, so the offset used below stays
    // valid.
    if (f->pctWidth != kUnset && f->sizeRelFromH <= 5) {
      const std::int32_t width = Scale(PageReference(st, f->sizeRelFromH, even), f->pctWidth, kPercentBase);
      if (width > 0 && width != w) {
        ScaleFrameWidth(importer, section, slot, f, width, w, f->rect.left);
        w = width;
      }
    }
    std::int64_t x = 0;
    const std::int32_t a = f->posAlignH;
    switch (f->posRelFromH) {
      case 0: case 1: case 2: {
        // Only this reference looks at the anchor, because a frame in a table cell is aligned
        // within the cell.
        if (f->posRelFromH == 2) PrepareAnchorContext(st, *section, slot, block, f->anchorCharPos);
        const Area area = f->posRelFromH == 0   ? Area{0, st.textWidth}
                          : f->posRelFromH == 1 ? Area{-std::int64_t(st.leftMargin), st.pageWidth}
                                                : Area{st.areaLeft, std::int64_t(st.areaRight) - st.areaLeft};
        // Alignments 4 and 5 depend on the page side: 4 is the left on odd pages and the right on
        // even ones, 5 the opposite.
        const std::int32_t aligned = a == 4 ? (even ? 3 : 1) : a == 5 ? (even ? 1 : 3) : a;
        x = Align(area, aligned, f->rect.left, w, f->posPctH);
        break;
      }
      case 4: case 5: case 6: case 7: {
        // Code 6 is the outside margin, 7 the inside one: on an even page the outside is
        // the left margin.
        const bool left = f->posRelFromH == 4 || (f->posRelFromH == 6 && even) || (f->posRelFromH == 7 && !even);
        const Area area = left ? Area{-std::int64_t(st.leftMargin), st.leftMargin} : Area{st.textWidth, st.rightMargin};
        const std::int32_t aligned = a == 4 ? (even ? 1 : 3) : a == 5 ? (even ? 3 : 1) : a;
        x = Align(area, aligned, f->rect.left, w, f->posPctH);
        break;
      }
      case 3: {
        PrepareAnchorContext(st, *section, slot, block, f->anchorCharPos);
        // The reference is where the paragraph's first line starts. Indents of 720 and -360 in an
        // area from 0 to 9360 give 360, or 9000 when the paragraph runs right to left.
        const std::int64_t indent = std::int64_t(st.leftIndent) + st.firstLineIndent;
        const std::int64_t ref = (st.flags & State::kAnchorRightToLeft) ? st.areaRight - indent : st.areaLeft + indent;
        switch (a) {
          case 0: x = ref + f->rect.left; break;
          case 2: x = ref - w / 2; break;
          case 3: x = ref - w; break;
          case 4: case 5: x = even ? ref : ref - w; break;
          default: x = ref; break;
        }
        break;
      }
      default: continue;
    }
    MoveFrameHorizontally(importer, section, slot, f, Clamp32(x - f->rect.left));
  }
}

// Works in page coordinates from the top of the page. A frame whose area depends on an unmeasured
// height is skipped and the height requested, so the caller must measure and call again.
void PlaceFramesVertically(CWpxImporter* importer, SectionRecord* section, std::uint32_t slot, bool header) {
  State& st = importer->m_headerFooterLayout;
  const bool even = IsEvenSlot(slot);
  const auto frames = section->slotFrames[slot];
  enum Need : std::uint32_t { kNone = 0, kHeader = 1, kFooter = 2, kAreas = 4 };
  // False, with the missing heights requested, when the frame has to wait.
  const auto ready = [&](std::uint32_t need) {
    bool ok = true;
    if ((need & kHeader) && !(st.flags & State::kHeaderKnown)) {
      st.flags |= State::kHeaderRequested;
      ok = false;
    }
    if ((need & kFooter) && !(st.flags & State::kFooterKnown)) {
      st.flags |= State::kFooterRequested;
      ok = false;
    }
    // Missing areas request nothing: the flag is down only during the caller's second pass, where
    // such frames are meant to be skipped.
    if ((need & kAreas) && !(st.flags & State::kAreasComputed)) ok = false;
    return ok;
  };
  for (const auto& holder : frames) {
    CFIShape* f = holder.get();
    if (!f) continue;
    std::int32_t h = Clamp32(std::int64_t(f->rect.bottom) - f->rect.top);
    if (f->pctHeight != kUnset && f->sizeRelFromV <= 5) {
      // The body height depends on both header and footer, so this kind waits for the two of them.
      if (!ready(f->sizeRelFromV == 0 ? kHeader | kFooter : kAreas)) continue;
      std::int32_t ref = 0;
      switch (f->sizeRelFromV) {
        case 0: ref = st.bodyHeight; break;
        case 1: ref = st.pageHeight; break;
        case 2: ref = st.bodyTop; break;
        case 3: ref = st.bottomAreaHeight; break;
        case 4: ref = even ? st.bottomAreaHeight : st.bodyTop; break;
        default: ref = even ? st.bodyTop : st.bottomAreaHeight; break;
      }
      const std::int32_t height = Scale(ref, f->pctHeight, kPercentBase);
      if (height > 0 && height != h) {
        ScaleFrameHeight(importer, section, slot, f, height, h, f->rect.top);
        h = height;
      }
    }
    std::int32_t kind = f->posRelFromV;
    // Kinds 6 and 7 are mirrored and become the area above the body (4) or below it (5), depending
    // on the page side.
    if (kind == 6) kind = even ? 5 : 4;
    else if (kind == 7) kind = even ? 4 : 5;
    const std::int32_t a = f->posAlignV == 4 ? (even ? 3 : 1) : f->posAlignV == 5 ? (even ? 1 : 3) : f->posAlignV;
    Area area;
    std::uint32_t need = kNone;
    switch (kind) {
      case 0:
        area = {st.bodyTop, std::int64_t(st.bodyBottom) - st.bodyTop};
        // Only the edge in use has to be known: the frame's own offset and top alignment need the
        // body's top, bottom alignment just its bottom, and centring or a percentage both.
        need = a == 0 || a == 1 ? kHeader : a == 3 ? kFooter : kHeader | kFooter;
        break;
      case 1:
        area = {0, st.pageHeight};
        need = kAreas;
        break;
      case 4:
        area = {0, st.bodyTop};
        // This area starts at 0 whatever the header's height, so an offset or top alignment need
        // not wait for it.
        need = a == 0 || a == 1 ? kAreas : kHeader;
        break;
      case 5:
        area = {st.bodyBottom, std::int64_t(st.pageHeight) - st.bodyBottom};
        need = kFooter;
        break;
      default: continue;  // paragraph and line: the frame stays where it is
    }
    if (!ready(need)) continue;
    const std::int64_t y = Align(area, a, f->rect.top, h, f->posPctV);
    // The stored position is relative to the header's or footer's top. A frame at 14400 in a
    // footer starting at 14120 is stored as 280.
    MoveFrameVertically(importer, section, slot, f, Clamp32(y - f->rect.top - (header ? st.headerTop : st.footerTop)));
  }
}

// oldLength must be the frame's current width, as the ratio for the whole tree comes from it.
void ScaleFrameWidth(CWpxImporter*, SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t newLength,
                     std::int32_t oldLength, std::int32_t origin) {
  ScaleFrame(section, slot, frame, newLength, oldLength, origin, true);
}
void ScaleFrameHeight(CWpxImporter*, SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t newLength,
                      std::int32_t oldLength, std::int32_t origin) {
  ScaleFrame(section, slot, frame, newLength, oldLength, origin, false);
}
// delta counts from the frame's rect, not from the position now in its record.
void MoveFrameHorizontally(CWpxImporter*, SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t delta) {
  MoveFrame(section, slot, frame, delta, true);
}
void MoveFrameVertically(CWpxImporter*, SectionRecord* section, std::uint32_t slot, CFIShape* frame, std::int32_t delta) {
  MoveFrame(section, slot, frame, delta, false);
}

}  // namespace ql
