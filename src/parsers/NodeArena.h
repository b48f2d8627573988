// NodeArena.h - one block store for the nodes a parse creates, and its allocator.
// A parsed part has a node per tag and text run; allocating each from the heap, and freeing
// each at teardown, was a large share of parse time. The nodes of one parse (their shared
// pointer control blocks included) are carved from large chunks instead. Each node holds a
// reference, so the chunks outlive every node, wherever it has been moved or kept, and go
// back to the heap together when the last node dies. A node's own room is not reused before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Parsers {

class NodeArena {
public:
  // A new arena with one reference, the caller's.
  static NodeArena* create();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  void addReference() noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }
  // Frees the arena, and all its chunks, with the last reference.
  void release() noexcept;

  // Room for size bytes at an address aligned to align (at most alignof(std::max_align_t)).
  // Only the thread that builds the tree allocates.
  void* allocate(std::size_t size, std::size_t align);

private:
  struct Chunk;
  NodeArena() noexcept = default;
  ~NodeArena();

  std::atomic<std::size_t> m_references{1};
  Chunk* m_chunks = nullptr;
  std::byte* m_next = nullptr;
  std::byte* m_end = nullptr;
};

// Gives up one reference (for std::unique_ptr<NodeArena, NodeArenaRelease>).
struct NodeArenaRelease {
  void operator()(NodeArena* arena) const noexcept { arena->release(); }
};

// Allocates from an arena; every allocation holds a reference to it until deallocated.
template <class T>
class NodeArenaAllocator {
public:
  using value_type = T;

  explicit NodeArenaAllocator(NodeArena* arena) noexcept : m_arena(arena) {}
  template <class U>
  NodeArenaAllocator(const NodeArenaAllocator<U>& other) noexcept : m_arena(other.arena()) {}

  T* allocate(std::size_t n) {
    void* p = m_arena->allocate(n * sizeof(T), alignof(T));
    m_arena->addReference();
    return static_cast<T*>(p);
  }
  void deallocate(T*, std::size_t) noexcept { m_arena->release(); }

  NodeArena* arena() const noexcept { return m_arena; }
  template <class U>
  bool operator==(const NodeArenaAllocator<U>& other) const noexcept {
    return m_arena == other.arena();
  }

private:
  NodeArena* m_arena;
};

}  // namespace Parsers
