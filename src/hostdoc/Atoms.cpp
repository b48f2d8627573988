// Atoms.cpp - interning, lookup and serialisation of the string table.
#include "hostdoc/Atoms.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"

namespace ql {

namespace {

std::size_t Hash(const std::u16string& s) { return std::hash<std::u16string_view>{}(s); }

}  // namespace

std::uint32_t Atoms::Search(const std::u16string& s, std::size_t* slot) const {
  *slot = 0;
  if (m_slots.empty()) return 0;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = Hash(s) & mask;; i = (i + 1) & mask) {
    const std::uint32_t id = m_slots[i];
    if (id == 0) {
      *slot = i;
      return 0;
    }
    if (m_strings[id - 1] == s) return id;
  }
}

std::uint32_t Atoms::Add(const std::u16string& s) {
  if (s.empty()) return 0;
  std::size_t slot = 0;
  if (const std::uint32_t id = Search(s, &slot)) return id;
  const std::uint64_t grown = std::uint64_t(m_bytes) + 2 * std::uint64_t(s.size()) + 2;
  // Ids and the byte total travel as u32: a table beyond that has no representation.
  if (grown > std::numeric_limits<std::uint32_t>::max() || m_strings.size() >= std::numeric_limits<std::uint32_t>::max())
    ThrowInternalError();
  // Room first, so that nothing below can throw halfway; grown geometrically, since an exact
  // reserve would move every string at every addition. The slots stay at most half full.
  if (m_strings.size() == m_strings.capacity()) m_strings.reserve(std::max<std::size_t>(8, m_strings.size() * 2));
  const bool grow = 2 * (m_strings.size() + 1) > m_slots.size();
  const std::size_t slots = grow ? std::max<std::size_t>(16, m_slots.size() * 2) : m_slots.size();
  std::vector<std::uint32_t> spare;
  if (grow) spare.reserve(slots);
  m_strings.push_back(s);
  const auto id = static_cast<std::uint32_t>(m_strings.size());
  if (grow) {
    spare.assign(slots, 0);
    const std::size_t mask = slots - 1;
    for (std::uint32_t k = 1; k <= id; ++k) {
      std::size_t i = Hash(m_strings[k - 1]) & mask;
      while (spare[i] != 0) i = (i + 1) & mask;
      spare[i] = k;
    }
    m_slots.swap(spare);
  } else {
    m_slots[slot] = id;
  }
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
  std::size_t slot = 0;
  return Search(s, &slot);
}

const std::vector<std::uint32_t>& Atoms::Order() const {
  if (m_ordered != m_strings.size() || m_order.size() != m_strings.size()) {
    // Plain lexicographic order by unsigned 16-bit code unit, the shorter string first at
    // equal prefixes; char16_t compares unsigned, so the standard comparison is exactly that.
    m_order.resize(m_strings.size());
    for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<std::uint32_t>(i);
    std::sort(m_order.begin(), m_order.end(), [this](std::uint32_t a, std::uint32_t b) { return m_strings[a] < m_strings[b]; });
    m_ordered = m_strings.size();
  }
  return m_order;
}

std::uint32_t Atoms::Reset() {
  m_order.clear();
  m_ordered = 0;
  m_slots.clear();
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
