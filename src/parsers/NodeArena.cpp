// NodeArena.cpp - the chunks of a node arena.
#include "parsers/NodeArena.h"

#include <new>

namespace Parsers {
namespace {

// Large enough that the chunks cost few heap calls, small enough that a small part wastes
// little of its last one.
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

struct NodeArena::Chunk {
  Chunk* next;
};

NodeArena* NodeArena::create() { return new NodeArena(); }

NodeArena::~NodeArena() {
  while (m_chunks != nullptr) {
    Chunk* next = m_chunks->next;
    ::operator delete(m_chunks);
    m_chunks = next;
  }
}

void NodeArena::release() noexcept {
  if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void* NodeArena::allocate(std::size_t size, std::size_t align) {
  std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(m_next) + align - 1) & ~(std::uintptr_t(align) - 1);
  if (m_next == nullptr || at + size > reinterpret_cast<std::uintptr_t>(m_end)) {
    // Nodes are a few hundred bytes at most; anything near a chunk is a misuse.
    if (size > kChunkBytes / 4) throw std::bad_alloc();
    constexpr std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    auto* chunk = static_cast<Chunk*>(::operator new(header + kChunkBytes));
    chunk->next = m_chunks;
    m_chunks = chunk;
    m_next = reinterpret_cast<std::byte*>(chunk) + header;
    m_end = m_next + kChunkBytes;
    at = reinterpret_cast<std::uintptr_t>(m_next);
  }
  m_next = reinterpret_cast<std::byte*>(at + size);
  return reinterpret_cast<void*>(at);
}

}  // namespace Parsers
