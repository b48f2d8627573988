// SecureBuffer.h - the one storage of protection secrets (password copies, key texts,
// digests, salts, the record's texts and bytes): always on the heap, never in a small
// inline buffer, and zeroed before every release and every move to a larger block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "platform/Crypto.h"

namespace ql {

// Where secure blocks come from. Tests put in an allocator that checks what is released.
struct SecureAllocator {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* block, std::size_t bytes);  // the block is zero when this is called
};
// Header-only, like the rest of this file: the importer holds secure buffers, and suites that
// build an importer without the protection library still link.
namespace secure_detail {
inline void* DefaultAllocate(std::size_t bytes) { return std::malloc(bytes); }
inline void DefaultRelease(void* block, std::size_t) { std::free(block); }
inline constexpr SecureAllocator kDefaultAllocator{DefaultAllocate, DefaultRelease};
inline const SecureAllocator* g_allocator = &kDefaultAllocator;
}  // namespace secure_detail

// Installs an allocator (null restores the default) and returns the previous one.
inline const SecureAllocator* SetSecureAllocator(const SecureAllocator* allocator) noexcept {
  return std::exchange(secure_detail::g_allocator, allocator ? allocator : &secure_detail::kDefaultAllocator);
}
inline void* SecureAllocate(std::size_t bytes) {
  void* block = secure_detail::g_allocator->allocate(bytes);
  if (!block) throw std::bad_alloc();
  return block;
}
// Zeroes the block, then gives it back.
inline void SecureRelease(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  platform::SecureZero(block, bytes);
  secure_detail::g_allocator->release(block, bytes);
}

template <class T>
class SecureBuffer {
public:
  SecureBuffer() = default;
  explicit SecureBuffer(std::basic_string_view<T> v) { Assign(v.data(), v.size()); }
  SecureBuffer(const T* p, std::size_t n) { Assign(p, n); }
  SecureBuffer(const SecureBuffer& o) { Assign(o.m_data, o.m_size); }
  SecureBuffer(SecureBuffer&& o) noexcept
      : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0)),
        m_capacity(std::exchange(o.m_capacity, 0)) {}
  SecureBuffer& operator=(const SecureBuffer& o) {
    if (this != &o) Assign(o.m_data, o.m_size);
    return *this;
  }
  SecureBuffer& operator=(SecureBuffer&& o) noexcept {
    if (this != &o) {
      Release();
      m_data = std::exchange(o.m_data, nullptr);
      m_size = std::exchange(o.m_size, 0);
      m_capacity = std::exchange(o.m_capacity, 0);
    }
    return *this;
  }
  ~SecureBuffer() { Release(); }

  T* data() noexcept { return m_data; }
  const T* data() const noexcept { return m_data; }
  std::size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  T& operator[](std::size_t i) noexcept { return m_data[i]; }
  const T& operator[](std::size_t i) const noexcept { return m_data[i]; }
  std::basic_string_view<T> View() const noexcept { return {m_data ? m_data : Empty(), m_size}; }
  bool operator==(const SecureBuffer& o) const noexcept { return View() == o.View(); }
  bool operator==(std::basic_string_view<T> v) const noexcept { return View() == v; }

  // Zeroes the contents; the block stays for reuse.
  void clear() noexcept {
    platform::SecureZero(m_data, m_size * sizeof(T));
    m_size = 0;
  }
  // Zeroes the whole block and gives it back.
  void Release() noexcept {
    if (m_data) SecureRelease(m_data, m_capacity * sizeof(T));
    m_data = nullptr;
    m_size = m_capacity = 0;
  }
  void Assign(const T* p, std::size_t n) {
    clear();
    Append(p, n);
  }
  void Assign(std::basic_string_view<T> v) { Assign(v.data(), v.size()); }
  void Append(const T* p, std::size_t n) {
    if (n == 0) return;
    // A source inside this buffer moves with it when the block is replaced.
    const bool inside = m_data && p >= m_data && p < m_data + m_capacity;
    const std::size_t offset = inside ? static_cast<std::size_t>(p - m_data) : 0;
    Reserve(m_size + n);
    if (inside) p = m_data + offset;
    std::memmove(m_data + m_size, p, n * sizeof(T));
    m_size += n;
  }
  void Append(std::basic_string_view<T> v) { Append(v.data(), v.size()); }
  void Append(T c) { Append(&c, 1); }
  // New elements are zero; cut elements are zeroed.
  void Resize(std::size_t n) {
    if (n < m_size) {
      platform::SecureZero(m_data + n, (m_size - n) * sizeof(T));
    } else if (n > m_size) {
      Reserve(n);
      std::memset(m_data + m_size, 0, (n - m_size) * sizeof(T));
    }
    m_size = n;
  }

private:
  static const T* Empty() noexcept {
    static const T nothing{};
    return &nothing;
  }
  void Reserve(std::size_t n) {
    if (n <= m_capacity) return;
    if (n > (std::size_t(1) << 30) / sizeof(T)) throw std::bad_alloc();
    const std::size_t capacity = std::max<std::size_t>({n, m_capacity * 2, 16});
    T* block = static_cast<T*>(SecureAllocate(capacity * sizeof(T)));
    if (m_size) std::memcpy(block, m_data, m_size * sizeof(T));
    if (m_data) SecureRelease(m_data, m_capacity * sizeof(T));
    m_data = block;
    m_capacity = capacity;
  }

  T* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

using SecureBytes = SecureBuffer<std::uint8_t>;
using SecureText = SecureBuffer<char16_t>;

}  // namespace ql
