// RandomStory.h - the text of a generated story: runs of random length and format, some of
// them fields, and paragraph ends between them, for the tests that edit such stories.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "hostdoc/CStory.h"
#include "hostdoc/StoryBuilder.h"

namespace test {

// Between `fewest` and `fewest + spread - 1` pieces drawn from `random`, then a last
// paragraph end; each field run gets its own field record.
inline void RandomPieces(std::mt19937& random, int fewest, int spread, ql::CStory& s, StoryBuilder& b) {
  std::uint16_t field = 0;
  const int pieces = fewest + static_cast<int>(random() % spread);
  for (int i = 0; i < pieces; ++i) {
    const bool inField = random() % 4 == 0;
    b.Run(std::u16string(random() % 6, u'x'), static_cast<std::uint16_t>(1 + random() % 3), inField ? ++field : 0,
          inField ? 1 : 0);
    if (inField) s.m_fieldData.Add(field, 1, 0, 0, 0, 0, {});
    if (random() % 2) b.Para(static_cast<std::uint16_t>(random() % 3));
  }
  b.Para();
}

}  // namespace test
