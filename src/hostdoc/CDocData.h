// CDocData.h - the document record of a host document stream: page setup, title, base path,
// the host style records with their name table, the document's range records and the tail.
// One per document and one per text frame's nested document; serialised behind the objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/CSharedBuffer.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/RangeRecord.h"

namespace ql {

class CGlobalMem;
class CWpxImporter;
class CFIShape;

// The 34-byte tail, present with record flag bit 2.
struct DocRecordTail {
  static constexpr std::size_t kSize = 34;
  std::uint32_t frameLineColor = 0x80000000;  // none
  std::uint16_t frameLineStyle = 32;          // 32 single, 64 compound
  std::uint16_t footnoteStart = 1;
  std::uint8_t footnoteFormat = 3;            // decimal
};

class CDocData {
public:
  static constexpr std::uint16_t kHeaderSize = 48;
  static constexpr std::uint16_t kFlagBlobA = 0x1;
  static constexpr std::uint16_t kFlagBlobB = 0x2;
  static constexpr std::uint16_t kFlagTail = 0x4;
  // The longest title or base path whose byte count (terminator included) fits its u16.
  static constexpr std::size_t kMaxTextLength = 32766;

  // Page setup and document-wide values; the import fills them as it reads the settings.
  std::uint32_t m_pageWidth = 12240;
  std::uint32_t m_pageHeight = 15840;
  std::int16_t m_leftMargin = 1800;  // negative: unset
  std::int16_t m_topMargin = 1440;
  std::int16_t m_rightMargin = 1800;
  std::int16_t m_bottomMargin = 1440;
  std::uint32_t m_pageColor = 0x80000000;  // none
  std::uint16_t m_frameLineWidth = 0;      // nested documents of text frames
  DocRecordTail m_tail;

  // Each setter keeps the counts and the total size right. Longer texts than a u16 byte
  // count holds are cut at kMaxTextLength units.
  void SetTitle(const std::u16string& title);
  void SetBasePath(const std::u16string& basePath);
  void SetStyleRecords(std::uint16_t count, const CSharedBuffer& bytes);
  void SetAtoms(const Atoms& names);
  // Replaces the range records; each name id (1-based into sourceNames) is re-interned into
  // this record's names (0 or beyond sourceNames becomes 0).
  void SetRangeRecords(const std::vector<RangeRecord>& ranges, const std::vector<std::u16string>& sourceNames);
  // Sets flag bit 2 so the record carries the tail; the second call changes nothing.
  void SetTailPresent();

  // Releases what *out holds; a non-empty title goes with its U+0000 into a new fixed block.
  void TitleToHGlobal(CGlobalMem* out) const;
  // Writes the u32 total size and the record into out (at least SerializedSize() bytes);
  // returns what follows it.
  std::span<std::uint8_t> Serialize(std::span<std::uint8_t> out) const;
  std::size_t SerializedSize() const noexcept { return 4 + std::size_t(m_totalSize); }

  std::uint32_t TotalSize() const noexcept { return m_totalSize; }
  std::uint16_t Flags() const noexcept { return m_flags; }
  const std::u16string& Title() const noexcept { return m_title; }
  const std::u16string& BasePath() const noexcept { return m_basePath; }
  std::uint16_t StyleCount() const noexcept { return m_styleCount; }
  const CSharedBuffer& StyleRecords() const noexcept { return m_styleRecords; }
  const Atoms& Names() const noexcept { return m_names; }
  const std::vector<RangeRecord>& RangeRecords() const noexcept { return m_ranges; }

private:
  // Replaces one section's contribution to the total size.
  void Resize(std::uint64_t oldBytes, std::uint64_t newBytes);
  void SetNames(const Atoms& names);

  std::uint16_t m_flags = 0;
  std::uint16_t m_titleBytes = 0;
  std::uint16_t m_basePathBytes = 0;
  std::uint16_t m_styleCount = 0;
  std::uint32_t m_totalSize = kHeaderSize;  // bytes after the size word
  std::u16string m_basePath;
  std::u16string m_title;
  CSharedBuffer m_styleRecords;
  Atoms m_names;
  std::vector<RangeRecord> m_ranges;
};

// What validation hands back: each section of a host record, empty when absent.
struct DocRecordView {
  std::span<const std::uint8_t> title, basePath, styles, names, ranges, extra;
  std::uint32_t blobALength = 0;
  std::span<const std::uint8_t> blobA;
  std::uint32_t blobBValue = 0, blobBLength = 0;
  std::span<const std::uint8_t> blobB;
  std::span<const std::uint8_t> tail;  // empty without flag bit 2
  std::uint16_t nameCount = 0;
  std::uint16_t rangeCount = 0;
  std::uint16_t styleCount = 0;
};

// record: the bytes behind the record's size word, as many as the word gives (the caller has
// checked that word against the host block). False for a record that does not hold together.
bool ValidateDocumentRecord(std::span<const std::uint8_t> record, DocRecordView* out);
// Clears *out and reads count strings of a serialised string list; list is as long as the
// byte limit. A string whose terminator lies beyond it fails with code 9.
void ReadStringList(std::vector<std::u16string>* out, std::span<const std::uint8_t> list, std::uint32_t count);
// The names of a record (as ValidateDocumentRecord takes it); none leaves *out empty. A
// record that does not validate fails with code 9: callers validate it first.
void LoadDocRecordStrings(std::span<const std::uint8_t> record, std::vector<std::u16string>* out);

// A new record for the nested document of a text frame, stored in the frame (replacing a
// previous one), with the importer's style records (shared) and style names.
CDocData* MakeDocData(CWpxImporter* importer, CFIShape* frame);

}  // namespace ql
