// PictureData.cpp - pictures as payloads. Bytes of a part are only looked at here; the
// record writer reads them again from the package. Nothing here fails the import: a picture
// that cannot be read gets a fallback.
#include "import/drawing/PictureData.h"

#include <cstring>
#include <span>

#include "frame/CGlobalMem.h"
#include "frame/Uri.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/PlaceholderPng.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CObject.h"
#include "package/ContentTypes.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

constexpr std::uint32_t kProducerIsThisFilter = 0x400;  // importer state word
// Content type numbers in this range double as image kinds, so DetectPictureImageKind can store
// the type directly.
constexpr std::int32_t kFirstImageKind = 47, kLastImageKind = 80;
constexpr std::int32_t kPng = kCt_imagePng, kBmp = 75, kEmf = 76, kWmf = kCt_imageXWmf;

// The entry's bytes, or an empty holder when they cannot be extracted.
bool Extract(CWpxImporter& importer, const Part& entry, CGlobalMem& bytes) {
  QM_HGLOBAL block = nullptr;
  if (entry.ExtractToGlobal(block, &importer.m_zip.InflateBudget()) != kZipOk || !block) return false;
  std::uint32_t flags = CGlobalMem::kFixed;
  bytes.Attach(block, flags);
  return bytes.Lock(false) != nullptr;
}

void CheckMetafile(CObject& payload, std::span<const std::uint8_t> b) {
  // What the bytes are wins over what the content type says: a placeable header must never
  // be put in front of PNG or BMP data.
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The PNG and BMP tests come first and return, so neither the header copy nor the EMF test below
  // runs for such data.
  if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0) {
    payload.imageKind = kPng;
    return;
  }
  if (b.size() > 2 && b[0] == 'B' && b[1] == 'M') {
    payload.imageKind = kBmp;
    return;
  }
  if (b.size() >= kPlaceableHeaderSize && le::U32(b, 0) == kPlaceableKey) {
    const auto header = b.first<kPlaceableHeaderSize>();
    const std::uint16_t computed = PlaceableChecksum(header);
    const std::uint16_t stored = le::U16(b, 20);
    // A stored checksum of 0 is accepted as not filled in, and the copy kept in the payload gets
    // the computed one. With any other mismatch the header is not taken over and the kind stays as
    // it was.
    if (stored == 0 || stored == computed) {
      std::memcpy(payload.placeableHeader.data(), header.data(), kPlaceableHeaderSize);
      le::PutU16(payload.placeableHeader, 20, computed);
      payload.imageKind = kWmf;
      payload.flags |= CObject::kHasPlaceableHeader;
      return;
    }
  }
  // An EMF opens with a header record of type 1 and has its signature at offset 40. The record
  // must be at least 88 bytes and fit the data. When no test matches, the kind from the content
  // type remains.
  if (b.size() >= 88 && le::U32(b, 0) == 1 && le::U32(b, 40) == 0x464D4520) {
    const std::uint32_t recordSize = le::U32(b, 4);
    if (recordSize >= 88 && recordSize <= b.size()) payload.imageKind = kEmf;
  }
}

// Step 2 of the finish: false when the bytes could not be had and the fallback applies.
bool CheckBytes(CWpxImporter& importer, CObject& payload, const Part& entry, std::uint32_t size) {
  // The size is compared first, so only a PNG of exactly the placeholder's length is extracted.
  // Failing to extract it is no error here: the picture just goes unmarked.
  if ((importer.m_stateFlags & kProducerIsThisFilter) && payload.imageKind == kPng && size == kPlaceholderPngSize) {
    CGlobalMem bytes;
    if (Extract(importer, entry, bytes) && std::memcmp(bytes.Locked(), kPlaceholderPng, kPlaceholderPngSize) == 0)
      payload.flags |= CObject::kExporterPlaceholder;
    return true;
  }
  // Only these two kinds are opened; for the others the content type is enough.
  if (payload.imageKind == kWmf || payload.imageKind == kCt_imageUnknown) {
    CGlobalMem bytes;
    if (!Extract(importer, entry, bytes)) return false;
    CheckMetafile(payload, {static_cast<const std::uint8_t*>(bytes.Locked()), size});
  }
  return true;
}

void Fallback(CObject& payload) {
  // A payload that already has a link, an OLE object or picture bytes needs no substitute.
  if (!payload.linkedPath.empty() || payload.oleObject || payload.pictureData.length != 0) return;
  // A substitute metafile needs a size to be drawn at, so without one the payload becomes a link
  // with a fixed text.
  if (payload.width == 0 || payload.height == 0) {
    payload.linkedPath = u"Unknown Format";
    payload.flags |= CObject::kUnknownFormat;
    return;
  }
  const std::int64_t w = std::int32_t(payload.width), h = std::int32_t(payload.height);
  const auto bytes = payload.plainPlaceholder || payload.fillColor == CObject::kNoFillColor
                         ? MakePlaceholderWmf(payload.pictureBuffer, w, h)
                         : MakeSolidColorWmf(payload.pictureBuffer, w, h, payload.fillColor);
  payload.pictureData = {payload.pictureBuffer.Data(), static_cast<std::uint32_t>(bytes.size())};
  payload.imageKind = kWmf;
}

}  // namespace

// Mode 0 takes only linked pictures and mode 1 only embedded ones; other values take both. A
// relationship that is not an image is refused before the payload is touched.
bool LoadPictureData(CWpxImporter& importer, CObject& payload, const std::u16string& relationshipId, std::int32_t mode) {
  if (relationshipId.empty()) return false;
  Relationship* rel = nullptr;
  if (!FindRelationshipById(importer, relationshipId, &rel)) return false;
  if (rel->type != kRel_image && rel->type != kRel_imageStrict) return false;
  if (rel->targetMode == 0) {
    if (mode == 1 || rel->target.empty()) return false;
    payload.linkedPath = rel->target;
    if (!payload.CheckUnknownFormat()) {
      // A relative link is resolved against the document's base path; without a base path it stays
      // as written.
      const std::u16string& base = importer.m_docData->BasePath();
      if (!base.empty()) {
        std::u16string baseText = base;
        UriParts baseParts;
        const std::uint32_t baseFlags = kUriBaseMode;
        ParseUriOrPath(baseText, &baseParts, &baseFlags);
        const std::u16string none;
        const UriParts noneParts;
        ResolveUri(payload.linkedPath, baseText, baseParts, none, noneParts, nullptr);
      }
    }
    return !payload.linkedPath.empty();
  }
  if (rel->targetMode == 1) {
    if (mode == 0 || rel->target.empty()) return false;
    payload.partName = rel->target;
    ResolvePartTarget(importer, payload.partName);
    DetectPictureImageKind(importer, payload);
    return true;
  }
  return false;
}

void DetectPictureImageKind(CWpxImporter& importer, CObject& payload) {
  if (payload.partName.empty()) return;
  const std::int32_t type = ContentTypeOfPart(importer, payload.partName);
  // A kind set earlier wins: only -1 is replaced, and only by a type within the image range.
  if (type >= kFirstImageKind && type <= kLastImageKind && payload.imageKind == -1) payload.imageKind = type;
}

void FinishPictureData(CWpxImporter& importer, CObject& payload) {
  if (!payload.partName.empty()) {
    Part entry;
    if (LoadPartBytes(importer, payload.partName, entry)) {
      const std::uint32_t size = entry.UncompressedSize();
      if (size != 0 && CheckBytes(importer, payload, entry, size)) {
        // Only the length is noted and partName is kept, since the bytes are read again from the
        // package. The link is cleared so that the payload has a single source.
        payload.pictureData = {nullptr, size};
        payload.linkedPath.clear();
        return;
      }
    }
  }
  Fallback(payload);
  // The part was missing, empty or unreadable, so its name must not lead anyone back to it.
  payload.partName.clear();
}

}  // namespace ql
