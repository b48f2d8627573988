// GlobalMemory.cpp - our own global memory with the Windows contract.
// Fixed blocks are their own handle; movable blocks get a distinct handle with a lock
// count. Every live handle is in one table, so a stale or foreign value is refused.
#include "platform/GlobalMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace ql::platform {
namespace {

struct Block {
  void* data = nullptr;
  std::size_t size = 0;
  std::uint32_t locks = 0;
  bool movable = false;
};

// Distinct addresses for movable handles: each one is a heap cell that never holds data.
struct HandleCell {
  unsigned char unused;
};

struct Table {
  std::mutex lock;
  std::unordered_map<void*, Block> blocks;
};

Table& TheTable() {
  static Table table;
  return table;
}

std::atomic<std::uint32_t> g_failAfter{0};

// No machine this runs on can back a larger block; refusing it up front keeps an absurd
// request from reaching malloc.
constexpr std::size_t kMaxBlock = std::size_t(1) << 40;

bool InjectedFailure() {
  std::uint32_t n = g_failAfter.load();
  while (n != 0) {
    if (g_failAfter.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

}  // namespace

void FailGlobalAllocAfter(std::uint32_t n) noexcept { g_failAfter.store(n); }

QM_HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) noexcept {
  if (InjectedFailure() || bytes > kMaxBlock) return nullptr;
  const std::size_t allocated = bytes == 0 ? 1 : bytes;
  void* data = (flags & kGMEM_ZEROINIT) ? std::calloc(1, allocated) : std::malloc(allocated);
  if (!data) return nullptr;
  Block block{data, bytes, 0, (flags & kGMEM_MOVEABLE) != 0};
  void* handle = data;
  if (block.movable) {
    handle = new (std::nothrow) HandleCell;
    if (!handle) {
      std::free(data);
      return nullptr;
    }
  }
  try {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.blocks.emplace(handle, block);
  } catch (...) {
    if (block.movable) delete static_cast<HandleCell*>(handle);
    std::free(data);
    return nullptr;
  }
  return handle;
}

void* GlobalLock(QM_HGLOBAL h) noexcept {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(h);
  if (it == t.blocks.end()) return nullptr;
  if (it->second.movable) ++it->second.locks;
  return it->second.data;
}

bool GlobalUnlock(QM_HGLOBAL h) noexcept {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(h);
  if (it == t.blocks.end() || !it->second.movable || it->second.locks == 0) return false;
  return --it->second.locks != 0;
}

QM_HGLOBAL GlobalFree(QM_HGLOBAL h) noexcept {
  Block block;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.blocks.find(h);
    if (it == t.blocks.end()) return h;
    block = it->second;
    t.blocks.erase(it);
  }
  std::free(block.data);
  if (block.movable) delete static_cast<HandleCell*>(h);
  return nullptr;
}

std::size_t GlobalSize(QM_HGLOBAL h) noexcept {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(h);
  return it == t.blocks.end() ? 0 : it->second.size;
}

}  // namespace ql::platform
