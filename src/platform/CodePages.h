// CodePages.h - Windows code pages: which exist, the system ANSI page, and 8-bit or
// multi-byte text to UTF-16. Off Windows the ANSI page is 1252 and the single-byte pages
// come from built-in tables that give what Windows gives (undefined bytes included);
// UTF-8 is decoded here and the multi-byte East Asian pages go through iconv.
#pragma once

#include <cstdint>

namespace ql::platform {

constexpr std::uint32_t kCP_ACP = 0;
constexpr std::uint32_t kCP_UTF8 = 65001;

std::uint32_t GetACP() noexcept;
bool IsValidCodePage(std::uint32_t codePage) noexcept;

// MultiByteToWideChar with flags 0: malformed input becomes replacement characters
// instead of failing. With outCapacity 0 gives the units needed; otherwise the units
// written, or 0 when they do not fit, the page is unknown or n is 0.
std::uint32_t MultiByteToWideChar(std::uint32_t codePage, const std::uint8_t* bytes, std::uint32_t n, char16_t* out,
                                  std::uint32_t outCapacity) noexcept;

}  // namespace ql::platform
