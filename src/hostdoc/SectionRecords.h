// SectionRecords.h - the section records at the end of the host document stream: the
// import completes them (header and footer inheritance, empty parts the page setup needs),
// sizes and writes them; the export reads them back into views.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hostdoc/SectionRecord.h"
#include "hostdoc/TBlock.h"

namespace ql {

class CWpxImporter;

// The six header and footer slots.
enum HeaderFooterSlot : std::uint32_t {
  kEvenHeader = 0, kDefaultHeader = 1, kEvenFooter = 2, kDefaultFooter = 3, kFirstHeader = 4, kFirstFooter = 5,
};

namespace sec {

// Header flags: a slot's block and its object list.
constexpr std::array<std::uint16_t, SectionRecord::kSlots> kBlockFlag = {0x0080, 0x0001, 0x8000, 0x0004, 0x0002, 0x0008};
constexpr std::array<std::uint16_t, SectionRecord::kSlots> kObjectFlag = {0x0010, 0x0100, 0x0020, 0x0400, 0x0200, 0x0800};
constexpr std::uint16_t kColumnWidths = 0x1000;
constexpr std::uint16_t kColumnSpaces = 0x2000;
constexpr std::uint16_t kPageBorder = 0x4000;
// Header offsets of the source words of slots 1, 3, 4 and 5 (0: the even slots' words stand
// before their blocks).
constexpr std::array<std::size_t, SectionRecord::kSlots> kSourceWordAt = {0, 42, 0, 46, 44, 48};

// Section bits.
constexpr std::uint32_t kOneColumnOrEqual = 0x00000020;
constexpr std::uint32_t kNoPageBreak = 0x00000100;
constexpr std::uint32_t kNewPage = 0x00000200;
constexpr std::uint32_t kRestartNumbering = 0x00000400;
constexpr std::uint32_t kContinueNumbering = 0x00000800;
// The slot's part is the one of an earlier section.
constexpr std::array<std::uint32_t, SectionRecord::kSlots> kInherited = {0x00100000, 0x00010000, 0x00200000,
                                                                        0x00040000, 0x00020000, 0x00080000};
constexpr std::uint32_t kAllInherited = 0x003F0000;
constexpr std::uint32_t kLandscape = 0x40000000;
constexpr std::uint32_t kPortrait = 0x80000000;

// The document's even-and-odd-headers setting in the importer's state flags.
constexpr std::uint32_t kEvenAndOddHeaders = 1u << 19;

}  // namespace sec

// What the export makes of one section record; every span lies inside the host's block.
struct SectionView {
  std::array<std::uint8_t, SectionRecord::kHeaderSize> header{};  // with the defaults for a short one
  std::array<std::span<std::uint8_t>, SectionRecord::kSlots> blocks{};
  std::array<std::uint16_t, SectionRecord::kSlots> sourceWords{};
  std::array<std::span<std::uint8_t>, SectionRecord::kSlots> objectLists{};  // behind the count word
  std::array<std::uint16_t, SectionRecord::kSlots> objectCounts{};
  std::uint32_t totalObjects = 0;
  std::span<std::uint8_t> geometry;  // empty: one column
  std::span<std::uint8_t> columnWidths, columnSpaces, pageBorder;

  std::uint16_t Flags() const;
  std::uint32_t Bits() const;
};

// Completes every section's header and footer slots, sizes every record and returns the
// sum of their sizes.
std::uint64_t PrepareSections(CWpxImporter* importer);
// Writes every section record (as PrepareSections sized it) at the start of out; the object
// lists are emptied. Returns what follows. A record that does not come to its size fails
// with code 9.
std::span<std::uint8_t> WriteSections(CWpxImporter* importer, std::span<std::uint8_t> out);
// Reads count records from the start of bytes (which runs to the end of the host's block)
// into *out; returns what follows them. A record that overruns itself or the block fails
// with code 9.
std::span<std::uint8_t> ReadHostSections(std::vector<SectionView>* out, std::span<std::uint8_t> bytes,
                                         std::uint32_t count);

// Empties one slot: blocks, object records and their bytes, frames, its flags and its bit in
// the slot mask.
void ClearHeaderFooterSlot(SectionRecord& section, std::uint32_t slot);
// Copies one slot (sharing its blocks and frames) from another record.
void CopyHeaderFooterSlot(SectionRecord& to, const SectionRecord& from, std::uint32_t slot);
// A new block holding the empty block.
std::shared_ptr<TBlock> MakeEmptyBlock();

}  // namespace ql
