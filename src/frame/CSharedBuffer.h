// CSharedBuffer.h - a growable byte buffer whose copies share one storage until one of
// them is resized (copy-on-write), with reserved growth and an optional wipe on release.
// Host records, text blocks, pictures and object data are built and passed around in it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ql {

template <class T>
struct array_deleter {
  void operator()(T* p) const noexcept { delete[] p; }
};

using SharedByteStorage = std::shared_ptr<unsigned char>;

// The shared storage for a block made with array new (use count 1). When the control
// block cannot be made, the block is array-deleted and bad_alloc propagates.
SharedByteStorage MakeSharedByteArray(unsigned char* block);

class CSharedBuffer {
public:
  // Bits of Flags().
  static constexpr std::uint32_t kWipe = 1;  // the last owner zeroes the storage before it goes

  // Bits of the flags passed to Resize (the call may add kZeroContent to them).
  static constexpr std::uint32_t kZeroTail = 1;          // bytes beyond the kept content are zeroed
  static constexpr std::uint32_t kZeroContent = 2;       // the old content is zeroed, not kept
  static constexpr std::uint32_t kShrinkStorage = 4;     // shrinking replaces the storage by an exact one
  static constexpr std::uint32_t kContentNotNeeded = 8;  // nothing is copied into new storage

  CSharedBuffer() noexcept = default;
  // Shares src's storage (CopyConstruct): one more reference, the same fields.
  CSharedBuffer(const CSharedBuffer& src) noexcept;
  CSharedBuffer(CSharedBuffer&& src) noexcept;
  CSharedBuffer& operator=(const CSharedBuffer& src);
  CSharedBuffer& operator=(CSharedBuffer&& src) noexcept { return MoveAssign(src); }
  ~CSharedBuffer();

  // Sets the content length, reallocating or unsharing as needed; returns Data().
  // Throws bad_alloc; without kZeroContent or kContentNotNeeded a failed allocation
  // leaves the buffer as it was.
  std::uint8_t* Resize(std::uint64_t newSize, std::uint32_t& flags);
  std::uint8_t* Resize(std::uint64_t newSize, std::uint32_t&& flags) { return Resize(newSize, flags); }
  // Exactly n bytes copied from `bytes` (n 0 empties the buffer); returns Data().
  std::uint8_t* Assign(const void* bytes, std::uint64_t n);
  // Takes src's storage and fields; src is left empty with growth and flags 0.
  CSharedBuffer& MoveAssign(CSharedBuffer& src) noexcept;
  // Releases the storage (wiping it first when kWipe is set and no copy shares it);
  // every field but the growth becomes 0.
  void Clear() noexcept;
  bool IsUnique() const noexcept { return !m_storage || m_storage.use_count() < 2; }
  // Makes a block from array new the storage, releasing the previous one; the content
  // is the first `size` of its `capacity` bytes.
  void AttachStorage(std::uint8_t* block, std::uint64_t size, std::uint64_t capacity);

  std::uint8_t* Data() noexcept { return m_data; }
  const std::uint8_t* Data() const noexcept { return m_data; }
  std::uint64_t Size() const noexcept { return m_size; }
  std::uint64_t Capacity() const noexcept { return m_capacity; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {m_data, static_cast<std::size_t>(m_size)}; }
  std::uint64_t Growth() const noexcept { return m_growth; }
  void SetGrowth(std::uint64_t growth) noexcept { m_growth = growth; }
  std::uint32_t Flags() const noexcept { return m_flags; }
  void SetFlags(std::uint32_t flags) noexcept { m_flags = flags; }

private:
  void ReleaseStorage(bool keepFlags) noexcept;
  void ReplaceStorage(SharedByteStorage storage, std::uint64_t capacity) noexcept;

  SharedByteStorage m_storage;
  std::uint8_t* m_data = nullptr;
  std::uint64_t m_size = 0;
  std::uint64_t m_capacity = 0;
  std::uint64_t m_growth = 0;
  std::uint32_t m_flags = 0;
};

}  // namespace ql
