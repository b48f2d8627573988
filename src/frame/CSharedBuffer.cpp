// CSharedBuffer.cpp - copy-on-write byte buffer.
#include "frame/CSharedBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace ql {
namespace {

// A plain memset before the delete may be removed as a dead store; the volatile writes
// keep the wipe.
void Wipe(std::uint8_t* p, std::uint64_t n) noexcept {
  volatile std::uint8_t* v = p;
  for (std::uint64_t i = 0; i < n; ++i) v[i] = 0;
}

// The bytes are left uninitialised; callers copy into them or zero them.
SharedByteStorage AllocateStorage(std::uint64_t n) {
  if (n > static_cast<std::uint64_t>(SIZE_MAX)) throw std::bad_alloc();
  return MakeSharedByteArray(new unsigned char[static_cast<std::size_t>(n)]);
}

}  // namespace

// The deleter is needed because the default one for this pointer type would use plain delete on an
// array.
SharedByteStorage MakeSharedByteArray(unsigned char* block) {
  // The shared_ptr constructor applies the deleter to the block when it cannot make its
  // control block, then rethrows.
  return SharedByteStorage(block, array_deleter<unsigned char>());
}

// No bytes are copied. The wipe flag and growth travel along, so the wipe depends on the flag of
// whichever copy lets go last.
CSharedBuffer::CSharedBuffer(const CSharedBuffer& src) noexcept
    : m_storage(src.m_storage),
      m_data(src.m_data),
      m_size(src.m_size),
      m_capacity(src.m_capacity),
      m_growth(src.m_growth),
      m_flags(src.m_flags) {}

// The raw fields are reset explicitly, since moving the shared_ptr alone would leave src with a
// pointer to storage it no longer holds.
CSharedBuffer::CSharedBuffer(CSharedBuffer&& src) noexcept
    : m_storage(std::move(src.m_storage)),
      m_data(std::exchange(src.m_data, nullptr)),
      m_size(std::exchange(src.m_size, 0)),
      m_capacity(std::exchange(src.m_capacity, 0)),
      m_growth(std::exchange(src.m_growth, 0)),
      m_flags(std::exchange(src.m_flags, 0)) {}

CSharedBuffer& CSharedBuffer::operator=(const CSharedBuffer& src) {
  if (this != &src) {
    CSharedBuffer copy(src);
    MoveAssign(copy);
  }
  return *this;
}

// Goes through Clear because the deleter by itself would free the block without wiping it.
CSharedBuffer::~CSharedBuffer() { Clear(); }

CSharedBuffer& CSharedBuffer::MoveAssign(CSharedBuffer& src) noexcept {
  if (&src == this) return *this;
  Clear();
  m_storage = std::move(src.m_storage);
  m_data = m_storage.get();
  m_size = std::exchange(src.m_size, 0);
  m_capacity = std::exchange(src.m_capacity, 0);
  m_growth = std::exchange(src.m_growth, 0);
  m_flags = std::exchange(src.m_flags, 0);
  src.m_data = nullptr;
  return *this;
}

void CSharedBuffer::ReleaseStorage(bool keepFlags) noexcept {
  if (m_data) {
    // Tested before the reset, while the use count still includes this buffer. The wipe covers the
    // whole capacity, as bytes past the size may hold earlier content.
    if ((m_flags & kWipe) && IsUnique()) Wipe(m_data, m_capacity);
    m_storage.reset();
  }
  m_data = nullptr;
  m_size = 0;
  m_capacity = 0;
  if (!keepFlags) m_flags = 0;
}

void CSharedBuffer::Clear() noexcept { ReleaseStorage(false); }

// The old storage goes without losing its wipe: a buffer that holds secrets must not
// leave a copy in freed memory when it grows or shrinks.
void CSharedBuffer::ReplaceStorage(SharedByteStorage storage, std::uint64_t capacity) noexcept {
  // Shared storage is left intact, because other copies still read it.
  if (m_data && (m_flags & kWipe) && IsUnique()) Wipe(m_data, m_capacity);
  m_storage = std::move(storage);
  m_data = m_storage.get();
  m_capacity = capacity;
}

void CSharedBuffer::AttachStorage(std::uint8_t* block, std::uint64_t size, std::uint64_t capacity) {
  // Wrapping comes first, so if it throws the buffer keeps its old storage.
  SharedByteStorage storage = MakeSharedByteArray(block);
  ReplaceStorage(std::move(storage), capacity);
  m_size = size;
}

// Picks one of three paths: new storage when the capacity is too small or the storage is shared, a
// shrink when the size drops, or otherwise just a new length. With capacity 100 and growth 50, a
// resize to 120 allocates 170 bytes.
std::uint8_t* CSharedBuffer::Resize(std::uint64_t newSize, std::uint32_t& flags) {
  std::uint64_t newCapacity = 0;
  bool reallocate = false;
  if (newSize > m_capacity) {
    // Compares by subtraction, since newSize + m_growth could itself wrap.
    if (m_growth > UINT64_MAX - newSize) throw std::bad_alloc();
    newCapacity = newSize + m_growth;
    // Size 0 is left out because dropping the reference is enough; no private copy is needed.
    reallocate = true;
  } else if (newSize != 0 && !IsUnique()) {
    newCapacity = newSize;  // copy-on-write: this copy gets its own storage
    reallocate = true;
  }

  if (reallocate) {
    std::uint64_t kept = 0;
    // Releasing before allocating avoids holding both blocks at once, but if the allocation throws
    // the buffer is left empty.
    if (flags & (kZeroContent | kContentNotNeeded)) {
      // The content goes now; the owner's wipe choice stays for the new content.
      ReleaseStorage(true);
    } else {
      // The minimum matters when a shared buffer shrinks: going from 100 to 40 copies only 40
      // bytes.
      kept = std::min(m_size, newCapacity);
    }
    SharedByteStorage storage = AllocateStorage(newCapacity);
    if (kept) std::memcpy(storage.get(), m_data, static_cast<std::size_t>(kept));
    ReplaceStorage(std::move(storage), newCapacity);
    m_size = kept;
    if (flags & (kZeroTail | kZeroContent)) {
      // Runs to the capacity, so the growth reserve is zeroed too.
      std::memset(m_data + kept, 0, static_cast<std::size_t>(newCapacity - kept));
    }
  } else if (newSize < m_size) {
    if (newSize == 0) {
      Clear();
    } else {
      // A zeroed tail with no content to keep amounts to zeroing everything. The added bit is
      // visible in the caller's variable.
      if ((flags & kZeroTail) && (flags & kContentNotNeeded) && !(flags & kZeroContent)) flags |= kZeroContent;
      if (flags & kShrinkStorage) {
        if (flags & (kZeroContent | kContentNotNeeded)) {
          ReleaseStorage(true);
          SharedByteStorage storage = AllocateStorage(newSize);
          ReplaceStorage(std::move(storage), newSize);
          // ReleaseStorage set the size to 0, so it is restored here for the final memset to cover
          // the new block.
          m_size = newSize;
        } else {
          SharedByteStorage storage = AllocateStorage(newSize);
          std::memcpy(storage.get(), m_data, static_cast<std::size_t>(newSize));
          ReplaceStorage(std::move(storage), newSize);
        }
      } else if (flags & (kZeroTail | kZeroContent)) {
        // The storage stays, so the cut-off bytes are cleared in place: from 100 to 40, bytes 40
        // to 99.
        std::memset(m_data + newSize, 0, static_cast<std::size_t>(m_size - newSize));
      }
    }
  }

  // m_size is still the length before this call for in-place changes. After a reallocation with
  // kZeroContent it is 0, as the new block was already zeroed above.
  if ((flags & kZeroContent) && m_size != 0 && newSize != 0) std::memset(m_data, 0, static_cast<std::size_t>(m_size));
  m_size = newSize;
  return m_data;
}

// The source must not lie in this buffer, because Resize may release the storage before the copy.
// A smaller n gets an exact block, while a larger one that exceeds the capacity also gets the
// growth reserve.
std::uint8_t* CSharedBuffer::Assign(const void* bytes, std::uint64_t n) {
  std::uint32_t flags = kShrinkStorage | kContentNotNeeded;
  Resize(n, flags);
  if (n) std::memcpy(m_data, bytes, static_cast<std::size_t>(n));
  return m_data;
}

}  // namespace ql
