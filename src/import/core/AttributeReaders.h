// AttributeReaders.h - readers that turn the attributes of the element being dispatched
// into shading, border, width and frame values, and the border and margin side handlers.
// Attributes are taken in document order in either WordprocessingML namespace; unknown
// ones are skipped.
#pragma once

#include <cstdint>
#include <string_view>

#include "import/core/ImportFormats.h"

namespace ql {

class CWpxImporter;

// {type, value}: type in the width-type list "auto" 0, "dxa" 1, "nil" 2, "pct" 3; a "dxa"
// value is in twips, a "pct" value in fiftieths of a percent.
struct WidthValue {
  std::uint32_t type = 1;
  std::int32_t value = 0;
  bool operator==(const WidthValue&) const = default;
};

inline constexpr std::uint32_t kWidthAuto = 0, kWidthDxa = 1, kWidthNil = 2, kWidthPct = 3;

void ReadShadingAttributes(CWpxImporter& importer, ShadingRecord& shading);
void ReadBorderAttributes(CWpxImporter& importer, Border& border);
// Child handler of the border-set elements: one side of the importer's scratch border set.
void BorderElementHandler(CWpxImporter& importer);
WidthValue& ReadWidthValue(CWpxImporter& importer, WidthValue& width);
// The width when its type is "dxa", else 0.
std::int32_t ReadTwipsWidth(CWpxImporter& importer);
// Child handler of the cell-margin elements: one of the importer's scratch margins.
void CellMarginHandler(CWpxImporter& importer);
void ReadFrameProperties(CWpxImporter& importer, FrameProperties& frame);

// The lenient integer of a border "sz": leading blanks, a sign, digits up to the first
// other character; 0 without digits, 0xFFFFFFFF beyond the i32 range.
std::uint32_t ReadBorderInteger(std::u16string_view text);

}  // namespace ql
