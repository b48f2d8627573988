// ExportSections.cpp - one export section record per section range of the main story, with
// the header and footer each section refers to resolved through the host's links, and the
// references rewritten so that the inheritance of the written document gives the same.
#include "export/core/CWpxExporter.h"

#include <algorithm>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TextBlockFormat.h"

namespace ql {
namespace {

using Slot = ExportSectionRecord::Slot;
using R = ExportSectionRecord;

// Turns the section ranges of the main story into records that hold page geometry and up to one
// block per header or footer slot. A slot has three states: null refers to nothing and so
// inherits, the template is an explicitly empty part, and anything else is real content.
// BuildSections resolves all slots first, then fills gaps, removes repeats and counts, in that
// order, because each pass relies on the one before. SwallowSectionRanges later withdraws records
// and keeps the counts in step.
constexpr std::int32_t kDefaultDistance = 567;
constexpr std::uint8_t kPageNumberMark = 3;

const std::uint8_t* Template() { return blk::kEmptyBlockTemplate.data(); }
// The template is recognised by its address, not by its content.
bool IsReal(const Slot& s) { return s.block != nullptr && s.block != Template(); }
bool IsNullOrTemplate(const Slot& s) { return !IsReal(s); }
Slot TemplateSlot() { return {Template(), blk::kEmptyBlockTemplate.size(), 0}; }
// An empty span becomes a null slot. Otherwise the slot points into the host's block, which must
// outlive the record.
Slot SlotOf(std::span<std::uint8_t> block) {
  return block.empty() ? Slot{} : Slot{block.data(), block.size(), 0};
}

// The sign matters: 0xFFFF reads as -1, and callers replace negative margins and distances with
// defaults.
std::int16_t I16(const SectionView& v, std::size_t at) { return static_cast<std::int16_t>(le::U16(v.header, at)); }

// The block of slot k for host section `section`, following the links of the host
// sections. The walk stops at the first section met twice (the starting one counts) and
// takes that one's own block.
Slot FollowLinks(const std::vector<SectionView>& sections, std::uint32_t section, std::uint32_t k) {
  // Section numbers count from 1, hence the extra element.
  std::vector<bool> seen(sections.size() + 1, false);
  seen[section] = true;
  std::uint32_t current = sections[section - 1].sourceWords[k];
  while (current >= 1 && current <= sections.size()) {
    const SectionView& v = sections[current - 1];
    const std::uint32_t link = v.sourceWords[k];
    // A link of 0, to itself or to a visited section ends the walk at the current section. With 3
    // to 2, 2 to 1 and 1 to 0 the result is the block of section 1; with 3 to 2 and 2 back to 3 it
    // is the block of section 2.
    if (link == 0 || link == current || (link <= sections.size() && seen[link])) return SlotOf(v.blocks[k]);
    seen[current] = true;
    current = link;
  }
  // A link beyond the last section ends here with an empty slot.
  return {};
}

// Page-number marks of a header or footer block: the first one gives format and start.
bool FindPageNumberMark(std::span<const std::uint8_t> block, std::uint16_t* format, std::uint16_t* start) {
  // Parse takes writable bytes, so it works on a copy and the host's block stays untouched.
  std::vector<std::uint8_t> copy(block.begin(), block.end());
  TextBlockView view;
  view.Parse(copy);
  const auto marks = view.Records(BlockSection::kMarks);
  std::size_t at = 0;
  // The header has to fit in what is left before its fields are read, whatever the count says.
  for (std::uint32_t i = 0; i < view.Count(7) && at + blk::kMarkHeaderSize <= marks.size(); ++i) {
    if (le::U8(marks, at + 2) == kPageNumberMark) {
      *start = le::U16(marks, at + 6);
      *format = le::U16(marks, at + 8);
      return true;
    }
    // Marks vary in length: each header is followed by as many data bytes as it states.
    at += blk::kMarkHeaderSize + le::U32(marks, at + blk::kMarkDataLength);
  }
  return false;
}

}  // namespace

void CWpxExporter::BuildSections() {
  m_sections.clear();
  m_headerFooterParts = 0;
  // Without host sections a single record comes from the page parameters, and its slots stay
  // empty.
  if (m_flags & kNoHostSections) {
    R r;
    r.hostSection = 1;
    r.blockNumber = 1;
    r.ordinal = 1;
    r.pageWidth = static_cast<std::int32_t>(m_pageWidth);
    r.pageHeight = static_cast<std::int32_t>(m_pageHeight);
    r.left = m_left, r.top = m_top, r.right = m_right, r.bottom = m_bottom;
    r.textWidth = r.pageWidth - r.left - r.right;
    r.textHeight = r.pageHeight - r.top - r.bottom;
    r.headerDistance = r.footerDistance = kDefaultDistance;
    m_sections.push_back(r);
    m_sectionsWritten = 1;
    m_currentSection = 1;
    return;
  }

  std::vector<SectionView>& hosts = m_view.sections;
  bool seenRange = false;
  for (const auto& view : m_view.blocks.Views()) {
    std::vector<SectionRange> ranges = view->SectionRanges();
    if (ranges.empty()) {
      // Blocks without ranges are accepted only ahead of the first block that has some.
      if (seenRange) ThrowBadData();
      // A stream whose first blocks carry no ranges is one section over them.
      hosts.resize(1);
      m_view.sectionCount = 1;
      // The range end is a 16-bit field, so a longer block is capped at 0xFFFF.
      ranges.push_back({1, 1, static_cast<std::uint16_t>(std::min<std::uint32_t>(view->N() + 1, 0xFFFF))});
    } else {
      seenRange = true;
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const std::uint32_t number = ranges[i].section;
      if (number == 0 || number > hosts.size()) ThrowBadData();
      // A section that continues in another range gets a copy of its record, so the geometry
      // matches. The copied slots are emptied further down.
      if (!m_sections.empty() && m_sections.back().hostSection == number) {
        m_sections.push_back(m_sections.back());
      } else {
        R r;
        r.host = hosts[number - 1];
        r.hostSection = number;
        const SectionView& h = r.host;
        const std::uint32_t width = le::U32(h.header, 22), height = le::U32(h.header, 26);
        // A size of 0 means the host gave none, and the export's own page size is used.
        r.pageWidth = static_cast<std::int32_t>(width != 0 ? width : m_pageWidth);
        r.pageHeight = static_cast<std::int32_t>(height != 0 ? height : m_pageHeight);
        const std::int32_t margins[] = {I16(h, 30), I16(h, 32), I16(h, 34), I16(h, 36)};
        r.left = margins[0] >= 0 ? margins[0] : m_left;
        r.top = margins[1] >= 0 ? margins[1] : m_top;
        r.right = margins[2] >= 0 ? margins[2] : m_right;
        r.bottom = margins[3] >= 0 ? margins[3] : m_bottom;
        r.textWidth = r.pageWidth - r.right - r.left;
        // Margins that leave no room are dropped: a width of 5000 with margins of 3000 and 3000
        // gives -1000, so the text takes all 5000. The height below follows the same rule.
        if (r.textWidth < 1) r.textWidth = r.pageWidth, r.left = r.right = 0;
        r.textHeight = r.pageHeight - r.top - r.bottom;
        if (r.textHeight < 1) r.textHeight = r.pageHeight, r.top = r.bottom = 0;
        const std::uint16_t flags = h.Flags();
        // Offset 16 is used only when bit 0x2 is set and both 0x1 and 0x80 are clear: flags 0x2
        // read 16, flags 0x3 read 14. The footer has the same pattern with its own bits.
        r.headerDistance = (flags & 0x81) == 0 && (flags & 0x2) ? I16(h, 16) : I16(h, 14);
        r.footerDistance = (flags & 0x8004) == 0 && (flags & 0x8) ? I16(h, 20) : I16(h, 18);
        if (r.headerDistance < 0) r.headerDistance = kDefaultDistance;
        if (r.footerDistance < 0) r.footerDistance = kDefaultDistance;
        const std::uint32_t bits = h.Bits();
        if (bits & sec::kRestartNumbering) r.flags |= R::kRestartsNumbering;
        // Points into m_sections, so it must not be used after the push_back below, which can move
        // the records.
        const R* previous = m_sections.empty() ? nullptr : &m_sections.back();
        for (std::uint32_t k = 0; k < R::kSlots; ++k) {
          const std::uint32_t link = h.sourceWords[k];
          if (link == 0 || link == number) {
            r.slots[k] = SlotOf(h.blocks[k]);
            // The previous record still holds its fully resolved slots here, because the passes
            // that thin them out run after this loop.
            if (r.slots[k].block == nullptr && previous && (bits & sec::kInherited[k])) r.slots[k] = previous->slots[k];
          } else {
            r.slots[k] = FollowLinks(hosts, number, k);
          }
        }
        if (r.slots[R::kFirstHeader].block || r.slots[R::kFirstFooter].block) r.flags |= R::kHasFirstPage;
        // One section with an even header or footer switches this on for the whole document, which
        // is why the later pass fills the even slots of the others.
        if (r.slots[R::kEvenHeader].block || r.slots[R::kEvenFooter].block) m_flags |= kEvenHeaders;
        m_sections.push_back(r);
      }
      // Set for copied records too: SwallowSectionRanges finds the records of a block by this
      // number.
      m_sections.back().blockNumber = view->m_number;
      m_sections.back().ordinal = static_cast<std::uint32_t>(i + 1);
    }
  }

  // Inheritance: the written document inherits a reference the next section lacks, so the
  // next section gets an explicitly empty part where it must not inherit one.
  const std::size_t n = m_sections.size();
  // A continuing record refers to nothing and so inherits what the first record of its section
  // set.
  for (std::size_t i = 1; i < n; ++i)
    if (m_sections[i].hostSection == m_sections[i - 1].hostSection) m_sections[i].slots.fill(Slot{});
  for (std::size_t i = 0; i < n; ++i) {
    R& r = m_sections[i];
    if (i > 0 && r.hostSection == m_sections[i - 1].hostSection) continue;
    R* next = nullptr;
    // Further records of the same section are passed over, since they are meant to inherit.
    for (std::size_t j = i + 1; j < n && !next; ++j)
      if (m_sections[j].hostSection != r.hostSection) next = &m_sections[j];
    for (auto [own, even] : {std::pair{R::kDefaultHeader, R::kEvenHeader}, std::pair{R::kDefaultFooter, R::kEvenFooter}}) {
      // With a real header in section 1 and none in 2 and 3, section 2 gets the template. Section
      // 3 stays null and inherits the empty part.
      if (IsReal(r.slots[own]) && next && next->slots[own].block == nullptr) next->slots[own] = TemplateSlot();
      if (m_flags & kEvenHeaders) {
        // Once even pages are separate, a section without an even header would lose its header
        // there, so it reuses the default one.
        if (IsNullOrTemplate(r.slots[even]) && IsReal(r.slots[own])) r.slots[even] = r.slots[own];
        if (IsReal(r.slots[even]) && next && next->slots[even].block == nullptr) next->slots[even] = TemplateSlot();
      }
    }
    for (auto [first, own] : {std::pair{R::kFirstHeader, R::kDefaultHeader}, std::pair{R::kFirstFooter, R::kDefaultFooter}}) {
      if (!(r.flags & R::kHasFirstPage)) {
        r.slots[first] = Slot{};
        continue;
      }
      // A section with only a first-page footer still has to show its default header on that page,
      // so the missing half is taken from the default slot.
      if (IsNullOrTemplate(r.slots[first]) && IsReal(r.slots[own])) {
        r.slots[first] = r.slots[own];
        for (std::size_t j = i + 1; j < n; ++j)
          if (m_sections[j].flags & R::kHasFirstPage) {
            if (m_sections[j].slots[first].block == nullptr) m_sections[j].slots[first] = TemplateSlot();
            break;
          }
      }
    }
  }

  // A reference the previous section makes already is inherited, not repeated.
  for (std::uint32_t k = 0; k < R::kSlots; ++k)
    for (std::size_t i = 0; i < n; ++i) {
      if (m_sections[i].slots[k].block == nullptr) continue;
      // Later equal references are cleared up to the first different one: A, A, null, A, B becomes
      // A, null, null, null, B. In A, B, A all three stay.
      for (std::size_t j = i + 1; j < n; ++j) {
        Slot& s = m_sections[j].slots[k];
        if (s.block == nullptr) continue;
        if (s == m_sections[i].slots[k]) s = Slot{};
        else break;
      }
    }

  // The record that heads the current run of page numbers; a run goes on until a section restarts
  // numbering.
  R* numbering = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    R& r = m_sections[i];
    // Counted after the repeats are gone. Template slots count too, since each stands for an
    // explicitly empty part.
    r.slotCount = static_cast<std::uint32_t>(std::count_if(r.slots.begin(), r.slots.end(), [](const Slot& s) { return s.block != nullptr; }));
    m_headerFooterParts += r.slotCount;
    if ((r.flags & R::kRestartsNumbering) || numbering == nullptr) numbering = &r;
    // The first mark found settles the run, so later sections in it are not searched.
    if (numbering->flags & R::kScanned) continue;
    for (const Slot& s : r.slots) {
      if (!IsReal(s)) continue;
      std::uint16_t format = 0, start = 0;
      if (!FindPageNumberMark({s.block, s.size}, &format, &start)) continue;
      static constexpr std::uint8_t kFormats[] = {0, 4, 3, 1, 2};
      // Formats 3 to 7 index the table from 0: 3 gives 0, 4 gives 4, 5 gives 3, 6 gives 1 and 7
      // gives 2. Other values leave the field as it was.
      if (format >= 3 && format <= 7) r.pageNumberFormat = kFormats[format - 3];
      // The start belongs to the head of the run, while the format above goes to the section whose
      // block held the mark.
      if (start != numbering->pageNumberStart) {
        numbering->pageNumberStart = start;
        numbering->flags |= R::kRestartsNumbering;
      }
      numbering->flags |= R::kScanned;
      break;
    }
  }
  m_sectionsWritten = static_cast<std::uint32_t>(n);
  m_currentSection = n != 0 ? 1 : 0;
}

void CWpxExporter::SwallowSectionRanges(TextBlockView& view, std::uint32_t rangeIndex, std::uint32_t lastCharacter) {
  // The block's records still written stand for its ranges in order, which earlier calls
  // may have thinned out.
  std::vector<R*> records;
  // Skipping swallowed records keeps list positions equal to the view's present range numbers.
  for (R& r : m_sections)
    if (r.blockNumber == view.m_number && !(r.flags & R::kSwallowed)) records.push_back(&r);
  std::uint32_t firstDropped = 0, lastDropped = 0;
  // Reports the dropped ranges as numbers counted from 1; a first number of 0 means none were
  // dropped.
  view.SetRangeEnd(rangeIndex, lastCharacter, &firstDropped, &lastDropped);
  // The extended range keeps its record: its section now ends behind the table. Only the
  // ranges it covered whole lose theirs.
  if (firstDropped == 0) return;
  // With 2 and 3 dropped, records[1] and records[2] are marked and m_sectionsWritten falls by 2.
  // The records stay in m_sections, so the positions of the others do not shift.
  for (std::uint32_t o = firstDropped; o <= lastDropped && o <= records.size(); ++o) {
    R& r = *records[o - 1];
    r.flags |= R::kSwallowed;
    --m_sectionsWritten;
    m_headerFooterParts -= r.slotCount;
  }
}

}  // namespace ql
