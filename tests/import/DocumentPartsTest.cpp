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

TEST(DocumentParts, FindOrAddFontFindsTheFirstRecordOfAFace) {
  CWpxImporter importer;
  importer.m_fontFaces = {Font(u"Wide", 128), Font(u"WIDE", 0)};
  EXPECT_EQ(FindOrAddFont(importer, u"wide"), 0u);
  EXPECT_EQ(FindOrAddFont(importer, u"Narrow"), 2u);
  EXPECT_EQ(FindOrAddFont(importer, u"NARROW"), 2u);
  // A face of 32 characters or more never matches: each use adds a record of its first 31.
  const std::u16string longFace(40, u'x');
  EXPECT_EQ(FindOrAddFont(importer, longFace), 3u);
  EXPECT_EQ(FindOrAddFont(importer, longFace), 4u);
  EXPECT_EQ(FindOrAddFont(importer, longFace.substr(0, 31)), 3u);
  // Case folding is ASCII only: other letters keep their case.
  EXPECT_EQ(FindOrAddFont(importer, u"\u00C9cole"), 5u);
  EXPECT_EQ(FindOrAddFont(importer, u"\u00E9cole"), 6u);
  EXPECT_EQ(importer.m_fontFaces.size(), 7u);
}

// The lookups keep up with records added or dropped behind their back.
TEST(DocumentParts, FontLookupsFollowTheirList) {
  CWpxImporter importer;
  ImportFontTablePart(importer);
  EXPECT_EQ(FindOrAddFont(importer, u"Arial"), 2u);
  importer.m_fontFaces.push_back(Font(u"Courier", 0));
  EXPECT_EQ(FindOrAddFont(importer, u"courier"), 3u);
  EXPECT_EQ(AddFont(importer, u"COURIER"), 4u);
  ImportFontTablePart(importer);  // the list starts again
  EXPECT_EQ(FindOrAddFont(importer, u"Courier"), 2u);
  importer.m_fontFaces.resize(1);
  EXPECT_EQ(FindOrAddFont(importer, u"ms gothic"), 1u);
  EXPECT_EQ(importer.m_fontFaces[1].face, u"ms gothic");
}

TEST(DocumentParts, ManyDistinctFacesEachGetOneRecord) {
  CWpxImporter importer;
  ImportFontTablePart(importer);
  constexpr std::uint32_t kFaces = 20000;
  for (std::uint32_t i = 0; i < kFaces; ++i) {
    std::u16string face = u"Face ";
    for (std::uint32_t n = i; n != 0; n /= 26) face.push_back(static_cast<char16_t>(u'a' + n % 26));
    ASSERT_EQ(FindOrAddFont(importer, face), i + 2);
  }
  EXPECT_EQ(AddFont(importer, u"FACE B"), 4u);
  EXPECT_EQ(FindOrAddFont(importer, u"face "), 2u);
  EXPECT_EQ(importer.m_fontFaces.size(), kFaces + 2);
}

}  // namespace
}  // namespace ql
