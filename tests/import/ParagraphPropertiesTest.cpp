// ParagraphPropertiesTest.cpp - direct paragraph properties read into the current format.
#include "import/core/ParagraphProperties.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"

namespace ql {
namespace {

ParagraphFormat Read(const std::string& children, const ParagraphFormat& start = ParagraphFormat{}, bool strict = false) {
  CWpxImporter importer;
  importer.m_paragraphFormat = start;
  test::WalkFragment(importer, children, ParagraphPropertiesHandler, strict);
  return importer.m_paragraphFormat;
}

TEST(ParagraphProperties, HangingWinsOverFirstLineInEitherOrder) {
  for (const char* ind : {"<w:ind w:firstLine=\"720\" w:hanging=\"360\"/>", "<w:ind w:hanging=\"360\" w:firstLine=\"720\"/>"}) {
    const ParagraphFormat pf = Read(ind);
    EXPECT_EQ(pf.firstLine, 0u) << ind;
    EXPECT_EQ(pf.hanging, 360u) << ind;
  }
  ParagraphFormat pf = Read("<w:ind w:left=\"-100\" w:end=\"1cm\" w:hanging=\"-5\" w:leftChars=\"3\"/>");
  EXPECT_EQ(pf.startIndent, -100);
  EXPECT_EQ(pf.endIndent, 567);
  EXPECT_EQ(pf.hanging, 0u);  // a signed hanging does not parse
  EXPECT_EQ(pf.startChars, 3);
  // The strict namespace has no "left".
  pf = Read("<w:ind w:left=\"100\" w:start=\"50\"/>", ParagraphFormat{}, true);
  EXPECT_EQ(pf.startIndent, 50);
  pf = Read("<w:ind w:left=\"100\"/>", ParagraphFormat{}, true);
  EXPECT_EQ(pf.startIndent, 0);
}

TEST(ParagraphProperties, JustificationAndLevels) {
  EXPECT_EQ(Read("<w:jc w:val=\"center\"/>").jc, 1u);
  EXPECT_EQ(Read("<w:jc w:val=\"middle\"/>").jc, 5u);
  ParagraphFormat start;
  start.jc = 1;
  EXPECT_EQ(Read("<w:jc o:val=\"right\"/>", start).jc, 1u);  // val in another namespace
  start.outlineLevel = 2;
  EXPECT_EQ(Read("<w:outlineLvl w:val=\"10\"/>", start).outlineLevel, 2u);
  EXPECT_EQ(Read("<w:outlineLvl w:val=\"0\"/>", start).outlineLevel, 0u);
  EXPECT_EQ(Read("<w:textAlignment w:val=\"top\"/>").textAlignment, 4u);
  EXPECT_EQ(Read("<w:textAlignment w:val=\"up\"/>").textAlignment, 1u);
}

TEST(ParagraphProperties, SpacingAndSwitches) {
  ParagraphFormat pf = Read("<w:spacing w:before=\"120\" w:after=\"x\" w:line=\"-300\" w:lineRule=\"odd\""
                            " w:beforeAutospacing=\"on\"/><w:keepNext/><w:widowControl w:val=\"0\"/><w:bidi w:val=\"true\"/>");
  EXPECT_EQ(pf.before, 120u);
  EXPECT_EQ(pf.after, 0u);
  EXPECT_EQ(pf.line, -300);
  EXPECT_EQ(pf.lineRule, 1u);
  EXPECT_EQ(pf.flags, para::kBeforeAutospacing | para::kKeepNext | para::kBidi);
}

TEST(ParagraphProperties, BordersReplaceTheWholeSet) {
  ParagraphFormat start;
  start.borders[BorderSet::kTop].style = 143;
  const ParagraphFormat pf = Read("<w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\"/></w:pBdr>", start);
  EXPECT_EQ(pf.borders[BorderSet::kTop].style, kBorderStyleNone);
  EXPECT_EQ(pf.borders[BorderSet::kBottom].style, 143u);
  EXPECT_EQ(pf.borders[BorderSet::kBottom].size, 8u);
}

TEST(ParagraphProperties, TabsNumberingFrameAndMarkProperties) {
  CWpxImporter importer;
  importer.m_characterFormat.size = 30;
  test::WalkFragment(importer,
                     "<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"7\"/></w:numPr>"
                     "<w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/></w:tabs><w:framePr w:w=\"2000\"/>"
                     "<w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr><w:shd w:val=\"solid\"/>",
                     ParagraphPropertiesHandler);
  const ParagraphFormat& pf = importer.m_paragraphFormat;
  EXPECT_EQ(pf.ilvl, 2u);
  EXPECT_EQ(pf.numId, 7u);
  ASSERT_EQ(pf.tabs.size(), 1u);
  EXPECT_EQ(pf.tabs[0].position, 1440);
  EXPECT_TRUE(pf.extraFlags & para::kHasFrame);
  EXPECT_EQ(pf.frame.w, 2000u);
  EXPECT_EQ(pf.shading.pattern, 30u);
  EXPECT_TRUE(importer.m_paragraphState & pstate::kNumPr);
  EXPECT_TRUE(importer.m_paragraphState & pstate::kMarkFormat);
  EXPECT_EQ(importer.m_paragraphMarkFormat.size, 40u);
  EXPECT_EQ(importer.m_paragraphMarkFormat.flags, chr::kBold);
  // The runs keep the paragraph's base format.
  EXPECT_EQ(importer.m_characterFormat.size, 30u);
  EXPECT_EQ(importer.m_characterFormat.flags, 0u);
}

}  // namespace
}  // namespace ql
