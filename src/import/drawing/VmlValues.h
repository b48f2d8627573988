// VmlValues.h - the small value forms of VML attributes: booleans, coordinate pairs, text-box
// insets, and the CSS-like style attribute that sizes and positions a shape.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CFIShape;

// 0 for "f" and "false", 1 for "t" and "true" (exact case), defaultValue otherwise.
std::uint8_t ParseVmlBoolean(std::u16string_view text, std::uint8_t defaultValue) noexcept;

// Up to two items separated by commas or spaces, each a signed decimal held to 32 bits; an
// empty or missing item gives 0.
void ParseVmlCoordPair(std::u16string_view text, std::int32_t out[2]) noexcept;

// The insets 144, 72, 144, 72 (left, top, right, bottom), then up to four items separated by
// commas or spaces, each a length with a unit (pixels at dpiY); negative ones give 0 and an
// empty item keeps its default.
void ParseTextboxInset(CFIShape& frame, std::u16string_view text, std::int32_t dpiY) noexcept;

// The declarations of a style attribute onto the frame: size into the rect's right and
// bottom while the element is read, position, its bases and percentages, z-order and wrap
// distances. A plain number is a coordinate of the parent group for a group's child and no
// length elsewhere.
void ParseVmlStyle(CFIShape& frame, std::u16string_view text, std::int32_t dpiX, std::int32_t dpiY);

}  // namespace ql
