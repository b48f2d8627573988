// Wsprintf.h - the wsprintfW patterns the filter formats with: %u, %d, %x and %X with an
// optional "0" flag and width (for example "%04u-%02u", "%08X", "_x%04x_"), and "%%".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace ql::platform {

// Formats the unsigned arguments into out (at most 1024 units, as wsprintfW); returns
// the number of units written.
std::uint32_t Wsprintf(std::u16string* out, const char16_t* pattern, std::span<const std::uint32_t> args);

inline std::uint32_t Wsprintf(std::u16string* out, const char16_t* pattern, std::initializer_list<std::uint32_t> args) {
  return Wsprintf(out, pattern, std::span<const std::uint32_t>(args.begin(), args.size()));
}

}  // namespace ql::platform
