// FontRecord.h - one font of the import's font list, which starts with the 130-byte host font
// entry that every run's character format copies, and the list itself, found by face through
// an index on the folded face and alternate names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostdoc/StoryRecords.h"
#include "platform/Fonts.h"

namespace ql {

struct FontRecord {
  // Offsets in the host entry.
  static constexpr std::size_t kHeight = 0, kWeight = 8, kItalic = 10, kUnderline = 11, kStrikeOut = 12,
                               kCharset = 13, kQuality = 16, kPitchFamily = 17, kNarrowFace = 18, kFace = 66;
  static constexpr std::size_t kFaceUnits = 31;  // a face holds at most this many units

  // A fresh record: height -200, weight 400, quality 2, everything else zero. Inline: the
  // importer is made by code below the import too.
  FontRecord() {
    le::PutU16(head, kHeight, static_cast<std::uint16_t>(-200));
    le::PutU16(head, kWeight, 400);
    head[kQuality] = 2;
  }
  explicit FontRecord(std::u16string_view face, std::uint8_t charset = 0);

  StoryCharFormat head{};
  std::u16string face;  // the face the head holds, as text
  std::u16string altFace;
  platform::FontSignature signature;
  std::uint64_t hostDc = 0;   // the host's device context; 0: never probed
  bool probed = false;
  bool hasSignature = false;  // the probe found Unicode subset and code-page bits
  bool ballotBox = false;     // the probe found glyphs for U+2610 and U+2612
  std::int32_t themeMarker = -1;
  std::array<char, 4> script{'Z', 'z', 'z', 'z'};

  // The first 31 units of the text become the face, in the head too.
  void SetFace(std::u16string_view text);
  std::uint8_t Charset() const noexcept { return head[kCharset]; }
  void SetCharset(std::uint8_t c) noexcept { head[kCharset] = c; }
  std::uint8_t PitchFamily() const noexcept { return head[kPitchFamily]; }
  void SetPitchFamily(std::uint8_t v) noexcept { head[kPitchFamily] = v; }
  std::uint16_t Weight() const noexcept { return le::U16(head, kWeight); }
  void SetWeight(std::uint16_t v) noexcept { le::PutU16(head, kWeight, v); }
  std::int16_t Height() const noexcept { return static_cast<std::int16_t>(le::U16(head, kHeight)); }
};

// Face names compare as the host compares them: at most 32 units, ASCII letters folded.
bool SameFontFace(std::u16string_view a, std::u16string_view b) noexcept;
// The record's face, or its non-empty alternate name, is the name.
bool FontFaceMatches(const FontRecord& record, std::u16string_view name) noexcept;

// The font records in the order they were added. A record's face, alternate name and
// charset are fixed once it is listed: the index is built from them.
class FontList {
public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  FontList() = default;
  FontList(std::initializer_list<FontRecord> records) {
    for (const FontRecord& r : records) Append(r);
  }

  std::size_t size() const noexcept { return m_records.size(); }
  bool empty() const noexcept { return m_records.empty(); }
  FontRecord& operator[](std::size_t i) noexcept { return m_records[i]; }
  const FontRecord& operator[](std::size_t i) const noexcept { return m_records[i]; }
  const FontRecord& back() const noexcept { return m_records.back(); }
  auto begin() const noexcept { return m_records.begin(); }
  auto end() const noexcept { return m_records.end(); }
  void reserve(std::size_t n) { m_records.reserve(n); }
  std::size_t capacity() const noexcept { return m_records.capacity(); }
  void clear() noexcept;

  // Appends a copy; its 0-based index.
  std::uint32_t Append(const FontRecord& record);
  // The first record whose face, or non-empty alternate name, is the name; kNone.
  std::uint32_t FindByName(std::u16string_view name) const;
  // As FindByName, among the records of that charset.
  std::uint32_t FindByName(std::u16string_view name, std::uint8_t charset) const;
  // Among the records whose face is one of the names (the second may be empty): the first
  // of charset 2 or of the charset asked for; else the last of charset 0; else the first.
  std::uint32_t FindForCharset(std::u16string_view face, std::u16string_view alternate, std::uint8_t charset) const;

private:
  // The records of one folded name: the first, the last of charset 0 and the first of each
  // charset met, so that no lookup walks records.
  struct Bucket {
    std::uint32_t first = kNone;
    std::uint32_t lastWestern = kNone;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> firstOfCharset;
    std::uint32_t FirstOf(std::uint8_t charset) const noexcept;
  };
  using Index = std::unordered_map<std::u16string, Bucket>;
  static std::u16string Key(std::u16string_view name);
  static const Bucket* Find(const Index& index, std::u16string_view name);
  static void Add(Index& index, std::u16string_view name, std::uint8_t charset, std::uint32_t at);

  std::vector<FontRecord> m_records;
  Index m_byFace;
  Index m_byAlternate;
};

}  // namespace ql
