// W3cdtf.h - the date record of document properties, revisions, comments and date fields,
// and its W3CDTF text form (YYYY, YYYY-MM, YYYY-MM-DD, then "T" with hh:mm, hh:mm:ss or
// hh:mm:ss.s and a time-zone designator).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Time.h"

namespace ql {

struct W3cdtfDate {
  platform::SystemTime time;     // the date and time in UTC
  platform::FileTime fileTime = 0;  // the same instant
  std::uint32_t precision = 0;   // 0 empty, 1 year, 2 month, 3 date, 4 minutes, 5 seconds, 6 milliseconds
  std::uint16_t zone = 0;        // 'Z' when a time of day was read, else 0
};

// FormatW3cdtf flags.
constexpr std::uint32_t kW3cdtfLocalTime = 0x10000;  // write local time (the patterns keep their "Z")
constexpr std::uint32_t kW3cdtfNoZone = 0x20000;     // date and time to the second, no designator
// ParseW3cdtf flags.
constexpr std::uint32_t kW3cdtfFromLocal = 1;         // the text's date and time are local time
constexpr std::uint32_t kW3cdtfZonelessIsUtc = 2;     // a time without a designator is taken as UTC

// False (and an empty text) for precision 0 or above 6, or a failed local conversion.
bool FormatW3cdtf(const W3cdtfDate& date, std::u16string* out, std::uint32_t flags);
// Leading and trailing spaces are ignored; years 1601 to 30827. Any failure clears the
// record and gives false.
bool ParseW3cdtf(W3cdtfDate* out, std::u16string_view text, std::uint32_t flags) noexcept;
// The record of that instant with precision 5.
bool DateFromFileTime(W3cdtfDate* out, const platform::FileTime* ft) noexcept;

}  // namespace ql
