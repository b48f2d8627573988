// TextBlockView.h - the parsed form of one text block, read with every length checked against
// the block's size word and the buffer's end, and the list of views over consecutive blocks.
// A view points into the buffer it was given; sanitising writes into that buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ql {

// The arrays and sections of a block, in the order in which they follow the counts.
enum class BlockSection : std::size_t {
  kCharRuns, kCharFormats, kParaRuns, kParaFormats, kObjects, kInlineTables, kTableProps, kMarks,
  kCharFormatExt, kCodePage, kParaFormatExt, kCharRunExt, kParaRunExt, kInlineTableSection, kV1Objects,
  kSectionRanges, kStrings, kObjectExt, kTablePropsExt, kTables, kBookmarks, kPermissions, kRevisions, kFlags2,
  kCellExt, kMarkShaped, kNamedPositions, kParaFormatExt2, kTocRanges, kCommentRanges, kNoteData,
};
constexpr std::size_t kBlockSectionCount = 31;

// Where a section stands in its block: offset from the block's start (of its u16 count, for
// the sections that carry one) and its whole size. An absent section has size 0 and the
// offset at which it would be inserted.
struct BlockSectionInfo {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t count = 0;
  bool present = false;
  bool counted = false;  // opens with its own u16 count
};

// A section range: the characters first to last belong to section number `section`.
struct SectionRange {
  std::uint16_t section = 0, first = 0, last = 0;
};

// What a cell lookup hands back (all empty when nothing was found).
struct TableCellRef {
  std::span<std::uint8_t> table, cell, cellExtension, tableProps, tablePropsExtension;
  std::uint32_t cellInTable = 0;   // 1-based
  std::uint32_t cellInBlock = 0;   // 1-based
  std::uint32_t tablesLookedAt = 0;
};

class TextBlockView {
public:
  // Parse flags.
  static constexpr std::uint32_t kCollectStrings = 1;
  // Positions of absent sections are always kept, so this flag asks for nothing more.
  static constexpr std::uint32_t kInsertPositions = 2;
  static constexpr std::uint32_t kSanitize = 4;

  TextBlockView() = default;
  // Parses count consecutive blocks starting at the start of blocks, and stays on the last.
  TextBlockView(std::span<std::uint8_t> blocks, std::uint32_t count);
  TextBlockView(const TextBlockView&) = delete;
  TextBlockView& operator=(const TextBlockView&) = delete;
  TextBlockView(TextBlockView&&) = default;
  TextBlockView& operator=(TextBlockView&&) = default;

  // Reads the block at the start of bytes (which runs to the end of the buffer holding it);
  // an empty span reads the block behind the current one. A block that does not hold
  // together fails with code 1, 8-bit text that does not convert to its length with code 9.
  void Parse(std::span<std::uint8_t> bytes, std::uint32_t flags = 0);

  // Block string id (1-based) from the collected strings; 0 or beyond them empties *out.
  bool GetString(std::uint32_t id, std::u16string* out) const;
  // Replaces character index (0-based, below N) in the view's text and, for UTF-16 text, in
  // the block itself.
  void SetCharacter(std::uint32_t index, char16_t c);
  void MakeRangesEditable();
  // Sets the last character of section range index and makes the following ranges start
  // behind it; ranges swallowed whole are removed, their 1-based numbers reported.
  void SetRangeEnd(std::uint32_t index, std::uint32_t end, std::uint32_t* firstRemoved, std::uint32_t* lastRemoved);
  bool FindTableCell(std::uint32_t position, TableCellRef* out);

  std::span<std::uint8_t> Block() const noexcept { return m_block; }
  std::size_t SizeWordOffset() const noexcept { return m_sizeWordAt; }
  std::uint32_t N() const noexcept { return m_n; }
  std::uint32_t Width() const noexcept { return m_width; }
  std::uint32_t Count(std::size_t i) const noexcept { return m_counts[i]; }  // c1..c8 as 0..7
  std::uint16_t Flags1() const noexcept { return m_flags1; }
  std::uint16_t Flags2() const noexcept { return m_flags2; }
  std::uint32_t CodePage() const noexcept { return m_codePage; }
  std::uint32_t LeadingMarks() const noexcept { return m_leadingMarks; }
  std::uint32_t OtherMarks() const noexcept { return m_otherMarks; }
  std::size_t LeadingMarkBytes() const noexcept { return m_leadingMarkBytes; }
  std::uint32_t CellCount() const noexcept { return m_cellCount; }
  std::u16string_view Text() const noexcept { return m_text; }
  const std::vector<std::u16string>& Strings() const noexcept { return m_strings; }
  const BlockSectionInfo& Section(BlockSection s) const noexcept { return m_sections[static_cast<std::size_t>(s)]; }
  // The records of a section (behind its count word); empty when absent.
  std::span<std::uint8_t> Records(BlockSection s) const;
  // The section ranges, from the owned copy once made editable.
  std::vector<SectionRange> SectionRanges() const;

  // In a list: the story characters before the block and that number + N, the 1-based
  // block number, and whether it is the last block.
  std::uint32_t m_charsBefore = 0;
  std::uint32_t m_charsEnd = 0;
  std::uint32_t m_number = 0;
  bool m_isLast = false;

private:
  void Reset();
  void Widen8BitText(std::span<const std::uint8_t> bytes);
  void Sanitize();

  std::span<std::uint8_t> m_block;  // start to end of the block
  std::span<std::uint8_t> m_next;   // from the block's end to the end of the buffer
  std::size_t m_sizeWordAt = 0;
  std::uint32_t m_n = 0;
  std::uint32_t m_width = 2;
  std::array<std::uint32_t, 8> m_counts{};
  std::uint16_t m_flags1 = 0, m_flags2 = 0;
  std::uint32_t m_codePage = 0;
  std::uint32_t m_leadingMarks = 0, m_otherMarks = 0;
  std::size_t m_leadingMarkBytes = 0;
  std::uint32_t m_cellCount = 0;
  std::array<BlockSectionInfo, kBlockSectionCount> m_sections{};
  std::u16string m_text;  // always the view's own copy: block text is unaligned
  std::vector<std::u16string> m_strings;
  bool m_rangesEditable = false;
  std::vector<SectionRange> m_sectionRanges;
};

std::unique_ptr<TextBlockView> MakeTextBlockView(std::span<std::uint8_t> block, std::uint32_t flags = 0);

class TextBlockList {
public:
  void ParseBlocks(std::span<std::uint8_t> blocks, std::uint32_t count, std::uint32_t flags = 0);
  // The first view, or null with no block or a count of 0.
  TextBlockView* Open(std::span<std::uint8_t> blocks, std::uint32_t count, std::uint32_t flags = 0);

  const std::vector<std::unique_ptr<TextBlockView>>& Views() const noexcept { return m_views; }
  TextBlockView* m_current = nullptr;
  TextBlockView* m_next = nullptr;
  std::uint32_t m_count = 0;
  std::uint32_t m_currentNumber = 0;
  bool m_valid = false;

private:
  std::vector<std::unique_ptr<TextBlockView>> m_views;
};

// True when the slot holds no block or the built-in template of an absent header or footer.
bool IsEmptyBlockTemplate(const std::uint8_t* const* slot);

}  // namespace ql
