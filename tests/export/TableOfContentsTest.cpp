// TableOfContentsTest.cpp - the TOC field's switches from a table's levels and options.
#include <gtest/gtest.h>

#include <string>

#include "export/core/TableOfContents.h"

namespace ql::test {
namespace {

struct SwitchCase {
  std::uint32_t firstLevel, lastLevel, options;
  const char16_t* expected;  // null: no table
};

TEST(TocSwitches, LevelsAndOptions) {
  const SwitchCase cases[] = {
      {1, 3, 0, u"\\o \"1-3\" \\n \\u"},
      {1, 3, 1 | 2, u"\\o \"1-3\" \\h \\p \" \" \\u"},
      {1, 3, 1 | 2 | 4, u"\\o \"1-3\" \\h \\z \\u"},
      {1, 3, 4, u"\\o \"1-3\" \\n \\u"},  // no page numbers: no separator either
      {1, 12, 2, u"\\o \"1-9\" \\p \" \" \\u"},
      {11, 12, 0, u"\\o \"9-9\" \\n \\u"},
      {2, 2, 0, u"\\o \"2-2\" \\n \\u"},
      {5, 3, 0, nullptr},
      {0, 3, 0, nullptr},
  };
  for (const SwitchCase& c : cases) {
    std::u16string out = u"left over";
    const bool made = BuildTocSwitches(c.firstLevel, c.lastLevel, c.options, &out);
    EXPECT_EQ(made, c.expected != nullptr) << c.firstLevel << "-" << c.lastLevel;
    EXPECT_EQ(out, c.expected ? std::u16string(c.expected) : std::u16string()) << c.firstLevel << "-" << c.lastLevel;
  }
}

}  // namespace
}  // namespace ql::test
