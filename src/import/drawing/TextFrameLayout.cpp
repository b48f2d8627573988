// TextFrameLayout.cpp - text frames as nested host document streams: the frame's document
// record, the stream in the importer's scratch block, the host window's measuring, and the
// record in each of the three placements.
#include "import/drawing/TextFrameLayout.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "frame/Errors.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlock.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/BlockObjectLayout.h"
#include "import/drawing/CFIShape.h"
#include "platform/GlobalMemory.h"
#include "platform/HostWindow.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using namespace objrec;

// Packs a frame's text blocks and its document record into one nested stream and writes that
// stream as a text-frame record. WriteRecord refreshes the frame's CDocData, builds the stream in
// m_textFrameStream, lets MeasureTextFrame adjust the frame, and then hands over to the inline,
// moving or floating writer, which copies the stream out. The scratch block is the shared state:
// it must be locked whenever the stream is read, and it is freed when WriteTextFrame ends.
// Measuring comes before the extents are taken, because it can move the frame's right and bottom
// edges.
constexpr std::uint32_t kBodyStory = 0;
constexpr std::size_t kStreamHeadSize = 14;  // version, block count, 14, no objects, 0
// The head, the u32 behind the blocks and the u16 section count; the record adds its own.
constexpr std::uint64_t kStreamFrameBytes = kStreamHeadSize + 4 + 2;
constexpr std::uint16_t kScale100 = 100;

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::uint32_t Extent32(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF)); }
std::uint16_t Side16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }
// Styles 1 to 3 store line style 64 and a third of the width; 0 and everything from 4 up store 32
// and the full width.
bool IsCompoundLine(std::uint32_t style) { return style >= 1 && style <= 3; }
bool IsInlineLike(const CFIShape& f) { return f.flags & (CFIShape::kInline | CFIShape::kStandsInText); }

// The frame's box as the nested document's page: insets as margins, fill as page colour,
// line as page border.
void SetDocDataFromFrame(CDocData& doc, const CFIShape& f) {
  doc.m_leftMargin = static_cast<std::int16_t>(Side16(f.insets.left));
  doc.m_topMargin = static_cast<std::int16_t>(Side16(f.insets.top));
  doc.m_rightMargin = static_cast<std::int16_t>(Side16(f.insets.right));
  doc.m_bottomMargin = static_cast<std::int16_t>(Side16(f.insets.bottom));
  // A colour with a nonzero top byte is no plain colour and becomes 0x80000000; 0x00336699 is
  // taken as it is.
  doc.m_pageColor = (f.fillColor >> 24) == 0 ? f.fillColor : 0x80000000u;
  doc.SetTailPresent();
  doc.m_tail.frameLineColor = f.lineColor;
  doc.m_tail.frameLineStyle = IsCompoundLine(f.lineStyle) ? 64 : 32;
  std::uint32_t width = (f.flags & CFIShape::kHasLine) ? f.lineWidth : 0;
  if (IsCompoundLine(f.lineStyle)) width /= 3;
  doc.m_frameLineWidth = Side16(width);
}

// A block with no characters (or no bytes at all) holds nothing to show, unless it holds
// field marks: a page number has no characters of its own.
bool IsEmptyBlock(const TBlock* b) {
  if (!b) return true;
  const auto bytes = b->m_bytes.Bytes();
  if (bytes.size() < 4) return true;
  if ((le::U32(bytes, 0) & 0xFFFF) != 0) return false;
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  TextBlockView view;
  view.Parse(copy);
  return view.Records(BlockSection::kMarks).empty();
}

// The character at 1-based position in the block's text, 0 outside it.
char16_t CharacterAt(const TBlock* b, std::uint32_t position) {
  const auto bytes = b->m_bytes.Bytes();
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  TextBlockView view;
  view.Parse(copy);
  const std::u16string_view text = view.Text();
  return position >= 1 && position <= text.size() ? text[position - 1] : char16_t(0);
}

// Builds the nested stream in the importer's scratch block, which stays locked; its size.
std::uint32_t BuildNestedStream(CWpxImporter& importer, const CFIShape& f) {
  const CDocData& doc = *f.docData;
  // Example: blocks of 100 and 50 bytes with a 200-byte document record give 20 + 200 + 150 = 370.
  // The blocks then start at 14 and 114, the zero u32 at 164, the record at 168 and the section
  // count at 368.
  std::uint64_t size = kStreamFrameBytes + doc.SerializedSize();
  for (const auto& b : f.textBlocks) size += b ? b->m_bytes.Size() : 0;
  if (f.textBlocks.size() > 0xFFFF || size > 0x7FFFFFFF) ThrowOutOfMemory();
  CGlobalMem& scratch = importer.m_textFrameStream;
  scratch.Free();
  // Zeroed memory is relied on: head bytes 8 to 13, the u32 behind the blocks and the closing
  // section count are not written below.
  auto* p = static_cast<std::uint8_t*>(
      scratch.AllocateLocked(static_cast<std::size_t>(size), platform::kGMEM_MOVEABLE | platform::kGMEM_ZEROINIT));
  const std::span<std::uint8_t> out(p, static_cast<std::size_t>(size));
  le::PutU16(out, 0, static_cast<std::uint16_t>(importer.m_hostVersion));
  le::PutU16(out, 2, static_cast<std::uint16_t>(f.textBlocks.size()));
  le::PutU32(out, 4, kStreamHeadSize);
  std::size_t at = kStreamHeadSize;
  for (const auto& b : f.textBlocks) {
    if (!b) continue;
    const auto bytes = b->m_bytes.Bytes();
    if (!bytes.empty()) std::memcpy(p + at, bytes.data(), bytes.size());
    at += bytes.size();
  }
  at += 4;  // no object records behind the blocks
  const auto rest = doc.Serialize(out.subspan(at));
  // Serialize returns the space it left. Exactly the two bytes of the section count must remain,
  // otherwise SerializedSize and the written record disagree and offsets derived from the size
  // would be wrong.
  if (rest.size() != 2) ThrowInternalError();
  return static_cast<std::uint32_t>(size);
}

// Valid only while the scratch block stays locked. The block is moveable and MeasureTextFrame may
// unlock it, so callers fetch the span again when they copy instead of keeping an earlier one.
std::span<const std::uint8_t> NestedStream(const CWpxImporter& importer, std::uint32_t size) {
  return {static_cast<const std::uint8_t*>(importer.m_textFrameStream.Locked()), size};
}

// The anchor block of a version-2 record, or empty when its lengths do not hold together.
std::span<std::uint8_t> AnchorBlockOf(CSharedBuffer& record) {
  const std::span<std::uint8_t> r(record.Data(), static_cast<std::size_t>(record.Size()));
  if (r.size() < kV2HeaderSize) return {};
  const std::uint64_t length = le::U32(r, kV2AnchorBlockLength), rest = le::U32(r, kV2RestLength);
  if (length < kAnchorBlockHead || rest < length || kV2HeaderSize + rest > r.size()) return {};
  // The anchor block is the tail of the rest: with a rest of 500 and a block of 120 it starts 380
  // bytes behind the header. Only its fixed head is returned.
  return r.subspan(static_cast<std::size_t>(kV2HeaderSize + rest - length), kAnchorBlockHead);
}

// A new body character at p: ranges and anchored records behind it move on by one.
void MoveBodyBehindInsert(CWpxImporter& importer, std::uint32_t p) {
  CDocData& doc = *importer.m_docData;
  std::vector<RangeRecord> ranges = doc.RangeRecords();
  bool moved = false;
  for (RangeRecord& r : ranges) {
    // A range holds characters start + 1 to end.
    if (r.end < p) continue;
    // With p = 10, a range 3 to 9 stays, 5 to 12 becomes 5 to 13, and 9 to 12, whose first
    // character is 10, becomes 10 to 13.
    ++r.end;
    if (std::uint64_t(r.start) + 1 >= p) ++r.start;
    moved = true;
  }
  if (moved) {
    const std::vector<std::u16string> names = doc.Names().Strings();
    doc.SetRangeRecords(ranges, names);
  }
  auto& records = importer.m_objectRecords;
  if (records.empty()) return;
  const auto anchorOf = [](CSharedBuffer& r) -> std::uint32_t {
    const auto block = AnchorBlockOf(r);
    return block.empty() ? 0 : le::U32(block, kAnchorCharPos);
  };
  // Shortcut resting on the table being in anchor order: if the last record lies before p, none
  // has to move.
  if (const std::uint32_t last = anchorOf(records.back()); last != 0 && last < p) return;
  bool reached = false;
  for (CSharedBuffer& r : records) {
    const std::uint32_t at = anchorOf(r);
    if (at == 0) continue;
    reached = reached || at >= p;
    if (reached) le::PutU32(AnchorBlockOf(r), kAnchorCharPos, at + 1);
  }
}

// The frame's names as the anchoring block's own strings (frames that do not float).
void InternFrameNames(CWpxImporter& importer, CFIShape& f, TBlock* block) {
  // With no names at all the flag stays clear. Otherwise it marks the atoms as strings of this
  // block rather than entries of the importer's tables, so it must be set together with the
  // interning.
  if (!f.nameAtom && !f.titleAtom && !f.descriptionAtom) return;
  f.flags |= CFIShape::kStringsInBlock;
  if (f.nameAtom) TextBlock::InternString(block, importer.m_objectNames.Strings(), &f.nameAtom);
  if (f.titleAtom) TextBlock::InternString(block, importer.m_objectTitles.Strings(), &f.titleAtom);
  if (f.descriptionAtom) TextBlock::InternString(block, importer.m_objectDescriptions.Strings(), &f.descriptionAtom);
}

// Reserves the version-1 header and body inside the text block and fills both in place. A span of
// another size than asked for means the block did not take the object, and false goes back before
// a byte is written.
bool WriteMovingWithText(CWpxImporter& importer, const CFIShape& f, TBlock* block, std::uint32_t size, std::uint32_t w,
                         std::uint32_t h) {
  const std::span<std::uint8_t> r = TextBlock::AddEmbeddedObject(block, size);
  if (r.size() != kV1HeaderSize + std::size_t(size)) return false;
  le::PutU16(r, kV1Description, static_cast<std::uint16_t>(f.descriptionAtom));
  le::PutU16(r, kV1Kind, static_cast<std::uint16_t>(CFIShape::kKindTextFrame));
  le::PutU16(r, kV1Wrap, ObjectWrapCode(f.wrapMode));
  le::PutU16(r, kV1AnchorPos, static_cast<std::uint16_t>(f.anchorCharPos));
  // The record's corner includes the wrap distance: a frame at 1000 with 150 on its left is stored
  // at 850.
  le::PutU32(r, kV1X, static_cast<std::uint32_t>(Clamp32(std::int64_t(f.layoutPos[0]) - f.wrapDistance.left)));
  le::PutU32(r, kV1Y, static_cast<std::uint32_t>(Clamp32(std::int64_t(f.layoutPos[1]) - f.wrapDistance.top)));
  le::PutU32(r, kV1Width, w);
  le::PutU32(r, kV1Height, h);
  le::PutU16(r, kV1ScaleX, kScale100);
  le::PutU16(r, kV1ScaleY, kScale100);
  le::PutU16(r, kV1Alignment, static_cast<std::uint16_t>(f.layoutWord1));
  const std::uint32_t sides[] = {f.wrapDistance.left, f.wrapDistance.top, f.wrapDistance.right, f.wrapDistance.bottom};
  for (std::size_t i = 0; i < 4; ++i) le::PutU16(r, kV1WrapDistance + 2 * i, Side16(sides[i]));
  le::PutU16(r, kV1Name, static_cast<std::uint16_t>(f.nameAtom));
  le::PutU32(r, kV1ZOrder, f.zOrder);
  le::PutU16(r, kV1Transparency, TransparencyOf(f.alpha));
  le::PutU16(r, kV1Title, static_cast<std::uint16_t>(f.titleAtom));
  le::PutU32(r, kV1BodyLength, size);
  const auto stream = NestedStream(importer, size);
  std::memcpy(r.data() + kV1HeaderSize, stream.data(), size);
  return true;
}

// Assembles header, stream and anchor block in a separate buffer. The anchor block goes last
// because AnchorBlockOf finds it by counting back from the end of the rest.
bool WriteFloating(CWpxImporter& importer, CFIShape& f, std::uint32_t size, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> anchor;
  const std::uint32_t anchorSize = BuildAnchorBlock(importer, &f, &anchor);
  le::PutU32(anchor, kAnchorWidth, w);
  le::PutU32(anchor, kAnchorHeight, h);
  const std::uint64_t total = kV2HeaderSize + std::uint64_t(size) + anchorSize;
  if (total > 0x7FFFFFFF) ThrowOutOfMemory();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(total), 0);
  const std::span<std::uint8_t> r(record);
  le::PutU32(r, kV2AnchorBlockLength, anchorSize);
  le::PutU16(r, kV2Kind, static_cast<std::uint16_t>(CFIShape::kKindTextFrame));
  le::PutU16(r, kV2Wrap, ObjectWrapCode(f.wrapMode));
  const bool body = f.storyKind == kBodyStory;
  if (body) {
    le::PutU16(r, kV2X, static_cast<std::uint16_t>(f.layoutPos[0]));
    le::PutU32(r, kV2Y, static_cast<std::uint32_t>(f.layoutPos[1]));
  }
  le::PutU16(r, kV2ScaleX, kScale100);
  le::PutU16(r, kV2Alignment, static_cast<std::uint16_t>(f.layoutWord1));
  le::PutU32(r, kV2RestLength, size + anchorSize);
  le::PutU16(r, kV2ScaleY, kScale100);
  const std::uint32_t sides[] = {f.wrapDistance.left, f.wrapDistance.top, f.wrapDistance.right, f.wrapDistance.bottom};
  for (std::size_t i = 0; i < 4; ++i) le::PutU16(r, kV2WrapDistance + 2 * i, Side16(sides[i]));
  const auto stream = NestedStream(importer, size);
  std::memcpy(record.data() + kV2HeaderSize, stream.data(), size);
  std::memcpy(record.data() + kV2HeaderSize + size, anchor.data(), anchorSize);
  // Header and footer records go to the current section under the frame's slot, with the result
  // kept in layoutWord3; body records join the table that MoveBodyBehindInsert walks.
  if (!body) {
    f.layoutWord3 = AddHeaderFooterObjectRecord(importer.m_currentSection, std::move(record), f.storySlot);
    return true;
  }
  CSharedBuffer buffer;
  buffer.Assign(record.data(), record.size());
  importer.m_objectRecords.push_back(std::move(buffer));
  return true;
}

bool WriteRecord(CWpxImporter& importer, CFIShape* f, TBlock* block) {
  if (!f->docData) MakeDocData(&importer, f);
  SetDocDataFromFrame(*f->docData, *f);
  // Decided on the first block alone, and before names are interned, so an empty frame leaves the
  // text block untouched.
  if (f->textBlocks.empty() || IsEmptyBlock(f->textBlocks.front().get())) return false;
  const bool floats = (f->flags & CFIShape::kFloating) && f->nestingLevel <= 1;
  // Comes before the writers because they store the atoms, which have to be the block's own by
  // then.
  if (!floats) InternFrameNames(importer, *f, block);
  const std::uint32_t size = BuildNestedStream(importer, *f);
  MeasureTextFrame(importer, f);
  // An exception during measuring can leave the stream unlocked between its unlock and relock, and
  // the code below reads it.
  if (!importer.m_textFrameStream.Locked()) importer.m_textFrameStream.Lock(true);
  if ((f->layoutFlags & CFIShape::kLayoutHasFields) && importer.m_clampFieldWidths) {
    auto* p = static_cast<std::uint8_t*>(importer.m_textFrameStream.Locked());
    // Just the blocks: the 370-byte example of BuildNestedStream gives 370 - 20 - 200 = 150 bytes.
    // The hook gets them writable and before the record is filled, so whatever it changes goes
    // into the record.
    const std::span<std::uint8_t> blocks(p + kStreamHeadSize, size - kStreamFrameBytes - f->docData->SerializedSize());
    importer.m_clampFieldWidths(importer, blocks, static_cast<std::uint32_t>(f->textBlocks.size()),
                                static_cast<std::uint32_t>(std::max<std::int32_t>(0, static_cast<std::int32_t>(f->textArea[0]))));
  }
  const std::uint32_t w = Extent32(std::int64_t(f->rect.right) - f->rect.left);
  const std::uint32_t h = Extent32(std::int64_t(f->rect.bottom) - f->rect.top);
  // An unfilled frame must not carry a leftover transparency into the record.
  if (!(f->flags & CFIShape::kHasFill)) f->alpha = 0;
  // Nesting is tested first, so even an inline frame at level 2 is written as moving with the
  // text.
  if (f->nestingLevel > 1 || (!IsInlineLike(*f) && !floats)) return WriteMovingWithText(importer, *f, block, size, w, h);
  if (IsInlineLike(*f)) {
    const std::span<std::uint8_t> data = InsertInlineTextFrame(importer, f, block, size);
    if (data.size() < size) ThrowInternalError();
    const auto stream = NestedStream(importer, size);
    std::memcpy(data.data(), stream.data(), size);
    return true;
  }
  return WriteFloating(importer, *f, size, w, h);
}

}  // namespace

std::span<std::uint8_t> InsertInlineTextFrame(CWpxImporter& importer, CFIShape* f, TBlock* block, std::uint32_t dataSize) {
  // A placeholder the story never wrote (its text was not taken there) cannot be replaced:
  // the record gets a character of its own.
  if ((f->layoutFlags & 1) && CharacterAt(block, f->anchorCharPos) != blk::kAnchorFirst) f->layoutFlags &= ~1u;
  // Replacing the placeholder keeps the character count, so positions behind it move only for a
  // new character of the body. anchorCharPos counts within the block: 5 in a block with
  // m_firstChar 100 becomes body position 105.
  if (f->storyKind == kBodyStory && !(f->layoutFlags & 1))
    MoveBodyBehindInsert(importer, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                       std::uint64_t(f->anchorCharPos) + block->m_firstChar, 0xFFFFFFFFu)));
  const std::span<std::uint8_t> r = InsertInlineFrameObject(block, f, dataSize);
  if (r.size() < kV0HeaderSize + std::size_t(dataSize)) ThrowInternalError();
  le::PutU32(r, kV0Kind, CFIShape::kKindTextFrame);
  le::PutU16(r, kV0ScaleX, kScale100);
  le::PutU16(r, kV0ScaleY, kScale100);
  return r.subspan(kV0HeaderSize, dataSize);
}

// Collects the growth in growW and growH and applies it at the end, also when the host cannot be
// asked or an exception cuts the questions short. A frame with no width left for text gets a
// second question, asked with the stream's handle.
void MeasureTextFrame(CWpxImporter& importer, CFIShape* f) {
  std::int64_t growW = 0, growH = 0;
  try {
    CFIShape::ComputeTextArea(f, importer.m_dpiX);
    std::int32_t tw = static_cast<std::int32_t>(f->textArea[0]), th = static_cast<std::int32_t>(f->textArea[1]);
    const bool grow = tw < 1;
    if (grow) {
      // A text width of -200 means 200 units are missing: growth starts at 200 and the width
      // counts as 0 from here.
      growW = -std::int64_t(tw);
      tw = 0;
    }
    if (th < 0) {
      growH = -std::int64_t(th);
      th = 0;
    }
    CGlobalMem& stream = importer.m_textFrameStream;
    const QM_HWND window = importer.m_hostWindow;
    if (window && stream.Handle() && stream.Locked()) {
      if (!(importer.m_stateFlags & kFrameLayoutPrepared)) {
        importer.m_stateFlags |= kFrameLayoutPrepared;
        platform::SendMessage(window, kPrepareFrameLayoutMessage, 16, 0);
      }
      std::uint8_t request[kFrameStreamRequestSize] = {};
      const std::span<std::uint8_t> q(request);
      le::PutU16(q, 0, static_cast<std::uint16_t>(importer.m_hostVersion));
      std::memset(request + 2, 0xFF, 8);
      le::PutU64(q, kFrameStreamRequestAddress, reinterpret_cast<std::uintptr_t>(stream.Locked()));
      le::PutU16(q, kFrameStreamRequestWord34, 10);
      if (platform::SendMessage(window, kTakeFrameStreamMessage, 0, reinterpret_cast<std::intptr_t>(request)) != 0) {
        std::int32_t need[2] = {0, 0};
        if (platform::SendMessage(window, kFrameNeedMessage, 0, reinterpret_cast<std::intptr_t>(need)) == 0) {
          // The fallback starts from zero, so anything left from the unanswered first question
          // does not count. Pixels become 1/1440 inch: 200 at 96 dpi give 3000.
          need[0] = need[1] = 0;
          platform::MinMaxInfo info{};
          platform::SendMessage(window, kGetMinMaxInfoMessage, 0, reinterpret_cast<std::intptr_t>(&info));
          if (info.minTrackSize.x > 0) need[0] = platform::MulDiv(info.minTrackSize.x, 1440, importer.m_dpiX);
          if (info.minTrackSize.y > 0) need[1] = platform::MulDiv(info.minTrackSize.y, 1440, importer.m_dpiY);
        }
        // One unit more than the gap: a need of 3000 against 2400 adds 601, and an exact fit adds
        // 1.
        if (const std::int64_t d = std::int64_t(need[0]) - tw + 1; d > 0) growW += d;
        if (const std::int64_t d = std::int64_t(need[1]) - th + 1; d > 0) growH += d;
        if (grow) {
          if (growW > 0) {
            tw = Clamp32(tw + growW);
            f->rect.right = Clamp32(f->rect.right + growW);
            f->wrapDistance.right = static_cast<std::uint32_t>(std::max<std::int64_t>(0, f->wrapDistance.right - growW));
            // Already applied to the edge; left standing, it would be added again at the end.
            growW = 0;
          }
          if (growH > 0) {
            th = Clamp32(th + growH);
            f->rect.bottom = Clamp32(f->rect.bottom + growH);
            f->wrapDistance.bottom = static_cast<std::uint32_t>(std::max<std::int64_t>(0, f->wrapDistance.bottom - growH));
            growH = 0;
          }
          // The host now works from the handle, so the lock is released for the message and taken
          // again right after it.
          stream.Unlock();
          platform::Rect extent{};
          const std::intptr_t answer = platform::SendMessage(window, kFrameMeasureMessage,
                                                             reinterpret_cast<std::uintptr_t>(stream.Handle()),
                                                             reinterpret_cast<std::intptr_t>(&extent));
          stream.Lock(true);
          if ((answer & 0xFFFF) != 0) {
            // The difference replaces the growth and can be negative: an extent of 2800 against
            // 3000 gives -199 and pulls the edge in.
            if (const std::int64_t e = std::int64_t(extent.right) - extent.left - tw; e != 0) growW = e + 1;
            if (const std::int64_t e = std::int64_t(extent.bottom) - extent.top - th; e != 0) growH = e + 1;
          }
        }
      }
    }
  } catch (const std::exception&) {
    // Measuring is the host's courtesy: what was found so far still applies.
  }
  // The wrap distance gives way to the growth down to 0: growing by 601 uses up a distance of 200.
  // Shrinking by 199 turns 100 into 299, but a distance of 0 stays 0.
  const auto apply = [](std::int32_t& edge, std::uint32_t& distance, std::int64_t g) {
    if (g == 0) return;
    edge = Clamp32(edge + g);
    if (g > 0) distance = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t(distance) - g));
    else if (distance > 0) distance = static_cast<std::uint32_t>(std::min<std::int64_t>(0xFFFFFFFF, distance - g));
  };
  apply(f->rect.right, f->wrapDistance.right, growW);
  apply(f->rect.bottom, f->wrapDistance.bottom, growH);
  // The edges may have moved, so the text area computed at the start is stale; WriteRecord passes
  // its width to the field clamping.
  CFIShape::ComputeTextArea(f, importer.m_dpiX);
}

bool WriteTextFrame(CWpxImporter& importer, CFIShape* f, TBlock* block) {
  // Cleans up on every way out, exceptions included, so no stream is left for the next frame. With
  // the block list emptied, a second call for the same frame writes nothing.
  struct Release {
    CWpxImporter& importer;
    CFIShape* frame;
    ~Release() {
      importer.m_textFrameStream.Free();
      frame->textBlocks.clear();
    }
  } release{importer, f};
  return WriteRecord(importer, f, block);
}

}  // namespace ql
