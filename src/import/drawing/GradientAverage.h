// GradientAverage.h - the one colour a host frame keeps of a gradient: each channel and the
// alpha averaged over the positions 0..100000 as the area under the curve through the stops.
#pragma once

#include <memory>

#include "import/drawing/FillModel.h"

namespace ql {

// A new solid fill with the gradient's average colour and alpha replaces the one in the solid
// slot (unset with fewer than two stops); the gradient slot is emptied either way.
void AverageGradient(std::shared_ptr<ooxml::CT_GradientFillProperties>& gradient,
                     std::shared_ptr<ooxml::CT_SolidColorFillProperties>& solid);

}  // namespace ql
