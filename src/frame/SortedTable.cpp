// SortedTable.cpp - the four bisection searches.
#include "frame/SortedTable.h"

#include <cstring>

#include "frame/TextServices.h"

namespace ql {
namespace {

// Negative, 0 or positive as key sorts before, equal to or after name.
template <class Fold>
int CompareToNul(const char16_t* key, const char16_t* name, Fold fold) noexcept {
  for (;; ++key, ++name) {
    const char16_t k = fold(*key), n = fold(*name);
    // The NUL takes part in the comparison, so a key that is a prefix of the name sorts before it:
    // "in" comes before "inch".
    if (k != n) return k < n ? -1 : 1;
    if (k == 0) return 0;
  }
}

int CompareCounted(const char16_t* key, const char16_t* name, std::uint64_t keyLength) noexcept {
  for (std::uint64_t i = 0; i < keyLength; ++i) {
    const char16_t k = key[i], n = name[i];
    // A name that ends inside the key differs here, its NUL against a unit of the key, so the name
    // is not read past its end.
    if (k != n) return k < n ? -1 : 1;
    if (k == 0) return 0;  // both end here (never at 0: empty keys do not get this far)
  }
  // The whole key matched. If the name goes on, the key sorts before it, so "c" does not find
  // "cm".
  return name[keyLength] == 0 ? 0 : -1;
}

template <class Compare>
std::uint32_t Bisect(std::uint32_t count, Compare compare) noexcept {
  // Both bounds are exclusive, so a count of 0 skips the loop. They are signed and 64 bits wide to
  // hold -1 as well as the largest count. With nine rows the probe order for row 7 is 4, 6, 7.
  std::int64_t lo = -1, hi = count;
  while (hi - lo > 1) {
    const std::int64_t mid = (lo + hi) / 2;
    const int c = compare(static_cast<std::uint32_t>(mid));
    if (c == 0) return static_cast<std::uint32_t>(mid);
    if (c > 0) lo = mid;
    else hi = mid;
  }
  return kNotFound;
}

const char16_t* RowName(const void* table, std::uint32_t strideBytes, std::uint32_t row) noexcept {
  const char16_t* name;
  // Copies the pointer out of the row's first bytes, so the row type need not be known here. The
  // offset is multiplied in 64 bits to keep large tables from wrapping.
  std::memcpy(&name, static_cast<const unsigned char*>(table) + std::uint64_t(row) * strideBytes, sizeof name);
  return name;
}

std::uint64_t KeyLength(const char16_t* key) noexcept {
  std::uint64_t n = 0;
  while (key[n]) ++n;
  return n;
}

}  // namespace

std::uint32_t FindInSortedPtrTable(const char16_t* key, const char16_t* const* table, std::uint32_t count) noexcept {
  if (!key) return kNotFound;
  return Bisect(count, [&](std::uint32_t i) { return CompareToNul(key, table[i], [](char16_t c) { return c; }); });
}

std::int32_t FindInSortedPtrTableNoCase(const char16_t* key, const char16_t* const* table, std::uint32_t count) noexcept {
  if (!key) return -1;
  // kNotFound has all bits set and becomes the -1 that callers test for.
  return static_cast<std::int32_t>(
      Bisect(count, [&](std::uint32_t i) { return CompareToNul(key, table[i], FoldAsciiLower); }));
}

std::uint32_t FindInSortedTable(const char16_t* key, const void* table, std::uint32_t strideBytes, std::uint32_t count,
                                std::int64_t keyLength) noexcept {
  if (!key || !*key) return kNotFound;
  // A negative keyLength turns into a huge count; the comparison then ends at the NUL that key and
  // name share.
  const std::uint64_t length = keyLength == 0 ? KeyLength(key) : static_cast<std::uint64_t>(keyLength);
  return Bisect(count, [&](std::uint32_t i) { return CompareCounted(key, RowName(table, strideBytes, i), length); });
}

std::int32_t FindInSortedTable16(const void* table, std::int64_t count, const char16_t* key, std::uint64_t keyLength) noexcept {
  // The upper limit keeps each row number within a positive i32, so that none can be taken for -1.
  if (!key || count < 1 || count > 0x7FFFFFFF) return -1;
  return static_cast<std::int32_t>(
      FindInSortedTable(key, table, 16, static_cast<std::uint32_t>(count), static_cast<std::int64_t>(keyLength)));
}

}  // namespace ql
