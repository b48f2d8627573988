// HostParameterBlock.cpp - field access to the host parameter block.
#include "frame/HostParameterBlock.h"

#include <cstring>

#include "frame/PointerChecks.h"

namespace ql {
namespace {

// A longer location string than this is not a path the host means.
constexpr std::size_t kMaxStringUnits = 32767;

// The type of out sets how many bytes are checked and read, so the public readers differ only in
// their parameter type.
template <class T>
bool ReadField(const void* block, std::size_t offset, T& out) noexcept {
  if (!block) return false;
  const auto* at = static_cast<const std::uint8_t*>(block) + offset;
  if (IsReadable(at, sizeof(T)) != 0) return false;
  T value = 0;
  // Assembles the value byte by byte, lowest first, so neither alignment nor the processor's byte
  // order matters: 34 12 gives 0x1234.
  for (std::size_t i = 0; i < sizeof(T); ++i) value = T(value | T(at[i]) << (8 * i));
  out = value;
  return true;
}

// Mirror of ReadField: the whole field is checked before its first byte is stored, so a refused
// write changes nothing.
template <class T>
bool WriteField(void* block, std::size_t offset, T value) noexcept {
  if (!block) return false;
  auto* at = static_cast<std::uint8_t*>(block) + offset;
  if (IsWritable(at, sizeof(T)) != 0) return false;
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

}  // namespace

bool ReadParamU16(const void* block, std::size_t offset, std::uint16_t& out) noexcept {
  return ReadField(block, offset, out);
}
bool ReadParamU32(const void* block, std::size_t offset, std::uint32_t& out) noexcept {
  return ReadField(block, offset, out);
}
bool ReadParamU64(const void* block, std::size_t offset, std::uint64_t& out) noexcept {
  return ReadField(block, offset, out);
}
bool WriteParamU16(void* block, std::size_t offset, std::uint16_t value) noexcept {
  return WriteField(block, offset, value);
}
bool WriteParamU32(void* block, std::size_t offset, std::uint32_t value) noexcept {
  return WriteField(block, offset, value);
}
bool WriteParamU64(void* block, std::size_t offset, std::uint64_t value) noexcept {
  return WriteField(block, offset, value);
}

// Not noexcept, unlike the other accessors, because building the result may allocate.
std::u16string ReadParamString(const void* block, std::size_t offset) {
  std::uint64_t pointer = 0;
  if (!ReadField(block, offset, pointer) || pointer == 0) return {};
  const auto* text = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(pointer));
  // The extra unit leaves room for the NUL of a string of exactly 32767 units. The division drops
  // an odd last byte.
  const std::size_t readable = ReadableExtent(text, (kMaxStringUnits + 1) * sizeof(char16_t)) / sizeof(char16_t);
  std::size_t n = 0;
  while (n < readable) {
    char16_t unit;
    std::memcpy(&unit, text + n, sizeof unit);  // host strings need not be aligned
    if (unit == 0) break;
    ++n;
  }
  // Also catches a string over the limit and an extent of 0, where the loop never ran.
  if (n == readable) return {};  // no terminator in readable memory
  std::u16string out(n, u'\0');
  std::memcpy(out.data(), text, n * sizeof(char16_t));
  return out;
}

}  // namespace ql
