// NodeArena.cpp - the chunks of a node arena.
#include "parsers/NodeArena.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace Parsers {
namespace {

// Chunks are large enough that they cost few heap calls, small enough that a small part
// wastes little of its last one.
constexpr std::align_val_t kChunkAlign{NodeArena::kChunkBytes};

// The chunks of ended arenas, kept for the next arenas (the next part, the next import): their
// pages are mapped already, where a fresh chunk's cost a page fault each, and an aligned
// request seldom fits the holes freed chunks leave in the heap. Bounded (4 MiB), so that a
// large part's tree goes back to the heap; shared by all threads, under a lock held for one
// push or pop (a spin lock, as not every toolchain the library builds with has std::mutex).
class KeptChunks {
public:
  static constexpr std::size_t kMax = 64;

  void* take() noexcept {
    lock();
    void* chunk = m_count != 0 ? m_chunks[--m_count] : nullptr;
    unlock();
    return chunk;
  }
  // False when the store is full: the caller frees the chunk.
  bool keep(void* chunk) noexcept {
    lock();
    const bool kept = m_count < kMax;
    if (kept) m_chunks[m_count++] = chunk;
    unlock();
    return kept;
  }

private:
  void lock() noexcept {
    while (m_held.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() noexcept { m_held.clear(std::memory_order_release); }

  std::atomic_flag m_held = ATOMIC_FLAG_INIT;
  std::size_t m_count = 0;
  void* m_chunks[kMax];
};

// Never destroyed: arenas kept in statics may end after it would have.
KeptChunks& Kept() {
  static KeptChunks* const kept = new KeptChunks();
  return *kept;
}

// Longer values come from the heap, so that a huge one does not strand room in the arena.
constexpr std::size_t kMaxArenaValueBytes = 1024;

// In front of every value's room: its arena, or null for heap room. Values need only the
// alignment of their units, so the word is copied rather than read in place.
constexpr std::size_t kValueHeader = sizeof(NodeArena*);

}  // namespace

NodeArena* NodeArena::create() { return new NodeArena(); }

NodeArena::~NodeArena() {
  while (m_chunks != nullptr) {
    ChunkHeader* next = m_chunks->next;
    if (!Kept().keep(m_chunks)) ::operator delete(m_chunks, kChunkAlign);
    m_chunks = next;
  }
}

void NodeArena::releaseShared() noexcept {
  HeldReleases& held = s_held;
  if (!held.active) {
    giveBack(1);
    return;
  }
  if (held.arena != nullptr) held.arena->giveBack(held.count);
  held.arena = this;
  held.count = 1;
}

void NodeArena::giveBack(std::size_t n) noexcept {
  if (m_references.fetch_sub(n, std::memory_order_acq_rel) == n) delete this;
}

void NodeArena::endBuilding() noexcept {
  m_building = false;
  // Unsigned arithmetic wraps, so a negative balance subtracts.
  const auto delta = static_cast<std::size_t>(std::exchange(m_buildingReferences, 0));
  if (m_references.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

void* NodeArena::allocateInNewChunk(std::size_t size) {
  // Nodes are a few hundred bytes at most; anything near a chunk is a misuse.
  if (size > kChunkBytes / 4) throw std::bad_alloc();
  constexpr std::size_t header =
      (sizeof(ChunkHeader) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  void* room = Kept().take();
  if (room == nullptr) room = ::operator new(kChunkBytes, kChunkAlign);
  auto* chunk = static_cast<ChunkHeader*>(room);
  chunk->next = m_chunks;
  chunk->arena = this;
  m_chunks = chunk;
  std::byte* const at = reinterpret_cast<std::byte*>(chunk) + header;
  m_next = at + size;
  m_end = reinterpret_cast<std::byte*>(chunk) + kChunkBytes;
  return at;
}

void* NodeArena::allocateValue(std::size_t bytes) {
  if (bytes > kMaxValueBytes) throw std::bad_alloc();
  NodeArena* arena = s_scopeArena;
  std::byte* raw;
  if (arena != nullptr && bytes <= kMaxArenaValueBytes) {
    raw = static_cast<std::byte*>(arena->allocate(kValueHeader + bytes, alignof(char16_t)));
    arena->addReference();
  } else {
    arena = nullptr;
    raw = static_cast<std::byte*>(::operator new(kValueHeader + bytes));
  }
  std::memcpy(raw, &arena, kValueHeader);
  return raw + kValueHeader;
}

void NodeArena::freeValue(void* p) noexcept {
  if (p == nullptr) return;
  std::byte* raw = static_cast<std::byte*>(p) - kValueHeader;
  NodeArena* arena;
  std::memcpy(&arena, raw, kValueHeader);
  if (arena != nullptr)
    arena->release();
  else
    ::operator delete(raw);
}

NodeArena::ValueScope::ValueScope(NodeArena* arena) noexcept : m_previous(s_scopeArena) {
  s_scopeArena = arena;
  if (arena != nullptr && !arena->m_building) {
    arena->m_building = true;
    m_building = arena;
  }
}

NodeArena::ValueScope::~ValueScope() {
  s_scopeArena = m_previous;
  if (m_building != nullptr) m_building->endBuilding();
}

NodeArena::ReleaseScope::ReleaseScope() noexcept : m_outermost(!s_held.active) { s_held.active = true; }

NodeArena::ReleaseScope::~ReleaseScope() {
  if (!m_outermost) return;
  HeldReleases& held = s_held;
  held.active = false;
  if (held.arena != nullptr) std::exchange(held.arena, nullptr)->giveBack(std::exchange(held.count, 0));
}

}  // namespace Parsers
