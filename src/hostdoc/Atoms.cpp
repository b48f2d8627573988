// Atoms.cpp - interning, lookup and serialisation of the string table.
#include "hostdoc/Atoms.h"

#include <algorithm>
#include <limits>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"

namespace ql {

namespace {

// Plain lexicographic order by unsigned 16-bit code unit, the shorter string first at
// equal prefixes; char16_t compares unsigned, so the standard comparison is exactly that.
int Compare(const std::u16string& a, const std::u16string& b) { return a.compare(b); }

}  // namespace

std::uint32_t Atoms::Search(const std::u16string& s, std::size_t* insertAt) const {
  std::int64_t lo = -1;
  std::int64_t hi = static_cast<std::int64_t>(m_order.size());
  while (hi - lo >= 2) {
    const std::int64_t mid = (lo + hi) / 2;
    const std::uint32_t pos = m_order[static_cast<std::size_t>(mid)];
    const int c = Compare(s, m_strings[pos]);
    if (c == 0) return pos + 1;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  *insertAt = static_cast<std::size_t>(hi);
  return 0;
}

std::uint32_t Atoms::Add(const std::u16string& s) {
  if (s.empty()) return 0;
  std::size_t at = 0;
  if (const std::uint32_t id = Search(s, &at)) return id;
  const std::uint64_t grown = std::uint64_t(m_bytes) + 2 * std::uint64_t(s.size()) + 2;
  // Ids and the byte total travel as u32: a table beyond that has no representation.
  if (grown > std::numeric_limits<std::uint32_t>::max() || m_strings.size() >= std::numeric_limits<std::uint32_t>::max())
    ThrowInternalError();
  // Room first, so that nothing below can throw halfway; grown geometrically, since an exact
  // reserve would move every string at every addition.
  if (m_strings.size() == m_strings.capacity()) m_strings.reserve(std::max<std::size_t>(8, m_strings.size() * 2));
  if (m_order.size() == m_order.capacity()) m_order.reserve(std::max<std::size_t>(8, m_order.size() * 2));
  m_strings.push_back(s);
  const auto id = static_cast<std::uint32_t>(m_strings.size());
  m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(at), id - 1);
  m_bytes = static_cast<std::uint32_t>(grown);
  return id;
}

std::uint32_t Atoms::Add(const char16_t* text, std::uint32_t maxLength) {
  if (!text) return 0;
  std::size_t n = 0;
  while ((maxLength == 0 || n < maxLength) && text[n] != u'\0') ++n;
  return Add(std::u16string(text, n));
}

std::uint32_t Atoms::Find(const std::u16string& s) const {
  if (s.empty()) return 0;
  std::size_t at = 0;
  return Search(s, &at);
}

std::uint32_t Atoms::Reset() {
  m_order.clear();
  m_strings.clear();
  m_bytes = 0;
  return Add(u".");
}

std::span<std::uint8_t> Atoms::Serialize(std::span<std::uint8_t> out) const {
  if (out.size() < m_bytes) ThrowInternalError();
  std::size_t at = 0;
  for (const auto& s : m_strings) {
    for (char16_t c : s) {
      le::PutU16(out, at, c);
      at += 2;
    }
    le::PutU16(out, at, 0);
    at += 2;
  }
  return out.subspan(at);
}

bool AtomById(const std::vector<std::u16string>& strings, std::uint32_t id, std::u16string* out) {
  if (id == 0 || id > strings.size()) {
    out->clear();
    return false;
  }
  *out = strings[id - 1];
  return true;
}

}  // namespace ql
