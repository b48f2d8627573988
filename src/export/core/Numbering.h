// Numbering.h - list numbering on export: the ST_NumberFormat names of the host's number
// formats, shared by the numbering part, the section properties and the settings.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

// 2 "bullet", 3 "decimal", 4 "lowerLetter", 5 "upperLetter", 6 "upperRoman",
// 7 "lowerRoman", any other value "none".
std::u16string NumberFormatName(std::int32_t format);

}  // namespace ql
