// FormatIndex.h - finds a record of a story's format table by its bytes without a search of
// the whole table. The table stays a plain vector that other code edits directly, so the
// index trusts itself only while the table keeps the storage and size it last saw, checks
// every hit against the table, and rebuilds itself from the table otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace ql {

template <std::size_t N>
class FormatIndex {
public:
  using Record = std::array<std::uint8_t, N>;

  // The 0-based position of the first record of table equal to record, as a search from the
  // front finds it; table.size() when there is none.
  std::size_t Find(const std::vector<Record>& table, const Record& record) {
    if (!InSync(table)) Rebuild(table);
    // The records found last are tried first: runs in a row mostly share a few formats, and
    // while the table has only grown at its end since those were found, each is still the
    // first of its bytes.
    for (const std::size_t last : m_last)
      if (last < table.size() && Equal(table[last], record)) return last;
    std::size_t found = table.size();
    if (table.size() <= kSearchLimit) {
      // A few records are searched faster than one is hashed.
      found = 0;
      while (found < table.size() && !Equal(table[found], record)) ++found;
    } else if (auto it = m_first.find(record); it != m_first.end()) {
      if (it->second < table.size() && table[it->second] == record) {
        found = it->second;
      } else {
        // Edited under the index without a change of size: the table itself answers.
        Rebuild(table);
        it = m_first.find(record);
        if (it != m_first.end()) found = it->second;
      }
    }
    if (found < table.size()) Remember(found);
    return found;
  }

  // The table's last record was just appended, after a Find that did not find it.
  void Appended(const std::vector<Record>& table) {
    if (m_data == nullptr || m_size + 1 != table.size() || table.size() == kSearchLimit + 1) {
      Rebuild(table);
    } else {
      if (table.size() > kSearchLimit) m_first.emplace(table.back(), table.size() - 1);
      m_data = table.data();
      m_size = table.size();
    }
    // No record before it is equal: it is the first of its bytes.
    Remember(table.size() - 1);
  }

  // A record was changed in place: the next Find reads the table again.
  void Invalidate() noexcept { m_data = nullptr; }

private:
  static constexpr std::size_t kSearchLimit = 16;
  static constexpr std::size_t kNone = ~std::size_t(0);

  // Each 8 bytes weighed by a different odd factor: records differing in one field differ
  // in the hash, and the products, independent of one another, are quick to make.
  struct Hash {
    std::size_t operator()(const Record& r) const noexcept {
      std::uint64_t h = 0;
      std::size_t at = 0;
      for (; at + 8 <= N; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, r.data() + at, 8);
        h += w * (0x9E3779B97F4A7C15ull + 2 * at);
      }
      std::uint64_t rest = 0;
      std::memcpy(&rest, r.data() + at, N - at);
      h += rest * 0xC2B2AE3D27D4EB4Full;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };

  // Formats mostly differ in their first bytes (height, weight, slant, charset): those are
  // compared in place before the library compares the rest.
  static bool Equal(const Record& a, const Record& b) noexcept {
    if constexpr (N >= 16) {
      std::uint64_t x[2], y[2];
      std::memcpy(x, a.data(), 16);
      std::memcpy(y, b.data(), 16);
      if (((x[0] ^ y[0]) | (x[1] ^ y[1])) != 0) return false;
    }
    return a == b;
  }

  bool InSync(const std::vector<Record>& table) const noexcept {
    return m_data != nullptr && m_data == table.data() && m_size == table.size();
  }

  void Remember(std::size_t found) noexcept {
    if (m_last[0] == found) return;
    m_last[1] = m_last[0];
    m_last[0] = found;
  }

  // A small table is searched, not indexed.
  void Rebuild(const std::vector<Record>& table) {
    if (!m_first.empty()) m_first.clear();
    m_last = {kNone, kNone};
    if (table.size() > kSearchLimit)
      for (std::size_t i = 0; i < table.size(); ++i) m_first.emplace(table[i], i);  // keeps the first
    m_data = table.data();  // null for a table without storage: rebuilt, at no cost, next time
    m_size = table.size();
  }

  std::unordered_map<Record, std::size_t, Hash> m_first;
  std::array<std::size_t, 2> m_last{kNone, kNone};  // the records found last, the latest first
  const Record* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace ql
