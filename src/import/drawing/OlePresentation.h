// OlePresentation.h - turning a payload's paired OLE object into the storage with its
// presentation that an OLE item archive carries.
#pragma once

#include <cstdint>

namespace ql {

class CObject;
class CWpxImporter;

// The size of the OLE item archive the payload's record will carry, with the storage in the
// payload's picture buffer; 0 when no presentation was made (the payload is then unchanged
// and written as the picture it has). This build makes none.
std::uint32_t BuildOlePresentation(CWpxImporter& importer, CObject& payload);

}  // namespace ql
