// PictureData.h - a picture relationship resolved into a payload, its image kind from the
// package's content types, and the checks and fallbacks when the picture element ends.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class CObject;
class CWpxImporter;

// Mode 1 accepts only internal targets (r:embed), 0 only external ones (r:link), any other
// mode both. False when the relationship is missing, no picture, or of the wrong mode.
bool LoadPictureData(CWpxImporter& importer, CObject& payload, const std::u16string& relationshipId, std::int32_t mode);
// The image kind from the content type of the payload's part; a kind set earlier stays.
void DetectPictureImageKind(CWpxImporter& importer, CObject& payload);
// Checks the part's bytes (the exporter's placeholder, PNG and BMP signatures, a placeable
// header, an EMF) or, without bytes, gives the payload its fallback picture.
void FinishPictureData(CWpxImporter& importer, CObject& payload);

}  // namespace ql
