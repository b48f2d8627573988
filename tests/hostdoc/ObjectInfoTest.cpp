// ObjectInfoTest.cpp - reading anchored object records: header values, the anchor block and
// its strings, and malformed records.
#include "hostdoc/ObjectInfo.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "support/CodeOf.h"

namespace {

using test::Bytes;
using test::Rec;

// A 36-byte header, bodySize bytes of body and the anchor block (44 bytes and the strings).
Bytes Record(std::uint16_t kind, std::uint16_t flags, std::uint32_t bodySize, const Bytes& trailer) {
  // The body has no size field: it is the value at 22 less the one at 0. Most of the values from
  // offset 18 on are 100 plus their offset, such as 126 at 26, so a field read from the wrong
  // place shows.
  Bytes header = Rec(36)
                     .U32(0, static_cast<std::uint32_t>(trailer.size()))
                     .U16(4, kind)
                     .U16(6, 66)
                     .U16(8, static_cast<std::uint16_t>(-5))
                     .U32(10, 300)
                     .U16(14, static_cast<std::uint16_t>(-7))
                     .U16(16, 40)
                     .U16(18, 118)
                     .U16(20, flags)
                     .U32(22, static_cast<std::uint32_t>(bodySize + trailer.size()))
                     .U16(26, 126)
                     .U16(28, 128)
                     .U16(30, 130)
                     .U16(32, 132)
                     .U16(34, 134);
  return test::Cat({header, Bytes(bodySize, 0xBB), trailer});
}

Bytes Trailer(std::uint16_t signature, const std::u16string& name, const std::u16string& second, const std::u16string& title) {
  // A stored length counts the terminating zero, so "Pic" gives 4, while an empty string gives 0
  // and takes no bytes at all.
  auto length = [](const std::u16string& s) { return static_cast<std::uint16_t>(s.empty() ? 0 : s.size() + 1); };
  Bytes head = Rec(44).U32(4, 4).U32(8, length(name)).U32(12, 12).U16(16, 16).U32(18, 1800).U32(22, 900).U32(26, 77)
                   .U16(34, signature).U16(36, length(second)).U16(38, length(title));
  // The strings follow the 44 bytes in the order name, second, title, which the reader must keep
  // to because their lengths are all it has to find them.
  for (const auto* s : {&name, &second, &title})
    if (!s->empty()) head = test::Cat({head, test::U16Text(*s)});
  return head;
}

TEST(ParseObjectHeaderTest, ReadsHeaderAndAnchorBlock) {
  const Bytes record = Record(0, 0, 5, Trailer(1, u"Pic", u"Second", u"Title"));
  ql::ObjectInfo info;
  std::u16string name, second, title;
  // The position is relative to the given origin: x is 100 - 5 = 95 and y is 1000 + 300 = 1300.
  // The size comes from the anchor block, 1800 by 900, and not from the header's -7 by 40.
  ql::ParseObjectHeader(&info, record, 42, 100, 1000, &name, &second, &title);
  EXPECT_EQ(info.kind, 32768u) << "kind 0 reads as a picture";
  EXPECT_EQ(info.value6, 66);
  EXPECT_EQ(info.x, 95);
  EXPECT_EQ(info.y, 1300);
  EXPECT_EQ(info.width, 1800u);
  EXPECT_EQ(info.height, 900u);
  EXPECT_EQ(std::vector<std::uint16_t>(info.header, info.header + 7), (std::vector<std::uint16_t>{118, 126, 0, 128, 130, 132, 134}));
  EXPECT_EQ(info.trailer4, 4u);
  EXPECT_EQ(info.trailer12, 12u);
  EXPECT_EQ(info.trailer16, 16);
  EXPECT_EQ(info.bodySize, 5u);
  EXPECT_EQ(info.anchorPosition, 42u);
  EXPECT_FALSE(info.signatureLine);
  EXPECT_FALSE(info.signature) << "the flag counts for signature lines only";
  EXPECT_EQ(name, u"Pic");
  EXPECT_TRUE(second.empty()) << "the second string is read for a signature line only";
  // The reader has to step over the second string even when it does not return it: the title
  // starts 4 + 7 = 11 characters behind the fixed part.
  EXPECT_EQ(title, u"Title");
}

TEST(ParseObjectHeaderTest, SignatureLineReadsItsSecondString) {
  const Bytes record = Record(32792, 0x1000, 0, Trailer(1, u"", u"Signer", u"\"\""));
  ql::ObjectInfo info;
  // The name starts out filled to show that a stored length of 0 clears the output instead of
  // leaving the old text.
  std::u16string name = u"stale", second, title;
  ql::ParseObjectHeader(&info, record, 0, 100, 1000, &name, &second, &title);
  EXPECT_TRUE(info.signatureLine);
  EXPECT_TRUE(info.signature);
  EXPECT_EQ(info.y, 300) << "flag 0x1000: the vertical position is absolute";
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(second, u"Signer");
  EXPECT_TRUE(title.empty()) << "a title of two quotation marks is no title";
}

TEST(ParseObjectHeaderTest, WithoutAnchorBlockTheHeaderGivesTheSize) {
  // Ten bytes are too few for the 44-byte anchor block, so the size falls back to the header's.
  // They still count as trailer, which leaves 13 - 10 = 3 for the body.
  const Bytes record = Record(32769, 0, 3, Bytes(10, 0));
  ql::ObjectInfo info;
  // Null is accepted for the string outputs.
  ql::ParseObjectHeader(&info, record, 0, 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(info.width, 0u) << "a negative width reads as 0";
  EXPECT_EQ(info.height, 40u);
  EXPECT_EQ(info.bodySize, 3u);
}

// A code of 0 means that the record is read without failing.
struct BadCase {
  const char* name;
  Bytes record;
  std::uint32_t code;
};

// Takes its bytes by value, so kGood stays unchanged for the other rows.
Bytes Patched(Bytes b, std::size_t at, std::uint32_t v) {
  test::Put32(b, at, v);
  return b;
}

// Must stay above kBad, whose rows are built from it when the program starts. It has 36 + 2 + 44 +
// 4 + 4 = 90 bytes, the last eight being "N" and "T" with their terminators.
const Bytes kGood = Record(1, 0, 2, Trailer(0, u"N", u"", u"T"));

// 0xFFFFFFF0 plus the 36-byte header wraps to 20 in 32 bits, so a careless sum would pass the size
// check. Offset 36 + 2 + 44 + 2 = 84 is the name's terminator. An overlong name length is no
// failure, unlike a missing terminator.
const BadCase kBad[] = {
    {"ShorterThanHeader", Bytes(35, 0), 2},
    {"TrailerLargerThanRecord", Patched(kGood, 0, 1000), 2},
    {"RecordBeyondBuffer", Patched(kGood, 22, 0xFFFFFFF0), 2},
    {"NameUnterminated", [] { Bytes b = kGood; test::Put16(b, 36 + 2 + 44 + 2, 'x'); return b; }(), 2},
    {"NameLongerThanTrailerIsNotRead", Patched(kGood, 36 + 2 + 8, 500), 0},
};

class ParseObjectHeaderBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ParseObjectHeaderBadTest, FailsWithItsCode) {
  ql::ObjectInfo info;
  std::u16string name, title;
  EXPECT_EQ(test::CodeOf([&] { ql::ParseObjectHeader(&info, GetParam().record, 0, 0, 0, &name, nullptr, &title); }),
            GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseObjectHeaderBadTest, ::testing::ValuesIn(kBad),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
