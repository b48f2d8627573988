// TBlock.h - one written text block: its bytes and what the import still needs to know of
// it (pending anchors, note references, the story characters it covers, its frames).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/CSharedBuffer.h"

namespace ql {

class CFIShape;

struct TBlock {
  CSharedBuffer m_bytes;
  std::uint32_t m_pendingAnchors = 0;   // anchor characters not yet matched by an object record
  std::uint32_t m_noteReferences = 0;   // note-data records, for a top-level story
  std::uint32_t m_firstChar = 0;        // story characters before the block
  std::uint32_t m_lastChar = 0;         // m_firstChar + N
  std::vector<std::shared_ptr<CFIShape>> m_objects;  // frames anchored in the block
};

}  // namespace ql
