// GeometryModel.cpp - coordinates and angles of a geometry: a literal, or a guide's name.
#include "import/drawing/GeometryModel.h"

#include "frame/NumberParsing.h"
#include "ooxml/MeasureValues.h"

namespace ql::ooxml {

void ReadAdjCoordinate(AdjCoordinate& target, std::u16string_view text) {
  target.guide.clear();
  target.value = kUnset64;
  std::int64_t value = 0;
  if (ParseCoordinate(text, value)) target.value = value;
  else if (!text.empty()) target.guide.assign(text);
}

void ReadAdjAngle(AdjAngle& target, std::u16string_view text) {
  target.guide.clear();
  target.value = kAngleFromGuide;
  std::int32_t value = 0;
  if (ParseInt32(text, &value)) target.value = value;
  else if (!text.empty()) target.guide.assign(text);
}

}  // namespace ql::ooxml
