// Wsprintf.cpp - the filter's format patterns through wsprintfW itself.
#include "platform/Wsprintf.h"

#include <windows.h>

namespace ql::platform {

std::uint32_t Wsprintf(std::u16string* out, const char16_t* pattern, std::span<const std::uint32_t> args) {
  // wsprintfW writes at most 1024 units; it takes its arguments as a C variadic list.
  wchar_t buffer[1025] = {};
  const auto* f = reinterpret_cast<const wchar_t*>(pattern);
  std::uint32_t a[8] = {};
  for (std::size_t i = 0; i < args.size() && i < 8; ++i) a[i] = args[i];
  const int n = ::wsprintfW(buffer, f, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  out->assign(reinterpret_cast<const char16_t*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0);
  return static_cast<std::uint32_t>(out->size());
}

}  // namespace ql::platform
