// BlockObjectLayout.cpp - laying out and writing a committed block's frames, and erasing the
// object table's records of deleted body characters.
#include "import/drawing/BlockObjectLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "frame/Errors.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlock.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"
#include "import/drawing/HostObjectRecordWriter.h"
#include "import/drawing/ObjectPositions.h"
#include "import/drawing/TextFrameLayout.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using namespace objrec;

// Places the frames of a text block and writes their pictures and text as host records.
// LayoutBlockObjects first prepares the frames, then positions them in the text, then writes them,
// and a picture takes one of three forms: a separate anchored record when it floats, an anchor
// character with its record when it is inline, or an embedded record otherwise. Embedded records
// are gathered in a batch that must be flushed before text frames are written and at the end.
// Anchored records end in an anchor block whose character position RemoveObjectRecordsInRange
// later uses to drop or shift them.
constexpr std::uint32_t kProducerIsThisFilter = 0x400;  // importer state word
constexpr std::uint32_t kBodyStory = 0;
constexpr std::uint32_t kHeaderFooterStory = 2;
// A u16 length counts the terminator too.
constexpr std::size_t kMaxShortText = 0xFFFE;

bool IsGroup(const CFIShape& f) { return f.flags & CFIShape::kGroup; }
bool IsInlineLike(const CFIShape& f) { return f.flags & (CFIShape::kInline | CFIShape::kStandsInText); }
std::int64_t Width(const FrameRect& r) { return std::int64_t(r.right) - r.left; }
std::int64_t Height(const FrameRect& r) { return std::int64_t(r.bottom) - r.top; }
// A reversed rectangle gives a negative extent, which becomes 0 here instead of a huge unsigned
// value.
std::uint32_t Extent32(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF)); }
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
// The scale fields are 16 bits wide: 0 is raised to 1 and larger values stop at 65535.
std::uint16_t Scale(std::uint32_t s) { return static_cast<std::uint16_t>(s ? std::min<std::uint32_t>(s, 0xFFFF) : 1); }

// 1 none (wrap mode 3), 2 top and bottom (1), 3 square for every other mode.
std::uint16_t WrapCode(std::uint32_t wrapMode) { return wrapMode == 3 ? 1 : wrapMode == 1 ? 2 : 3; }

std::u16string Text(const Atoms& table, std::uint32_t id) {
  std::u16string s;
  AtomById(table.Strings(), id, &s);
  return s;
}

// The payload takes the frame's kind and the names the two agree on.
void ReconcileNames(CFIShape& f, CObject& p) {
  p.kind = f.kind;
  if (p.nameAtom != f.nameAtom) {
    // A name on the payload wins, and the frame's name state bits are cleared because they
    // described the name it replaces. Otherwise the payload takes the frame's name, so both agree
    // afterwards. Titles and descriptions follow the same precedence.
    if (p.nameAtom != 0) {
      f.nameAtom = p.nameAtom;
      f.flags &= ~(CFIShape::kNameState | CFIShape::kNameChecked);
    } else {
      p.nameAtom = f.nameAtom;
    }
  }
  if (p.titleAtom == 0) p.titleAtom = f.titleAtom;
  else f.titleAtom = p.titleAtom;
  if (p.descriptionAtom == 0) p.descriptionAtom = f.descriptionAtom;
  else f.descriptionAtom = p.descriptionAtom;
}

// Per axis: a frame extent other than the picture's natural one becomes a scale of it.
void SettleNaturalSize(const CFIShape& f, CObject& p) {
  // A frame 3000 wide over a natural width of 1500 gets scale 200 and keeps 1500 as its width. A
  // missing natural size takes the frame's extent at scale 100. An empty or equal frame extent
  // changes nothing, so a scale set earlier stays.
  const auto axis = [](std::int64_t frame, std::uint32_t& natural, std::uint32_t& scale) {
    if (frame <= 0 || frame == std::int64_t(natural)) return;
    if (std::int32_t(natural) < 1) {
      natural = Extent32(frame);
      scale = 100;
    } else {
      scale = static_cast<std::uint32_t>(std::max(1, platform::MulDiv(Clamp32(frame), 100, std::int32_t(natural))));
    }
  };
  axis(Width(f.rect), p.width, p.scaleX);
  axis(Height(f.rect), p.height, p.scaleY);
}

// The frame's names as ids of the block's own strings.
struct BlockIds {
  std::uint32_t name = 0, title = 0, description = 0;
};
BlockIds InternNames(CWpxImporter& importer, TBlock* block, const CFIShape& f) {
  // The ids start as indexes into the importer's tables and are replaced in place by ids of the
  // block's strings; 0 stays 0 and means no text.
  BlockIds ids{f.nameAtom, f.titleAtom, f.descriptionAtom};
  // Each lookup reads the whole block: a frame without the text asks nothing.
  if (ids.name) TextBlock::InternString(block, importer.m_objectNames.Strings(), &ids.name);
  if (ids.title) TextBlock::InternString(block, importer.m_objectTitles.Strings(), &ids.title);
  if (ids.description) TextBlock::InternString(block, importer.m_objectDescriptions.Strings(), &ids.description);
  return ids;
}

void WriteFrameV1(std::span<std::uint8_t> r, const CFIShape& f, const CObject& p, const BlockIds& ids) {
  le::PutU16(r, kV1Description, static_cast<std::uint16_t>(ids.description));
  le::PutU16(r, kV1Wrap, WrapCode(f.wrapMode));
  le::PutU16(r, kV1AnchorPos, static_cast<std::uint16_t>(f.anchorCharPos));
  // The position is that of the outer box, including the wrap distance: a frame at 1440 with 180
  // on its left is written at 1260. The subtraction is done in 64 bits and clamped, so it cannot
  // wrap.
  le::PutU32(r, kV1X, static_cast<std::uint32_t>(Clamp32(std::int64_t(f.layoutPos[0]) - f.wrapDistance.left)));
  le::PutU32(r, kV1Y, static_cast<std::uint32_t>(Clamp32(std::int64_t(f.layoutPos[1]) - f.wrapDistance.top)));
  // These are the payload's natural extents, not the frame's, so SettleNaturalSize has to run
  // before this function.
  le::PutU32(r, kV1Width, p.width);
  le::PutU32(r, kV1Height, p.height);
  le::PutU16(r, kV1Alignment, static_cast<std::uint16_t>(f.layoutWord1));
  const std::uint32_t sides[] = {f.wrapDistance.left, f.wrapDistance.top, f.wrapDistance.right, f.wrapDistance.bottom};
  for (std::size_t i = 0; i < 4; ++i) le::PutU16(r, kV1WrapDistance + 2 * i, static_cast<std::uint16_t>(std::min<std::uint32_t>(sides[i], 0xFFFF)));
  le::PutU16(r, kV1Name, static_cast<std::uint16_t>(ids.name));
  le::PutU32(r, kV1ZOrder, f.zOrder);
  le::PutU16(r, kV1Transparency, TransparencyOf(f.alpha));
  le::PutU16(r, kV1Signature, IsSignatureWithoutPicture(p) ? 1 : 0);
  le::PutU16(r, kV1Title, static_cast<std::uint16_t>(ids.title));
}

// Frames anchored behind an inserted character move on with it.
void MoveFramesForInsert(TBlock* block, std::uint32_t position) {
  for (const auto& holder : block->m_objects) {
    CFIShape* f = holder.get();
    if (!f || (f->flags & CFIShape::kDropped)) continue;
    // With an insertion at 12, an anchor at 13 moves to 14. At 12 itself only top-level inline
    // frames not yet written move; a frame written inline already owns its character, and a
    // floating frame keeps its place.
    const bool moves = f->anchorCharPos > position ||
                       (f->anchorCharPos == position && IsInlineLike(*f) && !(f->flags & CFIShape::kWrittenInline) && !f->parent);
    if (moves) CFIShape::SetAnchorPosition(f, f->anchorCharPos + 1);
  }
}

// Records that move with the text, gathered over a block and written with one rewrite of the
// block for their names and one for the records: a block edit copies the whole block, so one
// edit per frame would grow with the square of the frames a block holds.
struct EmbeddedBatch {
  struct Entry {
    CFIShape* frame;
    // WritePicture has already moved the payload out of the frame, so the entry keeps it alive
    // until the flush.
    std::shared_ptr<CObject> payload;
    std::uint32_t size;
  };
  std::vector<Entry> entries;
};

// Writes the gathered records in the order they were added and empties the batch, so a second call
// does nothing. Anchor positions are read here and not when the frame was gathered, so moves made
// by inline insertions in between are taken in.
void FlushEmbedded(CWpxImporter& importer, TBlock* block, EmbeddedBatch& batch) {
  if (batch.entries.empty()) return;
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), static_cast<std::size_t>(block->m_bytes.Size())),
             TextBlockView::kCollectStrings);
  Atoms strings;
  for (const auto& s : view.Strings()) strings.Add(s);
  // Ids keep their meaning only when the block's strings form a table of their own.
  if (strings.Count() != view.Strings().size()) ThrowInternalError();
  const std::uint32_t before = strings.Count();
  // Carries a text from an importer table into the block's table and gives its id there, or 0 when
  // the lookup finds nothing.
  const auto local = [&](const Atoms& table, std::uint32_t id) {
    std::u16string text;
    return AtomById(table.Strings(), id, &text) ? strings.Add(text) : 0u;
  };
  std::vector<BlockIds> ids;
  std::vector<std::uint64_t> bodies;
  for (const auto& e : batch.entries) {
    ids.push_back({local(importer.m_objectNames, e.frame->nameAtom), local(importer.m_objectTitles, e.frame->titleAtom),
                   local(importer.m_objectDescriptions, e.frame->descriptionAtom)});
    // The block edit is given the length behind the fixed header, while the entry holds the full
    // size.
    bodies.push_back(e.size - kV1HeaderSize);
  }
  // The strings go in before the records are added, so no rewrite of the block comes between
  // getting the record spans and filling them. When no text was new, this rewrite is left out.
  if (strings.Count() != before) TextBlock::SetStrings(block, strings);
  const auto records = TextBlock::AddEmbeddedObjects(block, bodies);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& e = batch.entries[i];
    // The size was worked out when the frame was gathered; a record of another length would be
    // filled wrongly, so it stops the import.
    if (records[i].size() != e.size) ThrowInternalError();
    SettleNaturalSize(*e.frame, *e.payload);
    WriteFrameV1(records[i], *e.frame, *e.payload, ids[i]);
    WriteHostObjectRecord(&importer, records[i], e.payload.get(), 1);
  }
  batch.entries.clear();
}

bool WritePicture(CWpxImporter& importer, CFIShape* f, TBlock* block, EmbeddedBatch& batch);

// Walks nested groups depth first with its own stack, so deep nesting does not use up the call
// stack. The result counts the leaves written or gathered, not the groups. Gathered leaves reach
// the block only when the caller flushes the batch.
std::uint32_t WriteGroupLeaves(CWpxImporter& importer, CFIShape* group, TBlock* block, EmbeddedBatch& batch) {
  struct Level {
    CFIShape* group;
    std::size_t next;
  };
  std::uint32_t written = 0;
  std::vector<Level> stack{{group, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    CFIShape* g = level.group;
    if (level.next >= g->children.size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before anything is pushed: push_back may relocate the stack, after which
    // the level reference must not be used.
    CFIShape* c = g->children[level.next++].get();
    if (!c || (c->flags & CFIShape::kDropped)) continue;
    // Moves the child from the group's inner coordinates to its laid-out place. A child at 500 in
    // a group placed at 2000 whose inner area starts at 300 lands at 2200; there is no scaling. A
    // nested group gets its position here before its own children are visited, and they build on
    // it.
    if (!(g->flags & CFIShape::kFloating)) {
      c->layoutPos[0] = Clamp32(std::int64_t(c->rect.left) + g->layoutPos[0] - g->childRect.left);
      c->layoutPos[1] = Clamp32(std::int64_t(c->rect.top) + g->layoutPos[1] - g->childRect.top);
    }
    if (IsGroup(*c)) {
      stack.push_back({c, 0});
    } else if (!c->textBlocks.empty()) {
      // Records written at once come behind the gathered ones, in document order.
      FlushEmbedded(importer, block, batch);
      if (WriteTextFrame(importer, c, block)) ++written;
    } else if (c->anchoredPayload && WritePicture(importer, c, block, batch)) {
      ++written;
    }
  }
  return written;
}

}  // namespace

std::uint16_t ObjectWrapCode(std::uint32_t wrapMode) { return WrapCode(wrapMode); }

std::uint16_t TransparencyOf(std::uint32_t alpha) {
  // Alpha 0x10000 and above is fully opaque and gives 0; alpha 0 gives 255.
  if (alpha >= 0x10000) return 0;
  return static_cast<std::uint16_t>(platform::MulDiv(static_cast<std::int32_t>(0x10000 - alpha), 255, 0x10000));
}

bool CFIShape::IsHeaderFooterFloating(const CFIShape* frame) {
  return (frame->flags & kFloating) && frame->storyKind == kHeaderFooterStory;
}

// Builds a fixed head followed by name, title and description as UTF-16 text. Width, height and
// the signature mark are left for WriteAnchoredObject. The return value is the block's length in
// bytes.
std::uint32_t BuildAnchorBlock(const CWpxImporter& importer, const CFIShape* f, std::vector<std::uint8_t>* out) {
  const std::u16string name = Text(importer.m_objectNames, f->nameAtom);
  std::u16string title = Text(importer.m_objectTitles, f->titleAtom);
  std::u16string description = Text(importer.m_objectDescriptions, f->descriptionAtom);
  // The u16 lengths must not wrap: longer texts are cut.
  if (title.size() > kMaxShortText) title.resize(kMaxShortText);
  if (description.size() > kMaxShortText) description.resize(kMaxShortText);
  // Lengths include the terminator, but an empty text has length 0 and takes no space: "Fig"
  // counts 4 units, or 8 bytes.
  const auto units = [](const std::u16string& s) { return s.empty() ? std::size_t(0) : s.size() + 1; };
  const std::uint64_t size = kAnchorBlockHead + 2 * (std::uint64_t(units(name)) + units(title) + units(description));
  if (size > 0x7FFFFFFF) ThrowOutOfMemory();
  out->assign(static_cast<std::size_t>(size), 0);
  const std::span<std::uint8_t> b(*out);
  le::PutU32(b, kAnchorNameLength, static_cast<std::uint32_t>(units(name)));
  le::PutU32(b, kAnchorZOrder, f->zOrder);
  le::PutU16(b, kAnchorTransparency, TransparencyOf(f->alpha));
  // Outside the main story these fields stay 0, and a character position of 0 makes
  // RemoveObjectRecordsInRange pass over the record.
  if (f->storyKind == kBodyStory) {
    le::PutU32(b, kAnchorCharPos, f->layoutWord4);
    le::PutU16(b, kAnchorPosCodeH, f->hostPosCodeH);
    le::PutU16(b, kAnchorPosCodeV, f->hostPosCodeV);
  }
  le::PutU16(b, kAnchorTitleLength, static_cast<std::uint16_t>(units(title)));
  le::PutU16(b, kAnchorDescriptionLength, static_cast<std::uint16_t>(units(description)));
  std::size_t at = kAnchorBlockHead;
  for (const std::u16string* s : std::array<const std::u16string*, 3>{&name, &title, &description}) {
    if (s->empty()) continue;
    for (char16_t c : *s) {
      le::PutU16(b, at, c);
      at += 2;
    }
    // Steps over the terminator, which is already zero from the assign above.
    at += 2;
  }
  return static_cast<std::uint32_t>(size);
}

// Puts an object record at a character position and returns the record's bytes for the caller to
// fill. They should be filled before the block is edited again, as an edit may move its bytes.
std::span<std::uint8_t> InsertInlineObject(TBlock* block, std::uint32_t dataSize, std::uint32_t position, std::uint32_t nameId,
                                           std::uint32_t titleId, std::uint32_t descriptionId, std::uint32_t alpha,
                                           std::uint32_t width, std::uint32_t height, bool replace) {
  std::span<std::uint8_t> extension;
  const std::span<std::uint8_t> record = TextBlock::InsertObjectAnchor(block, dataSize, position, replace, &extension);
  if (!extension.empty()) {
    le::PutU16(extension, blk::kObjectExtName, static_cast<std::uint16_t>(nameId));
    le::PutU16(extension, 10, TransparencyOf(alpha));
    le::PutU32(extension, blk::kObjectExtValue1, width);
    le::PutU32(extension, blk::kObjectExtValue2, height);
    le::PutU16(extension, blk::kObjectExtDescription, static_cast<std::uint16_t>(descriptionId));
    le::PutU16(extension, blk::kObjectExtTitle, static_cast<std::uint16_t>(titleId));
  }
  // A replaced character was already part of the text. A new one makes the block one character
  // longer, and the frames behind it have to follow.
  if (!replace) {
    ++block->m_lastChar;
    MoveFramesForInsert(block, position);
  }
  return record;
}

std::span<std::uint8_t> InsertInlineFrameObject(TBlock* block, CFIShape* f, std::uint32_t dataSize) {
  // Must be set before the insertion, or MoveFramesForInsert would push this frame off the
  // character it has just been given.
  f->flags |= CFIShape::kWrittenInline;
  return InsertInlineObject(block, dataSize, f->anchorCharPos, f->nameAtom, f->titleAtom, f->descriptionAtom, f->alpha,
                            Extent32(Width(f->rect)), Extent32(Height(f->rect)), f->layoutFlags & 1);
}

// Appends a record to one slot of the section and returns its 1-based number there. The limits are
// checked before anything changes, so a throw leaves the section's counts and flags as they were.
std::uint32_t AddHeaderFooterObjectRecord(SectionRecord* s, std::vector<std::uint8_t> record, std::uint32_t slot) {
  if (!s || slot >= SectionRecord::kSlots) ThrowInternalError();
  auto& list = s->slotObjects[slot];
  if (list.size() >= 0xFFFF) ThrowInternalError();
  // The first record of a slot costs 2 bytes more. Records of 100 and 80 bytes add 102 and then
  // 80, which makes 182 for the slot.
  const std::uint64_t added = record.size() + (list.empty() ? 2 : 0);
  if (std::uint64_t(s->slotCounts[slot]) + added > 0xFFFFFFFFu || std::uint64_t(s->RecordSize()) + added > 0xFFFFFFFFu)
    ThrowInternalError();
  CSharedBuffer buffer;
  buffer.Assign(record.data(), record.size());
  list.push_back(std::move(buffer));
  s->slotCounts[slot] += static_cast<std::uint32_t>(added);
  s->SetRecordSize(static_cast<std::uint32_t>(s->RecordSize() + added));
  s->SetFlags(static_cast<std::uint16_t>(s->Flags() | sec::kObjectFlag[slot]));
  s->slotMask = static_cast<std::uint16_t>(s->slotMask | sec::kBlockFlag[slot]);
  return static_cast<std::uint32_t>(list.size());
}

// Builds one record from the host object record followed by the anchor block. Returns false, with
// nothing stored, when the object has no size for this form.
bool WriteAnchoredObject(CWpxImporter& importer, CFIShape* f, CObject* p) {
  const std::uint32_t size = HostObjectRecordSize(importer, *p, 2);
  if (size < kV2HeaderSize) return false;
  std::vector<std::uint8_t> anchor;
  const std::uint32_t anchorSize = BuildAnchorBlock(importer, f, &anchor);
  if (IsSignatureWithoutPicture(*p)) le::PutU16(anchor, kAnchorSignature, 1);
  std::vector<std::uint8_t> record(std::size_t(size) + anchorSize, 0);
  const std::span<std::uint8_t> r(record);
  const bool body = f->storyKind == kBodyStory;
  le::PutU32(r, kV2AnchorBlockLength, anchorSize);
  le::PutU16(r, kV2Wrap, WrapCode(f->wrapMode));
  if (body) {
    // The header's x is 16 bits wide.
    le::PutU16(r, kV2X, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(f->layoutPos[0], -32768, 32767))));
    le::PutU32(r, kV2Y, static_cast<std::uint32_t>(f->layoutPos[1]));
  }
  le::PutU16(r, kV2Alignment, static_cast<std::uint16_t>(f->layoutWord1));
  // Counts everything behind the fixed header, anchor block included. RemoveObjectRecordsInRange
  // relies on this: header size plus this length minus the anchor block's length is where the
  // anchor block starts.
  le::PutU32(r, kV2RestLength, size - static_cast<std::uint32_t>(kV2HeaderSize) + anchorSize);
  const std::uint32_t sides[] = {f->wrapDistance.left, f->wrapDistance.top, f->wrapDistance.right, f->wrapDistance.bottom};
  for (std::size_t i = 0; i < 4; ++i) le::PutU16(r, kV2WrapDistance + 2 * i, static_cast<std::uint16_t>(std::min<std::uint32_t>(sides[i], 0xFFFF)));
  // Has to come before the scales and the anchor's width and height, because it may change all
  // four.
  SettleNaturalSize(*f, *p);
  le::PutU16(r, kV2ScaleX, Scale(p->scaleX));
  le::PutU16(r, kV2ScaleY, Scale(p->scaleY));
  le::PutU32(anchor, kAnchorWidth, p->width);
  le::PutU32(anchor, kAnchorHeight, p->height);
  const auto rest = WriteHostObjectRecord(&importer, r.first(size), p, 2);
  // The writer hands back what it did not use; anything left means the computed size and the
  // written data disagree.
  if (!rest.empty()) ThrowInternalError();
  // Copied last, since the width, height and signature were still being put into the separate
  // anchor buffer.
  std::memcpy(record.data() + size, anchor.data(), anchorSize);
  if (CFIShape::IsHeaderFooterFloating(f)) {
    // A floating header or footer frame keeps its record in the current section and remembers its
    // number in the slot. Other records go to the importer's own table.
    f->layoutWord3 = AddHeaderFooterObjectRecord(importer.m_currentSection, std::move(record), f->storySlot);
  } else {
    CSharedBuffer buffer;
    buffer.Assign(record.data(), record.size());
    importer.m_objectRecords.push_back(std::move(buffer));
  }
  return true;
}

namespace {

bool WritePicture(CWpxImporter& importer, CFIShape* f, TBlock* block, EmbeddedBatch& batch) {
  if (!f->anchoredPayload) return false;
  // Taking the payload out means a frame is written at most once: a second call finds none and
  // returns false. It is gone as well when one of the size checks below fails.
  const std::shared_ptr<CObject> holder = std::move(f->anchoredPayload);
  CObject& p = *holder;
  ReconcileNames(*f, p);
  if (f->flags & CFIShape::kFloating) return WriteAnchoredObject(importer, f, &p);
  if (IsInlineLike(*f)) {
    // An inline picture takes the frame's extent as its natural size, which is why both scales are
    // set to 100 below. The extent is set before the record size is asked for.
    p.width = Extent32(Width(f->rect));
    p.height = Extent32(Height(f->rect));
    const std::uint32_t size = HostObjectRecordSize(importer, p, 0);
    if (size < kV0HeaderSize) return false;
    // Interning may rewrite the block, so it comes before the insertion that yields the record's
    // bytes.
    const BlockIds ids = InternNames(importer, block, *f);
    f->flags |= CFIShape::kWrittenInline;
    const auto record = InsertInlineObject(block, size - kV0HeaderSize, f->anchorCharPos, ids.name, ids.title, ids.description,
                                           f->alpha, p.width, p.height, f->layoutFlags & 1);
    p.scaleX = p.scaleY = 100;
    WriteHostObjectRecord(&importer, record, &p, 0);
    return true;
  }
  const std::uint32_t size = HostObjectRecordSize(importer, p, 1);
  if (size < kV1HeaderSize) return false;
  // True here means gathered, not yet written; the record appears in the block when the caller
  // flushes the batch.
  batch.entries.push_back({f, holder, size});
  return true;
}

}  // namespace

bool WritePictureObject(CWpxImporter& importer, CFIShape* f, TBlock* block) {
  // A batch of its own, flushed before returning, lets a single picture be written outside a
  // block's layout with nothing left pending.
  EmbeddedBatch batch;
  const bool written = WritePicture(importer, f, block, batch);
  FlushEmbedded(importer, block, batch);
  return written;
}

std::uint32_t WriteGroupChildren(CWpxImporter& importer, CFIShape* group, TBlock* block) {
  EmbeddedBatch batch;
  const std::uint32_t written = WriteGroupLeaves(importer, group, block, batch);
  FlushEmbedded(importer, block, batch);
  return written;
}

void LayoutBlockObjects(CWpxImporter* importer, TBlock* block, std::uint32_t mode) {
  if (!importer || !block) return;
  const bool body = mode == 1;
  // The writers below may insert into the block; the frames are walked from a copy.
  const std::vector<std::shared_ptr<CFIShape>> frames = block->m_objects;
  for (const auto& holder : frames) {
    CFIShape* f = holder.get();
    if (!f || (f->flags & CFIShape::kDropped)) continue;
    CFIShape::NormalizePositionFields(f);
    if (body) {
      // Frames in the body that do not float need no anchor position here; PositionFramesInText
      // below handles the block as a whole.
      if (!(f->flags & CFIShape::kFloating)) continue;
      if (IsGroup(*f)) {
        // The two steps run in opposite order for groups and single frames: a group's anchor
        // position is computed before it is prepared, a single frame's after.
        ComputeAnchorPosition(importer, f, block, true);
        PrepareFloatingFrame(f);
      } else {
        PrepareFloatingFrame(f);
        ComputeAnchorPosition(importer, f, block, false);
      }
    } else {
      // Wrap mode 3 is written as code 1, no wrapping. Outside the body it replaces the frame's
      // own mode unless the importer's state bit says otherwise.
      if (!(importer->m_stateFlags & kProducerIsThisFilter)) f->wrapMode = 3;
      if (!(f->flags & CFIShape::kFloating)) continue;
      PrepareFloatingFrame(f);
      // The section shares ownership of the frame, so it can outlive this block's list. A slot out
      // of range or a missing section skips the entry.
      if (f->storySlot < SectionRecord::kSlots && importer->m_currentSection)
        importer->m_currentSection->slotFrames[f->storySlot].push_back(holder);
    }
  }
  // Runs after the loop has prepared the floating frames and before any record is written, because
  // the writers read the positions.
  PositionFramesInText(importer, block);
  EmbeddedBatch batch;
  for (const auto& holder : frames) {
    CFIShape* f = holder.get();
    if (!f || (f->flags & CFIShape::kDropped)) continue;
    if (IsGroup(*f)) {
      WriteGroupLeaves(*importer, f, block, batch);
    } else if (!f->textBlocks.empty()) {
      // A text frame is written into the block at once, so the gathered pictures go first to keep
      // document order.
      FlushEmbedded(*importer, block, batch);
      WriteTextFrame(*importer, f, block);
    } else if (f->anchoredPayload) {
      WritePicture(*importer, f, block, batch);
    }
  }
  // Pictures gathered after the last text frame are still pending here and would be lost without
  // this call.
  FlushEmbedded(*importer, block, batch);
}

// Both ends belong to the range. Deleting 10 to 14 removes a record anchored at 12, moves one at
// 20 to 15 and leaves one at 5 alone. Nothing happens when the current story is not the body.
void RemoveObjectRecordsInRange(CWpxImporter* importer, std::uint32_t first, std::uint32_t last) {
  if (!importer || last < first) return;
  if (importer->m_story && importer->m_story->m_kind != kBodyStory) return;
  const std::uint32_t count = last - first + 1;
  // The predicate also edits the records it keeps, so one pass both erases and renumbers.
  std::erase_if(importer->m_objectRecords, [&](CSharedBuffer& record) {
    const std::span<std::uint8_t> r(record.Data(), static_cast<std::size_t>(record.Size()));
    if (r.size() < kV2HeaderSize) return false;
    const std::uint64_t length = le::U32(r, kV2AnchorBlockLength), rest = le::U32(r, kV2RestLength);
    // Without a whole anchor block the record is left as it is.
    if (length < kAnchorBlockHead || rest < length || kV2HeaderSize + rest > r.size()) return false;
    // The anchor block is the tail of the record, so it is found by counting back from the end
    // that the rest length gives.
    const auto block = r.subspan(static_cast<std::size_t>(kV2HeaderSize + rest - length), kAnchorBlockHead);
    const std::uint32_t at = le::U32(block, kAnchorCharPos);
    // Position 0 marks a record without a body position, such as one from another story kind, so
    // it is neither erased nor moved.
    if (at == 0) return false;
    if (at >= first && at <= last) return true;
    if (at > last) le::PutU32(block, kAnchorCharPos, at - count);
    return false;
  });
}

}  // namespace ql
