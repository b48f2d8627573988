// DocumentPartsTest.cpp - the document-level services the body import calls while their
// parts are not read: styles and numbering.
#include "import/parts/DocumentParts.h"

#include <gtest/gtest.h>

#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

TEST(DocumentParts, StylesByNameAndIndex) {
  CWpxImporter importer;
  StyleRecord para;
  para.id = u"Body";
  para.hostNumber = 4;
  para.paragraphFormat.jc = 1;
  StyleRecord chars = para;
  chars.id = u"Strong";
  chars.type = StyleRecord::kCharacter;
  chars.hostNumber = 5;
  importer.m_styles = {para, chars};
  EXPECT_EQ(FindStyleByName(importer, u"Strong"), 2u);
  EXPECT_EQ(FindStyleByName(importer, u"strong"), 0u);
  EXPECT_EQ(FindStyleByName(importer, u""), 0u);
  EXPECT_FALSE(ApplyStyleByIndex(importer, 0));
  EXPECT_FALSE(ApplyStyleByIndex(importer, 3));
  EXPECT_TRUE(ApplyStyleByIndex(importer, 2));  // a character style copies no format
  EXPECT_EQ(importer.m_hostStyleNumber, 5);
  EXPECT_EQ(importer.m_paragraphFormat.jc, 5u);
  EXPECT_TRUE(ApplyStyleByIndex(importer, 1));
  EXPECT_EQ(importer.m_hostStyleNumber, 4);
  EXPECT_EQ(importer.m_paragraphFormat.jc, 1u);
}

}  // namespace
}  // namespace ql
