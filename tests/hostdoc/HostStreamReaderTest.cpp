// HostStreamReaderTest.cpp - a stream from the host is checked by its header first, and its
// parts must lie inside it.
#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/HostStream.h"
#include "support/CodeOf.h"

namespace {

using test::Bytes;

struct HeaderCase {
  const char* name;
  std::size_t size;
  std::uint16_t version, blocks;
  std::uint32_t first, code;
};
constexpr HeaderCase kHeaderCases[] = {
    {"FourteenBytes", 14, 1800, 1, 14, 1}, {"OlderVersion", 300, 1799, 1, 14, 10},
    {"NewerVersion", 300, 1801, 1, 14, 10}, {"NoBlocks", 300, 1800, 0, 14, 1},
    {"FirstBlockInHeader", 300, 1800, 1, 13, 1}, {"Accepted", 15, 1800, 1, 14, 0},
};
class StreamHeaderTest : public ::testing::TestWithParam<HeaderCase> {};
TEST_P(StreamHeaderTest, FailsWithItsCode) {
  const HeaderCase& c = GetParam();
  Bytes b = test::Rec(c.size).U16(0, c.version).U16(2, c.blocks).U32(4, c.first);
  EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStreamHeader(b); }), c.code);
}
INSTANTIATE_TEST_SUITE_P(Rows, StreamHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HostStreamReadTest, PartsBeyondTheStreamFailWithCode1) {
  const Bytes block = test::BlockBuilder(u"x").Build();
  const Bytes good = test::Cat({test::Rec(14).U16(0, 1800).U16(2, 1).U32(4, 14), block, test::Rec(8).U32(4, 2),
                                test::Rec(2), test::Rec(2)});
  {
    Bytes s = good;
    ql::HostStreamView view;
    EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStream(s, &view); }), 0u);
  }
  {
    Bytes s(good.begin(), good.end() - 1);  // no room for the section count
    ql::HostStreamView view;
    EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStream(s, &view); }), 1u);
  }
  {
    Bytes s = good;
    test::Put32(s, 14 + block.size() + 4, 1000);  // a document record beyond the end
    ql::HostStreamView view;
    EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStream(s, &view); }), 1u);
  }
  {
    Bytes s = good;
    test::Put16(s, 8, 1);  // an object record that is not there
    test::Put32(s, 10, static_cast<std::uint32_t>(14 + block.size()));
    ql::HostStreamView view;
    EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStream(s, &view); }), 1u);
  }
  {
    Bytes s = good;
    test::Put16(s, 2, 2);  // a second block that is not there
    ql::HostStreamView view;
    EXPECT_EQ(test::CodeOf([&] { ql::ReadHostStream(s, &view); }), 1u);
  }
}

}  // namespace
