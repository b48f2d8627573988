// SortedTable.h - bisection over the constant name tables of the filter: pointer tables
// (arrays of NUL-terminated UTF-16 names) and row tables (fixed-stride rows that begin
// with a name pointer). Tables are sorted by the code units of their names; nothing here
// allocates.
#pragma once

#include <cstdint>

namespace ql {

constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

std::uint32_t FindInSortedPtrTable(const char16_t* key, const char16_t* const* table, std::uint32_t count) noexcept;
// A-Z folded to a-z on both sides; the table must be sorted by its folded names. -1 absent.
std::int32_t FindInSortedPtrTableNoCase(const char16_t* key, const char16_t* const* table, std::uint32_t count) noexcept;
// Compares the first keyLength units of the key (0: up to its NUL) with each row's name;
// a full match counts only when the name ends there too. Null or empty keys are absent.
std::uint32_t FindInSortedTable(const char16_t* key, const void* table, std::uint32_t strideBytes, std::uint32_t count,
                                std::int64_t keyLength) noexcept;
// FindInSortedTable with 16-byte rows; -1 for a null key or a count outside 1..0x7FFFFFFF.
std::int32_t FindInSortedTable16(const void* table, std::int64_t count, const char16_t* key, std::uint64_t keyLength) noexcept;

}  // namespace ql
