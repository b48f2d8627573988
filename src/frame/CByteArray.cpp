// CByteArray.cpp - owned zero-filled byte array.
#include "frame/CByteArray.h"

#include <new>

namespace ql {

// Replaces the owned block with a zero-filled one.
std::uint8_t* CByteArray::Allocate(std::uint64_t size) {
  if (size == 0) {
    m_data.reset();
    m_size = 0;
    return nullptr;
  }
  if (size > static_cast<std::uint64_t>(SIZE_MAX)) throw std::bad_alloc();
  // The new block is made before reset deletes the old one, so a throw changes nothing.
  m_data.reset(new std::uint8_t[static_cast<std::size_t>(size)]());
  m_size = size;
  return m_data.get();
}

}  // namespace ql
