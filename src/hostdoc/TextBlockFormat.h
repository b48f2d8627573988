// TextBlockFormat.h - the byte format of a text block: record sizes, the count words, the
// flag bits that choose the optional sections, the special characters, and the built-in
// empty block. Every writer and reader of blocks takes its numbers from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ql::blk {

// The head: N in the low half, 2 in the high half for UTF-16 text.
constexpr std::uint32_t kHeadUtf16 = 0x00020000;
constexpr std::uint16_t kWideText = 2;

// Behind the size word: nine u16 words, then the records.
constexpr std::size_t kCountWords = 9;
constexpr std::size_t kCountsSize = 2 * kCountWords;
enum Count : std::size_t { kC1, kC2, kC3, kC4, kC5, kC6, kC7, kC8, kFlags1 };

// Fixed-size records of the block.
constexpr std::size_t kCharRunSize = 20;
constexpr std::size_t kCharFormatSize = 50;
constexpr std::size_t kParaRunSize = 6;
constexpr std::size_t kParaFormatSize = 62;
constexpr std::size_t kObjectHeaderSize = 20;   // version-0 object record, body length at 16
constexpr std::size_t kObjectBodyLength = 16;
constexpr std::size_t kTableHeadSize = 12;      // u16 rows, u16 columns, 8 reserved bytes
constexpr std::size_t kCellSize = 18;
constexpr std::size_t kTablePropsSize = 28;
constexpr std::size_t kMarkHeaderSize = 14;     // a DataItem header, data length at 10
constexpr std::size_t kMarkDataLength = 10;
constexpr std::size_t kCharFormatExtSize = 80;
constexpr std::size_t kCodePageRecordSize = 20;  // 16 reserved bytes, u32 code page
constexpr std::size_t kParaFormatExtSize = 32;
constexpr std::size_t kCharRunExtSize = 18;
constexpr std::size_t kParaRunExtSize = 18;
constexpr std::size_t kV1ObjectHeaderSize = 60;  // version-1 object record, body length at 56
constexpr std::size_t kV1ObjectBodyLength = 56;
constexpr std::size_t kSectionRangeSize = 22;
constexpr std::size_t kObjectExtSize = 42;
constexpr std::size_t kTablePropsExtSize = 52;
constexpr std::size_t kRangeRecordSize = 37;
constexpr std::size_t kRevisionRangeSize = 45;
constexpr std::size_t kCellExtSize = 20;
constexpr std::size_t kNamedPositionSize = 32;
constexpr std::size_t kParaFormatExt2Size = 32;
constexpr std::size_t kTocRangeSize = 49;
constexpr std::size_t kCommentRangeSize = 47;
constexpr std::size_t kNoteDataHeaderSize = 43;  // data size (a whole text block) at 23
constexpr std::size_t kNoteDataSize = 23;
constexpr std::size_t kNoteDataNoteId = 17;

// Story forms of the formats.
constexpr std::size_t kStoryCharFormatSize = 130;
constexpr std::size_t kStoryParaFormatSize = 109;
constexpr std::size_t kTabStops = 14;

// Offsets inside the object extension. The description comes before the title.
constexpr std::size_t kObjectExtName = 8;
constexpr std::size_t kObjectExtValue1 = 12;
constexpr std::size_t kObjectExtValue2 = 16;
constexpr std::size_t kObjectExtSignature = 20;
constexpr std::size_t kObjectExtDescription = 22;
constexpr std::size_t kObjectExtTitle = 24;

// flags1 bits.
constexpr std::uint16_t kCharFormatExt = 0x0001;
constexpr std::uint16_t kCodePage = 0x0002;
constexpr std::uint16_t kParaFormatExt = 0x0004;
constexpr std::uint16_t kCharRunExt = 0x0008;
constexpr std::uint16_t kParaRunExt = 0x0010;
constexpr std::uint16_t kInlineTables = 0x0020;
constexpr std::uint16_t kV1Objects = 0x0040;
constexpr std::uint16_t kSectionRanges = 0x0080;
constexpr std::uint16_t kStrings = 0x0100;
constexpr std::uint16_t kObjectExt = 0x0200;
constexpr std::uint16_t kTablePropsExt = 0x0400;
constexpr std::uint16_t kTables = 0x0800;
constexpr std::uint16_t kBookmarks = 0x1000;
constexpr std::uint16_t kPermissions = 0x2000;
constexpr std::uint16_t kRevisions = 0x4000;
constexpr std::uint16_t kFlags2 = 0x8000;

// flags2 bits.
constexpr std::uint16_t kCellExt = 0x0001;
constexpr std::uint16_t kMarkShaped = 0x0002;
constexpr std::uint16_t kNamedPositions = 0x0004;
constexpr std::uint16_t kParaFormatExt2 = 0x0008;
constexpr std::uint16_t kTocRanges = 0x0010;
constexpr std::uint16_t kCommentRanges = 0x0020;
constexpr std::uint16_t kNoteData = 0x0040;

// The flags1 (low half) and flags2 (high half) every block written by the import starts from.
constexpr std::uint32_t kBaseFlags = 0x0008801D;

// Special characters of the text.
constexpr char16_t kInlineObject = 0x0001;
constexpr char16_t kFieldMark = 0x0002;
constexpr char16_t kParagraphEnd = 0x000A;
constexpr char16_t kLineBreak = 0x000B;
constexpr char16_t kFormFieldPlaceholder = 0x2002;
constexpr char16_t kAnchorFirst = 0xFDD0;  // U+FDD0 to U+FDEF: an anchored object
constexpr char16_t kAnchorLast = 0xFDEF;
constexpr char16_t kNoteReference = 0xFDD1;

constexpr std::size_t kEmptyBlockSize = 246;
using EmptyBlockBytes = std::array<std::uint8_t, kEmptyBlockSize>;

// The block of an empty story: one empty run in 0.5-point Arial (height -10), one paragraph,
// the default tab stops every 1134 twips.
constexpr EmptyBlockBytes MakeEmptyBlock(std::int16_t height) {
  EmptyBlockBytes b{};
  std::size_t at = 0;
  auto u8 = [&](std::uint8_t v) { b[at++] = v; };
  auto u16 = [&](std::uint16_t v) { u8(static_cast<std::uint8_t>(v)); u8(static_cast<std::uint8_t>(v >> 8)); };
  auto u32 = [&](std::uint32_t v) { u16(static_cast<std::uint16_t>(v)); u16(static_cast<std::uint16_t>(v >> 16)); };
  constexpr char kFace[] = "Arial";
  u32(kHeadUtf16);
  u16(0);    // terminator
  u32(236);  // size word
  for (std::uint16_t c : {1, 1, 1, 1, 0, 0, 0, 0}) u16(c);
  u16(kCharFormatExt);
  // Character run.
  u16(1); u16(1); u16(0); u16(0); u32(0x40000000); u16(0); u8(0); u8(0); u32(0x50000000);
  // Character format.
  u16(static_cast<std::uint16_t>(height)); u16(0); u16(0); u16(0); u16(400);
  for (std::uint8_t v : {0, 0, 0, 0, 0, 0, 2, 0x12}) u8(v);
  for (std::size_t i = 0; i < 32; ++i) u8(i < 5 ? static_cast<std::uint8_t>(kFace[i]) : 0);
  // Paragraph run and format.
  u16(1); u16(1); u16(1);
  for (std::uint16_t v : {0, 0, 0, 0, 0, 0, 100, 0, 0, 0}) u16(v);
  for (std::uint16_t i = 1; i <= kTabStops; ++i) { u8(1); u16(static_cast<std::uint16_t>(1134 * i)); }
  // Character format extension.
  for (std::size_t i = 0; i < 16; ++i) u8(0);
  for (std::size_t i = 0; i < 32; ++i) u16(i < 5 ? static_cast<std::uint16_t>(kFace[i]) : 0);
  return b;
}

inline constexpr EmptyBlockBytes kEmptyBlock = MakeEmptyBlock(-10);
// The export's mark of an absent header or footer; it is recognised by its address.
inline constexpr EmptyBlockBytes kEmptyBlockTemplate = MakeEmptyBlock(-200);

}  // namespace ql::blk
