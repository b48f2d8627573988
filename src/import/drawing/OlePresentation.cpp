// OlePresentation.cpp - embedded objects are not presented by this build: every payload
// with an OLE object keeps the picture it was read with.
#include "import/drawing/OlePresentation.h"

namespace ql {

std::uint32_t BuildOlePresentation(CWpxImporter&, CObject&) { return 0; }

}  // namespace ql
