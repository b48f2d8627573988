// CellFieldSteps.cpp - the field import's steps at a cell end. Fields are not imported yet:
// neither step has anything to do.
#include "import/core/CellFieldSteps.h"

namespace ql {

void CompleteCellFormula(CWpxImporter&, CTable&, TableCell&) {}

void HandCellEndToFields(CWpxImporter&, std::uint32_t) {}

}  // namespace ql
