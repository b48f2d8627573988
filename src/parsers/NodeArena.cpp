// NodeArena.cpp - the chunks of a node arena.
#include "parsers/NodeArena.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace Parsers {
namespace {

// Chunks are large enough that they cost few heap calls, small enough that a small part
// wastes little of its last one.
//
// They come in runs of one heap block each, a chunk longer than the run, so that its chunks
// can start at multiples of kChunkBytes; the slack around them is never touched, so it costs
// no memory, only address space. (An aligned request instead leaves the heap a hole on either
// side of each chunk, pages that the heap touches and fragments.) An arena's runs grow from
// one chunk to kMaxRunChunks, so that a small part's tree takes one chunk and a large one
// little slack. A run's first chunk holds, after the chunk header, its RunInfo.
struct RunInfo {
  void* block;           // the heap block the run lies in
  std::size_t chunks;    // in the run
  std::size_t used;      // handed out so far
};
constexpr std::size_t kMaxRunChunks = 64;

RunInfo LoadRun(const void* first) noexcept {
  RunInfo run;
  std::memcpy(&run, static_cast<const std::byte*>(first) + sizeof(void*) * 2, sizeof run);
  return run;
}

void StoreRun(void* first, const RunInfo& run) noexcept {
  std::memcpy(static_cast<std::byte*>(first) + sizeof(void*) * 2, &run, sizeof run);
}

// The runs of ended arenas, kept for the next arenas (the next part, the next import): their
// pages are mapped already, where fresh ones cost a page fault each. Bounded (4 MiB of
// chunks), so that a large part's tree goes back to the heap; shared by all threads, under a
// lock held for one push or pop (a spin lock, as not every toolchain the library builds with
// has std::mutex).
class KeptRuns {
public:
  static constexpr std::size_t kMaxChunks = 64;

  // A kept run's block and chunk count; a null block when none is kept.
  std::pair<void*, std::size_t> take() noexcept {
    lock();
    std::pair<void*, std::size_t> run{nullptr, 0};
    if (m_count != 0) {
      run = m_runs[--m_count];
      m_chunks -= run.second;
    }
    unlock();
    return run;
  }
  // False when the run does not fit the bound: the caller frees it.
  bool keep(void* block, std::size_t chunks) noexcept {
    lock();
    const bool kept = m_count < kMaxChunks && chunks <= kMaxChunks - m_chunks;
    if (kept) {
      m_runs[m_count++] = {block, chunks};
      m_chunks += chunks;
    }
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
  std::size_t m_count = 0;   // runs kept
  std::size_t m_chunks = 0;  // their chunks
  std::pair<void*, std::size_t> m_runs[kMaxChunks];
};

// Never destroyed: arenas kept in statics may end after it would have.
KeptRuns& Kept() {
  static KeptRuns* const kept = new KeptRuns();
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
    const RunInfo run = LoadRun(m_chunks);
    if (!Kept().keep(run.block, run.chunks)) ::operator delete(run.block);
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
  constexpr std::size_t align = alignof(std::max_align_t);
  constexpr std::size_t chunkHeader = (sizeof(ChunkHeader) + align - 1) & ~(align - 1);
  constexpr std::size_t runHeader = (sizeof(ChunkHeader) + sizeof(RunInfo) + align - 1) & ~(align - 1);
  static_assert(sizeof(ChunkHeader) == sizeof(void*) * 2);
  std::byte* chunk;
  std::size_t header = chunkHeader;
  RunInfo run{};
  if (m_chunks != nullptr) run = LoadRun(m_chunks);
  if (run.used < run.chunks) {
    // The next chunk of the current run: its header only names the arena.
    chunk = reinterpret_cast<std::byte*>(m_chunks) + run.used * kChunkBytes;
    ++run.used;
    StoreRun(m_chunks, run);
    auto* h = reinterpret_cast<ChunkHeader*>(chunk);
    h->next = nullptr;
    h->arena = this;
  } else {
    auto [block, chunks] = Kept().take();
    if (block == nullptr) {
      chunks = run.chunks == 0 ? 1 : std::min(2 * run.chunks, kMaxRunChunks);
      block = ::operator new((chunks + 1) * kChunkBytes);
    }
    const auto at = (reinterpret_cast<std::uintptr_t>(block) + kChunkBytes - 1) & ~std::uintptr_t(kChunkBytes - 1);
    chunk = reinterpret_cast<std::byte*>(at);
    auto* h = reinterpret_cast<ChunkHeader*>(chunk);
    h->next = m_chunks;
    h->arena = this;
    m_chunks = h;
    StoreRun(chunk, RunInfo{block, chunks, 1});
    header = runHeader;
  }
  std::byte* const room = chunk + header;
  m_next = room + size;
  m_end = chunk + kChunkBytes;
  return room;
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
