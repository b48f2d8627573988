// OlePresentation.h - turning a payload's paired OLE object into the storage with its
// presentation that an OLE item archive carries.
#pragma once

#include <cstdint>

namespace ql {

class CObject;
class CWpxImporter;

// The size of the OLE item archive (storage + 58) when the payload now holds its object's
// storage in its picture buffer, with a metafile presentation of its picture where one could
// be made (kind 32769); 0 when the object cannot be read (the payload is then unchanged and
// written as the picture it has). The first answer that is not 0 is kept: later calls give
// it again without building.
std::uint32_t BuildOlePresentation(CWpxImporter& importer, CObject& payload);

}  // namespace ql
