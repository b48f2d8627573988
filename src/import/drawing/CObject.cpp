// CObject.cpp - resetting a payload, its "Unknown Format" marker and its placeholder picture.
#include "import/drawing/CObject.h"

#include <algorithm>

#include "hostdoc/Metafiles.h"
#include "import/drawing/COleObject.h"

namespace ql {

// Resets a payload to its defaults, marks one whose linked path stands for an unknown format, and
// swaps a payload's picture for a placeholder metafile. pictureData is a plain view and owns
// nothing, so it has to be reset or pointed anew whenever pictureBuffer changes, as the reset and
// the swap both do.
void CObject::Clear() noexcept {
  partName.clear();
  hyperlink.clear();
  controlText.clear();
  linkedPath.clear();
  controlData.Free();
  controlView = {};
  oleObject.reset();
  pictureBuffer.Clear();
  id = kind = 0;
  imageKind = -1;
  nameAtom = titleAtom = descriptionAtom = 0;
  width = height = 0;
  scaleX = scaleY = 100;
  controlHeader[0] = 100;
  controlHeader[1] = 16;
  controlHeader[2] = controlHeader[3] = 0;
  placeableHeader.fill(0);
  placeableHeader[0] = 0xD7;
  placeableHeader[1] = 0xCD;
  placeableHeader[2] = 0xC6;
  placeableHeader[3] = 0x9A;
  pictureData = {};
  charPos = plainPlaceholder = 0;
  fillColor = kNoFillColor;
  flags = 0;
}

bool CObject::CheckUnknownFormat() noexcept {
  const bool unknown = linkedPath == u"Unknown Format";
  // Written either way, so a mark left from an earlier path goes once the path differs.
  flags = unknown ? flags | kUnknownFormat : flags & ~kUnknownFormat;
  return unknown;
}

void InitPlaceableMetafileHeader(CObject& payload, std::int64_t width, std::int64_t height) {
  const auto bytes = MakePlaceholderWmf(payload.pictureBuffer, width, height);
  // The view points into pictureBuffer and lasts until that buffer is next changed.
  payload.pictureData = {payload.pictureBuffer.Data(), static_cast<std::uint32_t>(bytes.size())};
  payload.placeableHeader = MakePlaceableHeader(ClampMetafileExtent(width), ClampMetafileExtent(height), 1440);
  payload.flags &= ~CObject::kHasPlaceableHeader;
  payload.linkedPath.clear();
  payload.imageKind = 80;
}

}  // namespace ql
