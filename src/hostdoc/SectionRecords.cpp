// SectionRecords.cpp - completing, sizing, writing and reading section records.
#include "hostdoc/SectionRecords.h"

#include <algorithm>
#include <cstring>

#include "frame/Errors.h"
#include "hostdoc/BlockListFinishing.h"
#include "hostdoc/HeaderFooterLayout.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"

namespace ql {

namespace {

constexpr std::uint32_t kMaxRecordSize = 0xFFFFFFFFu;

// The sum is made in 64 bits so that overflow shows: 0xFFFFFFF0 plus 0x20 is 0x100000010 and
// throws instead of wrapping to 0x10.
void AddToRecordSize(SectionRecord& s, std::uint64_t bytes) {
  const std::uint64_t size = std::uint64_t(s.RecordSize()) + bytes;
  if (size > kMaxRecordSize) ThrowInternalError();
  s.SetRecordSize(static_cast<std::uint32_t>(size));
}

bool HasBlocks(const SectionRecord& s, std::uint32_t slot) { return !s.slotBlocks[slot].empty(); }

// The even slots' source words stand before their blocks, the others' in the header.
std::uint16_t SourceWord(const SectionRecord& s, std::uint32_t slot) {
  if (slot == kEvenHeader) return s.evenHeaderSource;
  if (slot == kEvenFooter) return s.evenFooterSource;
  return s.HeaderWord(sec::kSourceWordAt[slot]);
}
void SetSourceWord(SectionRecord& s, std::uint32_t slot, std::uint16_t v) {
  if (slot == kEvenHeader) s.evenHeaderSource = v;
  else if (slot == kEvenFooter) s.evenFooterSource = v;
  else s.SetHeaderWord(sec::kSourceWordAt[slot], v);
}

// The block that is written for a slot: the first of its list.
std::uint64_t WrittenBlockSize(const SectionRecord& s, std::uint32_t slot) {
  const auto& blocks = s.slotBlocks[slot];
  return blocks.empty() || !blocks.front() ? 0 : blocks.front()->m_bytes.Size();
}

// Gives the slot a new empty block of its own.
void AddEmptyPart(SectionRecord& s, std::uint32_t slot) {
  // PrepareSections calls this after it has counted the section's blocks and set their flags, so
  // the new part's size and flag must be added here. The mark in addedEmptyParts is what
  // InheritFirstPage looks at for later sections.
  s.slotBlocks[slot].push_back(MakeEmptyBlock());
  AddToRecordSize(s, blk::kEmptyBlockSize);
  s.SetFlags(s.Flags() | sec::kBlockFlag[slot]);
  s.slotMask |= sec::kBlockFlag[slot];
  s.addedEmptyParts |= sec::kBlockFlag[slot];
}

// A first-page part of a section without a title page goes to the nearest later section
// that has a title page and none of its own; the search ends at a later section that has one.
void MoveFirstPagePart(std::vector<SectionRecord>& sections, std::size_t i, std::uint32_t slot) {
  // With title pages only on sections 3 and 4, a part of section 1 moves to 3; if section 2 has a
  // part of its own, the search ends there and the part is dropped. The section loses its part in
  // either case. Only later sections are searched, so PrepareSections still comes to the receiver
  // and counts the moved block there.
  SectionRecord& s = sections[i];
  if (!HasBlocks(s, slot) || (s.options & SectionRecord::kTitlePage)) return;
  for (std::size_t j = i + 1; j < sections.size(); ++j) {
    SectionRecord& later = sections[j];
    if (HasBlocks(later, slot)) break;
    if (later.options & SectionRecord::kTitlePage) {
      CopyHeaderFooterSlot(later, s, slot);
      break;
    }
  }
  ClearHeaderFooterSlot(s, slot);
  // ClearHeaderFooterSlot leaves the block flag, the inherited bit and the source word alone, so
  // they are reset here.
  s.SetFlags(static_cast<std::uint16_t>(s.Flags() & ~sec::kBlockFlag[slot]));
  s.SetBits(s.Bits() & ~sec::kInherited[slot]);
  SetSourceWord(s, slot, 0);
}

// Which sections show a part of each slot, and the latest section that holds one (1-based).
struct Inheritance {
  // 0 means that no section so far holds a part of the slot.
  std::array<std::uint32_t, SectionRecord::kSlots> holder{};
};

// The plain rule: a section with its own part becomes the holder; one without, after a
// holder, inherits the part. True when the section shows a part of the slot.
// A section that names an earlier one's part in its source word shows that part.
bool Inherit(Inheritance& inh, SectionRecord& s, std::uint32_t number, std::uint32_t slot) {
  // An own part is tested before the source word and the holder. A section that shows a part
  // through its source word does not become the holder.
  if (HasBlocks(s, slot)) {
    inh.holder[slot] = number;
    return true;
  }
  if (SourceWord(s, slot) != 0) return true;
  if (inh.holder[slot] == 0) return false;
  s.SetBits(s.Bits() | sec::kInherited[slot]);
  return true;
}

// The title-page rule for a first-page slot; true when the section shows a first-page part.
bool InheritFirstPage(Inheritance& inh, std::vector<SectionRecord>& sections, std::uint32_t number,
                      std::uint32_t slot) {
  SectionRecord& s = sections[number - 1];
  if (HasBlocks(s, slot)) {
    inh.holder[slot] = number;
    return true;
  }
  if (SourceWord(s, slot) != 0) return true;
  const std::uint32_t h = inh.holder[slot];
  if (h == 0) return false;
  // The section becomes the holder though it only inherits, so that a run of title pages goes on:
  // 2 inherits from 1, then 3 sees holder 2 and inherits as well.
  if (h + 1 == number) {
    s.SetBits(s.Bits() | sec::kInherited[slot]);
    inh.holder[slot] = number;
  } else if (sections[h - 1].addedEmptyParts & sec::kBlockFlag[slot]) {
    AddEmptyPart(s, slot);
    inh.holder[slot] = number;
  } else {
    // With holder 2 and section 5, the source word becomes 2. The holder stays, so section 6 also
    // refers to 2. The number fits 16 bits because PrepareSections refuses more than 0xFFFF
    // sections.
    SetSourceWord(s, slot, static_cast<std::uint16_t>(h));
  }
  return true;
}

// Writes through a cursor that never passes the end of out.
class SpanWriter {
public:
  explicit SpanWriter(std::span<std::uint8_t> out) : m_out(out) {}
  void Bytes(std::span<const std::uint8_t> b) {
    // m_pos is at most the size of the span, so the subtraction cannot wrap, as adding b.size() to
    // the position could.
    if (b.size() > m_out.size() - m_pos) ThrowInternalError();
    if (!b.empty()) std::memcpy(m_out.data() + m_pos, b.data(), b.size());
    m_pos += b.size();
  }
  void U16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Bytes(b);
  }
  void U32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Bytes(b);
  }
  std::size_t Pos() const noexcept { return m_pos; }
  std::span<std::uint8_t> Rest() const { return m_out.subspan(m_pos); }

private:
  std::span<std::uint8_t> m_out;
  std::size_t m_pos = 0;
};

void WriteSlotBlock(SpanWriter& w, const SectionRecord& s, std::uint32_t slot) {
  const auto& blocks = s.slotBlocks[slot];
  // HasBlocks looks only at whether the list is empty, so a null first block can have its flag
  // set; it is refused here.
  if (blocks.empty() || !blocks.front()) ThrowInternalError();
  w.Bytes(blocks.front()->m_bytes.Bytes());
}

void WriteObjectList(SpanWriter& w, SectionRecord& s, std::uint32_t slot) {
  // Writing uses the records up: the list is emptied at the end, so a section with objects can be
  // written only once.
  auto& records = s.slotObjects[slot];
  if (records.size() > 0xFFFF) ThrowInternalError();
  w.U16(static_cast<std::uint16_t>(records.size()));
  for (const CSharedBuffer& r : records) w.Bytes(r.Bytes());
  records.clear();
}

}  // namespace

std::shared_ptr<TBlock> MakeEmptyBlock() {
  auto block = std::make_shared<TBlock>();
  block->m_bytes.Assign(blk::kEmptyBlock.data(), blk::kEmptyBlock.size());
  return block;
}

// Takes the slot's object-list bytes back out of the record size, with the minimum keeping it from
// going below zero. Block sizes are not taken out, as PrepareSections adds them only later, and
// the block flag is left to the caller.
void ClearHeaderFooterSlot(SectionRecord& section, std::uint32_t slot) {
  if (slot >= SectionRecord::kSlots) ThrowInternalError();
  section.slotBlocks[slot].clear();
  section.slotObjects[slot].clear();
  section.SetRecordSize(section.RecordSize() - std::min(section.RecordSize(), section.slotCounts[slot]));
  section.slotCounts[slot] = 0;
  section.slotFrames[slot].clear();
  section.SetFlags(static_cast<std::uint16_t>(section.Flags() & ~sec::kObjectFlag[slot]));
  section.slotMask = static_cast<std::uint16_t>(section.slotMask & ~sec::kBlockFlag[slot]);
}

// Clearing first removes the receiver's old object bytes before the new ones are counted. It also
// means that to and from must be different sections. The blocks and frames are copied as shared
// pointers, so both sections refer to the same ones until one is cleared.
void CopyHeaderFooterSlot(SectionRecord& to, const SectionRecord& from, std::uint32_t slot) {
  if (slot >= SectionRecord::kSlots) ThrowInternalError();
  ClearHeaderFooterSlot(to, slot);
  to.slotBlocks[slot] = from.slotBlocks[slot];
  to.slotObjects[slot] = from.slotObjects[slot];
  to.slotCounts[slot] = from.slotCounts[slot];
  to.slotFrames[slot] = from.slotFrames[slot];
  AddToRecordSize(to, from.slotCounts[slot]);
  if (!from.slotObjects[slot].empty()) to.SetFlags(to.Flags() | sec::kObjectFlag[slot]);
  to.slotMask = static_cast<std::uint16_t>(to.slotMask | (from.slotMask & sec::kBlockFlag[slot]));
}

// Settles for each section which parts it shows and how large its record is, and returns the sum
// of the sizes. It must run once before WriteSections: a second run would add the block sizes
// again. Sections are taken in order because the holders in inh describe the ones already passed.
std::uint64_t PrepareSections(CWpxImporter* importer) {
  std::vector<SectionRecord>& sections = importer->m_sections;
  if (sections.size() > 0xFFFF) ThrowInternalError();
  const bool evenAndOdd = importer->m_stateFlags & sec::kEvenAndOddHeaders;
  Inheritance inh;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    SectionRecord& s = sections[i];
    const auto number = static_cast<std::uint32_t>(i + 1);
    importer->m_currentSection = &s;
    importer->m_sectionNumber = static_cast<std::uint32_t>(i);

    // This comes before the blocks are counted, so that a part that moves away is not included in
    // this section's size.
    MoveFirstPagePart(sections, i, kFirstHeader);
    MoveFirstPagePart(sections, i, kFirstFooter);

    // The block flags say what is written: a slot without a block of its own has none.
    for (std::uint32_t slot = 0; slot < SectionRecord::kSlots; ++slot) {
      s.SetFlags(static_cast<std::uint16_t>(s.Flags() & ~sec::kBlockFlag[slot]));
      if (!HasBlocks(s, slot)) continue;
      // The whole list is finished, but only its first block is written, and its size is taken
      // after the finishing.
      FinishBlockList(importer, s.slotBlocks[slot], 0);
      // An even slot that shows an earlier section's part writes no block of its own.
      if ((slot == kEvenHeader || slot == kEvenFooter) && SourceWord(s, slot) != 0) continue;
      AddToRecordSize(s, WrittenBlockSize(s, slot));
      s.SetFlags(s.Flags() | sec::kBlockFlag[slot]);
    }

    const auto inUse = [&](std::uint32_t slot) { return HasBlocks(s, slot) || (s.slotMask & sec::kBlockFlag[slot]); };
    for (const auto& [header, footer] : {std::pair{kFirstHeader, kFirstFooter}, std::pair{kDefaultHeader, kDefaultFooter},
                                          std::pair{kEvenHeader, kEvenFooter}})
      if (inUse(header) || inUse(footer)) LayoutHeaderFooterFrames(importer, &s, header, footer);

    // These calls come after the section's own blocks are settled, and their results decide below
    // where an empty part is needed.
    const bool showsDefaultHeader = Inherit(inh, s, number, kDefaultHeader);
    const bool showsDefaultFooter = Inherit(inh, s, number, kDefaultFooter);
    bool showsEvenHeader = HasBlocks(s, kEvenHeader) || s.evenHeaderSource != 0;
    bool showsEvenFooter = HasBlocks(s, kEvenFooter) || s.evenFooterSource != 0;
    if (evenAndOdd) {
      showsEvenHeader = Inherit(inh, s, number, kEvenHeader);
      showsEvenFooter = Inherit(inh, s, number, kEvenFooter);
      // With even and odd headers, a section that shows one of the pair must show both. If section
      // 1 has only a default header, it gets an empty even one and becomes its holder; section 2
      // with neither then inherits both.
      if (showsDefaultHeader && !showsEvenHeader) {
        AddEmptyPart(s, kEvenHeader);
        inh.holder[kEvenHeader] = number;
        showsEvenHeader = true;
      } else if (showsEvenHeader && !showsDefaultHeader) {
        AddEmptyPart(s, kDefaultHeader);
        inh.holder[kDefaultHeader] = number;
      }
      if (showsDefaultFooter && !showsEvenFooter) {
        AddEmptyPart(s, kEvenFooter);
        inh.holder[kEvenFooter] = number;
        showsEvenFooter = true;
      } else if (showsEvenFooter && !showsDefaultFooter) {
        AddEmptyPart(s, kDefaultFooter);
        inh.holder[kDefaultFooter] = number;
      }
    }

    // Only sections with a title page take part in first-page inheritance. One that shows a
    // default or even part but no first-page part gets an empty first-page part.
    if (s.options & SectionRecord::kTitlePage) {
      const bool showsFirstHeader = InheritFirstPage(inh, sections, number, kFirstHeader);
      const bool showsFirstFooter = InheritFirstPage(inh, sections, number, kFirstFooter);
      if (!showsFirstHeader && (showsDefaultHeader || showsEvenHeader)) {
        AddEmptyPart(s, kFirstHeader);
        inh.holder[kFirstHeader] = number;
      }
      if (!showsFirstFooter && (showsDefaultFooter || showsEvenFooter)) {
        AddEmptyPart(s, kFirstFooter);
        inh.holder[kFirstFooter] = number;
      }
    }

    // This waits until the empty parts have been added, since they need the two bytes of the
    // source word too. A slot that only names an earlier section lost its flag in the block loop
    // and gets it back here, as the word is still written.
    for (const std::uint32_t slot : {kEvenHeader, kEvenFooter})
      if ((s.Flags() & sec::kBlockFlag[slot]) || SourceWord(s, slot) != 0) {
        s.SetFlags(s.Flags() | sec::kBlockFlag[slot]);
        AddToRecordSize(s, 2);
      }
    total += s.RecordSize();
  }
  if (!sections.empty()) sections.front().SetBits(sections.front().Bits() | sec::kAllInherited);
  importer->m_currentSection = nullptr;
  return total;
}

// The order of the parts is the one ReadHostSections expects, and the flags and sizes are those
// left by PrepareSections. Returns what is left of out behind the last record.
std::span<std::uint8_t> WriteSections(CWpxImporter* importer, std::span<std::uint8_t> out) {
  SpanWriter w(out);
  for (SectionRecord& s : importer->m_sections) {
    const std::size_t start = w.Pos();
    const std::uint16_t flags = s.Flags();
    w.Bytes(s.header);
    for (const std::uint32_t slot : {kDefaultHeader, kFirstHeader, kDefaultFooter, kFirstFooter})
      if (flags & sec::kBlockFlag[slot]) WriteSlotBlock(w, s, slot);
    for (const std::uint32_t slot : {kDefaultHeader, kFirstHeader, kDefaultFooter, kFirstFooter})
      if (flags & sec::kObjectFlag[slot]) WriteObjectList(w, s, slot);
    w.Bytes(s.geometry);
    const std::uint32_t columns = std::min<std::uint32_t>(s.columnCount, SectionRecord::kMaxColumns);
    if (flags & sec::kColumnWidths)
      for (std::uint32_t c = 0; c < columns; ++c) w.U32(s.columnWidths[c]);
    // Written as c + 1 < columns because columns - 1 would wrap for a count of 0; three columns
    // give two spaces.
    if (flags & sec::kColumnSpaces)
      for (std::uint32_t c = 0; c + 1 < columns; ++c) w.U32(s.columnSpaces[c]);
    if (flags & sec::kPageBorder) w.Bytes(s.pageBorder);
    if (flags & sec::kBlockFlag[kEvenHeader]) {
      // Zero means that the block follows; any other value stands alone and names the section
      // whose part is shown.
      w.U16(s.evenHeaderSource);
      if (s.evenHeaderSource == 0) WriteSlotBlock(w, s, kEvenHeader);
    }
    if (flags & sec::kBlockFlag[kEvenFooter]) {
      w.U16(s.evenFooterSource);
      if (s.evenFooterSource == 0) WriteSlotBlock(w, s, kEvenFooter);
    }
    for (const std::uint32_t slot : {kEvenHeader, kEvenFooter})
      if (flags & sec::kObjectFlag[slot]) WriteObjectList(w, s, slot);
    // The size counted beforehand must equal the bytes written, since a reader finds the next
    // record by it; a part counted but not written, or the reverse, is caught here.
    if (w.Pos() - start != s.RecordSize()) ThrowInternalError();
  }
  return w.Rest();
}

}  // namespace ql
