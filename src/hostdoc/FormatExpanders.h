// FormatExpanders.h - the story forms of the packed formats: a 130-byte character format
// from a block's 50-byte format and 80-byte extension, and the 109-byte paragraph format
// with its 32-byte extension.
#pragma once

#include <cstdint>
#include <span>

namespace ql {

// Character format index (0-based) of formats (50 bytes each) with its extension (80 bytes
// each; empty for none). An index the arrays do not hold fails with code 1.
void ExpandCharFormat(std::span<std::uint8_t, 130> out, std::span<const std::uint8_t> formats,
                      std::span<const std::uint8_t> extensions, std::uint32_t index);
// The extension (empty for none): an unknown kind reads as kind 1 with the rest zeroed.
void ExpandParagraphFormatExt(std::span<std::uint8_t, 32> out, std::span<const std::uint8_t> extension);
// From the host style records' packed form: the 62-byte format, its extension (empty for
// none), the 14 tab leaders packed two per byte in 7 bytes, and the outline byte.
void ExpandParagraphFormat(std::span<std::uint8_t, 109> out, std::span<const std::uint8_t> format62,
                           std::span<const std::uint8_t> extension32, std::span<const std::uint8_t> leaders,
                           std::uint8_t outline);

}  // namespace ql
