// SectionRecordReaderTest.cpp - section records from the host: what the views hold, and
// records that overrun themselves or the block failing with code 9.
#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/SectionRecords.h"
#include "support/CodeOf.h"

namespace {

using test::Bytes;
namespace sec = ql::sec;

// Records for the reader: a header, then what follows it, with the record size filled in.
Bytes Record(std::uint16_t flags, const Bytes& parts, std::uint32_t headerSize = 50) {
  // Built with at least 10 bytes so that the header size at 4 and the flags at 8 have room,
  // whatever size is asked for; the resize then sets the real length.
  Bytes r = test::Rec(headerSize < 10 ? 10 : headerSize).U32(4, headerSize).U16(8, flags);
  r.resize(headerSize);
  r = test::Cat({r, parts});
  // Written last because it counts the parts too: a header of 50 with the geometry gives 78.
  test::Put32(r, 0, static_cast<std::uint32_t>(r.size()));
  return r;
}
// The first word is the number of columns, here one.
const Bytes kGeometry = test::Rec(28).U16(0, 1);

struct ReadCase {
  const char* name;
  Bytes bytes;
  std::uint32_t code;
};
// Has to stand above kReadCases, whose initializer copies it: constants of one file that are built
// at run time are built in the order of their definitions.
const Bytes kBlock = test::BlockBuilder(u"x").Build();
Bytes WithSize(Bytes r, std::uint32_t size) {
  test::Put32(r, 0, size);
  return r;
}
Bytes WithHeaderSize(Bytes r, std::uint32_t size) {
  test::Put32(r, 4, size);
  return r;
}

class ReadHostSectionsTest : public ::testing::TestWithParam<ReadCase> {};
TEST_P(ReadHostSectionsTest, FailsWithItsCode) {
  Bytes b = GetParam().bytes;
  std::vector<ql::SectionView> views;
  EXPECT_EQ(test::CodeOf([&] { ql::ReadHostSections(&views, b, 1); }), GetParam().code);
}
// The plain record is 50 + 28 = 78 bytes long, so a size of 200 runs past the block and a size of
// 40 ends inside the header. The overrunning block misses its room by a single byte. Code 0 marks
// the rows that must be read without failing, among them a page border of the wrong size.
const ReadCase kReadCases[] = {
    {"Whole", Record(0x1, test::Cat({kBlock, kGeometry})), 0},
    {"FewerThanEightBytes", Bytes(7, 0), 9},
    {"RecordBeyondTheBlock", WithSize(Record(0, kGeometry), 200), 9},
    {"RecordSmallerThanItsHeader", WithSize(Record(0, kGeometry), 40), 9},
    {"HeaderSizeBelowEight", WithHeaderSize(Record(0, kGeometry), 7), 9},
    {"BlockOverrunsTheRecord", WithSize(test::Cat({Record(0x1, {}), kBlock}), static_cast<std::uint32_t>(50 + kBlock.size() - 1)), 9},
    {"ObjectListOverrunsTheRecord", Record(0x100, test::Cat({test::Rec(2).U16(0, 1), test::Rec(36).U32(22, 100)})), 9},
    {"ColumnWidthsDoNotFit", Record(0x1000, test::Rec(28).U16(0, 3)), 9},
    {"ColumnSpacesDoNotFit", Record(0x3000, test::Cat({test::Rec(28).U16(0, 2), Bytes(8, 0)})), 9},
    {"EvenWordMissing", Record(0x80, kGeometry), 9},
    {"EvenBlockMissing", Record(0x80, test::Cat({kGeometry, Bytes(2, 0)})), 9},
    {"OneColumnWithoutGeometry", Record(0x1, kBlock), 0},
    {"BadPageBorderIsDropped", Record(0x4080, test::Cat({kGeometry, test::Rec(44).U16(0, 43)})), 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReadHostSectionsTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ReadHostSectionsViewTest, ShortGeometryMeansOneColumn) {
  Bytes b = Record(0x1, kBlock);
  std::vector<ql::SectionView> views;
  ql::ReadHostSections(&views, b, 1);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].Bits(), sec::kOneColumnOrEqual);
  EXPECT_TRUE(views[0].geometry.empty());
  EXPECT_EQ(views[0].blocks[ql::kDefaultHeader].size(), kBlock.size());
}

TEST(ReadHostSectionsViewTest, ABadPageBorderClearsItsFlagAndSkipsTheRest) {
  Bytes b = Record(0x4080, test::Cat({kGeometry, test::Rec(44).U16(0, 43)}));
  std::vector<ql::SectionView> views;
  ql::ReadHostSections(&views, b, 1);
  // With the flag 0x80 and no word behind the geometry a record fails with code 9, as the
  // EvenWordMissing row shows. This one is read because the bad border ends the reading before
  // that word is looked for.
  EXPECT_EQ(views[0].Flags(), 0x80) << "the even-page flag stays, its word is not read";
  EXPECT_TRUE(views[0].pageBorder.empty());
  EXPECT_TRUE(views[0].blocks[ql::kEvenHeader].empty());
}

TEST(ReadHostSectionsViewTest, AShortHeaderTakesTheDefaults) {
  // The header ends at 12, so the margin at offset 30 can only come from the defaults, and the
  // geometry is found right behind the short header.
  Bytes b = Record(0, kGeometry, 12);
  std::vector<ql::SectionView> views;
  ql::ReadHostSections(&views, b, 1);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(test::Get16(Bytes(views[0].header.begin(), views[0].header.end()), 30), 0xFFFF) << "margin unset";
  EXPECT_EQ(views[0].geometry.size(), 28u);
}

TEST(ReadHostSectionsViewTest, TheNextRecordStartsRecordSizeBytesOn) {
  // The six extra bytes count in the record size, 78 + 6 = 84, so the second record begins at 84
  // and not where the geometry ends.
  const Bytes first = test::Cat({Record(0, kGeometry), Bytes(6, 0xEE)});  // room the reader passes over
  Bytes b = test::Cat({WithSize(first, static_cast<std::uint32_t>(first.size())), Record(0x1, test::Cat({kBlock, kGeometry})), Bytes{9}});
  std::vector<ql::SectionView> views;
  // Reading stops after the two records asked for and returns what is left, here the single byte
  // 9.
  const auto rest = ql::ReadHostSections(&views, b, 2);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].blocks[ql::kDefaultHeader].size(), kBlock.size());
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], 9);
}

}  // namespace
