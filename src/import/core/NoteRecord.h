// NoteRecord.h - one footnote of the imported document: its id, its state and, once its
// story is committed, its own text block.
#pragma once

#include <cstdint>

#include "frame/CSharedBuffer.h"

namespace ql {

struct NoteRecord {
  static constexpr std::uint32_t kReferenced = 2;
  static constexpr std::uint32_t kRemoved = 4;
  static constexpr std::uint32_t kDone = 8;

  std::uint32_t m_id = 0;
  std::uint32_t m_flags = 0;
  CSharedBuffer m_block;  // the note's text block
};

}  // namespace ql
