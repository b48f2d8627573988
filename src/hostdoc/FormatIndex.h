// FormatIndex.h - finds a record of a story's format table by its bytes without a search of
// the whole table. The table stays a plain vector that other code edits directly, so the
// index trusts itself only while the table keeps the storage and size it last saw, checks
// every hit against the table, and rebuilds itself from the table otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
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
    // A few records are searched faster than one is hashed.
    if (table.size() <= kSearchLimit) {
      m_data = nullptr;
      return static_cast<std::size_t>(std::find(table.begin(), table.end(), record) - table.begin());
    }
    if (!InSync(table)) Rebuild(table);
    auto it = m_first.find(record);
    if (it == m_first.end()) return table.size();
    if (it->second < table.size() && table[it->second] == record) return it->second;
    // Edited under the index without a change of size: the table itself answers.
    Rebuild(table);
    it = m_first.find(record);
    return it == m_first.end() ? table.size() : it->second;
  }

  // The table's last record was just appended, after a Find that did not find it.
  void Appended(const std::vector<Record>& table) {
    if (table.size() <= kSearchLimit) return;
    if (m_data == nullptr || m_size + 1 != table.size()) {
      Rebuild(table);
      return;
    }
    m_first.emplace(table.back(), table.size() - 1);
    m_data = table.data();
    m_size = table.size();
  }

  // A record was changed in place: the next Find reads the table again.
  void Invalidate() noexcept { m_data = nullptr; }

private:
  static constexpr std::size_t kSearchLimit = 16;

  struct Hash {
    std::size_t operator()(const Record& r) const noexcept {
      return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(r.data()), N));
    }
  };

  bool InSync(const std::vector<Record>& table) const noexcept {
    return m_data != nullptr && m_data == table.data() && m_size == table.size();
  }

  void Rebuild(const std::vector<Record>& table) {
    m_first.clear();
    for (std::size_t i = 0; i < table.size(); ++i) m_first.emplace(table[i], i);  // keeps the first
    m_data = table.data();  // null for a table without storage: rebuilt, at no cost, next time
    m_size = table.size();
  }

  std::unordered_map<Record, std::size_t, Hash> m_first;
  const Record* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace ql
