// HostedControls.h - the host's own controls (barcodes, charts, drawings) that this filter
// writes as a qm19:NetPanel extension of a picture or drawing: the kind, control data and
// picture back into the payload.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class CObject;
class CWpxImporter;

// Child handler of the a:ext that holds the control element.
void ReadHostedControlElement(CWpxImporter& importer);
// The kind and version into the payload, the picture of pictureRelId and the bytes of the
// custom XML part of dataRelId. Nothing that fails here stops the import.
void LoadHostedControl(CWpxImporter& importer, CObject& payload, std::uint32_t kind, std::uint32_t version,
                       const std::u16string& dataRelId, const std::u16string& pictureRelId);

}  // namespace ql
