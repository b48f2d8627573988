// ControlDataHeaderTest.cpp - the control-data header written and read back, and the bodies
// its checked read refuses.
#include "hostdoc/ControlDataHeader.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "support/CodeOf.h"

namespace ql {
namespace {

// Lays four little-endian 32-bit fields at offsets 0, 4, 8 and 12 and leaves 0xAB in the rest.
// Under 16 bytes nothing but the fill is written, as the last field would end past the buffer; the
// short rows therefore carry no readable sizes.
std::vector<std::uint8_t> Body(std::uint32_t headerSize, std::uint32_t length, std::size_t bodySize) {
  std::vector<std::uint8_t> b(bodySize, 0xAB);
  if (bodySize >= 16) {
    le::PutU32(b, 0, 100);
    le::PutU32(b, 4, headerSize);
    le::PutU32(b, 8, length);
    le::PutU32(b, 12, 0);
  }
  return b;
}

TEST(ControlDataHeader, WritesItsSixteenBytesAndReadsThemBack) {
  std::vector<std::uint8_t> body(16 + 3, 0xEE);
  ControlDataHeader h;
  h.length = 3;
  h.Write(body);
  const std::vector<std::uint8_t> head(body.begin(), body.begin() + 16);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{100, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(body[16], 0xEE);  // nothing past the head is touched
  const auto back = ControlDataHeader::Read(body, kBadData);
  EXPECT_EQ(back.version, 100u);
  EXPECT_EQ(back.headerSize, 16u);
  EXPECT_EQ(back.length, 3u);
  EXPECT_EQ(back.reserved, 0u);
  // Data is a view into the body handed to it, not a copy, so the pointers themselves are compared
  // and the body must outlive the view.
  EXPECT_EQ(back.Data(body).data(), body.data() + 16);
  EXPECT_EQ(back.Data(body).size(), 3u);
}

TEST(ControlDataHeader, DefaultsAreTheEmptyHeader) {
  std::vector<std::uint8_t> body(16);
  ControlDataHeader{}.Write(body);
  EXPECT_EQ(body, (std::vector<std::uint8_t>{100, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(ControlDataHeader::Read(body, kBadData).Data(body).empty());
}

// One byte short is enough to refuse. Write reports its own code, kInternalError, whereas Read
// reports the code its caller passes in.
TEST(ControlDataHeader, WriteIntoLessThanSixteenBytesIsTheCallersFault) {
  std::vector<std::uint8_t> small(15);
  EXPECT_EQ(test::CodeOf([&] { ControlDataHeader{}.Write(small); }), kInternalError);
}

struct ReadCase {
  const char* name;
  std::uint32_t headerSize, length;
  std::size_t bodySize;
  std::uint32_t code;       // 0: accepted
  std::size_t dataOffset;   // where the data starts when accepted
};
// The two wrapping rows use sums that overflow 32 bits: 16 + 0xFFFFFFF8 comes to 8, which looks as
// if it fits in 20 bytes. The reader has to compare without trusting such a sum.
// HeaderSizePastTheBody is off by a single byte, 21 against 20.
constexpr ReadCase kReads[] = {
    {"Exact", 16, 4, 20, 0, 16},
    {"TrailingBytesAfterTheData", 16, 4, 40, 0, 16},
    {"EmptyData", 16, 0, 16, 0, 16},
    {"LargerHeaderSkipped", 20, 4, 24, 0, 20},
    {"ShorterThanTheHead", 16, 0, 15, kBadData, 0},
    {"EmptyBody", 16, 0, 0, kBadData, 0},
    {"HeaderSizeBelowSixteen", 12, 0, 20, kBadData, 0},
    {"HeaderSizeZero", 0, 0, 20, kBadData, 0},
    {"HeaderSizePastTheBody", 21, 0, 20, kBadData, 0},
    {"DataOneBytePastTheBody", 16, 5, 20, kBadData, 0},
    {"LengthThatWouldWrapWhenAdded", 16, 0xFFFFFFF8u, 20, kBadData, 0},
    {"HeaderSizeThatWouldWrapWhenAdded", 0xFFFFFFF8u, 16, 20, kBadData, 0},
};
class ControlDataHeaderRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(ControlDataHeaderRead, AcceptsOnlyWhatTheBodyHolds) {
  const ReadCase& c = GetParam();
  const auto body = Body(c.headerSize, c.length, c.bodySize);
  if (c.code != 0) {
    EXPECT_EQ(test::CodeOf([&] { ControlDataHeader::Read(body, c.code); }), c.code);
    // The same body is refused again with another code, which shows that the error comes from the
    // argument and is not fixed in Read.
    EXPECT_EQ(test::CodeOf([&] { ControlDataHeader::Read(body, kBadInput); }), kBadInput);
    return;
  }
  const auto h = ControlDataHeader::Read(body, kBadData);
  const auto data = h.Data(body);
  EXPECT_EQ(data.data(), body.data() + c.dataOffset);
  EXPECT_EQ(data.size(), c.length);
}
INSTANTIATE_TEST_SUITE_P(Rows, ControlDataHeaderRead, ::testing::ValuesIn(kReads),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql
