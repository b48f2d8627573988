// ParsedBlock.h - a written text block read back through the block view, for the block tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlockView.h"

namespace test {

// The view keeps pointers into the bytes, so both live together.
struct Parsed {
  std::vector<std::uint8_t> bytes;
  ql::TextBlockView view;
};

inline std::unique_ptr<Parsed> Parse(const ql::TBlock& b) {
  auto p = std::make_unique<Parsed>();
  p->bytes.assign(b.m_bytes.Bytes().begin(), b.m_bytes.Bytes().end());
  p->view.Parse(p->bytes, ql::TextBlockView::kCollectStrings);
  EXPECT_EQ(p->view.Block().size(), p->bytes.size());  // the size word covers the block exactly
  return p;
}

}  // namespace test
