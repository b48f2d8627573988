// ProtectionTables.h - the name tables of w:documentProtection and the hash algorithms the
// protection knows, with what completion fills in for each and what the hash engine serves.
// Every name table is sorted by UTF-16 code unit for bisection.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/SortedTable.h"

namespace ql {

struct ProtectionNameRow {
  const char16_t* name;
};
inline constexpr ProtectionNameRow kEditKindNames[] = {{u"comments"}, {u"forms"}, {u"none"}, {u"readOnly"}, {u"trackedChanges"}};
inline constexpr ProtectionNameRow kProviderTypeNames[] = {{u"custom"}, {u"rsaAES"}, {u"rsaFull"}};
inline constexpr ProtectionNameRow kAlgorithmClassNames[] = {{u"custom"}, {u"hash"}};
inline constexpr ProtectionNameRow kAlgorithmTypeNames[] = {{u"custom"}, {u"typeAny"}};

struct HashAlgorithmRow {
  const char16_t* name;
  std::uint32_t sid;
  std::uint32_t digestLength;  // 0: the algorithm gives no digest of a known size
  std::int32_t providerType;   // index in kProviderTypeNames; -1 none
  std::uint32_t platformProvider;  // provider type of the hash engine; 0: refused
  std::uint32_t algId;             // the hash engine's identifier; 0: refused
};
inline constexpr HashAlgorithmRow kHashAlgorithms[] = {
    {u"HMAC", 9, 0, -1, 0, 0},          {u"MAC", 5, 0, -1, 0, 0},
    {u"MD2", 1, 16, 2, 1, 0x8001},      {u"MD4", 2, 16, 2, 1, 0x8002},
    {u"MD5", 3, 16, 2, 1, 0x8003},      {u"RIPEMD-128", 6, 16, -1, 0, 0},
    {u"RIPEMD-160", 7, 20, -1, 0, 0},   {u"SHA-1", 4, 20, 2, 1, 0x8004},
    {u"SHA-256", 12, 32, 1, 24, 0x800C}, {u"SHA-384", 13, 48, 1, 24, 0x800D},
    {u"SHA-512", 14, 64, 1, 24, 0x800E}, {u"WHIRLPOOL", 0, 64, -1, 0, 0},
};
inline constexpr std::int32_t kSha512Index = 10;
inline constexpr std::int32_t kHashAlgorithmCount = 12;

// The algorithm index of a cryptAlgorithmSid (1 to 14); -1 for none.
constexpr std::int32_t AlgorithmIndexForSid(std::uint32_t sid) noexcept {
  constexpr std::int8_t kBySid[15] = {-1, 2, 3, 4, 7, 1, 5, 6, -1, 0, -1, -1, 8, 9, 10};
  return sid < 15 ? kBySid[sid] : -1;
}
// The SIDs w:documentProtection may carry.
constexpr bool IsAcceptedSid(std::int64_t sid) noexcept {
  return (sid >= 1 && sid <= 7) || sid == 9 || (sid >= 12 && sid <= 14);
}

// The row of a name in one of the tables above; -1 when absent (an empty name included).
template <class Row, std::size_t N>
std::int32_t FindProtectionName(const Row (&table)[N], std::u16string_view name) noexcept {
  if (name.empty()) return -1;
  const std::uint32_t row = FindInSortedTable(name.data(), table, sizeof(Row), N, static_cast<std::int64_t>(name.size()));
  return row == kNotFound ? -1 : static_cast<std::int32_t>(row);
}

}  // namespace ql
