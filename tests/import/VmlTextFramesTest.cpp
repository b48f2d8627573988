// VmlTextFramesTest.cpp - VML text boxes through the whole import: an inline one becomes the
// object character of a text-frame record carrying its story, a floating one an anchored
// record, and shapes without text or picture write no record at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/drawing/CFIShape.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;
using namespace objrec;

constexpr const char* kVmlNs =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// "ab", the w:pict holding the shape given (in the run properties given), "cd".
PackageBuilder Body(const std::string& shape, const std::string& runProperties = "") {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r><w:r>" + runProperties + "<w:pict" + kVmlNs + ">" + shape +
           "</w:pict></w:r><w:r><w:t>cd</w:t></w:r></w:p>";
  return p;
}

std::string TextBox(const std::string& open, const std::string& close, const std::string& text) {
  return open + "<v:textbox><w:txbxContent><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:txbxContent></v:textbox>" +
         close;
}

// The text of the blocks of a record's nested stream.
std::u16string NestedText(std::span<const std::uint8_t> s) {
  std::u16string text;
  if (s.size() < 14) return text;
  const std::uint16_t blocks = le::U16(s, 2);
  std::size_t at = 14;
  for (std::uint16_t b = 0; b < blocks && at < s.size(); ++b) {
    std::vector<std::uint8_t> copy(s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
    TextBlockView view;
    view.Parse(copy);
    text += std::u16string(view.Text());
    at += view.SizeWordOffset() + 4 + le::U32(copy, view.SizeWordOffset());
  }
  return text;
}

bool Contains(const std::u16string& text, const std::u16string& part) { return text.find(part) != std::u16string::npos; }

TEST(VmlTextFrames, AnInlineTextBoxBecomesTheObjectCharacterOfItsRecord) {
  struct Case {
    const char* name;
    std::string shape;
  };
  const Case cases[] = {
      {"text-box shape", TextBox("<v:shape o:spt=\"202\" style=\"width:72pt;height:36pt\">", "</v:shape>", "boxed")},
      {"text-box shape type",
       "<v:shapetype id=\"_x0000_t202\" o:spt=\"202\"/>" +
           TextBox("<v:shape type=\"#_x0000_t202\" style=\"width:72pt;height:36pt\">", "</v:shape>", "boxed")},
      {"rectangle by the character",
       TextBox("<v:rect style=\"width:72pt;height:36pt;mso-position-horizontal-relative:char;"
               "mso-position-vertical-relative:line\">",
               "</v:rect>", "boxed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRun run(Body(c.shape));
    ASSERT_FALSE(run.Stream().empty());
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    const TextBlockView& b = *view.blocks.Views().at(0);
    // The placeholder became the record's character: nothing of U+FDD0 stays in the text.
    EXPECT_EQ(std::u16string(b.Text()).substr(0, 5), u"ab\u0001cd");
    EXPECT_FALSE(Contains(std::u16string(b.Text()), u"\uFDD0"));
    const auto r = b.Records(BlockSection::kObjects);
    ASSERT_GE(r.size(), kV0HeaderSize);
    EXPECT_EQ(le::U32(r, kV0Kind), CFIShape::kKindTextFrame);
    const std::uint32_t length = le::U32(r, kV0BodyLength);
    ASSERT_EQ(r.size(), kV0HeaderSize + length);
    EXPECT_TRUE(Contains(NestedText(r.subspan(kV0HeaderSize)), u"boxed"));
    EXPECT_TRUE(view.objects.empty());
  }
}

TEST(VmlTextFrames, AFloatingTextBoxGoesToTheObjectTableWithItsStory) {
  ImportRun run(Body(TextBox("<v:shape o:spt=\"202\" style=\"position:absolute;margin-left:36pt;margin-top:18pt;"
                             "width:72pt;height:36pt;mso-position-horizontal-relative:page;"
                             "mso-position-vertical-relative:page\">",
                             "</v:shape>", "floating")));
  ASSERT_FALSE(run.Stream().empty());
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  EXPECT_EQ(std::u16string(b.Text()).substr(0, 4), u"abcd");  // a floating frame adds no character
  EXPECT_TRUE(b.Records(BlockSection::kObjects).empty());
  ASSERT_EQ(view.objects.size(), 1u);
  const auto r = view.objects[0];
  EXPECT_EQ(le::U16(r, kV2Kind), CFIShape::kKindTextFrame);
  const std::uint32_t anchor = le::U32(r, kV2AnchorBlockLength), rest = le::U32(r, kV2RestLength);
  ASSERT_GE(rest, anchor);
  ASSERT_LE(kV2HeaderSize + rest, r.size());
  EXPECT_TRUE(Contains(NestedText(r.subspan(kV2HeaderSize, rest - anchor)), u"floating"));
}

TEST(VmlTextFrames, ShapesWithoutTextOrPictureWriteNoRecord) {
  const std::string cases[] = {
      "<v:oval style=\"width:72pt;height:36pt\"/>",
      "<v:rect style=\"position:absolute;width:72pt;height:36pt\" fillcolor=\"red\"/>",
      "<v:group style=\"width:72pt;height:72pt\" coordsize=\"100,100\" editas=\"canvas\">"
      "<v:rect style=\"width:50;height:50\"/></v:group>",
  };
  for (const std::string& shape : cases) {
    SCOPED_TRACE(shape);
    ImportRun run(Body(shape));
    ASSERT_FALSE(run.Stream().empty());
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    const TextBlockView& b = *view.blocks.Views().at(0);
    EXPECT_EQ(std::u16string(b.Text()).substr(0, 4), u"abcd");
    EXPECT_TRUE(b.Records(BlockSection::kObjects).empty());
    EXPECT_TRUE(b.Records(BlockSection::kV1Objects).empty());
    EXPECT_TRUE(view.objects.empty());
  }
}

TEST(VmlTextFrames, AHiddenTextBoxDoesNotFailTheImport) {
  // A hidden run takes no placeholder; the frame still reaches a record of its own.
  ImportRun run(Body(TextBox("<v:shape o:spt=\"202\" style=\"width:72pt;height:36pt\">", "</v:shape>", "hidden"),
                     "<w:rPr><w:vanish/></w:rPr>"));
  ASSERT_FALSE(run.Stream().empty());
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const std::u16string text(view.blocks.Views().at(0)->Text());
  EXPECT_TRUE(Contains(text, u"ab"));
  EXPECT_TRUE(Contains(text, u"cd"));
  EXPECT_FALSE(Contains(text, u"\uFDD0"));
}

}  // namespace
}  // namespace ql
