// ParamBlock.h - a host parameter block for the import tests, its fields at their
// unaligned offsets.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "import/core/HostParameters.h"

namespace ql::test {

class ParamBlock {
public:
  ParamBlock() { m_bytes.fill(0); }
  void* Data() { return m_bytes.data(); }
  template <class T>
  void Put(std::size_t at, T v) { std::memcpy(m_bytes.data() + at, &v, sizeof v); }
  void PutString(std::size_t at, const char16_t* s) { Put<std::uint64_t>(at, reinterpret_cast<std::uintptr_t>(s)); }
  template <class T>
  T Get(std::size_t at) const {
    T v;
    std::memcpy(&v, m_bytes.data() + at, sizeof v);
    return v;
  }

private:
  std::array<std::uint8_t, params::kBlockSize + 8> m_bytes;
};

}  // namespace ql::test
