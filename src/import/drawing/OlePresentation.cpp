// OlePresentation.cpp - an embedded object's storage made into an OLE item: the embedding
// part checked to be a compound file, its picture made a Windows metafile, and the platform
// service writing the storage again with that metafile as its cached presentation.
#include "import/drawing/OlePresentation.h"

#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "hostdoc/HostObjectRecord.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"
#include "ooxml/ParsePart.h"
#include "package/PackageInput.h"
#include "platform/MulDiv.h"
#include "platform/OlePresentation.h"

namespace ql {
namespace {

constexpr std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kMinStorage = 512;  // a storage of no more bytes is no object
constexpr std::int32_t kWmf = 80, kEmf = 76, kPng = 63;
constexpr std::uint32_t kPlaceableHeader = 22;
constexpr std::uint32_t kKindOle = 32769;

// The part's bytes extracted; false when it is not there or does not extract.
bool ExtractNamedPart(CWpxImporter& importer, const std::u16string& name, CGlobalMem& block, std::uint32_t& size) {
  Part entry;
  if (name.empty() || !LoadPartBytes(importer, name, entry)) return false;
  size = entry.UncompressedSize();
  if (size == 0) return false;
  ExtractPart(entry, &importer.m_zip.InflateBudget(), block);
  return block.Lock(false) != nullptr;
}

// The presentation metafile of the payload's picture, or empty.
std::vector<std::uint8_t> PictureMetafile(CWpxImporter& importer, const CObject& payload) {
  std::vector<std::uint8_t> wmf;
  const std::int32_t kind = payload.imageKind;
  if (payload.pictureData.length == 0 || payload.partName.empty() || (kind != kWmf && kind != kEmf && kind != kPng))
    return wmf;
  CGlobalMem block;
  std::uint32_t size = 0;
  try {
    if (!ExtractNamedPart(importer, payload.partName, block, size)) return wmf;
  } catch (const exception&) {
    return wmf;  // a picture that cannot be read gives no presentation
  }
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(block.Locked()), size);
  if (kind == kWmf) {
    const std::uint32_t skip = (payload.flags & CObject::kHasPlaceableHeader) ? kPlaceableHeader : 0;
    if (bytes.size() > skip) wmf.assign(bytes.begin() + skip, bytes.end());
  } else if (kind == kEmf) {
    platform::EmfToMetafile(bytes, importer.m_hostDc, wmf);
  } else {
    platform::PngToMetafile(bytes, wmf);
  }
  return wmf;
}

void KeepStorage(CObject& payload, std::span<const std::uint8_t> storage) {
  std::uint32_t flags = 0;
  std::uint8_t* at = payload.pictureBuffer.Resize(storage.size(), flags);
  std::memcpy(at, storage.data(), storage.size());
  payload.pictureData = {payload.pictureBuffer.Data(), static_cast<std::uint32_t>(storage.size())};
  payload.kind = kKindOle;
}

std::uint32_t Build(CWpxImporter& importer, CObject& payload) {
  const COleObject& object = *payload.oleObject;
  CGlobalMem block;
  std::uint32_t size = 0;
  if (!ExtractNamedPart(importer, object.partName, block, size) || size <= kMinStorage) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(block.Locked());
  if (std::memcmp(bytes, kCompoundSignature, sizeof kCompoundSignature) != 0) return 0;
  const std::span<const std::uint8_t> storage(bytes, size);
  if (std::uint64_t(size) + objrec::kOleArchiveOverhead > 0x7FFFFFFF) return 0;

  const std::vector<std::uint8_t> wmf = PictureMetafile(importer, payload);
  if (wmf.empty()) {
    // Without a presentation the object is still an OLE item, its storage unchanged.
    KeepStorage(payload, storage);
    return size + static_cast<std::uint32_t>(objrec::kOleArchiveOverhead);
  }
  const std::int32_t xExt = platform::MulDiv(std::int32_t(payload.width), 254, 144);
  const std::int32_t yExt = platform::MulDiv(std::int32_t(payload.height), 254, 144);
  std::vector<std::uint8_t> presented;
  if (!platform::WriteOlePresentation(storage, wmf, xExt, yExt, presented)) return 0;
  if (presented.empty() || presented.size() + objrec::kOleArchiveOverhead > 0x7FFFFFFF) return 0;
  KeepStorage(payload, presented);
  return static_cast<std::uint32_t>(presented.size() + objrec::kOleArchiveOverhead);
}

}  // namespace

std::uint32_t BuildOlePresentation(CWpxImporter& importer, CObject& payload) {
  if (!payload.oleObject) return 0;
  COleObject& object = *payload.oleObject;
  if (object.archiveSize != 0) return object.archiveSize;
  try {
    object.archiveSize = Build(importer, payload);
  } catch (const exception&) {
    object.archiveSize = 0;
  } catch (const std::bad_alloc&) {
    object.archiveSize = 0;
  }
  return object.archiveSize;
}

}  // namespace ql
