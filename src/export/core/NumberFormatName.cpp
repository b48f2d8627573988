// NumberFormatName.cpp - the one mapping of the host's number formats to their names.
#include "export/core/Numbering.h"

namespace ql {

std::u16string NumberFormatName(std::int32_t format) {
  switch (format) {
    case 2: return u"bullet";
    case 3: return u"decimal";
    case 4: return u"lowerLetter";
    case 5: return u"upperLetter";
    case 6: return u"upperRoman";
    case 7: return u"lowerRoman";
    default: return u"none";
  }
}

}  // namespace ql
