// DocumentPartsTest.cpp - the document-level services the body import calls while their
// parts are not read: the default fonts and font lookups.
#include "import/parts/DocumentParts.h"

#include <gtest/gtest.h>

#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

FontRecord Font(const char16_t* face, std::uint8_t charset) {
  FontRecord f;
  f.face = face;
  f.charset = charset;
  return f;
}

TEST(DocumentParts, TheDefaultFontsAndTheCheckBoxFont) {
  CWpxImporter importer;
  ImportFontTablePart(importer);
  ASSERT_EQ(importer.m_fontFaces.size(), 2u);
  EXPECT_EQ(importer.m_fontFaces[0].face, u"Times New Roman");
  EXPECT_EQ(importer.m_fontFaces[1].face, u"MS Gothic");
  EXPECT_TRUE(importer.m_fontFaces[1].probed);
  EXPECT_EQ(importer.m_checkBoxFont, 2u);  // the probe counts its ballot-box glyphs as there
}

TEST(DocumentParts, AddFontPrefersASymbolOrEqualCharsetThenAWesternOne) {
  CWpxImporter importer;
  importer.m_fontFaces = {Font(u"Wide", 128), Font(u"Wide", 0), Font(u"Sym", 2), Font(u"Other", 238)};
  EXPECT_EQ(AddFont(importer, u"wide"), 2u);  // case aside, the record with the new record's charset
  EXPECT_EQ(AddFont(importer, u"SYM"), 3u);
  EXPECT_EQ(AddFont(importer, u"Other"), 4u);  // no equal charset: the only match
  EXPECT_EQ(importer.m_fontFaces.size(), 4u);
  EXPECT_EQ(AddFont(importer, u"A face much longer than thirty-one characters"), 5u);
  EXPECT_EQ(importer.m_fontFaces.back().face.size(), 31u);
  EXPECT_TRUE(importer.m_fontFaces.back().probed);
}

}  // namespace
}  // namespace ql
