// AttributeCursorTest.cpp - stepping through attributes and the shared value readers.
#include "ooxml/AttributeCursor.h"

#include <gtest/gtest.h>

#include <string>

#include "WalkFixture.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using test::Child;
using test::ParsedXml;

// One element with the given attributes under a root that declares w and wp.
class AttributeCursorTest : public ::testing::Test {
protected:
  AttributeCursor& Begin(std::string_view element) {
    m_xml = std::make_unique<ParsedXml>(
        "<w:document xmlns:w=\"" + std::string(test::kW) +
        "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:x=\"http://example.com/unknown\">" +
        std::string(element) + "</w:document>");
    BeginNamespaceScope(m_importer.m_partWalk, &Child(m_xml->Root()), kNoName, kNoName);
    return m_importer.m_partWalk.cursor;
  }

  CWpxImporter m_importer;
  std::unique_ptr<ParsedXml> m_xml;
};

TEST_F(AttributeCursorTest, TableLookValDropsTheFlagsBeforeIt) {
  EXPECT_EQ(ReadTableLook(Begin("<w:tblLook w:firstRow=\"1\" w:val=\"0000\"/>")), 0);
  EXPECT_EQ(ReadTableLook(Begin("<w:tblLook w:val=\"04A0\"/>")), 0x04A0);
  EXPECT_EQ(ReadTableLook(Begin("<w:tblLook w:val=\"04\"/>")), 0);
}

TEST_F(AttributeCursorTest, TableLookUnlistedTextCountsAsOn) {
  EXPECT_EQ(ReadTableLook(Begin("<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:noVBand=\"yes\"/>")), 0x0420);
  EXPECT_EQ(ReadTableLook(Begin("<w:tblLook/>")), 0);
}

TEST_F(AttributeCursorTest, CnfStyleValIsTwelveBinaryDigits) {
  EXPECT_EQ(ReadCnfStyle(Begin("<w:cnfStyle w:val=\"100000000001\"/>")), 0x801u);
  EXPECT_EQ(ReadCnfStyle(Begin("<w:cnfStyle w:val=\"10000000001\"/>")), 0u);
  EXPECT_EQ(ReadCnfStyle(Begin("<w:cnfStyle w:val=\"10000000000a\"/>")), 0u);
  EXPECT_EQ(ReadCnfStyle(Begin("<w:cnfStyle w:firstRow=\"1\" w:evenHBand=\"on\" w:oddVBand=\"false\"/>")), 0x810u);
}

TEST_F(AttributeCursorTest, OnOffValue) {
  EXPECT_TRUE(ReadValOnOff(Begin("<w:b/>")));
  EXPECT_FALSE(ReadValOnOff(Begin("<w:b w:val=\"off\"/>")));
  EXPECT_FALSE(ReadValOnOff(Begin("<w:b w:val=\"0\"/>")));
  EXPECT_TRUE(ReadValOnOff(Begin("<w:b w:val=\"OFF\"/>")));
  EXPECT_TRUE(ReadValOnOff(Begin("<w:b w:val=\"\"/>")));
}

TEST_F(AttributeCursorTest, IntegerValueKeepsTheDefaultWhenItDoesNotParse) {
  AttributeCursor& c = Begin("<w:sz w:val=\"x\"/>");
  c.valueSlot = 1;
  EXPECT_TRUE(ReadValInt(c, 7));
  EXPECT_EQ(c.valueSlot, 7);
  AttributeCursor& d = Begin("<w:sz w:val=\"24\"/>");
  EXPECT_TRUE(ReadValInt(d, 7));
  EXPECT_EQ(d.valueSlot, 24);
  AttributeCursor& e = Begin("<w:sz/>");
  e.valueSlot = 3;
  EXPECT_FALSE(ReadValInt(e, 7));
  EXPECT_EQ(e.valueSlot, 3);
}

TEST_F(AttributeCursorTest, FindNeverMovesBack) {
  AttributeCursor& c = Begin("<w:x w:firstRow=\"1\" w:val=\"a\" wp:val=\"b\"/>");
  ASSERT_TRUE(FindAttribute(c, kAttr_val));
  EXPECT_TRUE(c.Value() == u"a");
  EXPECT_EQ(c.currentNamespaceIndex, kNs_w);
  ASSERT_TRUE(FindAttribute(c, kAttr_val));
  EXPECT_TRUE(c.Value() == u"b");
  EXPECT_EQ(c.currentNamespaceIndex, kNs_wp);
  EXPECT_FALSE(FindAttribute(c, kAttr_val));
  EXPECT_EQ(c.current, nullptr);
  EXPECT_EQ(c.currentLocalIndex, kNoName);
  EXPECT_TRUE(c.Value().empty());

  AttributeCursor& d = Begin("<w:x w:firstRow=\"1\" w:val=\"a\"/>");
  ASSERT_TRUE(NextAttribute(d));
  ASSERT_TRUE(NextAttribute(d));
  EXPECT_FALSE(FindAttribute(d, kAttr_val));
}

TEST_F(AttributeCursorTest, UnknownNamesAndNamespacesAreNeverCurrent) {
  AttributeCursor& c = Begin("<w:x w:notAnAttribute=\"1\" x:val=\"2\" val=\"3\"/>");
  ASSERT_TRUE(NextAttribute(c));
  EXPECT_EQ(c.Token(), MakeToken(kNs_w, kAttr_val));
  EXPECT_TRUE(c.Value() == u"3");
  EXPECT_FALSE(NextAttribute(c));
}

TEST_F(AttributeCursorTest, WordValIsFoundInEitherWordNamespace) {
  EXPECT_TRUE(FindWVal(Begin("<w:x w:val=\"1\"/>")));
  EXPECT_FALSE(FindWVal(Begin("<w:x wp:val=\"1\"/>")));
}

TEST_F(AttributeCursorTest, NumberFormatIsItsRowAndCaseMatters) {
  EXPECT_EQ(ReadNumberFormat(Begin("<w:numFmt w:val=\"decimal\"/>")), kNumFmt_decimal);
  EXPECT_EQ(ReadNumberFormat(Begin("<w:numFmt w:val=\"Decimal\"/>")), -1);
  EXPECT_EQ(ReadNumberFormat(Begin("<w:numFmt w:val=\"\"/>")), -1);
  EXPECT_EQ(ReadNumberFormat(Begin("<w:numFmt/>")), -1);
}

}  // namespace
}  // namespace ql
