// BlockBuilder.h - writes text blocks for tests: any text, any sections, with the size word,
// counts and flag bits following what was put in (or set by hand to make a broken block).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace test {

using Bytes = std::vector<std::uint8_t>;

// Assembles text blocks byte by byte, from little-endian helpers through single records up to a
// whole block. The record makers return plain byte vectors, the builder files these by section
// along with their counts, and Build lays out the head word, text, size word, counts, flags and
// sections. The setters do not compare counts with records, so a test can make the two disagree. A
// random generator drives the last function, which fills a builder with sections present or
// absent.
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
// Lowest byte first: 0x20005 is stored as 05 00 02 00. Access through at() throws if the field
// would run past the end.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t Get16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8); }
// The top byte is made unsigned before its shift, because as a plain int it could be shifted into
// the sign bit.
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

// Little-endian fields into a record.
class Rec {
public:
  explicit Rec(std::size_t size) : m_b(size, 0) {}
  Rec& U8(std::size_t at, std::uint8_t v) { m_b.at(at) = v; return *this; }
  Rec& U16(std::size_t at, std::uint16_t v) { Put16(m_b, at, v); return *this; }
  Rec& U32(std::size_t at, std::uint32_t v) { Put32(m_b, at, v); return *this; }
  Rec& Append(const Bytes& tail) { m_b.insert(m_b.end(), tail.begin(), tail.end()); return *this; }
  // Refers to this object's own bytes. The helpers below return a Bytes by value, so the copy is
  // made before their temporary Rec is gone.
  operator const Bytes&() const { return m_b; }
  const Bytes& bytes() const { return m_b; }

private:
  Bytes m_b;
};

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The run's extent is a first character, counted from 1, and a number of characters.
inline Bytes CharRun(std::uint16_t format, std::uint16_t first, std::uint16_t count, std::uint16_t fieldId = 0) {
  return Rec(20).U16(0, format).U16(2, first).U16(4, count).U32(8, 0x40000000).U16(12, fieldId).U32(16, 0x50000000);
}
// Unlike a character run, this ends with an inclusive last position and not a count.
inline Bytes ParaRun(std::uint16_t format, std::uint16_t first, std::uint16_t last) {
  return Rec(6).U16(0, format).U16(2, first).U16(4, last);
}
inline Bytes Cell(std::uint16_t first, std::uint16_t last, std::uint16_t props) {
  return Rec(18).U16(0, first).U16(2, last).U16(12, props);
}
// The cells are appended without being compared with rows and columns, so Table(0, 4, {}) is just
// the 12-byte header.
inline Bytes Table(std::uint16_t rows, std::uint16_t columns, std::initializer_list<Bytes> cells) {
  Bytes t = Rec(12).U16(0, rows).U16(2, columns);
  for (const auto& c : cells) t.insert(t.end(), c.begin(), c.end());
  return t;
}
inline Bytes U16Text(const std::u16string& s, bool terminator = true) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminator) b.insert(b.end(), {0, 0});
  return b;
}

// Setters may be called in any order, since Build goes by section index. Setting a section again
// replaces its earlier records.
class BlockBuilder {
public:
  using S = ql::BlockSection;
  static constexpr std::size_t kSections = ql::kBlockSectionCount;

  // One run over the text, one format, one paragraph ending on the terminator.
  explicit BlockBuilder(const std::u16string& text = u"") : m_text(text) {
    // Positions are 16-bit and start at 1. For a text of 5 characters the run covers 5 and the
    // paragraph ends at 6, on the terminator.
    const auto n = static_cast<std::uint16_t>(text.size());
    Fixed(S::kCharRuns, 1, CharRun(1, 1, n));
    Fixed(S::kCharFormats, 1, Bytes(50, 0));
    Fixed(S::kParaRuns, 1, ParaRun(1, 1, static_cast<std::uint16_t>(n + 1)));
    Fixed(S::kParaFormats, 1, Bytes(62, 0));
  }

  // 8-bit text of the block's code page.
  BlockBuilder& Narrow(const Bytes& text) {
    m_narrow = text;
    m_wide = false;
    return *this;
  }
  BlockBuilder& Text(const std::u16string& text) {
    // Only the text changes. The runs made by the constructor keep the old length until they are
    // set again.
    m_text = text;
    return *this;
  }
  // A section of the counts' kind (or an optional one sized by a count): its records.
  BlockBuilder& Fixed(S s, std::uint32_t count, const Bytes& records) {
    const auto i = static_cast<std::size_t>(s);
    m_records[i] = records;
    m_present[i] = true;
    // Only the first eight sections have a slot among the opening counts. For later ones the count
    // argument is not stored.
    if (i < 8) m_counts[i] = count;
    return *this;
  }
  // A section that opens with its own u16 count.
  BlockBuilder& Counted(S s, std::uint32_t count, const Bytes& records) {
    const auto i = static_cast<std::size_t>(s);
    m_records[i] = records;
    m_own[i] = count;
    m_present[i] = true;
    return *this;
  }
  BlockBuilder& Count(std::size_t i, std::uint32_t value) {
    // Changes an opening count but not its records, to make the two disagree. The index must be
    // below 8.
    m_counts[i] = value;
    return *this;
  }
  BlockBuilder& Head(std::uint32_t head) {
    // Takes the place of the word Build would work out from the text, so the stated length or
    // width can differ from what follows.
    m_head = head;
    m_headSet = true;
    return *this;
  }

  Bytes Build() const {
    std::uint16_t flags1 = 0, flags2 = 0;
    // Section 8 is bit 0 of the first flag word and section 23 is bit 15; section 24 begins the
    // second word at bit 0. Section 26 therefore sets bit 2 of flags2, and bit 15 of flags1 to
    // announce that word.
    for (std::size_t i = 8; i < kSections; ++i)
      if (m_present[i] || (i == 23 && AnyFlags2())) {
        if (i < 24) flags1 |= static_cast<std::uint16_t>(1u << (i - 8));
        else flags2 |= static_cast<std::uint16_t>(1u << (i - 24));
      }
    Bytes body;
    auto u16 = [&](std::uint32_t v) { body.push_back(static_cast<std::uint8_t>(v)); body.push_back(static_cast<std::uint8_t>(v >> 8)); };
    for (std::size_t i = 0; i < 8; ++i) u16(m_counts[i]);
    u16(flags1);
    for (std::size_t i = 0; i < kSections; ++i) {
      // Index 23 stands for the second flag word itself. It is written at this point in the
      // section order, and any records filed under 23 are ignored.
      if (i == 23) {
        if (flags1 & 0x8000) u16(flags2);
        continue;
      }
      // The first eight sections have no flag bit; they are written even when empty, and their
      // counts say so.
      if (i >= 8 && !m_present[i]) continue;
      if (IsCounted(i)) u16(m_own[i]);
      body.insert(body.end(), m_records[i].begin(), m_records[i].end());
    }
    Bytes out;
    const std::size_t n = m_wide ? m_text.size() : m_narrow.size();
    Bytes head(4);
    // The low bits hold the length without its terminator, bit 17 marks 16-bit text and bit 16
    // marks 8-bit text. Five wide characters give 0x20005.
    Put32(head, 0, m_headSet ? m_head : static_cast<std::uint32_t>(n) | (m_wide ? 0x20000u : 0x10000u));
    out = head;
    if (m_wide) {
      const Bytes t = U16Text(m_text);
      out.insert(out.end(), t.begin(), t.end());
    } else {
      out.insert(out.end(), m_narrow.begin(), m_narrow.end());
      out.push_back(0);
    }
    Bytes size(4);
    // Counts the body alone, not the head word, the text or this word itself.
    Put32(size, 0, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

  // Must match the setter used for a section. Fixed on a listed one writes an own count of 0
  // before the records, and Counted on an unlisted one loses its count.
  static bool IsCounted(std::size_t i) {
    return i == 13 || i == 14 || i == 15 || i == 16 || i == 19 || i == 20 || i == 21 || i == 22 || i == 25 || i == 26 ||
           i == 28 || i == 29 || i == 30;
  }
  const Bytes& Records(S s) const { return m_records[static_cast<std::size_t>(s)]; }
  bool Present(S s) const { return m_present[static_cast<std::size_t>(s)]; }
  std::uint32_t Own(S s) const { return m_own[static_cast<std::size_t>(s)]; }

private:
  // Marking section 23 itself as present forces a second flag word even when its bits are all 0.
  bool AnyFlags2() const {
    for (std::size_t i = 24; i < kSections; ++i)
      if (m_present[i]) return true;
    return m_present[23];
  }

  std::u16string m_text;
  Bytes m_narrow;
  bool m_wide = true;
  bool m_headSet = false;
  std::uint32_t m_head = 0;
  std::array<std::uint32_t, 8> m_counts{};
  std::array<Bytes, kSections> m_records{};
  std::array<std::uint32_t, kSections> m_own{};
  std::array<bool, kSections> m_present{};
};

// A block with every section, in the shapes the import writes and the ones it only reads.
// cleanStrings: the block strings form a table (unique and not empty), as the import writes them.
inline BlockBuilder FullBlock(std::mt19937& rng, bool full, bool cleanStrings = false) {
  using S = ql::BlockSection;
  // When full is set no random number is drawn here, so the same seed gives different record bytes
  // for full and partial blocks.
  auto coin = [&] { return full || (rng() & 1); };
  auto bytes = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  };
  const std::u16string text = u"Hello\x0001 world\x000A";
  BlockBuilder b(text);
  const std::uint32_t c1 = 1 + rng() % 3, c2 = 1 + rng() % 3, c3 = 1 + rng() % 3, c4 = 1 + rng() % 3;
  b.Fixed(S::kCharRuns, c1, bytes(20 * c1)).Fixed(S::kCharFormats, c2, bytes(50 * c2));
  Bytes paras = bytes(6 * c3);
  // Overwrites the last field of the last paragraph run, so that whatever the random bytes are,
  // the paragraphs end on the terminator: 13 characters give 14.
  Put16(paras, paras.size() - 2, static_cast<std::uint16_t>(text.size() + 1));
  b.Fixed(S::kParaRuns, c3, paras).Fixed(S::kParaFormats, c4, bytes(62 * c4));
  const std::uint32_t c5 = rng() % 3;
  Bytes objects;
  for (std::uint32_t i = 0; i < c5; ++i) {
    const std::uint32_t body = rng() % 9;
    // Each object is a 20-byte head with the length of its body at offset 16. The length must
    // match the bytes that follow for the next object to be found.
    objects = Cat({objects, Rec(20).U32(16, body), bytes(body)});
  }
  b.Fixed(S::kObjects, c5, objects);
  b.Fixed(S::kInlineTables, 1, Table(1, 2, {Cell(1, 2, 1), Cell(3, 4, 1)}));
  const std::uint32_t c7 = 1 + rng() % 2;
  b.Fixed(S::kTableProps, c7, bytes(28 * c7));
  Bytes marks;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::uint32_t length = rng() % 6;
    marks = Cat({marks, Rec(14).U16(0, static_cast<std::uint16_t>(i + 1)).U8(2, i == 2 ? 5 : 0).U32(10, length), bytes(length)});
  }
  b.Fixed(S::kMarks, 3, marks);
  // Extension sections store no count, so each must have as many records as the section it
  // extends, here c2.
  if (coin()) b.Fixed(S::kCharFormatExt, c2, bytes(80 * c2));
  if (coin()) b.Fixed(S::kCodePage, 1, Rec(20).U32(16, 1252));
  if (coin()) b.Fixed(S::kParaFormatExt, c4, bytes(32 * c4));
  if (coin()) b.Fixed(S::kCharRunExt, c1, bytes(18 * c1));
  if (coin()) b.Fixed(S::kParaRunExt, c3, bytes(18 * c3));
  if (coin()) b.Counted(S::kInlineTableSection, 1, Table(1, 1, {Cell(1, 1, 1)}));
  if (coin()) b.Counted(S::kV1Objects, 2, Cat({Rec(60).U32(56, 3), bytes(3), Rec(60)}));
  if (coin()) b.Counted(S::kSectionRanges, 2, bytes(44));
  // By default the middle string is empty, which a table of unique, filled strings could not hold.
  if (coin()) b.Counted(S::kStrings, 3, Cat({U16Text(u"one"), U16Text(cleanStrings ? u"two" : u""), U16Text(u"th\x00E9")}));
  if (coin()) b.Fixed(S::kObjectExt, c5, bytes(42 * c5));
  if (coin()) b.Fixed(S::kTablePropsExt, c7, bytes(52 * c7));
  // Kept in a variable because the cell extension further down is written only along with these
  // tables.
  const bool tables = coin();
  if (tables) b.Counted(S::kTables, 2, Cat({Table(2, 1, {Cell(1, 3, 1), Cell(4, 5, 1)}), Table(0, 4, {})}));
  if (coin()) b.Counted(S::kBookmarks, 1, bytes(37));
  if (coin()) b.Counted(S::kPermissions, 2, bytes(74));
  if (coin()) b.Counted(S::kRevisions, 1, bytes(45));
  // One 20-byte record for each of the two cells in the first table; the second table has none.
  if (tables && coin()) b.Fixed(S::kCellExt, 2, bytes(40));
  if (coin()) b.Counted(S::kMarkShaped, 1, Cat({Rec(14).U32(10, 2), bytes(2)}));
  if (coin()) b.Counted(S::kNamedPositions, 1, bytes(32));
  if (coin()) b.Fixed(S::kParaFormatExt2, c4, bytes(32 * c4));
  if (coin()) b.Counted(S::kTocRanges, 1, bytes(49));
  if (coin()) b.Counted(S::kCommentRanges, 2, bytes(94));
  if (coin()) {
    const Bytes note(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());
    // The note holds a whole nested block after its 43-byte head, with that block's size at offset
    // 23.
    b.Counted(S::kNoteData, 1, Cat({Rec(43).U32(0, 3).U32(4, 4).U32(23, static_cast<std::uint32_t>(note.size())), note}));
  }
  return b;
}

}  // namespace test
