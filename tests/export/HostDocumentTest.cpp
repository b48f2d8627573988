// HostDocumentTest.cpp - what the export reads from the host document before it writes:
// note references marked in the host's text and numbered by record, the page values and
// page colour, the hyperlink base, the measuring of a block, and nested streams.
#include "export/core/CWpxExporter.h"

#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "frame/HostParameterBlock.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "platform/SysColor.h"
#include "support/CodeOf.h"
#include "support/TestHostWindow.h"

namespace ql::test {
namespace {

// A note-data record whose reference holds characters start + 1 to end.
Bytes NoteRecord(std::uint32_t start, std::uint32_t end) {
  // The two offsets sit at bytes 0 and 4; the other 35 bytes of the 43-byte record stay zero.
  Bytes r(43, 0);
  ::test::Put32(r, 0, start);
  ::test::Put32(r, 4, end);
  return r;
}

// The block from OneBlock is replaced by one that also carries the note records, while the section
// OneBlock added stays. Records are stored in the order given, not sorted by position, so a test
// can put them out of text order.
StreamSpec WithNotes(const std::u16string& text, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> notes) {
  StreamSpec s = OneBlock(text);
  Bytes records;
  for (const auto& [start, end] : notes) {
    const Bytes r = NoteRecord(start, end);
    records.insert(records.end(), r.begin(), r.end());
  }
  s.blocks[0] = BlockBuilder(text)
                    .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}))
                    .Counted(S::kNoteData, static_cast<std::uint32_t>(notes.size()), records)
                    .Build();
  return s;
}

std::u16string StreamText(const Bytes& stream, std::size_t n) {
  std::u16string out;
  // The text begins 4 bytes into the first block, and that block begins at 14 as long as
  // StreamSpec::firstBlock keeps its default. Character 2 is therefore read at 14 + 4 + 4 = 22.
  for (std::size_t i = 0; i < n; ++i) out.push_back(::test::Get16(stream, 14 + 4 + 2 * i));
  return out;
}

// Record {2, 5} covers characters 3 to 5, the "123". The first of them turns into U+FDD1, the
// other two into U+FDD0, and none of the three reaches the body's text.
TEST(HostDocument, ThreeCharacterNoteReferenceIsOneReferenceAndRewritesTheHostText) {
  // The test holds the block itself and passes its handle, because the Bytes overload of
  // ExportToMemory would free the block before the rewritten text could be read.
  HostBlock block(WithNotes(u"ab123cd", {{2, 5}}).Build());
  const ExportResult r = ExportToMemory(block.Handle());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Count(body, "<w:footnoteReference w:id=\"1\"></w:footnoteReference>"), 1u);
  EXPECT_EQ(TextOf(body), "abcd");
  // The literal is split before "cd" because a hex escape takes in every hex digit after it, and c
  // and d are hex digits.
  EXPECT_EQ(StreamText(block.Contents(), 7), std::u16string(u"ab\xFDD1\xFDD0\xFDD0" u"cd"));
  const std::string& notes = r.Part("word/footnotes.xml");
  // The needles include both quotes, so the search for id 1 does not also count id -1.
  for (const char* id : {"w:id=\"-1\"", "w:id=\"0\"", "w:id=\"1\""}) EXPECT_EQ(Count(notes, id), 1u) << id;
  EXPECT_NE(r.Part("word/_rels/document.xml.rels").find("Target=\"footnotes.xml\""), std::string::npos);
}

// C is the first record and gets id 1, A gets 2 and B gets 3. In the body, which follows the text,
// the ids then appear as 2, 3, 1.
TEST(HostDocument, NotesAreNumberedInRecordOrder) {
  // References A, B, C in text order, stored C, A, B.
  const ExportResult r = ExportToMemory(WithNotes(u"xAyBzC", {{5, 6}, {1, 2}, {3, 4}}).Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::size_t a = body.find("w:id=\"2\""), b = body.find("w:id=\"3\""), c = body.find("w:id=\"1\"");
  // Checking c alone is enough: find returns npos, the largest value, for a missing id, so a
  // missing b fails b < c and a missing a fails a < b.
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// Record {2, 3} covers "b", the third character, so the mark the host already had at the second
// character belongs to no record.
TEST(HostDocument, HostTextNoteMarkWithoutARecordWritesNoReference) {
  // The host's own U+FDD1 is an invalid unit: it becomes U+FDD0 and is passed over.
  const ExportResult r = ExportToMemory(WithNotes(u"a\xFDD1" u"bc", {{2, 3}}).Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:footnoteReference w:id=\"1\">"), 1u);
  // Counted without an id, so that a reference written for the host's own mark under some other id
  // would show up here.
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:footnoteReference"), 1u);
}

TEST(HostDocument, AReferenceAtTheFirstCharacterIsOne) {
  // Start 0: no character before the reference, which is the text's first.
  HostBlock block(WithNotes(u"1ab", {{0, 1}}).Build());
  const ExportResult r = ExportToMemory(block.Handle());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:footnoteReference w:id=\"1\">"), 1u);
  EXPECT_EQ(TextOf(r.Part("word/document.xml")), "ab");
  // A reference one character long leaves a U+FDD1 with no U+FDD0 after it.
  EXPECT_EQ(StreamText(block.Contents(), 3), std::u16string(u"\xFDD1" u"ab"));
}

struct NoteCase {
  const char* name;
  std::uint32_t start, end;
};
// Offsets are against the six characters of "abcdef". An end of 6 would still be in range, as {5,
// 6} is for the six-character text in NotesAreNumberedInRecordOrder; 7 is the first end too far.
const NoteCase kBadNotes[] = {
    {"EndNotAfterStart", 3, 3}, {"EndBeforeStart", 4, 2}, {"EndOneBeyondTheText", 5, 7},
    {"EndPastTheText", 3, 9},   {"StartPastTheText", 8, 9},
};
class BadNoteTest : public ::testing::TestWithParam<NoteCase> {};
TEST_P(BadNoteTest, IsBadDataAndLeavesTheBlockUnchanged) {
  const NoteCase& c = GetParam();
  // A good record first: nothing is rewritten before every record is checked.
  const Bytes stream = WithNotes(u"abcdef", {{1, 2}, {c.start, c.end}}).Build();
  HostBlock block(stream);
  EXPECT_EQ(ExportToMemory(block.Handle()).code, 2);
  // Had the good record {1, 2} been applied on its own, the "b" would now be U+FDD1 and the
  // comparison would fail.
  EXPECT_EQ(block.Contents(), stream);
}
// Row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, BadNoteTest, ::testing::ValuesIn(kBadNotes),
                         [](const auto& i) { return std::string(i.param.name); });

// A parameter block of the fields the export reads.
struct Params {
  // A zero page width or height counts as not given, but a margin is marked as not given by -1.
  // Tests that leave the margins to the document therefore have to call Margins with -1 four
  // times.
  Bytes bytes = Bytes(512, 0);
  Params& U32(std::size_t at, std::uint32_t v) { ::test::Put32(bytes, at, v); return *this; }
  Params& Margins(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
    const std::int16_t m[] = {l, t, r, b};
    for (std::size_t i = 0; i < 4; ++i) ::test::Put16(bytes, params::kLeftMarginAt + 2 * i, static_cast<std::uint16_t>(m[i]));
    return *this;
  }
};

// Without host sections, the document's own page values make the one section.
StreamSpec NoSections(std::uint32_t width, std::uint32_t height, std::int16_t l, std::int16_t t, std::int16_t r,
                      std::int16_t b) {
  // The block has no section ranges and the stream states a section count of 0, so the page values
  // in doc are what remains to build a section from.
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"page").Build());
  s.doc.m_pageWidth = width;
  s.doc.m_pageHeight = height;
  s.doc.m_leftMargin = l, s.doc.m_topMargin = t, s.doc.m_rightMargin = r, s.doc.m_bottomMargin = b;
  return s;
}

// pgSz and pgMar hold the whole attribute list as the writer orders it, up to the closing bracket,
// so a changed order or an added attribute fails the row too.
struct PageCase {
  const char* name;
  StreamSpec stream;
  Params params;
  std::string pgSz, pgMar;
};

// The rows walk down the order of precedence: the parameter block first, then the document record,
// then built-in defaults of 12240 by 15840 with margins of 1800 at the sides and 1440 above and
// below. Offsets 20 and 24 of the parameter block are page width and height.
std::vector<PageCase> PageCases() {
  // In the last row the side margins add up to 7000 + 6000 = 13000, more than the width of 12240.
  // Both are then written as 0, while top and bottom keep their 1440.
  return {
      {"ParametersLeaveItToTheRecord", NoSections(11000, 14000, 1000, 900, 1100, 800), Params().Margins(-1, -1, -1, -1),
       "w:h=\"14000\" w:w=\"11000\"", "w:bottom=\"800\" w:footer=\"567\" w:gutter=\"0\" w:header=\"567\" w:left=\"1000\" w:right=\"1100\" w:top=\"900\""},
      {"RecordLeavesItToTheDefaults", NoSections(0, 0, -1, -1, -1, -1), Params().Margins(-1, -1, -1, -1),
       "w:h=\"15840\" w:w=\"12240\"", "w:bottom=\"1440\" w:footer=\"567\" w:gutter=\"0\" w:header=\"567\" w:left=\"1800\" w:right=\"1800\" w:top=\"1440\""},
      {"ParametersWin", NoSections(11000, 14000, 1000, 900, 1100, 800), Params().U32(20, 12000).U32(24, 16000).Margins(10, 20, 30, 40),
       "w:h=\"16000\" w:w=\"12000\"", "w:bottom=\"40\" w:footer=\"567\" w:gutter=\"0\" w:header=\"567\" w:left=\"10\" w:right=\"30\" w:top=\"20\""},
      {"NoTextWidthLeavesNoSideMargins", NoSections(12240, 15840, 7000, 1440, 6000, 1440), Params().Margins(-1, -1, -1, -1),
       "w:h=\"15840\" w:w=\"12240\"", "w:bottom=\"1440\" w:footer=\"567\" w:gutter=\"0\" w:header=\"567\" w:left=\"0\" w:right=\"0\" w:top=\"1440\""},
  };
}

class PageValueTest : public ::testing::TestWithParam<PageCase> {};
TEST_P(PageValueTest, SectionHasThem) {
  // A copy rather than a reference, because ExportToMemory takes a pointer to non-const parameters
  // and GetParam returns a const row.
  PageCase c = GetParam();
  const ExportResult r = ExportToMemory(c.stream.Build(), c.params.bytes.data());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_NE(body.find("<w:pgSz " + c.pgSz + ">"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:pgMar " + c.pgMar + ">"), std::string::npos) << body;
}
INSTANTIATE_TEST_SUITE_P(Rows, PageValueTest, ::testing::ValuesIn(PageCases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Red is in the lowest byte, so the bytes are printed from low to high: 0x0000FF gives "FF0000".
// The top byte is left out, and the buffer has room for the six digits and the terminator.
std::string Hex(std::uint32_t bgr) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return s;
}

struct ColorCase {
  const char* name;
  std::uint32_t param;
  std::string background;  // empty: none
};
// A top byte of 0x12 is dropped and the low three bytes are the colour, but 0x40000000 asks for
// system colour 5, the window background. That expectation is read at run time since it depends on
// the machine. The last three values give no background at all.
std::vector<ColorCase> ColorCases() {
  return {{"PureRed", 0x0000FF, "FF0000"},
          {"LowBytesOnly", 0x12563412, "123456"},
          {"WindowColour", 0x40000000, Hex(platform::GetSysColor(5))},
          {"None", 0x80000000, ""},
          {"NoBackground", 0x50000000, ""},
          {"Automatic", 0xFF000000, ""}};
}
class PageColorTest : public ::testing::TestWithParam<ColorCase> {};
TEST_P(PageColorTest, IsTheBackgroundOrNone) {
  const ColorCase& c = GetParam();
  Params p;
  p.Margins(-1, -1, -1, -1).U32(params::kPageColorAt, c.param);
  const ExportResult r = ExportToMemory(OneBlock(u"x").Build(), p.bytes.data());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  // The search stops at the element name, so a background of whatever colour fails the rows that
  // expect none.
  if (c.background.empty()) EXPECT_EQ(body.find("<w:background"), std::string::npos);
  else EXPECT_NE(body.find("<w:background w:color=\"" + c.background + "\">"), std::string::npos) << body;
}
INSTANTIATE_TEST_SUITE_P(Rows, PageColorTest, ::testing::ValuesIn(ColorCases()),
                         [](const auto& i) { return std::string(i.param.name); });

// An exporter that has read a stream, for the services the writers call later.
struct ReadExporter {
  // Setup comes before ReadHostDocument, as in the full run, and CreatePackage and Deliver are
  // left out. The stream may be a temporary because HostBlock copies it, but params is kept as a
  // pointer and must outlive this object.
  explicit ReadExporter(const Bytes& stream, const void* params = nullptr) : block(stream) {
    std::uint32_t notOwned = CGlobalMem::kNotOwned;
    exporter.m_hostMemory.Attach(block.Handle(), notOwned);
    exporter.m_outBlock = &out;
    exporter.m_params = params;
    exporter.Setup();
    exporter.ReadHostDocument();
  }
  // Members are destroyed in reverse order, so the exporter goes before the block it was attached
  // to as not owned. Moving block below exporter would free the memory while the exporter still
  // refers to it.
  HostBlock block;
  QM_HGLOBAL out = nullptr;
  CWpxExporter exporter;
};

TEST(HostDocument, FileUriBaseBecomesALocalHyperlinkBase) {
  const std::u16string base = u"file:///C:/My%20Documents/";
  Params p;
  ::test::Put32(p.bytes, params::kBasePathAt, 0);
  // The parameter block holds the address of the string, not its characters, so base has to stay
  // alive while the exporter reads it. The loop stores the address as eight bytes, low byte first.
  std::uint64_t pointer = reinterpret_cast<std::uintptr_t>(base.c_str());
  for (int i = 0; i < 8; ++i) p.bytes[params::kBasePathAt + i] = static_cast<std::uint8_t>(pointer >> (8 * i));
  p.Margins(-1, -1, -1, -1);
  ReadExporter e(OneBlock(u"x").Build(), p.bytes.data());
  // The scheme and its three slashes are gone, %20 is decoded to a space and the remaining slashes
  // are turned into backslashes.
  EXPECT_EQ(e.exporter.m_hyperlinkBase, u"C:\\My Documents\\");
  EXPECT_TRUE(e.exporter.m_propertyFlags & CWpxExporter::kHyperlinkBaseSet);
}

TEST(HostDocument, StreamWithoutSectionRecordsStillHasOneSection) {
  // Reading merely sets the flag; the one section appears when BuildSections runs.
  ReadExporter e(NoSections(12240, 15840, 1800, 1440, 1800, 1440).Build());
  EXPECT_TRUE(e.exporter.m_flags & CWpxExporter::kNoHostSections);
  e.exporter.BuildSections();
  EXPECT_EQ(e.exporter.m_sections.size(), 1u);
}

TEST(HostDocument, MeasuresABlockThroughTheHostWindow) {
  ::test::TestHostWindow window;
  ReadExporter e(OneBlock(u"x").Build());
  const Bytes block = BlockBuilder(u"some text to lay out").Build();
  // This has to come before m_hostWindow is set, as it tests the exporter without a window.
  EXPECT_EQ(e.exporter.MeasureBlockHeight(block, 1200), 0) << "no window, no height";
  e.exporter.m_hostWindow = window.Handle();
  EXPECT_EQ(e.exporter.MeasureBlockHeight(block, 1200), ::test::TestHostWindow::HeightOf(u"some text to lay out", 1200));
  // One measurement sends one request to the window. The count is taken here, before the later
  // calls could change it.
  EXPECT_EQ(window.measureCalls, 1u);
  EXPECT_EQ(window.lastWidth, 1200);
  EXPECT_EQ(window.lastText, u"some text to lay out");
  // A negative width gives height 0 even though the window is set.
  EXPECT_EQ(e.exporter.MeasureBlockHeight(block, -1), 0);
  window.answer = 0;
  EXPECT_EQ(e.exporter.MeasureBlockHeight(block, 1200), 0) << "a host that answers 0 leaves no height";
}

struct NestedCase {
  const char* name;
  std::uint16_t version, blocks;
  std::uint32_t first;
  std::uint32_t code;
};
// Version 1800 is the one accepted: 1801 fails with 10, while 1799 fails with 1, the code shared
// by the damaged headers. A first block at 13 would overlap the 14-byte stream header, and 14 is
// the lowest offset that fits.
const NestedCase kNested[] = {
    {"Newer", 1801, 1, 14, 10}, {"Older", 1799, 1, 14, 1}, {"NoBlocks", 1800, 0, 14, 1},
    {"FirstBlockInTheHeader", 1800, 1, 13, 1}, {"Sound", 1800, 1, 14, 0},
};
class NestedExporterTest : public ::testing::TestWithParam<NestedCase> {};
TEST_P(NestedExporterTest, ChecksItsStream) {
  const NestedCase& c = GetParam();
  ReadExporter parent(OneBlock(u"x").Build());
  // The stream is built sound and then has its version, block count and first-block offset
  // overwritten, so each bad row differs from the sound one in a single header field.
  Bytes nested = OneBlock(u"in a box").Build();
  ::test::Put16(nested, 0, c.version);
  ::test::Put16(nested, 2, c.blocks);
  ::test::Put32(nested, 4, c.first);
  const std::uint32_t code = ::test::CodeOf([&] { CWpxExporter box(&parent.exporter, nested, 0); });
  EXPECT_EQ(code, c.code);
  // A bad stream makes the constructor itself fail, so a box is built outside CodeOf just for the
  // sound row. Its last argument is 1 here, which gives the header and footer kind of text box.
  if (c.code == 0) {
    CWpxExporter box(&parent.exporter, nested, 1);
    EXPECT_EQ(box.m_root, &parent.exporter);
    EXPECT_EQ(box.m_storyKind, CWpxExporter::kHeaderFooterTextBox);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, NestedExporterTest, ::testing::ValuesIn(kNested),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql::test
