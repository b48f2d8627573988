// CByteArray.h - a plain owned, zero-filled byte array (scratch space and stream copies).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ql {

class CByteArray {
public:
  CByteArray() noexcept = default;
  CByteArray(CByteArray&&) noexcept = default;
  CByteArray& operator=(CByteArray&&) noexcept = default;

  // Replaces the array by a new zero-filled one of `size` bytes and returns it; size 0
  // frees the array and returns null. Throws bad_alloc (the old array is then kept).
  std::uint8_t* Allocate(std::uint64_t size);

  std::uint8_t* Data() noexcept { return m_data.get(); }
  const std::uint8_t* Data() const noexcept { return m_data.get(); }
  std::uint64_t Size() const noexcept { return m_size; }
  std::span<std::uint8_t> Bytes() noexcept { return {m_data.get(), static_cast<std::size_t>(m_size)}; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {m_data.get(), static_cast<std::size_t>(m_size)}; }

private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::uint64_t m_size = 0;
};

}  // namespace ql
