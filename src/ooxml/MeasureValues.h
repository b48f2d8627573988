// MeasureValues.h - measures, coordinates, percentages, angles and VML fractions of the
// OOXML simple types, converted to the filter's units (EMU, twips, half-points,
// thousandths of a percent, 60000ths of a degree, 16.16 fixed point).
// Every converter returns whether the text was accepted and leaves its output alone when
// it was not. Arithmetic on hostile digits wraps or saturates; it never overflows.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

// An unsigned decimal with an optional fraction, followed by a unit ("cm", "in", "mm",
// "pc", "pi", "pt"; only the two characters after the number are looked at); without a
// unit the number times unitlessMultiplier, which 0 forbids.
bool ParseUniversalMeasure(std::u16string_view text, std::int64_t& emu, std::uint32_t unitlessMultiplier);
// (EMU + 317) / 635 in 32-bit signed arithmetic; the unsigned form refuses a negative result.
bool ParseMeasureToTwips(std::u16string_view text, std::uint32_t& twips, std::uint32_t unitlessMultiplier);
bool ParseSignedMeasureToTwips(std::u16string_view text, std::int32_t& twips, std::uint32_t unitlessMultiplier);
bool ParseTwipsMeasure(std::u16string_view text, std::uint32_t& out);
bool ParseSignedTwipsMeasure(std::u16string_view text, std::int32_t& out);
bool ParseHpsMeasure(std::u16string_view text, std::uint32_t& out);
bool ParseSignedHpsMeasure(std::u16string_view text, std::int32_t& out);

// EMU coordinates.
bool ParseCoordinate(std::u16string_view text, std::int64_t& out);
bool ParseCoordinate32(std::u16string_view text, std::int32_t& out);
bool ParsePositiveCoordinate(std::u16string_view text, std::int64_t& out);
bool ParseLineWidth(std::u16string_view text, std::uint32_t& out);

// Thousandths of a percent: a plain integer is taken as it is, "12.5%" gives 12500. The
// third argument of these readers is not used.
bool ParsePercentage(std::u16string_view text, std::int32_t& out, std::uint32_t unused = 0);
bool ParsePositivePercentage(std::u16string_view text, std::uint32_t& out, std::uint32_t unused = 0);
bool ParsePositiveFixedPercentage(std::u16string_view text, std::uint32_t& out, std::uint32_t unused = 0);
bool ParsePositiveFixedAngle(std::u16string_view text, std::uint32_t& out, std::uint32_t unused = 0);
bool ParseZoomPercent(std::u16string_view text, std::int32_t& out, std::uint32_t unused = 0);

// Kinds that ParseMeasurementOrPercent reports.
inline constexpr std::uint32_t kMeasureWhole = 0;
inline constexpr std::uint32_t kMeasureTwips = 1;
inline constexpr std::uint32_t kMeasurePercent = 2;
bool ParseMeasurementOrPercent(std::u16string_view text, std::int32_t& value, std::uint32_t& kind);

// 16.16 fixed point, at most 0x10000: "32768f", ".5", "1".
bool ParseVmlFraction(std::u16string_view text, std::uint32_t& out);

}  // namespace ql
