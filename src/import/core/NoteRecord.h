// NoteRecord.h - one footnote of the imported document: its element in the kept footnotes
// part, its id and state, what its structure pass hands to its content pass and, once its
// story is committed, its own text block.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/CSharedBuffer.h"
#include "import/core/StructurePass.h"

namespace Parsers {
class Element;
}  // namespace Parsers

namespace ql {

struct NoteRecord {
  static constexpr std::uint32_t kCustomMark = 0x1;  // a custom mark follows the reference
  static constexpr std::uint32_t kReferenced = 0x2;
  static constexpr std::uint32_t kRemoved = 0x4;     // bad or repeated id
  static constexpr std::uint32_t kDone = 0x8;        // not to be imported (any more)

  CSharedBuffer m_block;                        // the note's committed text block
  Parsers::Element* m_element = nullptr;        // the w:footnote of the kept part
  Parsers::Element* m_lastBlock = nullptr;      // where the note's text ends (structure pass)
  std::vector<TableInfo> m_tables;              // from the structure pass to the content pass
  std::int32_t m_id = -1;                       // w:id; -1 missing, unreadable or repeated
  std::uint32_t m_section = 0;                  // the section of its (last) reference
  std::uint32_t m_flags = 0;
};

}  // namespace ql
