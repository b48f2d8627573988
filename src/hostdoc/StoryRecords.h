// StoryRecords.h - the record forms a story keeps while it is built: runs, formats and
// ranges close to their text-block form, so that the block writer copies them with little
// work. Positions are 1-based story characters; a range covers start + 1 to end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hostdoc/LittleEndian.h"

namespace ql {

// The story form of a paragraph format (109 bytes) and of a character format (130 bytes).
using StoryParaFormat = std::array<std::uint8_t, 109>;
using StoryCharFormat = std::array<std::uint8_t, 130>;

// A paragraph covering first..last, both included, with its block extension.
struct ParagraphRun {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint16_t format = 0;  // 1-based
  std::array<std::uint8_t, 18> ext{};
};

// length characters from start on. The tail decides whether two runs can be one.
struct CharacterRun {
  static constexpr std::size_t kFormat = 0, kPosition = 2, kColour = 4, kFieldId = 8, kFieldByte = 10,
                               kFieldKind = 11, kHighlight = 12, kExt = 16;
  static constexpr std::uint32_t kAutoColour = 0x40000000;
  static constexpr std::uint32_t kNoHighlight = 0x50000000;

  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::array<std::uint8_t, 34> tail{};

  std::uint32_t Last() const noexcept { return length ? start + length - 1 : start; }
  std::uint16_t Format() const { return le::U16(tail, kFormat); }
  void SetFormat(std::uint16_t v) { le::PutU16(tail, kFormat, v); }
  std::uint32_t Colour() const { return le::U32(tail, kColour); }
  void SetColour(std::uint32_t v) { le::PutU32(tail, kColour, v); }
  std::uint32_t Highlight() const { return le::U32(tail, kHighlight); }
  std::uint16_t FieldId() const { return le::U16(tail, kFieldId); }
  void SetFieldId(std::uint16_t v) { le::PutU16(tail, kFieldId, v); }
  std::uint8_t FieldKind() const noexcept { return tail[kFieldKind]; }
  // The field id, byte and kind and the extension's field flags, value, byte and width.
  void ClearFieldData() noexcept {
    for (std::size_t i : {kFieldId, kFieldId + 1, kFieldByte, kFieldKind}) tail[i] = 0;
    for (std::size_t i : {2, 6, 7, 8, 9, 10, 11, 12}) tail[kExt + i] = 0;
  }
};

// The characters first..last belong to section `section` (last 0 while it is open).
struct StorySectionRange {
  std::uint32_t section = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// A bookmark while it is read.
struct NamedRange {
  static constexpr std::uint32_t kOpen = 0x1, kReserved = 0x2, kDropped = 0x4, kFirstColumn = 0x10,
                                 kLastColumn = 0x20, kUnusable = 0x80, kPoint = 0x100, kTocWaiting = 0x200;
  static constexpr std::uint32_t kNamedByReference = 0x100;  // in flags2

  std::uint32_t id = 0;            // the markup's bookmark id
  std::uint32_t name = 0;          // importer's name index, after the end pass a story name id
  std::uint32_t start = 0;
  std::uint32_t end = 0;           // 0: not met
  std::uint32_t prefixLength = 0;  // generated prefix to cut from the name
  std::uint32_t flags2 = 0;
  std::uint32_t flags = 0;
  std::array<std::uint8_t, 52> cellContext{};
};

struct RevisionRange {
  static constexpr std::uint32_t kInsertion = 4096, kDeletion = 8192;

  std::uint32_t reserved = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t author = 0;  // importer's author id
  std::uint32_t kind = 0;
  std::uint64_t date = 0;
  std::uint32_t closeA = 0;  // 0 while open
  std::uint32_t closeB = 0;
  std::uint32_t mergeKey = 0;  // must not be 0 for merging
};

// A TOC field; the settings are the field reader's, the block takes the first 49 bytes.
struct TocFieldRecord {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::array<std::uint8_t, 44> settings{};
  std::uint32_t titleId = 0;  // in the story's texts
};

struct NameRefPair {
  std::uint32_t nameId = 0;     // in the story's texts
  std::uint32_t newNameId = 0;  // in the story's texts
};

struct CommentRange {
  static constexpr std::uint32_t kInvalid = 0x1, kStartMet = 0x2, kEndMet = 0x4;

  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint64_t orderKey = 0;
  std::uint32_t ordinal = 0;
  std::uint32_t textId = 0;    // importer's comment texts
  std::uint32_t authorId = 0;  // importer's authors
  std::uint32_t depth = 0;     // 0 for a comment that answers none
  std::uint32_t commentId = 0;
  std::uint32_t parentId = 0;  // 0 none
  std::uint32_t rootId = 0;
  std::uint32_t reserved = 0;
  std::uint32_t flags = 0;
};

// The block's 43-byte note-data header, the first two words being the reference's range.
struct NoteReference {
  static constexpr std::size_t kSize = 43;
  static constexpr std::size_t kNoteId = 17;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint32_t First() const { return le::U32(bytes, 0); }
  std::uint32_t Last() const { return le::U32(bytes, 4); }
  void SetFirst(std::uint32_t v) { le::PutU32(bytes, 0, v); }
  void SetLast(std::uint32_t v) { le::PutU32(bytes, 4, v); }
  std::uint32_t NoteId() const { return le::U32(bytes, kNoteId); }
};

struct TableRecord {
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t reserved = 0;
  std::uint32_t firstCell = 0;  // 0-based
  std::uint32_t endCell = 0;    // 1-based index of its last cell
  std::uint32_t nested = 0;     // 0 for a top-level table
};

// A table cell: first and last character, its block words, three block string ids, a flag
// byte and, at the end, three string ids into the importer's table.
struct CellRecord {
  static constexpr std::size_t kSize = 54;
  static constexpr std::size_t kProps = 16, kBlockStrings = 20, kFlag = 26, kImporterStrings = 42;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint32_t First() const { return le::U32(bytes, 0); }
  std::uint32_t Last() const { return le::U32(bytes, 4); }
  void SetFirst(std::uint32_t v) { le::PutU32(bytes, 0, v); }
  void SetLast(std::uint32_t v) { le::PutU32(bytes, 4, v); }
  std::uint16_t Props() const { return le::U16(bytes, kProps); }
  void SetProps(std::uint16_t v) { le::PutU16(bytes, kProps, v); }
  std::uint16_t BlockString(std::size_t i) const { return le::U16(bytes, kBlockStrings + 2 * i); }
  void SetBlockString(std::size_t i, std::uint16_t v) { le::PutU16(bytes, kBlockStrings + 2 * i, v); }
  std::uint32_t ImporterString(std::size_t i) const { return le::U32(bytes, kImporterStrings + 4 * i); }
  void SetImporterString(std::size_t i, std::uint32_t v) { le::PutU32(bytes, kImporterStrings + 4 * i, v); }
};

}  // namespace ql
