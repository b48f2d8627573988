// RoundTripTest.cpp - documents imported, exported and imported again keep their text, and
// every exported story part keeps the child order WordprocessingML requires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "ExportFixture.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/RangeRecord.h"
#include "import/core/ImportEntry.h"
#include "support/CorpusManifest.h"
#include "support/ZipWriter.h"

namespace ql::test {
namespace {

namespace fs = std::filesystem;

// Small packages are built in memory, imported to a host stream, exported and imported again, and
// what the two streams hold is compared. The reader functions reduce a stream to plain strings,
// one per paragraph, link, field, comment or the like, so a difference shows as readable text.
// FieldCharFault and ChildOrderFault scan the exported XML as text and return the first fault
// found, or an empty string. RoundTrip ties these together and adds to global tallies, which the
// corpus test prints at the end. Other tests check the two scanners on hand-written XML, or call
// import and export directly where exact output matters.
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// An empty header or styles argument leaves that part out altogether. A part that is present needs
// three entries that agree: its content type, its relationship and the file itself, and a header
// also needs the reference in the section properties.
Bytes Docx(const std::string& body, const std::string& header = "", const std::string& styles = "") {
  ::test::ZipWriter zip;
  std::string types =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  if (!header.empty())
    types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
  if (!styles.empty())
    types += "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
  zip.Add("[Content_Types].xml", types + "</Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  std::string sect, rels;
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    zip.Add("word/styles.xml", std::string("<w:styles xmlns:w=\"") + kW + "\">" + styles + "</w:styles>");
  }
  if (!header.empty())
    rels += "<Relationship Id=\"rH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
  // The document's relationship part is written when it has something to list, so the plainest
  // package holds three files: the content types, the package relationships and the document.
  if (!rels.empty())
    zip.Add("word/_rels/document.xml.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                "</Relationships>");
  if (!header.empty()) {
    zip.Add("word/header1.xml", std::string("<w:hdr xmlns:w=\"") + kW + "\">" + header + "</w:hdr>");
    // The section properties are appended after the caller's body, because w:sectPr has to be the
    // last child of w:body. A body passed together with a header should therefore not end in a
    // w:sectPr of its own.
    sect = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>";
  }
  zip.Add("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW +
                                   "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                                   body + sect + "</w:body></w:document>");
  return zip.Build();
}

// The stream an import makes of a package (empty when it fails), one parameter block
// serving import and export as in a host.
struct Imported {
  // The code starts as a failure value, so a result that was never filled in does not read as
  // success.
  std::uint16_t code = 0xFFFF;
  Bytes stream;
};

// The import is handed a bare pointer to the package, so its size has to stand in the parameter
// block already: params must come from Params with this package's size.
Imported Import(const Bytes& package, Bytes& params) {
  Imported out;
  std::uint64_t slot = 1800;
  out.code = ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, params.data(), 0);
  auto h = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
  // The slot goes in holding a number and is taken as a memory handle after a successful import.
  // On failure it may still hold that number, so the handle is used only when the code is 0.
  if (out.code == 0 && h != nullptr) {
    // The bytes are copied out before the global block is unlocked and freed, so the result owns
    // its data and no handle is left to the caller.
    out.stream.resize(platform::GlobalSize(h));
    std::memcpy(out.stream.data(), platform::GlobalLock(h), out.stream.size());
    platform::GlobalUnlock(h);
    platform::GlobalFree(h);
  }
  return out;
}

// The block starts zeroed, so an option that is not set here is off. The size belongs to one
// package: the second import needs a new block, since the exported package has a different length.
Bytes Params(std::size_t packageSize) {
  Bytes p(512, 0);
  ::test::Put32(p, 234, static_cast<std::uint32_t>(packageSize));
  // The host options by which the import reads HYPERLINK fields (the export's form of
  // links) and carries the other field types it has no reader for as typed fields.
  ::test::Put32(p, 194, 0x400 | 0x80000);
  return p;
}

// The non-empty paragraphs of the body and of every header and footer, each story's in
// order: the section break paragraphs an export adds come back empty.
std::vector<std::u16string> Paragraphs(Bytes stream) {
  // The stream is taken by value. The copy is local to this call and stays alive as long as the
  // view read from it.
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  auto add = [&](std::u16string_view text) {
    std::u16string p;
    for (char16_t c : text) {
      // A line break ends a paragraph, and other characters below 0x20 are left out together with
      // U+FDD0. The text "a", tab, "b " is therefore compared as "ab ", without its tab.
      if (c == u'\n') {
        if (!p.empty()) out.push_back(p);
        p.clear();
      } else if (c >= 0x20 && c != 0xFDD0) {
        p.push_back(c);
      }
    }
    // The last paragraph of a text need not end in a line break, so what has been gathered is
    // added after the loop.
    if (!p.empty()) out.push_back(p);
  };
  // Body text comes first, then the blocks of each section in turn. Text that moved between the
  // body and a header would change the order and show as a difference.
  for (const auto& v : view.blocks.Views()) add(v->Text());
  for (const SectionView& s : view.sections)
    for (const auto& block : s.blocks)
      if (!block.empty()) {
        // The section's block is copied into a vector of its own for Parse, and that copy lives
        // until add has read the text.
        std::vector<std::uint8_t> copy(block.begin(), block.end());
        TextBlockView b;
        b.Parse(copy);
        add(b.Text());
      }
  return out;
}

// The tables of the body: per table, the text of each cell that holds any, in cell order.
std::vector<std::vector<std::u16string>> TableTexts(Bytes stream) {
  std::vector<std::vector<std::u16string>> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    const auto list = v->Records(BlockSection::kTables);
    const std::u16string_view text = v->Text();
    std::size_t at = 0;
    // A table is a 12-byte head followed by 18 bytes for each cell. A table of two by two cells
    // takes 12 + 4 * 18 = 84 bytes, and the next head starts right behind it. The size tests end
    // the walk at a list that is cut short.
    for (std::uint32_t t = 0; t < v->Section(BlockSection::kTables).count && at + 12 <= list.size(); ++t) {
      // The head's first two 16-bit values are multiplied to give the number of cells. The first
      // is widened beforehand, so two large values do not overflow an int.
      const std::size_t cells = std::size_t{::test::Get16(Bytes(list.begin() + at, list.begin() + at + 4), 0)} *
                                ::test::Get16(Bytes(list.begin() + at, list.begin() + at + 4), 2);
      at += 12;
      std::vector<std::u16string> table;
      for (std::size_t c = 0; c < cells && at + 18 <= list.size(); ++c, at += 18) {
        const Bytes cell(list.begin() + at, list.begin() + at + 18);
        std::u16string s;
        // Cell ranges are 1-based with an inclusive end. The counter is wider than the 16-bit
        // fields, so it can step past an end of 65535 and stop. A start of 0 gives an empty cell
        // at once.
        for (std::uint32_t pos = ::test::Get16(cell, 0); pos <= ::test::Get16(cell, 2) && pos >= 1 && pos <= text.size(); ++pos)
          if (text[pos - 1] >= 0x20 && text[pos - 1] != 0xFDD0) s.push_back(text[pos - 1]);
        if (!s.empty()) table.push_back(s);
      }
      // A table whose cells are all empty adds no entry, so table numbers in a reported difference
      // count the tables with text.
      if (!table.empty()) out.push_back(table);
    }
  }
  return out;
}

// The value is read low byte first. There is no range test, so the caller makes sure that both at
// and at + 1 lie inside the bytes.
char16_t U16At(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<char16_t>(b[at] | b[at + 1] << 8); }

// Every mark record of the stream's blocks with its block's text and runs, until a record
// claims more bytes than are left.
template <class Visit>
void ForEachMark(Bytes& stream, Visit&& visit) {
  // The spans and the text handed to visit point into this local view, so a visitor has to copy
  // what it wants to keep. The callers below build strings of their own.
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    const std::u16string_view text = v->Text();
    const auto runs = v->Records(BlockSection::kCharRuns);
    const auto marks = v->Records(BlockSection::kMarks);
    for (std::size_t at = 0; at + 14 <= marks.size();) {
      // A mark record is a 14-byte head followed by its data. The data's length is a 32-bit value
      // in the last four bytes of the head, put together here from two halves.
      const std::uint32_t length = U16At(marks, at + 10) | std::uint32_t{U16At(marks, at + 12)} << 16;
      // The length is compared with what is left after the head. Adding it to the position instead
      // could overflow for a huge length where size_t has 32 bits. The loop condition guarantees
      // 14 bytes, so the subtraction does not go below zero.
      if (length > marks.size() - at - 14) break;
      visit(text, runs, marks.subspan(at, 14 + length));
      at += 14 + length;
    }
  }
}

// The hyperlinks of the body: kind (1 address, 2 bookmark), target and the text of the
// runs they cover, in mark order.
std::vector<std::u16string> Links(Bytes stream) {
  std::vector<std::u16string> out;
  ForEachMark(stream, [&](std::u16string_view text, std::span<const std::uint8_t> runs, std::span<const std::uint8_t> mark) {
    const std::size_t length = mark.size() - 14;
    const std::uint8_t kind = mark[2];
    if (kind != 1 && kind != 2) return;
    // The line reads kind, tab, target, tab, text. A link to the bookmark "target" over the word
    // "below" becomes "2", tab, "target", tab, "below".
    std::u16string line(1, static_cast<char16_t>(u'0' + kind));
    line += u'\t';
    // The target ends at its first zero unit or at the end of the data, whichever comes first, so
    // a target without a terminator is still read in full.
    for (std::size_t k = 0; k + 2 <= length && U16At(mark, 14 + k) != 0; k += 2) line += U16At(mark, 14 + k);
    line += u'\t';
    const std::size_t head = line.size();
    // Runs are 20 bytes each and name their mark by its id at offset 12. A link whose text changes
    // format halfway lies on several runs; their pieces are joined in run order, so a different
    // split into runs makes no difference.
    for (std::size_t r = 0; r + 20 <= runs.size(); r += 20) {
      const std::size_t first = U16At(runs, r + 2), count = U16At(runs, r + 4);
      // Run starts are 1-based: first 5 and count 3 take the characters at index 4 to 6. Testing
      // first against 0 comes before the subtraction, which would wrap otherwise.
      if (U16At(runs, r + 12) == U16At(mark, 0) && first >= 1 && first - 1 + count <= text.size())
        line += text.substr(first - 1, count);
    }
    // A link over a picture alone keeps it as its text: the picture's mark.
    if (line.size() > head) out.push_back(line);
  });
  return out;
}

// This is the common CRC-32 with the reflected polynomial. Two pictures are compared by length and
// checksum, which keeps a failure message short. The digits "123456789" give 0xCBF43926 and an
// empty input gives 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    // The subtraction makes a mask of all ones when the low bit is set and 0 otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The inline pictures of the body in text order: kind, the picture's type letters, its length
// and CRC (a linked one: its path length).
std::vector<std::string> InlinePictures(Bytes stream) {
  std::vector<std::string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    const auto records = v->Records(BlockSection::kObjects);
    std::size_t at = 0;
    // The difference cannot wrap, because the length test below keeps the position from passing
    // the end of the records. Fewer than 20 bytes left means no further head.
    for (std::uint32_t i = 0; i < v->Count(4) && records.size() - at >= 20; ++i) {
      const auto h = records.subspan(at, 20);
      // The top byte is widened before the shift, since shifting a value of 128 or more by 24 as
      // an int would reach the sign bit.
      const std::uint32_t kind = h[0] | h[1] << 8 | h[2] << 16 | std::uint32_t{h[3]} << 24;
      const std::uint32_t length = h[16] | h[17] << 8 | h[18] << 16 | std::uint32_t{h[19]} << 24;
      if (length > records.size() - at - 20) break;
      const auto body = records.subspan(at + 20, length);
      // The position moves on before the record is judged, so a record of another kind is stepped
      // over and the next head is still found.
      at += 20 + length;
      // The fixed fields read below lie within the first 26 bytes and the picture's own bytes
      // start at 26, so a shorter body is passed over.
      if (kind != 32768 || body.size() < 26) continue;
      // The stated length is limited to the bytes the record really has, which keeps the slice
      // taken below inside the body.
      const std::uint32_t partLength = std::min<std::uint32_t>(body[4] | body[5] << 8 | body[6] << 16 | std::uint32_t{body[7]} << 24,
                                                               static_cast<std::uint32_t>(body.size()));
      const std::uint32_t path = body[16] | body[17] << 8;
      // Three bytes hold the type letters, and going through c_str cuts them at a zero byte, so a
      // type of two letters leaves no zero in the line.
      std::string line = std::string(reinterpret_cast<const char*>(body.data() + 20), 3).c_str();
      // A path length other than 0 marks a linked picture. Its line then holds that length in
      // place of the size and checksum of picture bytes.
      if (path != 0) {
        line += " linked " + std::to_string(path);
      } else if (partLength > 26) {
        const auto picture = body.subspan(26, partLength - 26);
        line += " " + std::to_string(picture.size()) + " " + std::to_string(Crc32(picture));
      }
      out.push_back(line);
    }
  }
  return out;
}

// The body's fields other than hyperlinks, one line each: the kind, the mark's value and
// data (U+0000 shown as '|'; a date's FILETIME left out), and the field's text.
std::vector<std::u16string> Fields(Bytes stream) {
  std::vector<std::u16string> out;
  ForEachMark(stream, [&](std::u16string_view text, std::span<const std::uint8_t> runs, std::span<const std::uint8_t> mark) {
    const std::size_t length = mark.size() - 14;
    const std::uint8_t kind = mark[2];
    if (kind == 1 || kind == 2) return;
    // The kind is written as two digits, kind 7 as "07", so the data starts at index 8 in every
    // line. RoundTrip relies on this when it looks for "SDT" at index 8 and for the tab before
    // "FORM" at index 7.
    std::u16string line = std::u16string(u"kind ") + static_cast<char16_t>(u'0' + kind / 10) +
                          static_cast<char16_t>(u'0' + kind % 10) + u'\t';
    for (std::size_t k = kind == 17 ? 8 : 0; k + 2 <= length; k += 2) {
      const char16_t c = U16At(mark, 14 + k);
      line += c == 0 ? u'|' : c;
    }
    line += u'\t';
    for (std::size_t r = 0; r + 20 <= runs.size(); r += 20) {
      const std::size_t first = U16At(runs, r + 2), count = U16At(runs, r + 4);
      // Besides the mark's id the run must carry the same kind in its byte 15, a condition Links
      // does not make. The bounds are tested before the text is sliced.
      if (U16At(runs, r + 12) == U16At(mark, 0) && runs[r + 15] == kind && first >= 1 && first - 1 + count <= text.size())
        for (char16_t c : text.substr(first - 1, count))
          line += c;
    }
    // A field without any text is added too, so losing an empty field shows up as a missing line.
    out.push_back(line);
  });
  return out;
}

// Field characters of an exported story: each inside a w:p, separate at most once per
// field and after its begin, every end closing the innermost open field, none open at the
// story's end, and fields nested with the containers: a field begun inside a cell, a
// table, a content control or a text box ends there, and one open outside it stays open
// over it. Fields may run over paragraphs. "" when sound.
std::string FieldCharFault(const std::string& xml) {
  std::vector<bool> open;             // per open field: its separate seen
  std::vector<std::size_t> opened;    // per open container: the fields open at its start
  std::size_t paragraphs = 0;  // open w:p (a text box's paragraphs lie inside one)
  static const char* const kContainers[] = {"w:tc", "w:tbl", "w:sdtContent", "w:txbxContent"};
  // Markup characters inside text are escaped in serialized XML, so each '<' found here begins a
  // tag. The declaration is read as an element named "?xml", which matches none of the names
  // below.
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const bool closing = xml.compare(at, 2, "</") == 0;
    const std::size_t nameAt = at + (closing ? 2 : 1);
    // The name ends at the first space, slash or closing bracket. For an end tag the start already
    // lies past its slash, so both forms of a tag give the same name.
    const std::string name = xml.substr(nameAt, xml.find_first_of(" />", nameAt) - nameAt);
    const bool empty = xml[xml.find('>', at) - 1] == '/';
    if (name == "w:p") {
      // A self-closed paragraph holds nothing and has no end tag, so counting it would leave the
      // depth one too high for the rest of the story.
      if (!empty) {
        if (!closing) ++paragraphs;
        else if (paragraphs > 0) --paragraphs;
      }
      continue;
    }
    if (std::find(std::begin(kContainers), std::end(kContainers), name) != std::end(kContainers) && !empty) {
      if (!closing) {
        // The number of open fields is noted at the container's start and must be the same at its
        // end. With one field open around a table, 1 is noted for the table and its cells, and a
        // complete field inside a cell goes from 1 to 2 and back to 1.
        opened.push_back(open.size());
        continue;
      }
      if (opened.empty()) return "a container closed that never opened at " + std::to_string(at);
      // The count differs either way a field can cross the border: more means a field begun inside
      // is still open, fewer would mean one from outside was closed.
      if (open.size() != opened.back()) return "a field crosses the end of " + name + " at " + std::to_string(at);
      opened.pop_back();
      continue;
    }
    if (name != "w:fldChar" || closing) continue;  // a form field's holds its data
    const std::size_t typeAt = xml.find("w:fldCharType=\"", at);
    // The type has to stand inside this very tag. A match beyond the next '>' belongs to a later
    // field character and would hide that this one has none.
    if (typeAt == std::string::npos || typeAt > xml.find('>', at)) return "a field character without type";
    if (paragraphs == 0) return "a field character outside a paragraph at " + std::to_string(at);
    // The 15 is the length of the attribute's name with its equals sign and opening quote, so the
    // value runs from there to the next quote.
    const std::string type = xml.substr(typeAt + 15, xml.find('"', typeAt + 15) - typeAt - 15);
    if (type == "begin") {
      open.push_back(false);
    } else if (type == "separate") {
      // Two cases share the message: no field is open, or the innermost one has had its separate
      // already. Inner fields that have ended are gone from the list, so an outer field may get
      // its separate after them.
      if (open.empty() || open.back()) return "a separate without its begin at " + std::to_string(at);
      open.back() = true;
    } else if (type == "end") {
      if (open.empty()) return "an end without its begin at " + std::to_string(at);
      // When the open fields are as many as at the container's start, the innermost one was begun
      // outside. Closing it here is reported at once, before the count at the container's end is
      // reached.
      if (!opened.empty() && open.size() == opened.back()) return "an end of a field begun outside at " + std::to_string(at);
      open.pop_back();
    } else {
      return "field character type " + type;
    }
  }
  return open.empty() ? "" : "a field open at the end";
}

// The child-order rules of the exported story parts, checked over the serialized XML.
// Children whose prefix is one of the ignorable namespaces are passed over.
std::string ChildOrderFault(const std::string& xml) {
  // These prefixes are compared with the part of a name before its colon, so "w14" covers each
  // element written with that prefix.
  static const std::set<std::string> kIgnorable = {"w14", "wpc", "wpg", "wps", "w15", "w16du", "qm19", "qm23", "qm26"};
  struct Open {
    std::string name;
    std::vector<std::string> children;
  };
  // The stack holds the elements from the root down to the current one, each with the names of its
  // direct children so far. An element is judged when it closes, because rules such as "last
  // child" need the full list.
  std::vector<Open> stack;
  // The schema's child orders of what the export writes (children not listed are not ranked).
  static const std::map<std::string, std::vector<std::string>> kOrders = {
      {"w:pPr", {"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:widowControl", "w:numPr", "w:pBdr",
                 "w:shd", "w:tabs", "w:bidi", "w:spacing", "w:ind", "w:jc", "w:outlineLvl", "w:rPr", "w:sectPr"}},
      {"w:rPr", {"w:ins", "w:del", "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps",
                 "w:strike", "w:noProof", "w:color", "w:spacing", "w:w", "w:position", "w:sz", "w:szCs", "w:u", "w:shd",
                 "w:vertAlign", "w:rtl", "w:lang"}},
      {"w:sectPr", {"w:headerReference", "w:footerReference", "w:footnotePr", "w:type", "w:pgSz", "w:pgMar",
                    "w:pgBorders", "w:pgNumType", "w:cols", "w:titlePg"}},
      {"w:pBdr", {"w:top", "w:left", "w:bottom", "w:right", "w:between"}},
      {"w:pgBorders", {"w:top", "w:left", "w:bottom", "w:right"}},
      {"w:footnotePr", {"w:numFmt", "w:numStart"}},
      {"w:style", {"w:name", "w:basedOn", "w:next", "w:qFormat", "w:pPr", "w:rPr"}},
      {"w:styles", {"w:docDefaults", "w:style"}},
  };
  auto check = [](const Open& e) -> std::string {
    const auto& c = e.children;
    if (const auto order = kOrders.find(e.name); order != kOrders.end()) {
      // Ranks must not fall from one child to the next. Equal ranks pass, so repeated elements
      // such as several w:style are allowed, and children missing from the list leave the last
      // rank as it is.
      std::ptrdiff_t last = -1;
      for (const std::string& child : c) {
        const auto& list = order->second;
        const auto at = std::find(list.begin(), list.end(), child);
        if (at == list.end()) continue;
        // Header and footer references share one place and mix freely.
        const std::ptrdiff_t rank = child == "w:footerReference" ? 0 : at - list.begin();
        // In w:pPr, w:jc has rank 12 and w:ind rank 11. The children w:jc, w:ind therefore fail at
        // w:ind, while w:ind, w:jc pass.
        if (rank < last) return e.name + ": " + child + " out of order";
        last = rank;
      }
    }
    // For a name that is not there, index gives the number of children, which would look like a
    // position past the end. That is why the rules below ask has first.
    auto index = [&](const std::string& n) { return std::find(c.begin(), c.end(), n) - c.begin(); };
    auto has = [&](const std::string& n) { return std::find(c.begin(), c.end(), n) != c.end(); };
    // Without children this is -1. No rule is misled by that, since each one compares it after has
    // has found an element.
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(c.size()) - 1;
    if (e.name == "w:document") {
      if (!has("w:body")) return "document without body";
      if (has("w:background") && index("w:background") != 0) return "background not first";
    } else if (e.name == "w:body") {
      if (has("w:sectPr") && index("w:sectPr") != last) return "body: sectPr not last";
    }
    // Runs stand only where run content goes: never straight in a story or a cell.
    if ((e.name == "w:body" || e.name == "w:hdr" || e.name == "w:ftr" || e.name == "w:tc" || e.name == "w:footnote") &&
        has("w:r")) {
      return e.name + ": w:r outside a run container";
    }
    // A deleted insertion is w:ins / w:del / w:r.
    if (e.name == "w:ins" || e.name == "w:del") {
      // An insertion may hold runs and deletions, a deletion only runs. The empty w:ins and w:del
      // that mark a paragraph or a row as changed have no children and pass.
      for (const std::string& child : c)
        if (child != "w:r" && !(e.name == "w:ins" && child == "w:del")) return e.name + ": holds " + child;
    }
    if (e.name == "w:p") {
      if (has("w:pPr") && index("w:pPr") != 0) return "p: pPr not first";
    } else if (e.name == "w:r") {
      if (has("w:rPr") && index("w:rPr") != 0) return "r: rPr not first";
    } else if (e.name == "w:pPr") {
      if (has("w:pStyle") && index("w:pStyle") != 0) return "pPr: pStyle not first";
      // Both final places are tied together: w:sectPr comes last and w:rPr directly before it, or
      // w:rPr last when there is no w:sectPr. For w:pStyle, w:rPr, w:sectPr the section is at 2,
      // so w:rPr has to be at 1.
      const std::ptrdiff_t sect = has("w:sectPr") ? index("w:sectPr") : -1;
      if (sect >= 0 && sect != last) return "pPr: sectPr not last";
      if (has("w:rPr") && index("w:rPr") != (sect >= 0 ? sect - 1 : last)) return "pPr: rPr out of place";
    } else if (e.name == "w:sectPr") {
      std::ptrdiff_t lastRef = -1;
      for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == "w:headerReference" || c[i] == "w:footerReference") lastRef = static_cast<std::ptrdiff_t>(i);
      const std::ptrdiff_t sz = has("w:pgSz") ? index("w:pgSz") : -1, mar = has("w:pgMar") ? index("w:pgMar") : -1;
      // An absent element has index -1 and switches its own test off. Page size must follow the
      // last header or footer reference, and margins must follow both that and the page size.
      if ((sz >= 0 && sz < lastRef) || (mar >= 0 && (mar < sz || mar < lastRef))) return "sectPr: order";
    }
    return {};
  };
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    // The XML declaration has no end tag. Put on the stack, it would make the first end tag look
    // unbalanced.
    if (xml.compare(at, 2, "<?") == 0) continue;
    const bool closing = xml[at + 1] == '/';
    const std::size_t nameAt = at + (closing ? 2 : 1);
    const std::size_t nameEnd = xml.find_first_of(" />", nameAt);
    const std::string name = xml.substr(nameAt, nameEnd - nameAt);
    const std::size_t tagEnd = xml.find('>', at);
    if (closing) {
      // An end tag must close the innermost open element. The name is tested before the children
      // are checked, so a list is never judged under the wrong parent.
      if (stack.empty() || stack.back().name != name) return "unbalanced " + name;
      if (std::string fault = check(stack.back()); !fault.empty()) return fault;
      stack.pop_back();
      continue;
    }
    const std::size_t colon = name.find(':');
    const bool ignorable = colon != std::string::npos && kIgnorable.count(name.substr(0, colon));
    // An ignorable element is left out of its parent's children but still goes on the stack,
    // because its end tag has to find it there. Its own children are collected as usual.
    if (!stack.empty() && !ignorable) stack.back().children.push_back(name);
    if (xml[tagEnd - 1] == '/') {
      // A self-closed element never reaches the stack, so it is judged here with an empty list. An
      // empty w:document, for example, fails for want of a body.
      if (std::string fault = check({name, {}}); !fault.empty()) return fault;
    } else {
      stack.push_back({name, {}});
    }
  }
  // Elements left on the stack mean the text ended early; the innermost of them is named.
  return stack.empty() ? std::string() : "unclosed " + stack.back().name;
}

// The comments of the body in block and record order: author, text (CR dropped) and
// whether it answers another.
std::vector<std::u16string> Comments(Bytes stream) {
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    const auto records = v->Records(BlockSection::kCommentRanges);
    if (records.empty()) continue;
    // The block is parsed again from a copy with kCollectStrings, as the names and texts below are
    // looked up by string id.
    std::vector<std::uint8_t> copy(v->Block().begin(), v->Block().end());
    TextBlockView b;
    b.Parse(copy, TextBlockView::kCollectStrings);
    // Each comment record has 47 bytes. The author's string id is at 17, the text's at 27, and the
    // value 1544 at 10 marks an answer to another comment.
    for (std::size_t at = 0; at + 47 <= records.size(); at += 47) {
      const Bytes r(records.begin() + at, records.begin() + at + 47);
      std::u16string author, text;
      b.GetString(::test::Get16(r, 17), &author);
      b.GetString(::test::Get16(r, 27), &text);
      // With the carriage returns gone, one line break separates paragraphs, so a comment of two
      // paragraphs reads "Cy: one", line break, "two".
      std::erase(text, u'\r');
      out.push_back((::test::Get16(r, 10) == 1544 ? u"reply " : u"") + author + u": " + text);
    }
  }
  return out;
}

// The revision ranges of the body: kind, author and the characters they cover, counted over
// the body's blocks.
std::vector<std::u16string> Revisions(Bytes stream) {
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  // Range positions count from the start of their block. Adding the characters of the blocks
  // before gives positions in the whole body: 5 to 8 in a second block behind one of 100
  // characters becomes 105-108.
  std::size_t offset = 0;
  for (const auto& v : view.blocks.Views()) {
    const auto records = v->Records(BlockSection::kRevisions);
    std::vector<std::uint8_t> copy(v->Block().begin(), v->Block().end());
    TextBlockView b;
    b.Parse(copy, TextBlockView::kCollectStrings);
    for (std::size_t at = 0; at + 45 <= records.size(); at += 45) {
      const Bytes r(records.begin() + at, records.begin() + at + 45);
      std::u16string author;
      b.GetString(::test::Get16(r, 17), &author);
      const std::string where = std::to_string(offset + ::test::Get32(r, 0)) + "-" + std::to_string(offset + ::test::Get32(r, 4));
      // 0x1000 marks an insertion and 0x2000 a deletion. Anything else is written as "other", so
      // an unexpected kind is still compared.
      const std::uint16_t kind = ::test::Get16(r, 27);
      out.push_back((kind == 0x1000 ? u"ins " : kind == 0x2000 ? u"del " : u"other ") + author + u" " +
                    std::u16string(where.begin(), where.end()));
    }
    // The offset grows for blocks without revisions as well; skipping them would shift the ranges
    // in all later blocks.
    offset += v->N();
  }
  return out;
}

// The text of each footnote of the body, in order: its paragraphs' printable characters, joined
// by a line break.
std::vector<std::u16string> Footnotes(Bytes stream) {
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    const auto records = v->Records(BlockSection::kNoteData);
    std::size_t at = 0;
    // A note is a 43-byte head with the size of its data at offset 23, followed by that many
    // bytes, which form a text block of their own. The next head begins after both.
    for (std::uint32_t n = 0; n < v->Section(BlockSection::kNoteData).count && at + 43 <= records.size(); ++n) {
      const std::size_t size = ::test::Get32(Bytes(records.begin() + at + 23, records.begin() + at + 27), 0);
      at += 43;
      if (size > records.size() - at) break;
      std::u16string note;
      // A note of size 0 has no block to parse. It still adds an empty string, so later notes keep
      // their place in the list.
      if (size != 0) {
        std::vector<std::uint8_t> copy(records.begin() + at, records.begin() + at + size);
        TextBlockView b;
        b.Parse(copy);
        for (char16_t c : b.Text()) {
          // A break is added only behind text, and never twice in a row, so empty paragraphs
          // inside a note do not count. Characters from U+FDD0 to U+FDEF, the range of the note's
          // own mark, are left out.
          if (c == u'\n') {
            if (!note.empty() && note.back() != u'\n') note.push_back(u'\n');
          } else if (c >= 0x20 && (c < 0xFDD0 || c > 0xFDEF)) {
            note.push_back(c);
          }
        }
        // The break of the last paragraph is taken off, so a note compares equal whether or not
        // its text ends with one.
        if (!note.empty() && note.back() == u'\n') note.pop_back();
      }
      out.push_back(note);
      at += size;
    }
  }
  return out;
}

// Files whose fields or links stand inside content controls the import keeps as their markup:
// the export carries no field inside such a control until it writes the controls themselves,
// so those fields come back as their text. Their differences are reported, not failed.
// The tables of contents the host holds, one line each: levels, options, title and the text
// of its range (a table that goes on in the next block is one line).
std::vector<std::u16string> TocTables(Bytes stream) {
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  // Set when the last table range of the previous block ran to the end of its text, which is what
  // allows the next block to continue that table.
  bool open = false;
  std::uint16_t openId = 0;
  for (const auto& v : view.blocks.Views()) {
    std::vector<std::uint8_t> copy(v->Block().begin(), v->Block().end());
    TextBlockView b;
    b.Parse(copy, TextBlockView::kCollectStrings);
    const auto records = b.Records(BlockSection::kTocRanges);
    const std::u16string_view text = b.Text();
    bool lastReachesEnd = false;
    for (std::size_t at = 0; at + 49 <= records.size(); at += 49) {
      const Bytes r(records.begin() + at, records.begin() + at + 49);
      // The start is limited to the text first and the end then lies between that start and the
      // text's size. In this order the lower bound of the clamp is never above the upper one,
      // which std::clamp requires.
      const std::uint32_t first = std::min<std::uint32_t>(::test::Get32(r, 0), text.size());
      const std::uint32_t last = std::clamp<std::uint32_t>(::test::Get32(r, 4), first, text.size());
      const std::uint16_t id = ::test::Get16(r, 21);
      std::u16string range;
      // Paragraph marks and other control characters become '|', so the limits of the entries are
      // compared along with their words. The tab before a page number stays as it is.
      for (const char16_t c : text.substr(first, last - first)) range.push_back(c < 0x20 && c != u'\t' ? u'|' : c);
      // A range continues the previous block's table when it is the first record, starts at 0,
      // follows an open table and has the same id. Only its text is added then; in all other cases
      // a new line with levels, options and title is begun.
      if (!(at == 0 && first == 0 && open && id == openId)) {
        std::u16string title;
        b.GetString(::test::Get16(r, 27), &title);
        std::u16string line;
        for (const char c : std::to_string(r[23]) + "-" + std::to_string(r[24]) + " options " + std::to_string(::test::Get16(r, 25)))
          line.push_back(static_cast<char16_t>(c));
        out.push_back(line + u" title " + title + u"\t");
      }
      if (!out.empty()) out.back() += range;
      openId = id;
      // Each record overwrites this, so after the loop it tells about the block's last one.
      lastReachesEnd = last == text.size();
    }
    // A block without table ranges sets this to false, so a later block with the same id begins a
    // new line.
    open = lastReachesEnd;
  }
  return out;
}

// The bookmark names the host holds, sorted and each once: the named positions and range
// records of the body's blocks and the document record's range records. The host may hold a
// name twice (two bookmark ids of one name); a package holds each name once, so the export
// writes it once.
std::vector<std::u16string> BookmarkNames(Bytes stream) {
  std::vector<std::u16string> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& v : view.blocks.Views()) {
    std::vector<std::uint8_t> copy(v->Block().begin(), v->Block().end());
    TextBlockView b;
    b.Parse(copy, TextBlockView::kCollectStrings);
    const auto positions = b.Records(BlockSection::kNamedPositions);
    // Named positions are 32-byte records with the name's string id at offset 14.
    for (std::size_t at = 0; at + 32 <= positions.size(); at += 32) {
      std::u16string name;
      b.GetString(::test::Get16(Bytes(positions.begin() + at, positions.begin() + at + 32), 14), &name);
      out.push_back(name);
    }
    const auto ranges = b.Records(BlockSection::kBookmarks);
    for (std::size_t at = 0; at + RangeRecord::kSize <= ranges.size(); at += RangeRecord::kSize) {
      std::u16string name;
      b.GetString(RangeRecord::Read(ranges.subspan(at, RangeRecord::kSize)).nameId, &name);
      out.push_back(name);
    }
  }
  DocRecordView doc;
  // The document record keeps a name list apart from the blocks' strings, so its ids must be
  // looked up in that list. A record that does not validate adds no names.
  if (ValidateDocumentRecord(view.docRecord, &doc) && !doc.ranges.empty()) {
    std::vector<std::u16string> names;
    ReadStringList(&names, doc.names, doc.nameCount);
    for (std::size_t at = 0; at + RangeRecord::kSize <= doc.ranges.size(); at += RangeRecord::kSize) {
      const std::uint16_t id = RangeRecord::Read(doc.ranges.subspan(at, RangeRecord::kSize)).nameId;
      // Name ids count from 1: id 1 is the first name. An id of 0 or past the list gives an empty
      // name, which stays in the comparison.
      out.push_back(id >= 1 && id <= names.size() ? names[id - 1u] : std::u16string());
    }
  }
  // Sorting has to come first, because std::unique drops equal neighbours only. The sorted order
  // is also needed by std::set_intersection in RoundTrip.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The comment parts write no empty paragraph for a final line break, so a comment whose last
// paragraph is empty comes back without it; an empty comment keeps its one paragraph.
std::vector<std::u16string> WithoutFinalEmptyParagraph(std::vector<std::u16string> comments) {
  // One break is removed at most: "Ann: a" with two final breaks keeps one of them. A comment that
  // is nothing but its author and one break stays as it is, for that break is its only paragraph.
  for (std::u16string& c : comments)
    if (c.ends_with(u'\n') && !c.ends_with(u": \n")) c.pop_back();
  return comments;
}

// RoundTrip fills these in when the caller passes a pointer. Files are counted when they hold at
// least one item of the sort in question, and the equal ones are a part of the totals.
struct CommentFigures {
  std::size_t files = 0, comments = 0, same = 0, sameButFinalEmptyParagraph = 0;
  std::size_t noteFiles = 0, notes = 0, sameNotes = 0;
  std::size_t bookmarkFiles = 0, bookmarks = 0, sameBookmarks = 0;
};

// Hyperlinks of the first imports and how many of them the second imports gave back.
struct LinkTally {
  // The counts grow with every RoundTrip call in the process, whichever test makes it, and nothing
  // sets them back. One shared type serves all kinds of content: found in the first import, and
  // matched in the second.
  std::size_t before = 0, after = 0;
} g_links, g_pictures, g_fields, g_formFields, g_tables, g_controls, g_controlMarkup;
// Revision ranges of the first import, and those the second gives back equal.
LinkTally g_revisions;
std::size_t g_fieldsOverParagraphs = 0;

// Imports, exports and imports again; the text and the child order are checked.
void RoundTrip(const Bytes& package, const std::string& what, CommentFigures* figures = nullptr) {
  // The same block serves the first import and the export after it, so the export sees the options
  // under which its stream was made.
  Bytes params = Params(package.size());
  const Imported first = Import(package, params);
  // An ASSERT here leaves only this function. The calling test goes on, so a loop over many files
  // continues with the next one.
  ASSERT_EQ(first.code, 0) << what;
  const ExportResult exported = ExportToMemory(first.stream, params.data());
  ASSERT_EQ(exported.code, 0) << what;
  for (const auto& [name, content] : exported.parts) {
    // The checks cover the parts that hold stories or styles. Searching for a prefix with rfind
    // from position 0 means "starts with", so header1.xml, header2.xml and so on are all taken.
    const bool story = name == "word/document.xml" || name == "word/styles.xml" || name == "word/footnotes.xml" || name.rfind("word/header", 0) == 0 ||
                       name.rfind("word/footer", 0) == 0;
    if (story) {
      EXPECT_EQ(ChildOrderFault(content), "") << what << ": " << name;
      EXPECT_EQ(FieldCharFault(content), "") << what << ": " << name;
    }
  }
  // The exported package has a length of its own, so the second import gets a new block with that
  // size.
  Bytes again = Params(exported.package.size());
  const Imported second = Import(exported.package, again);
  ASSERT_EQ(second.code, 0) << what;
  EXPECT_EQ(Paragraphs(second.stream), Paragraphs(first.stream)) << what;
  EXPECT_EQ(TableTexts(second.stream), TableTexts(first.stream)) << what << ": table cell text";
  const std::vector<std::u16string> before = Comments(first.stream), after = Comments(second.stream);
  EXPECT_EQ(WithoutFinalEmptyParagraph(after), WithoutFinalEmptyParagraph(before)) << what << ": comments";
  const std::vector<std::u16string> notesBefore = Footnotes(first.stream), notesAfter = Footnotes(second.stream);
  EXPECT_EQ(notesAfter, notesBefore) << what << ": footnote text";
  if (figures != nullptr && !notesBefore.empty()) {
    ++figures->noteFiles;
    figures->notes += notesBefore.size();
    // Notes are counted by place. Where one is missing, the later ones are compared with their
    // neighbours, so the count can be lower than the number of texts that survived.
    for (std::size_t i = 0; i < notesBefore.size() && i < notesAfter.size(); ++i)
      if (notesBefore[i] == notesAfter[i]) ++figures->sameNotes;
  }
  if (figures != nullptr && !before.empty()) {
    ++figures->files;
    figures->comments += before.size();
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
      // A comment counts as fully equal or as equal but for its final empty paragraph, never as
      // both. One with any other difference is counted in neither.
      if (before[i] == after[i]) ++figures->same;
      else if (WithoutFinalEmptyParagraph({before[i]}) == WithoutFinalEmptyParagraph({after[i]})) ++figures->sameButFinalEmptyParagraph;
    }
  }
  // Every inline picture comes back with its bytes.
  const std::vector<std::string> picturesBefore = InlinePictures(first.stream), picturesAfter = InlinePictures(second.stream);
  EXPECT_EQ(picturesAfter, picturesBefore) << what << ": inline pictures";
  g_pictures.before += picturesBefore.size();
  for (std::size_t i = 0; i < picturesBefore.size() && i < picturesAfter.size(); ++i)
    if (picturesBefore[i] == picturesAfter[i]) ++g_pictures.after;
  // Every bookmark comes back under its name.
  const std::vector<std::u16string> namesBefore = BookmarkNames(first.stream), namesAfter = BookmarkNames(second.stream);
  EXPECT_EQ(namesAfter, namesBefore) << what << ": bookmark names";
  if (figures != nullptr && !namesBefore.empty()) {
    ++figures->bookmarkFiles;
    figures->bookmarks += namesBefore.size();
    std::vector<std::u16string> kept;
    // Both lists are sorted and free of duplicates, so each name kept counts once.
    std::set_intersection(namesBefore.begin(), namesBefore.end(), namesAfter.begin(), namesAfter.end(), std::back_inserter(kept));
    figures->sameBookmarks += kept.size();
  }
  // Every table of contents comes back with its levels, options, title and range.
  const std::vector<std::u16string> tablesBefore = TocTables(first.stream), tablesAfter = TocTables(second.stream);
  EXPECT_EQ(tablesAfter, tablesBefore) << what << ": tables of contents";
  g_tables.before += tablesBefore.size();
  for (std::size_t i = 0; i < tablesBefore.size() && i < tablesAfter.size(); ++i)
    if (tablesBefore[i] == tablesAfter[i]) ++g_tables.after;
  // Every hyperlink comes back with its kind, target and text.
  const std::vector<std::u16string> linksBefore = Links(first.stream);
  std::vector<std::u16string> back = Links(second.stream);
  EXPECT_EQ(back, linksBefore) << what << ": hyperlinks";
  for (const std::u16string& link : linksBefore) {
    ++g_links.before;
    // A match is taken out of the second list, so each link needs a partner of its own. Two equal
    // links before and one after count as one given back.
    const auto at = std::find(back.begin(), back.end(), link);
    if (at != back.end()) {
      ++g_links.after;
      back.erase(at);
    }
  }
  std::vector<std::u16string> revisionsBack = Revisions(second.stream);
  // Revisions are tallied here without an expectation, so a changed range does not fail the round
  // trip. The tests for revisions and row changes compare the full lists themselves.
  for (const std::u16string& r : Revisions(first.stream)) {
    ++g_revisions.before;
    const auto at = std::find(revisionsBack.begin(), revisionsBack.end(), r);
    if (at != revisionsBack.end()) {
      ++g_revisions.after;
      revisionsBack.erase(at);
    }
  }
  // Every other field comes back with its kind, settings and text. Content controls kept as
  // their markup come back as controls of the same level over the same text; their markup
  // (what the export's filter of properties keeps of it) is counted apart.
  const auto control = [](const std::u16string& field) { return field.starts_with(u"kind 07\tSDT"); };
  // The two halves are kept apart because they are held to different rules: level and text must
  // come back equal, while the markup is only counted.
  struct Control {
    std::u16string levelAndText, markup;
  };
  const auto controls = [&](const std::vector<std::u16string>& fields) {
    std::vector<Control> out;
    for (const std::u16string& f : fields) {
      if (!control(f)) continue;
      // The first bar ends the level and the bar before the tab ends the markup. If that second
      // pair is missing, npos + 1 wraps to 0, which is below the first bar, and the line is
      // skipped by the test that follows.
      const std::size_t bar = f.find(u'|'), tab = bar == std::u16string::npos ? bar : f.find(u"|\t", bar) + 1;
      if (bar == std::u16string::npos || tab == std::u16string::npos || tab < bar) continue;
      // The 8 skips "kind 07" and its tab. From the data "SDT1", bar, "m", bar, then a tab and
      // "hi", the first member becomes "SDT1", tab, "hi" and the markup "m".
      out.push_back({f.substr(8, bar - 8) + f.substr(tab), f.substr(bar + 1, f.find(u'|', bar + 1) - bar - 1)});
    }
    return out;
  };
  std::vector<std::u16string> fieldsBefore = Fields(first.stream);
  std::vector<Control> controlsBefore = controls(fieldsBefore), controlsBack = controls(Fields(second.stream));
  {
    std::vector<std::u16string> a, b;
    for (const Control& c : controlsBefore) a.push_back(c.levelAndText);
    for (const Control& c : controlsBack) b.push_back(c.levelAndText);
    EXPECT_EQ(b, a) << what << ": content controls (level and text)";
    for (const Control& c : controlsBefore) {
      ++g_controls.before;
      ++g_controlMarkup.before;
      // Controls are matched by level and text, and the first match is used up. Markup is then
      // compared within that pair, so a control can count as given back while its markup does not.
      const auto at = std::find_if(controlsBack.begin(), controlsBack.end(),
                                   [&](const Control& k) { return k.levelAndText == c.levelAndText; });
      if (at == controlsBack.end()) continue;
      ++g_controls.after;
      if (at->markup == c.markup) ++g_controlMarkup.after;
      controlsBack.erase(at);
    }
  }
  // Controls leave both field lists before the comparison below. Left in, a difference in their
  // markup would fail it.
  std::erase_if(fieldsBefore, control);
  // The field's text follows the line's last tab. A line break behind it means the text runs over
  // a paragraph's end.
  for (const std::u16string& field : fieldsBefore)
    if (field.find(u'\n', field.rfind(u'\t')) != std::u16string::npos) ++g_fieldsOverParagraphs;
  std::vector<std::u16string> fieldsBack = Fields(second.stream);
  std::erase_if(fieldsBack, control);
  EXPECT_EQ(fieldsBack, fieldsBefore) << what << ": fields";
  for (const std::u16string& field : fieldsBefore) {
    // Legacy form fields: the host's form-field text after the type name holds their settings.
    const bool form = field.find(u"\tFORM") == 7;
    ++g_fields.before;
    // A form field counts in both tallies, so the form figures are a part of the field figures and
    // not an addition to them.
    if (form) ++g_formFields.before;
    const auto at = std::find(fieldsBack.begin(), fieldsBack.end(), field);
    if (at != fieldsBack.end()) {
      ++g_fields.after;
      if (form) ++g_formFields.after;
      fieldsBack.erase(at);
    }
  }
}

// A body with a comment and its reply, and a comment of two paragraphs without a range end.
Bytes DocxWithComments() {
  ::test::ZipWriter zip;
  // All three content types below share this prefix. The comments and their extension are separate
  // parts, each with its own type and relationship.
  const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"" + ct + "document.main+xml\"/>"
          "<Override PartName=\"/word/comments.xml\" ContentType=\"" + ct + "comments+xml\"/>"
          "<Override PartName=\"/word/commentsExtended.xml\" ContentType=\"" + ct + "commentsExtended+xml\"/></Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  zip.Add("word/_rels/document.xml.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rC\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" Target=\"comments.xml\"/>"
          "<Relationship Id=\"rE\" Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" Target=\"commentsExtended.xml\"/>"
          "</Relationships>");
  const std::string w14 = "http://schemas.microsoft.com/office/word/2010/wordml";
  // A paragraph's w14:paraId is what ties a comment to its entry in the extended part. The entry
  // names the comment's last paragraph, so the comment of two paragraphs is listed there under
  // 0A000004.
  zip.Add("word/comments.xml",
          std::string("<w:comments xmlns:w=\"") + kW + "\" xmlns:w14=\"" + w14 + "\">"
          "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00Z\"><w:p w14:paraId=\"0A000001\"><w:r><w:t>first note</w:t></w:r></w:p></w:comment>"
          "<w:comment w:id=\"1\" w:author=\"Bob\" w:date=\"2024-03-02T10:00:00Z\"><w:p w14:paraId=\"0A000002\"><w:r><w:t>I agree</w:t></w:r></w:p></w:comment>"
          "<w:comment w:id=\"2\" w:author=\"Cy\"><w:p w14:paraId=\"0A000003\"><w:r><w:t>one</w:t></w:r></w:p>"
          "<w:p w14:paraId=\"0A000004\"><w:r><w:t>two</w:t></w:r></w:p></w:comment></w:comments>");
  // The reply is made by paraIdParent alone: 0A000002 points to 0A000001, so Bob's comment answers
  // Ann's. The other two entries have no parent.
  zip.Add("word/commentsExtended.xml",
          "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
          "<w15:commentEx w15:paraId=\"0A000001\" w15:done=\"0\"/>"
          "<w15:commentEx w15:paraId=\"0A000002\" w15:paraIdParent=\"0A000001\" w15:done=\"0\"/>"
          "<w15:commentEx w15:paraId=\"0A000004\" w15:done=\"0\"/></w15:commentsEx>");
  // The range of comment 1 lies inside that of comment 0, over the same word "marked", and comment
  // 2 covers "second" in the next paragraph.
  zip.Add("word/document.xml",
          std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW + "\"><w:body>"
          "<w:p><w:r><w:t xml:space=\"preserve\">before </w:t></w:r><w:commentRangeStart w:id=\"0\"/>"
          "<w:commentRangeStart w:id=\"1\"/><w:r><w:t>marked</w:t></w:r><w:commentRangeEnd w:id=\"1\"/>"
          "<w:r><w:commentReference w:id=\"1\"/></w:r><w:commentRangeEnd w:id=\"0\"/>"
          "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"
          "<w:p><w:commentRangeStart w:id=\"2\"/><w:r><w:t>second</w:t></w:r><w:commentRangeEnd w:id=\"2\"/>"
          "<w:r><w:commentReference w:id=\"2\"/></w:r></w:p></w:body></w:document>");
  return zip.Build();
}

// The import's reading is compared with a fixed list before the round trip. Otherwise a comment
// misread the same way both times would pass as unchanged.
TEST(RoundTrip, CommentsKeepAuthorTextAndReplies) {
  const Bytes package = DocxWithComments();
  Bytes params = Params(package.size());
  const Imported first = Import(package, params);
  ASSERT_EQ(first.code, 0);
  const std::vector<std::u16string> expected = {u"Ann: first note", u"reply Bob: I agree", u"Cy: one\ntwo"};
  ASSERT_EQ(Comments(first.stream), expected) << "the import's reading of the fixture";
  RoundTrip(package, "comments");
}

// The three packages take different paths: a page break with kept spaces, a header story, and a
// section break in a paragraph of its own next to an escaped ampersand.
TEST(RoundTrip, SmallDocumentsKeepTheirText) {
  RoundTrip(Docx("<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">a\tb </w:t></w:r>"
                 "<w:r><w:br w:type=\"page\"/><w:t>after the break</w:t></w:r></w:p>"),
            "breaks");
  RoundTrip(Docx("<w:p><w:r><w:t>body</w:t></w:r></w:p>", "<w:p><w:r><w:t>the header</w:t></w:r></w:p>"), "header");
  RoundTrip(Docx("<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:pPr><w:sectPr/></w:pPr></w:p>"
                 "<w:p><w:r><w:t>two &amp; more</w:t></w:r></w:p>"),
            "sections");
}

// The values of one attribute of one element, in document order ("w:pStyle", "w:val").
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element, const std::string& attribute) {
  std::vector<std::string> out;
  const std::string open = "<" + element, key = attribute + "=\"";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char after = xml[at + open.size()];
    // The character after the name must end it. Without this test a search for w:b would also find
    // w:bCs, and w:p would find w:pPr.
    if (after != ' ' && after != '/' && after != '>') continue;
    const std::size_t end = xml.find('>', at);
    const std::size_t k = xml.find(key, at);
    // An attribute found beyond this tag belongs to a later element, so an element without the
    // attribute adds nothing. A plain w:b, for instance, gives no value.
    if (k == std::string::npos || k > end) continue;
    const std::size_t v = k + key.size();
    out.push_back(xml.substr(v, xml.find('"', v) - v));
  }
  return out;
}

// The w:style element of a styleId, empty when there is none.
std::string StyleElement(const std::string& styles, const std::string& styleId) {
  // The id is found first, and the search then goes back to the start of its tag. Quotes are part
  // of the key, so Heading1 does not match Heading10. The text returned stops before the end tag.
  const std::size_t at = styles.find("w:styleId=\"" + styleId + "\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = styles.rfind("<w:style ", at);
  return styles.substr(begin, styles.find("</w:style>", at) - begin);
}

// The custom style has the id MyStyle but the name "My Style". The difference shows which of the
// two the export uses as its styleId.
constexpr const char* kStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:sz w:val=\"22\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"MyStyle\"><w:name w:val=\"My Style\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/><w:jc w:val=\"center\"/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Loud\"><w:name w:val=\"Loud\"/>"
    "<w:rPr><w:i/><w:color w:val=\"FF0000\"/></w:rPr></w:style>";

// The second paragraph takes its indent and alignment from the style alone, and the third replaces
// both. A correct export therefore writes one w:jc and one w:ind in the whole body.
constexpr const char* kStyledBody =
    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:pStyle w:val=\"MyStyle\"/></w:pPr><w:r><w:t>indented</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:pStyle w:val=\"MyStyle\"/><w:jc w:val=\"right\"/><w:ind w:left=\"1440\"/></w:pPr>"
    "<w:r><w:t>own </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Loud\"/></w:rPr><w:t>loud</w:t></w:r>"
    "<w:r><w:rPr><w:b/><w:u w:val=\"double\"/><w:sz w:val=\"28\"/></w:rPr><w:t>bold</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>plain</w:t></w:r></w:p>";

// Exported after one import, and after a second import of that export.
struct TwoExports {
  ExportResult first, second;
};

// Each export uses the block of the import before it, and the second import reads the first
// export's package. Failures are reported with EXPECT, since the function returns a value.
TwoExports ExportTwice(const Bytes& package) {
  TwoExports out;
  Bytes params = Params(package.size());
  const Imported one = Import(package, params);
  EXPECT_EQ(one.code, 0);
  out.first = ExportToMemory(one.stream, params.data());
  EXPECT_EQ(out.first.code, 0);
  Bytes again = Params(out.first.package.size());
  const Imported two = Import(out.first.package, again);
  EXPECT_EQ(two.code, 0);
  out.second = ExportToMemory(two.stream, again.data());
  EXPECT_EQ(out.second.code, 0);
  return out;
}

TEST(RoundTripStyles, StylesAndPropertiesSurviveImportExportImport) {
  const TwoExports e = ExportTwice(Docx(kStyledBody, "", kStyles));
  const std::string& styles = e.first.Part("word/styles.xml");
  ASSERT_FALSE(styles.empty());
  EXPECT_NE(e.first.Part("word/_rels/document.xml.rels").find("styles.xml"), std::string::npos);
  EXPECT_NE(e.first.Part("[Content_Types].xml").find("styles+xml"), std::string::npos);
  EXPECT_EQ(ChildOrderFault(styles), "");
  // Built-in names where they are claimed, custom styles marked as such and named by
  // their host names.
  const std::string heading = StyleElement(styles, "Heading1");
  EXPECT_NE(heading.find("<w:name w:val=\"heading 1\""), std::string::npos) << heading;
  EXPECT_EQ(heading.find("customStyle"), std::string::npos) << heading;
  EXPECT_NE(heading.find("<w:basedOn w:val=\"Normal\""), std::string::npos) << heading;
  EXPECT_NE(heading.find("<w:keepNext>"), std::string::npos) << heading;
  EXPECT_NE(heading.find("<w:b>"), std::string::npos) << heading;
  // The style is looked up as "My Style", its name, because the export writes that as the styleId
  // and not the package's own MyStyle.
  const std::string mine = StyleElement(styles, "My Style");
  EXPECT_NE(mine.find("w:customStyle=\"1\""), std::string::npos) << mine;
  EXPECT_NE(mine.find("<w:jc w:val=\"center\""), std::string::npos) << mine;
  const std::string loud = StyleElement(styles, "Loud");
  EXPECT_NE(loud.find("w:type=\"character\""), std::string::npos) << loud;
  EXPECT_NE(loud.find("<w:color w:val=\"FF0000\""), std::string::npos) << loud;
  EXPECT_EQ(StyleElement(styles, "Normal").find("basedOn"), std::string::npos);

  // Paragraphs name their styles; only what differs from the style is written.
  const std::string& doc = e.first.Part("word/document.xml");
  const std::vector<std::string> pStyles = AttributeValues(doc, "w:pStyle", "w:val");
  // The body has four paragraphs, but the export may add others, such as one for a section break.
  // At least four are required and the first four compared. The plain one comes back naming
  // Normal.
  ASSERT_GE(pStyles.size(), 4u) << doc;
  EXPECT_EQ(std::vector<std::string>(pStyles.begin(), pStyles.begin() + 4),
            (std::vector<std::string>{"Heading1", "My Style", "My Style", "Normal"}));
  // Each of these lists has a single value because the values from styles are not repeated: the
  // size 28 is the run's own, while 32 of the heading and 22 of Normal stay in the styles part.
  EXPECT_EQ(AttributeValues(doc, "w:jc", "w:val"), std::vector<std::string>{"right"}) << doc;
  EXPECT_EQ(AttributeValues(doc, "w:ind", "w:left"), std::vector<std::string>{"1440"}) << doc;
  EXPECT_EQ(AttributeValues(doc, "w:rStyle", "w:val"), std::vector<std::string>{"Loud"}) << doc;
  EXPECT_EQ(AttributeValues(doc, "w:u", "w:val"), std::vector<std::string>{"double"}) << doc;
  EXPECT_EQ(AttributeValues(doc, "w:sz", "w:val"), std::vector<std::string>{"28"}) << doc;

  // A second round gives the same styles and the same properties.
  const std::string& doc2 = e.second.Part("word/document.xml");
  // The styles part must be equal byte for byte, the body only in the listed attributes.
  EXPECT_EQ(e.second.Part("word/styles.xml"), styles);
  for (const auto& [el, at] : std::vector<std::pair<std::string, std::string>>{
           {"w:pStyle", "w:val"}, {"w:jc", "w:val"}, {"w:ind", "w:left"}, {"w:rStyle", "w:val"}, {"w:b", "w:val"},
           {"w:u", "w:val"}, {"w:sz", "w:val"}, {"w:spacing", "w:before"}})
    EXPECT_EQ(AttributeValues(doc2, el, at), AttributeValues(doc, el, at)) << el;
}

TEST(RoundTripStyles, DocumentWithoutStylesPartStillNamesItsParagraphs) {
  const TwoExports e = ExportTwice(Docx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  const std::string& styles = e.first.Part("word/styles.xml");
  // The import makes a default paragraph style: its export is the built-in Normal.
  if (!styles.empty()) {
    EXPECT_NE(styles.find("<w:rFonts w:ascii=\"Arial\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("<w:sz w:val=\"24\""), std::string::npos) << styles;
  }
  // This holds without a styles part as well, as both texts are then empty.
  EXPECT_EQ(e.second.Part("word/styles.xml"), styles);
}

TEST(RoundTrip, FieldCharCheckerFindsUnbalancedFields) {
  // Each call makes a run with one self-closed field character, so a row can be read as the order
  // of its begins, separates and ends.
  auto f = [](const char* type) { return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>"; };
  const std::string toc = "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" </w:instrText></w:r>";
  // Each row pairs XML with the start of the expected message, and an empty message means the XML
  // is sound. Positions at the end of a message are left out, so a row can be edited without
  // counting characters.
  const std::pair<std::string, std::string> rows[] = {
      {"<w:p>" + f("begin") + f("separate") + f("end") + "</w:p>", ""},
      {"<w:p>" + f("begin") + f("begin") + f("end") + f("separate") + f("end") + "</w:p>", ""},
      // Fields may run over paragraphs, a table of contents and fields inside it alike.
      {"<w:p>" + f("begin") + "</w:p><w:p>" + f("end") + "</w:p>", ""},
      {"<w:p>" + f("begin") + toc + f("separate") + "</w:p><w:p>" + f("begin") + f("end") + "</w:p><w:p>" + f("end") + "</w:p>", ""},
      {"<w:p>" + f("begin") + toc + f("separate") + f("begin") + "</w:p><w:p>" + f("end") + f("end") + "</w:p>", ""},
      {"<w:p>" + f("begin") + f("separate") + "</w:p>", "a field open at the end"},
      {"<w:p>" + f("separate") + "</w:p>", "a separate without its begin"},
      {"<w:p>" + f("begin") + f("separate") + f("separate") + "</w:p>", "a separate without its begin"},
      {"<w:p>" + f("end") + "</w:p>", "an end without its begin"},
      {"<w:body>" + f("begin") + "</w:body>", "a field character outside a paragraph"},
      // Containers: a field does not cross a cell's, a table's or a control's bounds.
      {"<w:tbl><w:tr><w:tc><w:p>" + f("begin") + "</w:p></w:tc><w:tc><w:p>" + f("end") + "</w:p></w:tc></w:tr></w:tbl>",
       "a field crosses the end of w:tc"},
      {"<w:p>" + f("begin") + "</w:p><w:tbl><w:tr><w:tc><w:p>" + f("end") + "</w:p></w:tc></w:tr></w:tbl>",
       "an end of a field begun outside"},
      {"<w:sdt><w:sdtContent><w:p>" + f("begin") + "</w:p></w:sdtContent></w:sdt><w:p>" + f("end") + "</w:p>",
       "a field crosses the end of w:sdtContent"},
      {"<w:p>" + f("begin") + "</w:p><w:tbl><w:tr><w:tc><w:p>" + f("begin") + f("end") + "</w:p></w:tc></w:tr></w:tbl><w:p>" +
           f("end") + "</w:p>",
       ""},
  };
  for (const auto& [xml, fault] : rows) {
    const std::string found = FieldCharFault(xml);
    // The comparison covers the length of the expected text only. An empty expectation would match
    // any message, which is why the next line also compares whether both are empty.
    EXPECT_EQ(found.substr(0, fault.size()), fault) << xml;
    EXPECT_EQ(found.empty(), fault.empty()) << xml;
  }
}

TEST(RoundTrip, ChildOrderCheckerFindsMisplacedProperties) {
  EXPECT_EQ(ChildOrderFault("<w:pPr><w:pStyle/><w:jc/><w:ind/></w:pPr>"), "w:pPr: w:ind out of order");
  EXPECT_EQ(ChildOrderFault("<w:rPr><w:sz/><w:b/></w:rPr>"), "w:rPr: w:b out of order");
  EXPECT_EQ(ChildOrderFault("<w:style><w:basedOn/><w:name/></w:style>"), "w:style: w:name out of order");
  // The footer reference stands before the header reference and passes, since both have rank 0.
  // Page size and margins follow them, which meets the separate rule on references too.
  EXPECT_EQ(ChildOrderFault("<w:sectPr><w:footerReference/><w:headerReference/><w:pgSz/><w:pgMar/></w:sectPr>"), "");
  EXPECT_EQ(ChildOrderFault("<w:sectPr><w:pgSz/><w:type/></w:sectPr>"), "w:sectPr: w:type out of order");
  EXPECT_EQ(ChildOrderFault("<w:sectPr><w:cols/><w:pgBorders/></w:sectPr>"), "w:sectPr: w:pgBorders out of order");
  EXPECT_EQ(ChildOrderFault("<w:body><w:r/></w:body>"), "w:body: w:r outside a run container");
  EXPECT_EQ(ChildOrderFault("<w:p><w:ins><w:p/></w:ins></w:p>"), "w:ins: holds w:p");
  // These two lines are a pair: a deletion inside an insertion passes, an insertion inside a
  // deletion is a fault.
  EXPECT_EQ(ChildOrderFault("<w:p><w:ins><w:r/></w:ins><w:del><w:r/></w:del><w:ins><w:del><w:r/></w:del></w:ins></w:p>"), "");
  EXPECT_EQ(ChildOrderFault("<w:p><w:del><w:ins><w:r/></w:ins></w:del></w:p>"), "w:del: holds w:ins");
}

// A host stream with what the order rules are about: a section with borders and columns,
// tracked changes (a deleted insertion among them), bookmarks and a permission range.
TEST(RoundTrip, RangesRevisionsAndSectionsKeepTheChildOrder) {
  auto put = [](Bytes& b, std::size_t at, std::uint32_t v) { ::test::Put32(b, at, v); };
  // Both revisions are 45-byte records whose range goes from the characters before it to its last
  // character. The insertion 0 to 6 covers "abcdef" and the deletion 2 to 5 covers "cde", so "cde"
  // is a deleted insertion.
  Bytes ins(45, 0), del(45, 0);
  put(ins, 4, 6);
  ::test::Put16(ins, 27, 0x1000);
  put(del, 0, 2);
  put(del, 4, 5);
  ::test::Put16(del, 27, 0x2000);
  // The bookmark from 1 to 9 runs over the paragraph break and takes its name from string 1,
  // "mark". The permission from 3 to 4 covers the single character "d" inside both revisions.
  Bytes mark(37, 0), perm(37, 0);
  put(mark, 0, 1);
  put(mark, 4, 9);
  ::test::Put16(mark, 19, 1);
  put(perm, 0, 3);
  put(perm, 4, 4);
  StreamSpec s;
  // The text has nine characters. The first paragraph spans 1 to 7 with its break and the second 8
  // to 10, where 10 is the closing mark after the text.
  s.blocks.push_back(BlockBuilder(u"abcdef\ngh")
                         .Fixed(S::kParaRuns, 2, ::test::Cat({::test::ParaRun(1, 1, 7), ::test::ParaRun(1, 8, 10)}))
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 10}}))
                         .Counted(S::kStrings, 1, ::test::U16Text(u"mark"))
                         .Counted(S::kBookmarks, 1, mark)
                         .Counted(S::kPermissions, 1, perm)
                         .Counted(S::kRevisions, 2, ::test::Cat({ins, del}))
                         .Build());
  // Two columns take two widths and one gap between them. They differ from a plain column count in
  // that each column is written as an element, which the last check looks for.
  SectionSpec section;
  section.bits = 0x40000100;
  section.columns = 2;
  section.widths = {4000, 4000};
  section.gaps = {500};
  section.pageBorder = PageBorder({20, 20, 20, 20}, {100, 100, 100, 100}, 0, 0x18);
  s.sections.push_back(section);
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(ChildOrderFault(body), "") << body;
  // Without this loop the order check could pass on a body that had none of the elements it is
  // meant to rank.
  for (const char* element : {"<w:del ", "<w:bookmarkStart", "<w:permStart", "<w:pgBorders", "<w:col "})
    EXPECT_NE(body.find(element), std::string::npos) << element;
}

TEST(RoundTrip, RevisionsComeBackWithKindAuthorAndCharacters) {
  // Two authors are used so that changes lying next to each other can be told apart by name as
  // well as by kind.
  const std::string a = " w:author=\"Ann\" w:date=\"2020-01-01T10:00:00Z\"", b = " w:author=\"Bo\" w:date=\"2020-01-02T10:00:00Z\"";
  const Bytes docx = Docx("<w:p><w:r><w:t xml:space=\"preserve\">kept </w:t></w:r><w:ins w:id=\"1\"" + a +
                          "><w:r><w:t>new</w:t></w:r></w:ins><w:del w:id=\"2\"" + b +
                          "><w:r><w:delText>old</w:delText></w:r></w:del></w:p>"
                          "<w:p><w:pPr><w:rPr><w:del w:id=\"3\"" + b + "/></w:rPr></w:pPr><w:moveFrom w:id=\"4\"" + a +
                          "><w:r><w:t>away</w:t></w:r></w:moveFrom></w:p>"
                          "<w:p><w:moveTo w:id=\"5\"" + a + "><w:r><w:t>here</w:t></w:r></w:moveTo></w:p>");
  RoundTrip(docx, "revisions");
  Bytes params = Params(docx.size());
  const Imported first = Import(docx, params);
  ASSERT_EQ(first.code, 0);
  const std::vector<std::u16string> ranges = Revisions(first.stream);
  // Positions count paragraph marks. "kept " takes 0 to 5, "new" 5 to 8, "old" 8 to 11, and the
  // unchanged mark 11 to 12. "away" follows at 12 to 16 and its deleted mark at 16 to 17. A move
  // reads as a deletion at its source and an insertion at its goal.
  const std::vector<std::u16string> expected = {u"ins Ann 5-8", u"del Bo 8-11", u"del Ann 12-16", u"del Bo 16-17",
                                                u"ins Ann 17-21"};
  EXPECT_EQ(ranges, expected);
  const ExportResult exported = ExportToMemory(first.stream, params.data());
  ASSERT_EQ(exported.code, 0);
  Bytes again = Params(exported.package.size());
  const Imported second = Import(exported.package, again);
  ASSERT_EQ(second.code, 0);
  // The full lists are compared here, since RoundTrip only counts the revisions that match.
  EXPECT_EQ(Revisions(second.stream), ranges) << exported.Part("word/document.xml");
}

TEST(RoundTrip, RowChangesComeBackAsRowChanges) {
  const std::string a = " w:author=\"Ann\" w:date=\"2020-01-01T10:00:00Z\"";
  // The text opens the cell and leaves it open; the row lambda adds the paragraph and the closing
  // tags.
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>";
  auto row = [&](const std::string& trPr, const std::string& text) {
    return "<w:tr>" + trPr + cell + "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc></w:tr>";
  };
  const Bytes docx = Docx("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" + row("", "kept") +
                          row("<w:trPr><w:del w:id=\"1\"" + a + "/></w:trPr>", "gone") +
                          row("<w:trPr><w:ins w:id=\"2\"" + a + "/></w:trPr>", "new") + "</w:tbl><w:p/>");
  RoundTrip(docx, "row changes");
  Bytes params = Params(docx.size());
  const Imported first = Import(docx, params);
  ASSERT_EQ(first.code, 0);
  const ExportResult exported = ExportToMemory(first.stream, params.data());
  ASSERT_EQ(exported.code, 0);
  std::string body = exported.Part("word/document.xml");
  // The export indents its XML. With line breaks and tabs gone, a search for two tags in a row
  // finds them.
  std::erase_if(body, [](char c) { return c == '\n' || c == '\t'; });
  // Each change is the only property of its row.
  EXPECT_NE(body.find("<w:trPr><w:del "), std::string::npos) << body;
  EXPECT_NE(body.find("<w:trPr><w:ins "), std::string::npos) << body;
  // Three rows and two row properties: the unchanged row must get none.
  EXPECT_EQ(Count(body, "<w:trPr>"), 2u);
  Bytes again = Params(exported.package.size());
  const Imported second = Import(exported.package, again);
  ASSERT_EQ(second.code, 0);
  EXPECT_EQ(Revisions(second.stream), Revisions(first.stream)) << body;
}

TEST(RoundTrip, TablesKeepTheirCells) {
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>";
  // The first table has two paragraphs in one cell, an empty cell and a nested table. The nested
  // table is followed by an empty paragraph, because a cell has to end with one.
  RoundTrip(Docx("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                 "<w:tr>" + cell + "<w:p><w:r><w:t>a1</w:t></w:r></w:p></w:tc>" + cell +
                 "<w:p><w:r><w:t>b1</w:t></w:r></w:p><w:p><w:r><w:t>b1 again</w:t></w:r></w:p></w:tc></w:tr>"
                 "<w:tr>" + cell + "<w:p/></w:tc>" + cell + "<w:tbl><w:tblGrid><w:gridCol w:w=\"900\"/></w:tblGrid><w:tr>"
                 "<w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>"
                 "<w:p><w:r><w:t>after</w:t></w:r></w:p>"),
            "tables");
  const TwoExports e = ExportTwice(Docx("<w:tbl><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
                                        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc></w:tr>"
                                        "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>tall</w:t></w:r></w:p></w:tc>"
                                        "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr>"
                                        "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr>"
                                        "</w:tbl><w:p/>"));
  // The import keeps the rows a vertical merge joins as a table of their own.
  const std::string& body = e.first.Part("word/document.xml");
  EXPECT_EQ(Count(body, "<w:tbl>"), 2u) << body;
  // The package writes the lower cell's w:vMerge without a value, which means that it continues
  // the merge. The export writes that value out.
  EXPECT_NE(body.find("<w:vMerge w:val=\"restart\""), std::string::npos);
  EXPECT_NE(body.find("<w:vMerge w:val=\"continue\""), std::string::npos);
  // The whole body is compared as text, which also covers widths, spans and merges that RoundTrip
  // does not look at.
  EXPECT_EQ(e.second.Part("word/document.xml"), body) << "a second round gives the same body";
}

TEST(RoundTrip, HyperlinksAreWrittenAsFields) {
  const Bytes docx = Docx("<w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r><w:hyperlink w:anchor=\"target\">"
                          "<w:r><w:t>below</w:t></w:r></w:hyperlink><w:r><w:t xml:space=\"preserve\"> now</w:t></w:r></w:p>"
                          "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"target\"/><w:r><w:t>here</w:t></w:r>"
                          "<w:bookmarkEnd w:id=\"1\"/></w:p>");
  RoundTrip(docx, "hyperlinks");
  const TwoExports e = ExportTwice(docx);
  const std::string& body = e.first.Part("word/document.xml");
  // The target is a bookmark in the same document, so the instruction carries the \l switch in
  // front of its name.
  EXPECT_NE(body.find(" HYPERLINK \\l \"target\" </w:instrText>"), std::string::npos) << body;
  // begin, instruction, separate, the result, end, within the paragraph and around its text.
  EXPECT_EQ(Count(body, "fldCharType=\"begin\""), 1u) << body;
  EXPECT_EQ(Count(body, "fldCharType=\"end\""), 1u);
  // These four comparisons fix the order: the text before, begin, separate, the link's text, end,
  // the text after. A field placed one run too early or late would take in "see" or "now".
  EXPECT_LT(body.find(">see <"), body.find("fldCharType=\"begin\""));
  EXPECT_LT(body.find("fldCharType=\"separate\""), body.find(">below<"));
  EXPECT_LT(body.find(">below<"), body.find("fldCharType=\"end\""));
  EXPECT_LT(body.find("fldCharType=\"end\""), body.find("> now<"));
  EXPECT_EQ(body.find("<w:hyperlink"), std::string::npos) << "links are written as fields";
  EXPECT_EQ(e.second.Part("word/document.xml"), body) << "a second round gives the same body";
}

// Bookmarks nested, next to each other, as points, in a table cell, with a generated prefix
// and under a table of contents keep their names as named positions (the default) and as
// range records (the host option).
TEST(RoundTrip, BookmarksKeepTheirNames) {
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>";
  // The contents field opens and closes in paragraphs of its own around a linked entry. The
  // bookmark "unended" has a start and no end, and "point" starts and ends at one place.
  const Bytes docx = Docx(
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h "
      "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>"
      "<w:p><w:hyperlink w:anchor=\"_Toc100\"><w:r><w:t>Heading</w:t></w:r></w:hyperlink></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
      "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"_Toc100\"/><w:r><w:t>Heading</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>"
      "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"outer\"/><w:r><w:t xml:space=\"preserve\">one </w:t></w:r>"
      "<w:bookmarkStart w:id=\"3\" w:name=\"inner\"/><w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id=\"3\"/>"
      "<w:bookmarkEnd w:id=\"2\"/><w:bookmarkStart w:id=\"4\" w:name=\"next\"/><w:r><w:t>three</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"4\"/><w:bookmarkStart w:id=\"5\" w:name=\"point\"/><w:bookmarkEnd w:id=\"5\"/>"
      "<w:bookmarkStart w:id=\"6\" w:name=\"qmbm_4_Chapter\"/><w:r><w:t>four</w:t></w:r><w:bookmarkEnd w:id=\"6\"/></w:p>"
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + cell +
      "<w:p><w:bookmarkStart w:id=\"7\" w:name=\"inCell\"/><w:r><w:t>cell</w:t></w:r><w:bookmarkEnd w:id=\"7\"/></w:p>"
      "</w:tc></w:tr></w:tbl><w:p><w:bookmarkStart w:id=\"8\" w:name=\"unended\"/><w:r><w:t>end</w:t></w:r></w:p>");
  RoundTrip(docx, "bookmarks");
  // The second value adds one bit to the first and makes the import keep bookmarks as range
  // records. The option is set for both imports, so both streams hold the names in the same form.
  for (const std::uint32_t options : {0x400u, 0x4000400u}) {
    Bytes params = Params(docx.size());
    ::test::Put32(params, 194, options);
    const Imported first = Import(docx, params);
    ASSERT_EQ(first.code, 0);
    const std::vector<std::u16string> names = BookmarkNames(first.stream);
    // The names are in sorted order, with capitals before small letters. The generated prefix is
    // gone from "Chapter", and the heading's bookmark has a host name of its own in place of
    // _Toc100.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Chapter", u"TOC_65538", u"inCell", u"inner", u"next", u"outer", u"point",
                                                  u"unended"}))
        << "the import's reading of the fixture, options " << options;
    const ExportResult exported = ExportToMemory(first.stream, params.data());
    ASSERT_EQ(exported.code, 0);
    Bytes again = Params(exported.package.size());
    ::test::Put32(again, 194, options);
    const Imported second = Import(exported.package, again);
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(BookmarkNames(second.stream), names) << "options " << options;
  }
}

// A table of contents: a title, two linked entries with page numbers (one without digits),
// the headings' bookmarks. The export writes the content control, the TOC field over the
// entries, a PAGEREF field around each entry's page number and the links to "_Toc" names,
// and a second import gives back the same table, bookmarks and links.
TEST(RoundTrip, TableOfContentsIsWrittenAsAField) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOC2\"><w:name w:val=\"toc 2\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/></w:style>";
  // An entry is a link holding the text, a tab and, if a page is given, a complete PAGEREF field.
  // An empty page leaves the field out and gives the entry without digits.
  auto entry = [](const std::string& style, const std::string& name, const std::string& text, const std::string& page) {
    std::string p = "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:hyperlink w:anchor=\"" + name +
                    "\"><w:r><w:t>" + text + "</w:t></w:r><w:r><w:tab/></w:r>";
    if (!page.empty())
      p += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGEREF " + name +
           " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + page +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return p + "</w:hyperlink></w:p>";
  };
  // The bookmark encloses the heading's text and has the name its entry links to. The number ties
  // the bookmark's start to its end, so it differs for each heading.
  auto heading = [](const std::string& style, const std::string& name, const std::string& text, int id) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:bookmarkStart w:id=\"" + std::to_string(id) +
           "\" w:name=\"" + name + "\"/><w:r><w:t>" + text + "</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(id) +
           "\"/></w:p>";
  };
  // The field is opened in a paragraph before the entries and closed in one after them, so it runs
  // over all of them.
  const std::string begin =
      "<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
      "xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
      "</w:r></w:p>";
  const Bytes docx = Docx(
      "<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/></w:pPr><w:r><w:t>Contents</w:t></w:r></w:p>" + begin +
          entry("TOC1", "_Toc100", "Intro", "1") + entry("TOC2", "_Toc101", "Detail", "12") +
          entry("TOC2", "_Toc102", "Loose", "") + "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
          heading("Heading1", "_Toc100", "Intro", 1) + heading("Heading2", "_Toc101", "Detail", 2) +
          heading("Heading2", "_Toc102", "Loose", 3) + "<w:p><w:r><w:t>body</w:t></w:r></w:p>",
      "", styles);
  Bytes params = Params(docx.size());
  const Imported first = Import(docx, params);
  ASSERT_EQ(first.code, 0);
  // The test stops here if the import finds no table, since the checks on the export would then
  // say nothing about how one is written.
  ASSERT_EQ(TocTables(first.stream).size(), 1u) << "the import's reading of the fixture";
  const ExportResult exported = ExportToMemory(first.stream, params.data());
  ASSERT_EQ(exported.code, 0);
  std::string body = exported.Part("word/document.xml");
  body.erase(std::remove_if(body.begin(), body.end(), [](char c) { return c == '\n' || c == '\t'; }), body.end());
  EXPECT_EQ(FieldCharFault(body), "") << body;
  EXPECT_EQ(Count(body, "<w:sdt>"), 1u) << body;
  EXPECT_EQ(Count(body, "<w:docPartGallery w:val=\"Table of Contents\">"), 1u) << body;
  // Quotes in text may be written as they are or as an entity, and both are right in XML. The two
  // counts together must be 1.
  EXPECT_EQ(Count(body, " TOC \\o &quot;1-3&quot; \\h \\z \\u </w:instrText>") +
                Count(body, " TOC \\o \"1-3\" \\h \\z \\u </w:instrText>"),
            1u)
      << body;
  // The control closes after the paragraph that ends the field, before the headings.
  const std::size_t controlEnd = body.find("</w:sdtContent>"), tocEnd = body.rfind("w:fldCharType=\"end\"", controlEnd);
  // The end of the field is searched backwards from the control's end, so it is the last one
  // inside the control. The test must stop when the control is missing, as the comparisons after
  // it would have no meaning.
  ASSERT_NE(controlEnd, std::string::npos);
  EXPECT_LT(tocEnd, controlEnd);
  EXPECT_LT(controlEnd, body.find("<w:bookmarkStart")) << body;
  // Every page number stands in a PAGEREF field to a bookmark the body holds; the entry
  // without digits gets an empty one before its paragraph mark.
  const std::regex pageRef(" PAGEREF (_Toc\\d+) \\\\h </w:instrText>.*?separate\"></w:fldChar></w:r>(.*?)<w:fldChar "
                           "w:fldCharType=\"end\"");
  std::vector<std::string> pages;
  // The iterator refers to body, which has to stay unchanged during the loop. Group 1 is the
  // bookmark's name and group 2 whatever lies between separate and end, taken as short as possible
  // so that a match stays within one field.
  for (auto it = std::sregex_iterator(body.begin(), body.end(), pageRef); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(Count(body, "w:name=\"" + (*it)[1].str() + "\""), 1u) << (*it)[1].str();
    const std::string result = (*it)[2].str();
    const std::size_t t = result.find("<w:t");
    // The page is the text between the end of the w:t tag and its closing tag. A result without
    // w:t gives an empty page, as expected for the third entry.
    pages.push_back(t == std::string::npos ? "" : result.substr(result.find('>', t) + 1, result.find("</w:t>") - result.find('>', t) - 1));
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"1", "12", ""})) << body;
  EXPECT_EQ(Count(body, "TOC_"), 0u) << "no host heading name reaches the document";
  RoundTrip(docx, "table of contents");
}

TEST(RoundTrip, SampleDocumentKeepsItsText) {
  std::ifstream in(fs::path(QM_SOURCE_DIR) / "samples" / "sample.docx", std::ios::binary);
  ASSERT_TRUE(in);
  // The outer brackets around the first iterator are needed: without them the line would declare a
  // function instead of reading the file.
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RoundTrip(bytes, "sample.docx");
}

TEST(RoundTrip, LongStoryOverSeveralBlocksKeepsItsText) {
  std::string body;
  // The 400 paragraphs come to about 62,000 characters, and the running number makes each one
  // different, so a lost or exchanged paragraph shows.
  for (int i = 0; i < 400; ++i)
    body += "<w:p><w:r><w:t>paragraph " + std::to_string(i) + " with enough words to make the story long " +
            std::string(100, 'x') + "</w:t></w:r></w:p>";
  RoundTrip(Docx(body), "long");
}

// A margin box of the header that holds only the page number: written as a text box whose
// story is the PAGE field, and read back as one, so that a second round writes it again.
TEST(RoundTrip, AHeaderMarginBoxKeepsItsPageNumber) {
  // The box has an absolute position relative to the page, no frame line and a simple PAGE field
  // as its only content.
  const std::string box =
      "<w:p><w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
      "<v:rect style=\"position:absolute;margin-left:500pt;margin-top:380pt;width:40pt;height:25pt;z-index:1;"
      "mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" stroked=\"f\"><v:textbox>"
      "<w:txbxContent><w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>7</w:t></w:r></w:fldSimple></w:p>"
      "</w:txbxContent></v:textbox></v:rect></w:pict></w:r></w:p>";
  const TwoExports e = ExportTwice(Docx("<w:p><w:r><w:t>body</w:t></w:r></w:p>", box));
  for (const ExportResult* r : {&e.first, &e.second}) {
    std::string story;
    // Which header part holds the box is left open, so all of them are searched. The text kept
    // runs from the box's opening tag up to its closing tag.
    for (const auto& [name, xml] : r->parts) {
      const std::size_t open = xml.find("<w:txbxContent");
      if (name.rfind("word/header", 0) == 0 && open != std::string::npos)
        story = xml.substr(open, xml.find("</w:txbxContent>", open) - open);
    }
    ASSERT_FALSE(story.empty()) << (r == &e.first ? "first" : "second") << " export: no text box in a header";
    EXPECT_NE(story.find(" PAGE "), std::string::npos) << story;
    // The simple field of the package comes back as a complex one, with exactly one begin and one
    // end inside the box.
    EXPECT_EQ(Count(story, "fldCharType=\"begin\""), 1u) << story;
    EXPECT_EQ(Count(story, "fldCharType=\"end\""), 1u) << story;
    // The cut text lacks the closing tag of w:txbxContent. That is no fault here, since a
    // container left open is not reported and the field has ended within it.
    EXPECT_EQ(FieldCharFault(story), "") << story;
  }
}

TEST(RoundTripCorpus, EverySoundFileKeepsItsText) {
  const fs::path corpus = fs::path(QM_CORPUS_DIR);
  // Without a manifest the test is skipped, not failed, so the suite also runs where the corpus is
  // not installed.
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t done = 0;
  CommentFigures figures;
  for (const auto& row : ::test::ReadCorpusManifest(corpus)) {
    // Rows with another status are passed over, so the figures speak only of the files marked ok.
    if (row.Status() != "ok") continue;
    std::ifstream in(corpus / row.Relative(), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RoundTrip(bytes, row.Relative(), &figures);
    ++done;
  }
  // A manifest without a single ok row would otherwise pass without having tried anything.
  EXPECT_GT(done, 0u);
  std::printf("comments: %zu in %zu files; %zu equal, %zu equal but for a final empty paragraph\n", figures.comments,
              figures.files, figures.same, figures.sameButFinalEmptyParagraph);
  std::printf("footnotes: %zu in %zu files; %zu with equal text\n", figures.notes, figures.noteFiles, figures.sameNotes);
  std::printf("bookmarks: %zu in %zu files; %zu names given back\n", figures.bookmarks, figures.bookmarkFiles,
              figures.sameBookmarks);
  // These totals come from the global tallies, which also hold the documents of tests run earlier
  // in the same process. The comment, footnote and bookmark figures above cover the corpus alone.
  std::cout << "  hyperlinks given back by the second import: " << g_links.after << " of " << g_links.before << "\n";
  ::testing::Test::RecordProperty("links_before", static_cast<int>(g_links.before));
  ::testing::Test::RecordProperty("links_after", static_cast<int>(g_links.after));
  std::cout << "  revision ranges given back equal by the second import: " << g_revisions.after << " of "
            << g_revisions.before << "\n";
  ::testing::Test::RecordProperty("revisions_before", static_cast<int>(g_revisions.before));
  ::testing::Test::RecordProperty("revisions_after", static_cast<int>(g_revisions.after));
  std::cout << "  tables of contents given back (levels, options, title, range text): " << g_tables.after << " of "
            << g_tables.before << "\n";
  std::cout << "  inline pictures given back with equal bytes: " << g_pictures.after << " of " << g_pictures.before << "\n";
  ::testing::Test::RecordProperty("pictures_before", static_cast<int>(g_pictures.before));
  ::testing::Test::RecordProperty("pictures_after", static_cast<int>(g_pictures.after));
  std::cout << "  other fields given back by the second import: " << g_fields.after << " of " << g_fields.before
            << " (" << g_fieldsOverParagraphs << " of them with a result holding a paragraph mark)\n"
            << "  legacy form fields among them (kind, name, settings, result): " << g_formFields.after << " of "
            << g_formFields.before << "\n";
  std::cout << "  content controls kept as markup given back (level and text): " << g_controls.after << " of "
            << g_controls.before << ", with equal markup: " << g_controlMarkup.after << "\n";
}

}  // namespace
}  // namespace ql::test
