// CRIdOwnerTest.cpp - the relationship-id text and the process-wide counter.
#include "package/CRIdOwner.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {
namespace {

// Checks relationship ids as text, narrowed so that failures print readably, and as numbers from a
// counter.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FormatRelIdTest, AtLeastFiveDigits) {
  EXPECT_EQ(Narrow(FormatRelId(1)), "rId00001");
  EXPECT_EQ(Narrow(FormatRelId(0)), "rId00000");
  EXPECT_EQ(Narrow(FormatRelId(99999)), "rId99999");
  EXPECT_EQ(Narrow(FormatRelId(123456)), "rId123456");
  EXPECT_EQ(Narrow(FormatRelId(4294967295u)), "rId4294967295");
}

// Other tests may have drawn ids already, so only the steps from the first draw are fixed, not its
// value.
TEST(NextRelationshipIdTest, OnlyGrows) {
  const std::uint32_t first = NextRelationshipId();
  EXPECT_GE(first, 1u);
  EXPECT_EQ(NextRelationshipId(), first + 1);
  EXPECT_EQ(NextRelationshipId(), first + 2);
}

}  // namespace
}  // namespace ql
