// NodeArena.h - one block store for the nodes and attribute values of a parse, and its allocators.
// A parsed part has a node per tag and text run; allocating each from the heap, and freeing
// each at teardown, was a large share of parse time. The nodes of one parse (their shared
// pointer control blocks and attribute values included) are carved from large chunks instead.
// Each node and value holds a reference, so the chunks outlive every one of them, wherever it
// has been moved or kept, and go back to the heap together when the last dies; room is not reused.
// Chunks are aligned to their size, so that any room carved from one finds its arena again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace Parsers {

class NodeArena {
public:
  // A new arena with one reference, the caller's.
  static NodeArena* create();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // While a ValueScope of this arena lives, only its thread can reach the arena's nodes and
  // values (the tree is not handed out before the parse ends), so the references it takes and
  // gives back are counted without atomic operations and added up when the scope ends.
  void addReference() noexcept {
    if (m_building)
      ++m_buildingReferences;
    else
      m_references.fetch_add(1, std::memory_order_relaxed);
  }
  // Frees the arena, and all its chunks, with the last reference (see ReleaseScope).
  void release() noexcept {
    if (m_building)
      --m_buildingReferences;
    else if (s_held.arena == this)
      ++s_held.count;
    else
      releaseShared();
  }

  // Every chunk is this many bytes, at an address that is a multiple of it.
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  // Room for size bytes at an address aligned to align (at most alignof(std::max_align_t)).
  // Only the thread that builds the tree allocates.
  void* allocate(std::size_t size, std::size_t align) {
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(m_next) + align - 1) & ~(std::uintptr_t(align) - 1);
    if (m_next == nullptr || at + size > reinterpret_cast<std::uintptr_t>(m_end)) return allocateInNewChunk(size);
    m_next = reinterpret_cast<std::byte*>(at + size);
    return reinterpret_cast<void*>(at);
  }

  // Room for the units of a string value: from the arena this thread builds a tree in (see
  // ValueScope), else from the heap. Either way the room remembers where it came from, and
  // room in an arena holds a reference to it, so a value moved out of its tree stays valid.
  static void* allocateValue(std::size_t bytes);
  static void freeValue(void* p) noexcept;
  static constexpr std::size_t kMaxValueBytes = std::numeric_limits<std::size_t>::max() / 2;

  // The arena of this thread's innermost ValueScope, or null.
  static NodeArena* scopeArena() noexcept { return s_scopeArena; }
  // Room for size bytes from scopeArena() (which must be set), holding a reference to it.
  static void* allocateInScope(std::size_t size, std::size_t align) {
    NodeArena* arena = s_scopeArena;
    void* p = arena->allocate(size, align);
    arena->addReference();
    return p;
  }
  // The arena that p, room that allocate() gave, was carved from.
  static NodeArena* owning(const void* p) noexcept {
    const auto chunk = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(kChunkBytes - 1);
    return reinterpret_cast<const ChunkHeader*>(chunk)->arena;
  }

  // While one lives, the values this thread allocates come from arena (null: the heap), and
  // the arena counts its references without atomics: no other thread may reach it meanwhile.
  class ValueScope {
  public:
    explicit ValueScope(NodeArena* arena) noexcept;
    ~ValueScope();
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

  private:
    NodeArena* m_previous;
    NodeArena* m_building = nullptr;  // the arena this scope counts references of, if any
  };

  // While one lives, the references this thread gives back to built arenas are counted here
  // and given back together, one atomic step per arena, when it ends (or when the thread
  // turns to another arena). A teardown gives back one for every node and value it frees.
  // Holding them only puts off an arena's end, never brings it forward: the shared count
  // stays above the true one meanwhile, so no thread frees the arena early. A scope inside
  // another adds to the outer one.
  class ReleaseScope {
  public:
    ReleaseScope() noexcept;
    ~ReleaseScope();
    ReleaseScope(const ReleaseScope&) = delete;
    ReleaseScope& operator=(const ReleaseScope&) = delete;

  private:
    bool m_outermost;
  };

private:
  // At the start of every chunk.
  struct ChunkHeader {
    ChunkHeader* next;
    NodeArena* arena;
  };
  NodeArena() noexcept = default;
  // allocate() when the current chunk has no room left: a new chunk, aligned for anything.
  void* allocateInNewChunk(std::size_t size);
  ~NodeArena();
  // release() of an arena that this thread holds no references back for.
  void releaseShared() noexcept;
  // Gives back n references at once; frees the arena when they were the last.
  void giveBack(std::size_t n) noexcept;
  // Folds the references counted while building into the shared count.
  void endBuilding() noexcept;

  // The references a ReleaseScope of this thread holds back, all of one arena (null while no
  // scope lives). Read in line above: a teardown gives back one per node and value.
  struct HeldReleases {
    NodeArena* arena;
    std::size_t count;
    bool active;
  };
  static inline constinit thread_local HeldReleases s_held{nullptr, 0, false};
  // The arena of the innermost ValueScope of this thread.
  static inline constinit thread_local NodeArena* s_scopeArena = nullptr;

  std::atomic<std::size_t> m_references{1};
  // Taken less given back while building: negative when more were given back than taken.
  std::ptrdiff_t m_buildingReferences = 0;
  bool m_building = false;
  ChunkHeader* m_chunks = nullptr;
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

// The same, for allocations made while a ValueScope of the arena lives, but storing nothing:
// each allocation finds its arena again from its chunk (NodeArena::owning). A node's shared
// pointer control block is then 8 bytes smaller, for every element and text of a part.
template <class T>
class ScopeArenaAllocator {
public:
  using value_type = T;
  using is_always_equal = std::true_type;

  ScopeArenaAllocator() noexcept = default;
  template <class U>
  ScopeArenaAllocator(const ScopeArenaAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(NodeArena::allocateInScope(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t) noexcept { NodeArena::owning(p)->release(); }

  template <class U>
  bool operator==(const ScopeArenaAllocator<U>&) const noexcept {
    return true;
  }
};

// A node carved from arena: through the allocator that stores nothing when arena is this
// thread's scope arena (a parse), else through one that keeps the arena.
template <class T, class... Args>
std::shared_ptr<T> makeArenaNode(NodeArena* arena, Args&&... args) {
  if (arena != nullptr && arena == NodeArena::scopeArena())
    return std::allocate_shared<T>(ScopeArenaAllocator<T>(), std::forward<Args>(args)...);
  return std::allocate_shared<T>(NodeArenaAllocator<T>(arena), std::forward<Args>(args)...);
}

// The allocator of attribute values and text (see NodeArena::allocateValue); all are equal,
// since each block of room knows its own origin.
template <class T>
class ValueAllocator {
public:
  using value_type = T;
  using is_always_equal = std::true_type;

  ValueAllocator() noexcept = default;
  template <class U>
  ValueAllocator(const ValueAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(NodeArena::allocateValue(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { NodeArena::freeValue(p); }
  std::size_t max_size() const noexcept { return NodeArena::kMaxValueBytes / sizeof(T); }

  template <class U>
  bool operator==(const ValueAllocator<U>&) const noexcept {
    return true;
  }
};

// The string of attribute values and text. A parse takes their room from the tree's node
// arena, since a part holds about one value per element and a text per run, most longer than
// a string keeps in place; otherwise it is a u16string in all but its allocator.
using ArenaString = std::basic_string<char16_t, std::char_traits<char16_t>, ValueAllocator<char16_t>>;

}  // namespace Parsers
