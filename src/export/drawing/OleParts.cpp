// OleParts.cpp - the presentation and embedding parts of an OLE object, from its storage.
#include "export/drawing/OleParts.h"

#include "export/core/CWpxExporter.h"
#include "export/drawing/MediaParts.h"
#include "export/drawing/ObjectRecord.h"
#include "frame/CSharedBuffer.h"
#include "frame/Errors.h"
#include "frame/MulDivRound64.h"
#include "hostdoc/Metafiles.h"
#include "package/CWpxPackage.h"
#include "package/generated/PackageTables.h"
#include "platform/OleItem.h"

namespace ql::exp {

// Turns one OLE storage into two package parts, the picture first and the storage itself second,
// and notes their names, relationship ids and ProgID in the record. Both parts carry the same
// number, taken from the root exporter's counter. A failure after the first part is added throws
// and may leave the record partly filled.
void ExportOleItem(CWpxExporter& exporter, ObjectRecord& record, std::span<const std::uint8_t> storage) {
  platform::OleItemView item;
  const std::uint32_t result = platform::ReadOleItem(storage, item);
  if (result == platform::kOleItemNoMemory) ThrowOutOfMemory();
  if (result != platform::kOleItemOk) return;
  if (exporter.m_package == nullptr) ThrowWriteError();

  ObjectState& root = *exporter.m_root->m_objects;
  // Counted only for a storage that opened, so one that is turned down uses up no number.
  const std::uint32_t n = ++root.oleCounter;
  const CWpxUri image(NumberedPartName(u"/word/media/OLEImage", n, u".wmf"), CWpxUri::kPartName);
  CWpxPackagePart* imagePart = exporter.m_package->AddPart(image, kCt_imageXWmf);
  if (imagePart == nullptr) ThrowWriteError();
  if (item.metafile.empty()) {
    CSharedBuffer buffer;
    // 254 / 144 is the ratio of twips to hundredths of a millimetre: 1440, one inch, gives 2540.
    MakePlaceholderWmf(buffer, MulDivRound64(record.width, 254, 144), MulDivRound64(record.height, 254, 144));
    if (!imagePart->TakeData(buffer)) ThrowWriteError();
  } else if (!imagePart->SetData(item.metafile.data(), static_cast<std::uint32_t>(item.metafile.size()), true)) {
    ThrowWriteError();
  }
  record.oleImage = image;
  record.ids.Set(0, NextRelationshipId());

  const CWpxUri object(NumberedPartName(u"/word/embeddings/OLEObject", n, u".bin"), CWpxUri::kPartName);
  CWpxPackagePart* objectPart = exporter.m_package->AddPart(object, kCt_oleObject);
  if (objectPart == nullptr) ThrowWriteError();
  // The part refers to the caller's bytes, so they must stay alive after this call until the part
  // is written.
  if (!objectPart->SetData(storage.data(), static_cast<std::uint32_t>(storage.size()), false)) ThrowWriteError();
  record.oleObject = object;
  record.ids.Set(1, NextRelationshipId());
  record.progId = std::move(item.progId);
}

}  // namespace ql::exp
