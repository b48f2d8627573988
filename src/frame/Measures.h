// Measures.h - lengths with units, as the VML and style-string readers meet them
// ("1in", "2.54cm", "-1.5pt", "50%", "1e2pt"), converted to twips.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

// Unit indexes (the default unit of ParseLength).
constexpr std::uint32_t kUnitPercent = 0;
constexpr std::uint32_t kUnitCm = 1;
constexpr std::uint32_t kUnitEm = 2;
constexpr std::uint32_t kUnitEx = 3;
constexpr std::uint32_t kUnitIn = 4;
constexpr std::uint32_t kUnitMm = 5;
constexpr std::uint32_t kUnitPc = 6;
constexpr std::uint32_t kUnitPt = 7;
constexpr std::uint32_t kUnitPx = 8;
constexpr std::uint32_t kUnitPlain = 10;     // a plain number: the value itself
constexpr std::uint32_t kUnitEmu = 11;       // English metric units: v / 635
constexpr std::uint32_t kUnitRequired = 0xFFFFFFFFu;  // a number without a unit is no length

// A length in twips; 0 when the text is not a length. "%", "em" and "ex" are per cent of
// percentBase; "px" uses dpi. A text without a unit takes defaultUnit; with defaultUnit
// kUnitPlain an unknown unit is ignored. Never allocates.
std::int32_t ParseLength(std::u16string_view text, std::uint32_t dpi, std::uint32_t percentBase,
                         std::uint32_t defaultUnit) noexcept;

}  // namespace ql
