// TextFrameFieldsTest.cpp - fields in text boxes through the whole import: a page number or
// page count in a text box of a header or footer (a margin box holding nothing but the field)
// is written as a text frame whose story carries the field's record, while the same box in
// the body, and a box with nothing in it, write no frame; a field of no record keeps its
// result text in the box.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FieldBlocks.h"
#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TextBlockView.h"
#include "import/drawing/CFIShape.h"

namespace ql {
namespace {

using test::FieldBlock;
using test::PackageBuilder;
using namespace objrec;

constexpr std::uint8_t kPageNumberMark = 3, kPageCountMark = 9;
// Indexes into a section's objectLists, objectCounts and blocks, which FrameBlocks reads with the
// same slot.
constexpr std::size_t kDefaultHeader = 1, kDefaultFooter = 3;
// The number format, held in the upper 16 bits of a mark's value.
constexpr std::uint32_t kArabic = 3;

// Declared on the box itself because the header and footer roots that Package writes declare only
// the w prefix. The leading space lets the text follow an element name directly.
constexpr const char* kVmlNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
constexpr const char* kDrawingNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

// The story of a text box: one paragraph of the content given.
std::string Story(const std::string& content) { return "<w:txbxContent><w:p>" + content + "</w:p></w:txbxContent>"; }

// The 7 is a marker. No other text in these packages holds that digit, so finding it in a story
// means the stored result was kept.
const std::string kSimplePage = "<w:fldSimple w:instr=\" PAGE  \\* MERGEFORMAT \"><w:r><w:t>7</w:t></w:r></w:fldSimple>";
// The same field in its long form, with begin, instruction, separator, result and end in runs of
// their own, so that the importer has to follow the field's state from run to run.
const std::string kComplexPage = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
                                 "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
const std::string kPageCount = "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>7</w:t></w:r></w:fldSimple>";

// A page-relative VML margin box of the given element, in a paragraph of its own.
std::string VmlBox(const std::string& element, const std::string& story) {
  // The element name goes into both the start and the end tag, so "rect" and "oval" differ in
  // nothing but the shape.
  return "<w:p><w:r><w:pict" + std::string(kVmlNs) + "><v:" + element +
         " style=\"position:absolute;margin-left:500pt;margin-top:380pt;width:40pt;height:25pt;z-index:1;"
         "mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" stroked=\"f\"><v:textbox>" +
         story + "</v:textbox></v:" + element + "></w:pict></w:r></w:p>";
}

// The oval text box inside a page-relative VML group.
std::string VmlGroupBox(const std::string& story) {
  // The group is 40pt wide over 800 units, so the oval of 800 by 800 units fills it. The
  // page-relative position belongs to the group and the text to its member, which is the case
  // FrameBlocks finds among the version 1 records.
  return "<w:p><w:r><w:pict" + std::string(kVmlNs) +
         "><v:group style=\"position:absolute;margin-left:500pt;margin-top:700pt;width:40pt;height:40pt;z-index:1;"
         "mso-position-horizontal-relative:page;mso-position-vertical-relative:page\" coordsize=\"800,800\">"
         "<v:oval style=\"position:absolute;left:0;top:0;width:800;height:800\"><v:textbox>" +
         story + "</v:textbox></v:oval></v:group></w:pict></w:r></w:p>";
}

// A page-relative DrawingML text box.
std::string DrawingBox(const std::string& story) {
  // The same place and size as VmlBox, in EMU at 12700 to the point: 6350000 is 500pt, 4826000 is
  // 380pt, and 508000 by 317500 is 40pt by 25pt. The size stands twice, in the anchor's extent and
  // in the shape's own transform, and both must be changed together.
  return "<w:p><w:r><w:drawing><wp:anchor" + std::string(kDrawingNs) +
         " simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\""
         " distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"page\"><wp:posOffset>6350000</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"page\"><wp:posOffset>4826000</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"508000\" cy=\"317500\"/><wp:wrapNone/><wp:docPr id=\"3\" name=\"Page Box\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
         "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"508000\" "
         "cy=\"317500\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx>" +
         story + "</wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
}

enum class Where { kHeader, kFooter, kBody };

PackageBuilder Package(Where where, const std::string& content) {
  PackageBuilder p;
  // In the body the box comes before the paragraph of text, and the package gets neither a further
  // part nor a section reference.
  if (where == Where::kBody) {
    p.body = content + "<w:p><w:r><w:t>body</w:t></w:r></w:p>";
    return p;
  }
  const bool header = where == Where::kHeader;
  const std::string root = header ? "hdr" : "ftr";
  // The part is added by hand because PackageBuilder::Header can only write a w:hdr root. The root
  // element, relationship type and content type all have to agree on header or footer.
  p.parts.push_back({header ? "header1.xml" : "footer1.xml", header ? "header" : "footer", "rHF",
                     "<w:" + root + " xmlns:w=\"" + test::kW + "\">" + content + "</w:" + root + ">",
                     std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") +
                         (header ? "header" : "footer") + "+xml"});
  // The id must equal the relId of the part above, or the reference leads nowhere. The type
  // "default" is what puts the story into slot 1 or 3.
  p.body = std::string("<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:") + (header ? "headerReference" : "footerReference") +
           " w:type=\"default\" r:id=\"rHF\"/></w:sectPr>";
  return p;
}

// The first block of a text frame's nested stream.
void AddNestedBlock(std::span<const std::uint8_t> nested, std::vector<FieldBlock>* out) {
  // The offset of the first block stands at byte 4, so 8 bytes must be there before it can be
  // read. An offset at or past the end adds nothing, and the caller's count of frames then comes
  // out short.
  if (nested.size() < 8 || le::U32(nested, 4) >= nested.size()) return;
  // FieldBlock wants writable bytes and the input is const, hence the copy. It ends with this
  // call, so FieldBlock has to take over what it needs while it is constructed.
  std::vector<std::uint8_t> block(nested.begin() + le::U32(nested, 4), nested.end());
  out->emplace_back(std::span<std::uint8_t>(block));
}

// The first block of a floating (version 2) text-frame record.
void AddFloatingFrame(std::span<const std::uint8_t> r, std::vector<FieldBlock>* out) {
  // The size is tested first because the kind is read from inside the header.
  if (r.size() < kV2HeaderSize || le::U16(r, kV2Kind) != CFIShape::kKindTextFrame) return;
  // The rest length covers the nested stream and, behind it, the anchor block. With a rest of 300
  // and an anchor block of 100, the nested stream is the first 200 bytes after the header.
  const std::uint32_t anchor = le::U32(r, kV2AnchorBlockLength), rest = le::U32(r, kV2RestLength);
  // The first test keeps rest - anchor from wrapping round in unsigned arithmetic, the second
  // keeps the subspan inside the record.
  if (rest >= anchor && rest <= r.size() - kV2HeaderSize) AddNestedBlock(r.subspan(kV2HeaderSize, rest - anchor), out);
}

// The text frames of a header or footer: its floating records (version 2, in the section's
// object list) and those of group members moving with it (version 1, in its block).
std::vector<FieldBlock> FrameBlocks(const SectionView& section, std::size_t slot) {
  std::vector<FieldBlock> out;
  const auto list = section.objectLists[slot];
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < section.objectCounts[slot] && at + kV2HeaderSize <= list.size(); ++i) {
    // Runs on to the end of the list, not of this record; the lengths in the header mark where the
    // record stops.
    const auto r = list.subspan(at);
    // Stepped on before the kind is looked at, so records that are no text frames are passed over
    // by their length as well.
    at += kV2HeaderSize + le::U32(r, kV2RestLength);
    AddFloatingFrame(r, &out);
  }
  // A slot without a block can still have floating records, so what was found so far is returned.
  if (section.blocks[slot].empty()) return out;
  // Parse gets a writable copy, which must live as long as the view and the records read through
  // it below.
  std::vector<std::uint8_t> copy(section.blocks[slot].begin(), section.blocks[slot].end());
  TextBlockView view;
  view.Parse(copy);
  const auto embedded = view.Records(BlockSection::kV1Objects);
  for (at = 0; at + kV1HeaderSize <= embedded.size();) {
    const auto r = embedded.subspan(at);
    const std::uint32_t body = le::U32(r, kV1BodyLength);
    // A body longer than what is left ends the walk, as the next record could not be found from
    // it. The loop condition has made sure that the subtraction does not go below zero.
    if (body > r.size() - kV1HeaderSize) break;
    // A version 1 record has no anchor block to take off: its whole body is the nested stream.
    if (le::U16(r, kV1Kind) == CFIShape::kKindTextFrame) AddNestedBlock(r.subspan(kV1HeaderSize, body), &out);
    at += kV1HeaderSize + body;
  }
  return out;
}

struct Imported {
  std::vector<FieldBlock> frames;  // of the header's or footer's text frames
  // Counts records of every kind, while bodyFrames holds only the text frames among them.
  std::size_t bodyObjects = 0;     // records of the body's object table
  std::vector<FieldBlock> bodyFrames;
};

Imported Import(Where where, const std::string& content) {
  test::ImportRun run(Package(where, content));
  Imported result;
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  result.bodyObjects = view.objects.size();
  // AddFloatingFrame skips the other kinds by itself, so the whole table can be passed through it.
  for (const auto& r : view.objects) AddFloatingFrame(r, &result.bodyFrames);
  // The body has no slot of its own in the section, so for Where::kBody frames stays empty and
  // bodyFrames has the result.
  if (where != Where::kBody && !view.sections.empty()) {
    const std::size_t slot = where == Where::kHeader ? kDefaultHeader : kDefaultFooter;
    result.frames = FrameBlocks(view.sections[0], slot);
  }
  return result;
}

std::optional<test::FieldMark> MarkOf(const FieldBlock& block, std::uint8_t kind) {
  // The first mark of the kind wins; a story with two page numbers would show only the first.
  for (const test::FieldMark& m : block.marks)
    if (m.kind == kind) return m;
  return std::nullopt;
}

TEST(TextFrameFields, AMarginBoxHoldingOnlyAPageFieldIsWrittenWithItsRecord) {
  struct Case {
    const char* name;
    Where where;
    std::string box;
    std::uint8_t mark;
  };
  const Case cases[] = {
      {"VML rectangle, simple PAGE, header", Where::kHeader, VmlBox("rect", Story(kSimplePage)), kPageNumberMark},
      {"VML rectangle, complex PAGE, header", Where::kHeader, VmlBox("rect", Story(kComplexPage)), kPageNumberMark},
      {"VML oval (no text-box kind) in a group, footer", Where::kFooter, VmlGroupBox(Story(kComplexPage)), kPageNumberMark},
      {"VML oval, PAGE in a content control, header", Where::kHeader,
       VmlBox("oval", "<w:txbxContent><w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Page Numbers (Margins)\"/>"
                      "</w:docPartObj></w:sdtPr><w:sdtContent><w:p>" + kSimplePage + "</w:p></w:sdtContent></w:sdt></w:txbxContent>"),
       kPageNumberMark},
      {"DrawingML text box, PAGE, header", Where::kHeader, DrawingBox(Story(kSimplePage)), kPageNumberMark},
      {"VML rectangle, NUMPAGES, footer", Where::kFooter, VmlBox("rect", Story(kPageCount)), kPageCountMark},
      {"VML oval, NUMPAGES, footer", Where::kFooter, VmlBox("oval", Story(kPageCount)), kPageCountMark},
      {"DrawingML text box, NUMPAGES, footer", Where::kFooter, DrawingBox(Story(kPageCount)), kPageCountMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported r = Import(c.where, c.box);
    // A failed ASSERT leaves the whole test, not just this case, so later rows are not run. It has
    // to come before frames[0] is read.
    ASSERT_EQ(r.frames.size(), 1u);
    const FieldBlock& story = r.frames[0];
    const auto mark = MarkOf(story, c.mark);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->value >> 16, kArabic);
    // The host computes the number: the result the document held is not kept beside it.
    EXPECT_EQ(story.text.find(u'7'), std::u16string::npos);
    // The box belongs to the header or footer alone and must not turn up in the body's object
    // table too.
    EXPECT_EQ(r.bodyObjects, 0u);
  }
}

TEST(TextFrameFields, TextBesideThePageNumberKeepsBoth) {
  // xml:space keeps the blank at the end of "Page ", which the comparison of the first 5
  // characters relies on.
  const Imported r = Import(Where::kFooter, VmlBox("rect", Story("<w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" + kComplexPage)));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].text.substr(0, 5), u"Page ");
  EXPECT_TRUE(MarkOf(r.frames[0], kPageNumberMark).has_value());
}

TEST(TextFrameFields, TheSameBoxInTheBodyWritesNothing) {
  // A body story makes no page-number record, and the field's result goes: the box holds nothing.
  const std::string cases[] = {VmlBox("rect", Story(kSimplePage)), VmlBox("oval", Story(kComplexPage)),
                               DrawingBox(Story(kSimplePage)), VmlBox("rect", Story(kPageCount))};
  for (const std::string& box : cases) {
    SCOPED_TRACE(box);
    // The import is run here without Import() because the body's own text and marks are checked as
    // well, not only its objects.
    test::ImportRun run(Package(Where::kBody, box));
    // TakeStream returns no bytes when the import left no stream, so this stops the test before an
    // empty stream is read as one without objects.
    ASSERT_FALSE(run.Stream().empty());
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    EXPECT_TRUE(view.objects.empty());
    const FieldBlock body(*view.blocks.Views().at(0));
    EXPECT_FALSE(MarkOf(body, kPageNumberMark).has_value());
    EXPECT_FALSE(MarkOf(body, kPageCountMark).has_value());
    // The result must not spill from the dropped box into the text around it either.
    EXPECT_EQ(body.text.find(u'7'), std::u16string::npos);
  }
}

TEST(TextFrameFields, AnEmptyBoxIsStillDropped) {
  // Story("") still writes a text box with one paragraph, so what is tested is a box without
  // content, not one without a story.
  const std::string cases[] = {VmlBox("rect", Story("")), VmlBox("oval", Story("")), DrawingBox(Story("")),
                               VmlGroupBox(Story(""))};
  for (const std::string& box : cases) {
    SCOPED_TRACE(box);
    EXPECT_TRUE(Import(Where::kHeader, box).frames.empty());
  }
}

TEST(TextFrameFields, AFieldOfNoRecordKeepsItsResultText) {
  // The instruction stands between the label and the result, so the text expected below also shows
  // that none of it reaches the story.
  const std::string saveDate =
      "<w:r><w:t xml:space=\"preserve\">Last update: </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> SAVEDATE  \\@ \"MMMM d, yyyy\"  \\* MERGEFORMAT </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>May 1, 2017</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  struct Case {
    const char* name;
    Where where;
    std::string box;
  };
  const Case cases[] = {
      {"DrawingML text box, body", Where::kBody, DrawingBox(Story(saveDate))},
      {"VML text box, body", Where::kBody, VmlBox("rect", Story(saveDate))},
      {"DrawingML text box, header", Where::kHeader, DrawingBox(Story(saveDate))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported r = Import(c.where, c.box);
    // Both branches are members of r with the same type, so this binds to one of them without a
    // copy.
    const std::vector<FieldBlock>& frames = c.where == Where::kBody ? r.bodyFrames : r.frames;
    ASSERT_EQ(frames.size(), 1u);
    // 24 is the 13 characters of "Last update: " and the 11 of the date. What may follow them in
    // the story, such as a paragraph end, is left out of the comparison.
    EXPECT_EQ(frames[0].text.substr(0, 24), u"Last update: May 1, 2017");
  }
}

}  // namespace
}  // namespace ql
