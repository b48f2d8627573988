// CodePages.cpp - code pages through the Win32 national-language API.
#include "platform/CodePages.h"

#include <windows.h>

namespace ql::platform {

// Forwards code page queries and byte-to-UTF-16 conversion to Windows, turning signed results into
// unsigned counts where 0 means failure.
std::uint32_t GetACP() noexcept { return ::GetACP(); }

bool IsValidCodePage(std::uint32_t codePage) noexcept { return ::IsValidCodePage(codePage) != FALSE; }

std::uint32_t MultiByteToWideChar(std::uint32_t codePage, const std::uint8_t* bytes, std::uint32_t n, char16_t* out,
                                  std::uint32_t outCapacity) noexcept {
  // The system takes int lengths and reads -1 as null-terminated input, so larger counts must not
  // reach the casts. An outCapacity of 0 asks for the required length.
  if (n == 0 || n > 0x7FFFFFFFu || outCapacity > 0x7FFFFFFFu) return 0;
  const int r = ::MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCCH>(bytes), static_cast<int>(n),
                                      reinterpret_cast<LPWSTR>(out), static_cast<int>(outCapacity));
  return r > 0 ? static_cast<std::uint32_t>(r) : 0;
}

}  // namespace ql::platform
