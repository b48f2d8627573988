// PackageTablesTest.cpp - the generated package tables: sorted and unique for bisection,
// lengths that match their texts, and the rows that code names by number.
#include "package/generated/PackageTables.h"

#include <gtest/gtest.h>

#include <string_view>

#include "package/ContentTypes.h"
#include "package/Relationships.h"

namespace ql {
namespace {

// Checks the generated string tables at three levels. One template walks each raw table and
// compares neighbouring rows, a second test sends every content type and relationship type index
// through text and back by lookup, and a third pins the numbers that code uses as constants. The
// lookups depend on the order that the first test proves.
template <class Row>
void ExpectSortedAndUnique(const Row* rows, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::u16string_view text(rows[i].text, rows[i].length);
    // The one-argument view stops at the first null, so a stored length that is too long or too
    // short differs from it.
    EXPECT_EQ(std::u16string_view(rows[i].text).size(), rows[i].length) << i;
    if (i > 0) {
      // Strictly less, so a duplicate fails as well as a swapped pair; row 0 has no predecessor.
      EXPECT_LT(std::u16string_view(rows[i - 1].text, rows[i - 1].length), text) << i;
    }
  }
}

TEST(PackageTablesTest, EveryTableIsSortedAndUnique) {
  ExpectSortedAndUnique(kContentTypes, kContentTypeCount);
  ExpectSortedAndUnique(kRelationshipTypes, kRelationshipTypeCount);
  ExpectSortedAndUnique(kImageExtensions, kImageExtensionCount);
}

TEST(PackageTablesTest, EveryRowIsFoundAtItsIndex) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kContentTypeCount); ++i)
    EXPECT_EQ(FindContentType(ContentTypeText(i)), i);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kRelationshipTypeCount); ++i)
    EXPECT_EQ(FindRelationshipType(RelationshipTypeText(i)), i);
}

TEST(PackageTablesTest, RowsTheFilterNamesByNumber) {
  // A row added or removed shifts the number of every later row, so the counts are pinned together
  // with the rows.
  EXPECT_EQ(kContentTypeCount, 84u);
  EXPECT_EQ(kRelationshipTypeCount, 153u);
  EXPECT_EQ(ContentTypeText(24), u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  EXPECT_EQ(ContentTypeText(41), u"application/vnd.openxmlformats-package.relationships+xml");
  EXPECT_EQ(ContentTypeText(83), u"text/xml");
  EXPECT_EQ(RelationshipTypeText(39), u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument");
  EXPECT_EQ(RelationshipTypeText(68), u"http://schemas.microsoft.com/office/2006/relationships/stylesWithtEffects");
  EXPECT_EQ(RelationshipTypeText(119),
            u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
  EXPECT_EQ(RelationshipTypeText(147),
            u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties");
  EXPECT_EQ(RelationshipTypeText(151),
            u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
  EXPECT_EQ(RelationshipTypeText(152), u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail");
  // With 153 rows the last index is 152, so 153 and -1 probe just outside both ends and must give
  // empty text.
  EXPECT_TRUE(RelationshipTypeText(153).empty());
  EXPECT_TRUE(RelationshipTypeText(-1).empty());
}

}  // namespace
}  // namespace ql
