// StreamDump.cpp - the sample host's dump of a host document stream: header, blocks with
// their text, paragraph and character runs, field marks, character formats, comment and
// revision ranges and the note blocks behind their references, object records, the host style records and
// footnote numbering of the document record, and section records.
#include "StreamDump.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "ObjectDump.h"
#include "frame/CallGuard.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace qmhost {
namespace {

using ql::BlockSection;

// Block text with the characters the host gives meaning to spelled out.
std::string Readable(std::u16string_view text) {
  // Printable ASCII passes through and the named characters become tags, so a block's text stays
  // on one line of the dump. Any other unit prints as its code: 0x0D comes out as <U+000D>.
  std::string out;
  for (char16_t c : text) {
    if (c == 0x0A) {
      out += "<p>";  // the host's paragraph end
    } else if (c == 0x09) {
      out += "<tab>";
    } else if (c == 0x0B) {
      out += "<br>";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      // The argument is a single 16-bit unit, so four hexadecimal digits suffice and the longest
      // result, 8 characters and the terminator, fits the buffer. A character beyond U+FFFF prints
      // as its two halves: U+1F600 gives <U+D83D><U+DE00>.
      std::snprintf(buf, sizeof buf, "<U+%04X>", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// Stride of the kParaFormatExt records. DumpListPart reads as far as byte 23 without checking the
// length, so its caller must cut out a whole part.
constexpr std::size_t kListPartSize = 32;

// Turns a string id stored in a record into printable text. The view passed must have been parsed
// with kCollectStrings, as DumpBlock does. The lookup's result is not tested: what text holds
// afterwards, empty to begin with, is what gets printed.
std::string BlockString(const ql::TextBlockView& strings, std::uint16_t id) {
  std::u16string text;
  strings.GetString(id, &text);
  return Readable(text);
}

// A labelled paragraph's list part: label kind, level, number, restart (0x1) or continue (0x2)
// flags, the texts around the number and the bullet.
void DumpListPart(std::span<const std::uint8_t> p, const ql::TextBlockView& strings, std::FILE* out) {
  const std::uint16_t kind = ql::le::U16(p, 0);
  // Kind 1 ends here without a line. A paragraph run with no list line under it therefore has kind
  // 1, format 0, or a format number beyond the list parts.
  if (kind == 1) return;
  // The arguments follow the wording of the line, not the record: bytes 4 and 5 are printed in
  // reverse order, and several 16-bit fields start at odd offsets (7, 9, 11). The bullet's size is
  // signed, so a stored 0xFFF4 prints as -12.
  std::fprintf(out,
               "    list: kind %u, level %u, number %u, flags 0x%02X, suffix %u, before U+%04X, after U+%04X, "
               "prefix \"%s\", suffix text \"%s\", bullet U+%04X byte %u size %d font \"%s\"\n",
               kind, ql::le::U16(p, 2), ql::le::U16(p, 7), p[5], p[4], ql::le::U16(p, 9), ql::le::U16(p, 11),
               BlockString(strings, ql::le::U16(p, 16)).c_str(), BlockString(strings, ql::le::U16(p, 18)).c_str(),
               ql::le::U16(p, 20), p[13], int(std::int16_t(ql::le::U16(p, 14))),
               BlockString(strings, ql::le::U16(p, 22)).c_str());
}

// Declared ahead because DumpNotes and DumpBlock call each other: a note reference carries a block
// of its own, which may hold note references again. The nested bytes are a slice of the outer
// block behind an entry header, so the nesting runs out.
void DumpBlock(const ql::TextBlockView& v, const char* label, std::FILE* out);

// Comment ranges: characters, ordinal, comment or reply, author, date (FILETIME) and text.
void DumpComments(const ql::TextBlockView& v, const ql::TextBlockView& strings, std::FILE* out) {
  const auto r = v.Records(BlockSection::kCommentRanges);
  // The condition asks for a whole record before any field is read, so a shorter remainder at the
  // section's end is passed over. The date's low half is at byte 19 and its high half at 23; the
  // high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  for (std::size_t at = 0; at + ql::blk::kCommentRangeSize <= r.size(); at += ql::blk::kCommentRangeSize)
    std::fprintf(out, "  comment: characters %u-%u, ordinal %u, %s, author \"%s\", date %llu, text \"%s\"\n",
                 ql::le::U32(r, at), ql::le::U32(r, at + 4), ql::le::U16(r, at + 8),
                 ql::le::U16(r, at + 10) == 1544 ? "reply" : "comment", BlockString(strings, ql::le::U16(r, at + 17)).c_str(),
                 (static_cast<unsigned long long>(ql::le::U32(r, at + 23)) << 32 | ql::le::U32(r, at + 19)), BlockString(strings, ql::le::U16(r, at + 27)).c_str());
}

// Revision ranges: characters after the start up to the end, kind, author and date (FILETIME).
void DumpRevisions(const ql::TextBlockView& v, const ql::TextBlockView& strings, std::FILE* out) {
  const auto r = v.Records(BlockSection::kRevisions);
  for (std::size_t at = 0; at + ql::blk::kRevisionRangeSize <= r.size(); at += ql::blk::kRevisionRangeSize) {
    // The kind is compared as a whole word, not bit by bit: 0x1000 and 0x2000 have names, while
    // 0x3000 would print as "other". The stored start is the position before the first character,
    // so a range stored as 4 and 9 prints as 5-9.
    const std::uint16_t kind = ql::le::U16(r, at + 27);
    std::fprintf(out, "  revision: characters %u-%u, %s, author \"%s\", date %llu\n", ql::le::U32(r, at) + 1,
                 ql::le::U32(r, at + 4),
                 kind == 0x1000 ? "insertion" : kind == 0x2000 ? "deletion" : "other",
                 BlockString(strings, ql::le::U16(r, at + 17)).c_str(),
                 (static_cast<unsigned long long>(ql::le::U32(r, at + 23)) << 32 | ql::le::U32(r, at + 19)));
  }
}

// Bookmarks: range records (characters start + 1 to end, name) and named positions (the
// characters before them, flags, name).
void DumpBookmarks(const ql::TextBlockView& v, const ql::TextBlockView& strings, std::FILE* out) {
  // These records have the RangeRecord layout that the document record's bookmarks use too, with
  // the name's id at byte 19. Here the id is looked up among the block's strings;
  // DumpDocumentBookmarks looks it up in the document record's own list.
  const auto ranges = v.Records(BlockSection::kBookmarks);
  for (std::size_t at = 0; at + ql::RangeRecord::kSize <= ranges.size(); at += ql::RangeRecord::kSize)
    std::fprintf(out, "  bookmark range: characters %u-%u, name \"%s\"\n", ql::le::U32(ranges, at),
                 ql::le::U32(ranges, at + 4), BlockString(strings, ql::le::U16(ranges, at + 19)).c_str());
  const auto positions = v.Records(BlockSection::kNamedPositions);
  for (std::size_t at = 0; at + ql::blk::kNamedPositionSize <= positions.size(); at += ql::blk::kNamedPositionSize)
    std::fprintf(out, "  named position: after %u, flags 0x%04X, name \"%s\"\n", ql::le::U32(positions, at),
                 ql::le::U16(positions, at + 6), BlockString(strings, ql::le::U16(positions, at + 14)).c_str());
}

// The document record's bookmark range records, named from its string list.
void DumpDocumentBookmarks(std::span<const std::uint8_t> docRecord, std::FILE* out) {
  ql::DocRecordView doc;
  // A record that fails validation is passed over without a message, because DumpStyles runs first
  // on the same bytes and has reported it by then.
  if (!ql::ValidateDocumentRecord(docRecord, &doc) || doc.ranges.empty()) return;
  std::vector<std::u16string> names;
  ql::ReadStringList(&names, doc.names, doc.nameCount);
  for (std::size_t at = 0; at + ql::RangeRecord::kSize <= doc.ranges.size(); at += ql::RangeRecord::kSize) {
    const std::uint16_t id = ql::le::U16(doc.ranges, at + 19);
    // Ids count from 1, so id 1 takes names[0]. Id 0 and ids past the list print an empty name;
    // without the range test, 0 - 1u would index far outside the vector.
    const std::string name = id >= 1 && id <= names.size() ? Readable(names[id - 1u]) : std::string();
    std::fprintf(out, "  bookmark range: characters %u-%u, kind %u, name \"%s\"\n", ql::le::U32(doc.ranges, at),
                 ql::le::U32(doc.ranges, at + 4), ql::le::U16(doc.ranges, at + 8), name.c_str());
  }
}

// Note references, each with the note's own block behind it when the import put it there.
void DumpNotes(const ql::TextBlockView& v, std::FILE* out) {
  // The entries vary in length, a header followed by that note's data, so they can't be walked in
  // fixed strides. The section's offset and count are taken instead, and positions count from the
  // start of the whole block.
  const ql::BlockSectionInfo& info = v.Section(BlockSection::kNoteData);
  if (!info.present) return;
  const auto bytes = v.Block();
  // The first entry lies two bytes past the section's offset; the next one starts where the data
  // before it ends.
  std::size_t at = info.offset + 2;
  for (std::uint32_t i = 0; i < info.count && at + ql::blk::kNoteDataHeaderSize <= bytes.size(); ++i) {
    const std::uint32_t size = ql::le::U32(bytes, at + ql::blk::kNoteDataSize);
    std::fprintf(out, "  note reference: characters %u-%u, id %u, %u bytes\n", ql::le::U32(bytes, at),
                 ql::le::U32(bytes, at + 4), ql::le::U32(bytes, at + ql::blk::kNoteDataNoteId), size);
    const std::size_t data = at + ql::blk::kNoteDataHeaderSize;
    // A size of 0 is a reference with no block behind it. Data that would overrun the block is not
    // dumped either: with 200 bytes, data at 150 and a size of 80, the end would be 230, so the
    // reference line alone is printed and the loop ends because at is then past the block.
    if (size != 0 && data + size <= bytes.size()) {
      // The note gets its own vector, so offsets inside it count from its first byte. The vector
      // lasts to the end of this scope and the temporary view to the end of the call's full
      // expression, so both outlive the nested dump.
      std::vector<std::uint8_t> note(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(data + size));
      DumpBlock(*ql::MakeTextBlockView(note), "  note", out);
    }
    at = data + size;
  }
}

// Prints one block section by section; stream blocks, header and footer slots and, through
// DumpNotes, note blocks all come here. Sections arrive as raw bytes with little-endian fields,
// and an empty one prints nothing because its loop does not start.
void DumpBlock(const ql::TextBlockView& v, const char* label, std::FILE* out) {
  std::fprintf(out, "%s: %u characters, %s text, flags1 0x%04X, flags2 0x%04X\n", label, v.N(),
               v.Width() == 2 ? "UTF-16" : "8-bit", v.Flags1(), v.Flags2());
  std::fprintf(out, "  text: %s\n", Readable(v.Text()).c_str());
  const auto paraRuns = v.Records(BlockSection::kParaRuns);
  const auto listParts = v.Records(BlockSection::kParaFormatExt);
  ql::TextBlockView strings;
  // A second view of the same bytes, parsed for the string table. It has to be ready before the
  // first paragraph run, since the list parts already look up their texts in it, and it is handed
  // on to the helpers below so that they share one parse.
  strings.Parse(v.Block(), ql::TextBlockView::kCollectStrings);
  for (std::size_t at = 0; at + ql::blk::kParaRunSize <= paraRuns.size(); at += ql::blk::kParaRunSize) {
    const std::uint16_t format = ql::le::U16(paraRuns, at);
    std::fprintf(out, "  paragraph run: format %u, characters %u-%u\n", format, ql::le::U16(paraRuns, at + 2),
                 ql::le::U16(paraRuns, at + 4));
    // Format numbers count from 1 and also select the list part: format 3 takes bytes 64 to 95.
    // Format 0 and a number whose part would end beyond the section leave just the run's own line.
    if (format >= 1 && std::size_t(format) * kListPartSize <= listParts.size())
      DumpListPart(listParts.subspan((format - 1u) * kListPartSize, kListPartSize), strings, out);
  }
  const auto paraFormats = v.Records(BlockSection::kParaFormats);
  for (std::size_t at = 0; at + ql::blk::kParaFormatSize <= paraFormats.size(); at += ql::blk::kParaFormatSize) {
    // The printed number counts from 1 so that it matches the format number in the paragraph runs.
    // The indents are signed, with 0xFE98 printing as -360, while spacing and line are printed
    // unsigned.
    std::fprintf(out, "  paragraph format %zu: flags 0x%04X, indents %d %d %d, spacing %u %u, line %u\n",
                 at / ql::blk::kParaFormatSize + 1, ql::le::U16(paraFormats, at),
                 int(std::int16_t(ql::le::U16(paraFormats, at + 2))), int(std::int16_t(ql::le::U16(paraFormats, at + 4))),
                 int(std::int16_t(ql::le::U16(paraFormats, at + 6))), ql::le::U16(paraFormats, at + 8),
                 ql::le::U16(paraFormats, at + 10), ql::le::U16(paraFormats, at + 12));
  }
  // Unlike a paragraph run, which stores two character numbers, a character run stores its first
  // character and a count.
  const auto charRuns = v.Records(BlockSection::kCharRuns);
  for (std::size_t at = 0; at + ql::blk::kCharRunSize <= charRuns.size(); at += ql::blk::kCharRunSize) {
    std::fprintf(out, "  character run: format %u, first %u, count %u, colour 0x%08X, field %u\n",
                 ql::le::U16(charRuns, at), ql::le::U16(charRuns, at + 2), ql::le::U16(charRuns, at + 4),
                 ql::le::U32(charRuns, at + 8), ql::le::U16(charRuns, at + 12));
  }
  // Field marks: a 14-byte head (id, kind, string, value, data length) and the data, which
  // for the kinds that carry text (instruction items, address, list entries) is UTF-16 with
  // U+0000 between its items.
  const auto marks = v.Records(BlockSection::kMarks);
  // There is no step in the loop header because a mark's length is known only after its head has
  // been read. The condition guarantees a whole head, so marks.size() - at - 14 below can't wrap
  // around.
  for (std::size_t at = 0; at + 14 <= marks.size();) {
    const std::uint8_t kind = marks[at + 2];
    const std::uint32_t length = ql::le::U32(marks, at + 10);
    std::fprintf(out, "  mark: id %u, kind %u, value 0x%08X, string \"%s\"", ql::le::U16(marks, at), kind,
                 ql::le::U32(marks, at + 6), BlockString(strings, ql::le::U16(marks, at + 3)).c_str());
    // The end of the data is held to what the section has left: at 100 of 130 bytes, a length of
    // 50 gives an end of 130, not 164. The items are read up to this limit.
    const std::size_t end = at + 14 + std::min<std::size_t>(length, marks.size() - at - 14);
    // Form fields (kinds 14 to 17) and the fields carrying a content control's markup (kind
    // 7, type name "SDTCELL" to "SDTROW") are marked as such.
    const auto items = [&](std::size_t from) {
      // Units are read in pairs of bytes up to end, leaving out an odd last byte. A zero unit
      // becomes a bar, so the items A and B, each ended by U+0000, print as A|B|.
      std::string text;
      for (std::size_t i = from; i + 2 <= end; i += 2) {
        const char16_t c = ql::le::U16(marks, i);
        text += c == 0 ? std::string("|") : Readable(std::u16string_view(&c, 1));
      }
      return text;
    };
    if (kind >= 14 && kind <= 17) std::fprintf(out, ", form field");
    // The date takes the first 8 data bytes, so 14 + 8 = 22 bytes must be there. Its high half,
    // stored second, is printed first so that the digits read as one 64-bit number. A kind 17 mark
    // with less data falls through to the text branch.
    if (kind == 17 && end - at >= 22) {
      std::fprintf(out, ", date 0x%08X%08X, format \"%s\"", ql::le::U32(marks, at + 18), ql::le::U32(marks, at + 14),
                   items(at + 22).c_str());
    } else if (length != 0) {
      const std::string data = items(at + 14);
      // Searching backwards from position 0 tests just the start of the string, so "SDT" further
      // inside does not count.
      if (kind == 7 && data.rfind("SDT", 0) == 0) std::fprintf(out, ", content control");
      std::fprintf(out, ", data \"%s\"", data.c_str());
    }
    std::fprintf(out, "\n");
    // When the length runs past the section, the next head can't be located and the walk ends. The
    // test comes before at moves, so at stays within the section.
    if (length > marks.size() - at - 14) break;
    at += 14 + length;
  }
  const auto charFormats = v.Records(BlockSection::kCharFormats);
  for (std::size_t at = 0; at + ql::blk::kCharFormatSize <= charFormats.size(); at += ql::blk::kCharFormatSize) {
    std::string face;
    // The face name starts at byte 18 and ends at a zero byte or, when it fills its field, at the
    // end of the record. Bytes outside printable ASCII show as question marks; the charset is
    // printed beside them.
    for (std::size_t i = 18; i < ql::blk::kCharFormatSize && charFormats[at + i]; ++i) {
      const auto c = charFormats[at + i];
      face += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    std::fprintf(out, "  character format %zu: height %d, weight %u, italic %u, underline %u, charset %u, face \"%s\"\n",
                 at / ql::blk::kCharFormatSize + 1, int(std::int16_t(ql::le::U16(charFormats, at))),
                 ql::le::U16(charFormats, at + 8), charFormats[at + 10], charFormats[at + 11], charFormats[at + 13],
                 face.c_str());
  }
  // Tables: a record of 12 bytes, then rows x columns cells of 18 bytes each.
  const auto tables = v.Records(BlockSection::kTables);
  for (std::size_t at = 0; at + 12 <= tables.size();) {
    const unsigned rows = ql::le::U16(tables, at), columns = ql::le::U16(tables, at + 2);
    std::fprintf(out, "  table: %u rows, %u cells per row\n", rows, columns);
    at += 12;
    // The loop moves at itself, so after the last cell it stands on the next table's record. A
    // table of 2 rows and 3 columns takes 12 + 6 x 18 = 120 bytes.
    for (std::size_t c = 0; c < std::size_t(rows) * columns && at + 18 <= tables.size(); ++c, at += 18)
      std::fprintf(out, "    cell: characters %u-%u, left %u, width %u, format %u, merge 0x%X\n", ql::le::U16(tables, at),
                   ql::le::U16(tables, at + 2), ql::le::U32(tables, at + 4), ql::le::U32(tables, at + 8),
                   ql::le::U16(tables, at + 12), ql::le::U16(tables, at + 14));
  }
  // Cell formats: 28 bytes in one section and their 52-byte extension in another.
  const auto props = v.Records(BlockSection::kTableProps);
  const auto ext = v.Records(BlockSection::kTablePropsExt);
  // The two sections are matched by position: cell format 3 has its 28 bytes at 56 and its 52-byte
  // extension at 104.
  for (std::size_t i = 0; (i + 1) * 28 <= props.size(); ++i) {
    const std::size_t at = i * 28;
    std::fprintf(out,
                 "  cell format %zu: borders %u %u %u %u, margins %u %u %u %u, background 0x%08X, valign %u, row bits 0x%X, "
                 "height %u",
                 i + 1, ql::le::U16(props, at), ql::le::U16(props, at + 2), ql::le::U16(props, at + 4),
                 ql::le::U16(props, at + 6), ql::le::U16(props, at + 8), ql::le::U16(props, at + 10),
                 ql::le::U16(props, at + 12), ql::le::U16(props, at + 14), ql::le::U32(props, at + 16), props[at + 20],
                 props[at + 21], ql::le::U16(props, at + 22));
    // The extension may hold fewer records than the formats; such a format keeps its line without
    // border colours. The line's end is printed separately for that reason.
    if ((i + 1) * 52 <= ext.size())
      std::fprintf(out, ", border colours 0x%08X 0x%08X 0x%08X 0x%08X", ql::le::U32(ext, i * 52 + 4),
                   ql::le::U32(ext, i * 52 + 8), ql::le::U32(ext, i * 52 + 12), ql::le::U32(ext, i * 52 + 16));
    std::fprintf(out, "\n");
  }
  DumpComments(v, strings, out);
  DumpRevisions(v, strings, out);
  DumpBookmarks(v, strings, out);
  // This call takes no string view, because a note's block is dumped through DumpBlock, which
  // parses the note's own strings.
  DumpNotes(v, out);
  DumpBlockObjects(v, strings, out);
}

// Reading stops at the first zero unit, after the given number of units, or at the end of the
// bytes, whichever comes first. That serves both a name that fills the rest of its record and a
// face in a fixed field.
std::string Utf16ToPrintable(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units && at + 2 * i + 2 <= bytes.size(); ++i) {
    const char16_t c = ql::le::U16(bytes, at + 2 * i);
    if (c == 0) break;
    text.push_back(c);
  }
  return Readable(text);
}

// One line per host style record: number, kind, name, based-on, next, built-in index, face,
// size, weight, paragraph format words and the list part's first words.
void DumpStyles(std::span<const std::uint8_t> docRecord, std::FILE* out) {
  namespace hs = ql::hoststyle;
  ql::DocRecordView doc;
  if (!ql::ValidateDocumentRecord(docRecord, &doc)) {
    std::fprintf(out, "  styles: the record does not hold together\n");
    return;
  }
  std::span<const std::uint8_t> rest = doc.styles;
  for (std::uint32_t n = 1; n <= doc.styleCount && rest.size() >= hs::kHeadSize; ++n) {
    const std::uint32_t size = ql::le::U32(rest, hs::kSize);
    // A size below the head, 0 included, could leave the loop standing still or put fields outside
    // the record, and one beyond the remaining bytes would make first() undefined. Either ends the
    // list, because the next record's place depends on this size.
    if (size < hs::kHeadSize || size > rest.size()) break;
    const auto r = rest.first(size);
    const std::uint16_t kind = ql::le::U16(r, hs::kKind);
    const bool builtin = ql::le::U16(r, hs::kBuiltinMarker) == hs::kHasBuiltin;
    // The name takes whatever follows the head, (size - kHeadSize) / 2 units at most. The font and
    // paragraph fields repeat the offsets used in a block's character and paragraph formats:
    // weight at 8, italic at 10, indents at 2, 4 and 6. A style without the built-in marker prints
    // -1.
    std::fprintf(out,
                 "  style %u: %s \"%s\", based on %u, next %u, built-in %d, face \"%s\", size %d, weight %u, italic %u, "
                 "paragraph 0x%04X %d %d %d %u %u %u, list 0x%08X, mask 0x%04X\n",
                 n, kind == hs::kCharacterKind ? "character" : "paragraph",
                 Utf16ToPrintable(r, hs::kHeadSize, (size - hs::kHeadSize) / 2).c_str(), ql::le::U16(r, hs::kBasedOn),
                 ql::le::U16(r, hs::kNext), builtin ? int(ql::le::U16(r, hs::kBuiltin)) : -1,
                 Utf16ToPrintable(r, hs::kFont + 66, 32).c_str(), int(std::int16_t(ql::le::U16(r, hs::kFont))),
                 ql::le::U16(r, hs::kFont + 8), r[hs::kFont + 10], ql::le::U16(r, hs::kParagraphHead),
                 int(std::int16_t(ql::le::U16(r, hs::kParagraphHead + 2))),
                 int(std::int16_t(ql::le::U16(r, hs::kParagraphHead + 4))),
                 int(std::int16_t(ql::le::U16(r, hs::kParagraphHead + 6))), ql::le::U16(r, hs::kParagraphHead + 8),
                 ql::le::U16(r, hs::kParagraphHead + 10), ql::le::U16(r, hs::kParagraphHead + 12),
                 ql::le::U32(r, hs::kParagraphMiddle), ql::le::U32(r, hs::kRunMask));
    rest = rest.subspan(size);
  }
}

}  // namespace

std::uint32_t DumpStream(std::vector<std::uint8_t>& stream, std::FILE* out) {
  // The whole dump runs inside the guard, whose result is the function's own. Lines printed before
  // a failure stay in the output.
  return ql::RunGuarded([&] {
    ql::HostStreamView view;
    // The reader takes a mutable span of the caller's buffer, so the buffer has to stay in place
    // and keep its size while the view is in use.
    ql::ReadHostStream(std::span<std::uint8_t>(stream), &view);
    const auto& h = view.header;
    std::fprintf(out, "stream: version %u, %u blocks from offset %u, %u object records at offset %u\n", h.version,
                 h.blockCount, h.firstBlock, h.objectCount, h.objectOffset);
    for (const auto& block : view.blocks.Views()) {
      const std::string label = "block " + std::to_string(block->m_number);
      DumpBlock(*block, label.c_str(), out);
    }
    for (std::size_t i = 0; i < view.objects.size(); ++i) {
      std::fprintf(out, "object record %zu: %zu bytes\n", i + 1, view.objects[i].size());
      DumpAnchoredRecord(view.objects[i], "  record", out);
    }
    std::fprintf(out, "document record: %zu bytes\n", view.docRecord.size());
    DumpStyles(view.docRecord, out);
    DumpDocumentBookmarks(view.docRecord, out);
    ql::DocRecordView doc;
    // The record is validated again because DumpStyles keeps its parsed view to itself. Nine bytes
    // are required since tail[8] is the last one read.
    if (ql::ValidateDocumentRecord(view.docRecord, &doc) && doc.tail.size() >= 9)
      std::fprintf(out, "  footnotes: start %u, format %u\n", ql::le::U16(doc.tail, 6), doc.tail[8]);
    for (std::size_t i = 0; i < view.sections.size(); ++i) {
      const ql::SectionView& s = view.sections[i];
      const auto& hd = s.header;
      std::fprintf(out,
                   "section %zu: page %u x %u, margins %u %u %u %u, header %u, footer %u, flags 0x%04X, bits 0x%08X\n",
                   i + 1, ql::le::U32(hd, 22), ql::le::U32(hd, 26), ql::le::U16(hd, 30), ql::le::U16(hd, 32),
                   ql::le::U16(hd, 34), ql::le::U16(hd, 36), ql::le::U16(hd, 14), ql::le::U16(hd, 18), s.Flags(),
                   s.Bits());
      // Indexed by slot number for both the text blocks and the object lists, so the order here
      // must follow the slots of a section and there must be a name for every slot.
      static const char* const kSlotNames[] = {"even header", "header", "even footer", "footer", "first header",
                                               "first footer"};
      for (std::size_t slot = 0; slot < s.blocks.size(); ++slot) {
        if (s.blocks[slot].empty()) continue;
        const std::string label = "  " + std::string(kSlotNames[slot]);
        const auto block = ql::MakeTextBlockView(s.blocks[slot]);
        DumpBlock(*block, label.c_str(), out);
      }
      // The object lists follow in a second pass after the slots' texts, so the slot's name is
      // repeated to tie them together. A slot can have objects here even when its block was empty.
      for (std::size_t slot = 0; slot < s.objectLists.size(); ++slot)
        if (s.objectCounts[slot]) DumpAnchoredList(s.objectLists[slot], s.objectCounts[slot], ("  " + std::string(kSlotNames[slot])).c_str(), out);
    }
  });
}

}  // namespace qmhost
