// HostObjectRecordWriter.cpp - one payload's host object record. The size function settles
// every choice (kind, control-data source, placeable header, path bytes) into a plan; the
// writer follows the same plan, so what it writes is exactly what was reserved.
#include "import/drawing/HostObjectRecordWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <unordered_map>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "hostdoc/ControlDataHeader.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/PicturePart.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"
#include "import/drawing/OlePresentation.h"
#include "ooxml/ParsePart.h"
#include "package/PackageInput.h"
#include "platform/CodePages.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using namespace objrec;

constexpr std::uint32_t kProducerIsThisFilter = 0x400;  // importer state word
// Indexed by header version, so a version must pass the check in HeaderSize before it is used
// here.
constexpr std::uint32_t kHeaderSizes[3] = {kV0HeaderSize, kV1HeaderSize, kV2HeaderSize};

enum class ControlSource { kNone, kText, kView };

// Computed afresh for sizing and again for writing, never handed over. The two agree only if the
// payload's kind, flags, lengths and path stay the same in between.
struct RecordPlan {
  std::uint32_t header = 0;
  bool ole = false;
  std::uint32_t oleStorage = 0;
  bool control = false;
  ControlSource controlSource = ControlSource::kNone;
  std::uint32_t controlLength = 0;  // as written into the control-data header
  bool picture = false;
  bool linked = false;
  std::string pathBytes;
  bool placeable = false;
  std::uint32_t pictureBytes = 0;
  std::uint64_t total = 0;  // 0: no record
};

bool IsControl(std::uint32_t kind) { return kind == kKindChart || kind == kKindBarcode || kind == kKindDrawing; }

std::uint32_t HeaderSize(std::uint32_t version) {
  if (version > 2) ThrowInternalError();
  return kHeaderSizes[version];
}

// A scale of 0 is stored as 1.
std::uint16_t Scale(std::uint32_t s) { return static_cast<std::uint16_t>(s ? s : 1); }

// What the record of the payload in its present state holds; no side effects.
RecordPlan Plan(const CObject& payload, std::uint32_t version) {
  RecordPlan plan;
  plan.header = HeaderSize(version);
  const std::uint32_t kind = payload.kind;
  // Summed in 64 bits, so that a length near the u32 limit plus the fixed parts cannot wrap before
  // the size check below.
  std::uint64_t body = 0;
  if (kind == kKindOle) {
    plan.ole = true;
    plan.oleStorage = payload.pictureData.length;
    body = kOleArchiveOverhead + std::uint64_t(plan.oleStorage);
  } else if (kind == kKindPicture || IsControl(kind) ||
             (kind == kKindSignatureLine && (payload.flags & CObject::kSignaturePicture))) {
    if (IsControl(kind)) {
      plan.control = true;
      // The text is preferred, the view is the fallback. With 120 declared, a text of 118 units is
      // passed over and a view of 120 is taken; if neither has 120, the control part is its header
      // alone.
      const std::uint32_t declared = payload.controlHeader[2];
      // Data whose length disagrees with the header is not written: the header then says 0.
      if (declared != 0 && payload.controlText.size() == declared)
        plan.controlSource = ControlSource::kText;
      else if (declared != 0 && payload.controlView.data && payload.controlView.length == declared)
        plan.controlSource = ControlSource::kView;
      plan.controlLength = plan.controlSource == ControlSource::kNone ? 0 : declared;
      body += kControlHeaderSize + std::uint64_t(plan.controlLength);
    }
    plan.picture = true;
    // A linked picture stores its path and no image, so pictureBytes and placeable keep their
    // defaults.
    if (!payload.linkedPath.empty()) {
      plan.linked = true;
      plan.pathBytes = LinkedPathBytes(payload.linkedPath);
      body += LinkedPicturePartSize(plan.pathBytes.size(), payload.linkedPath.size());
    } else {
      // The length counts even when the bytes are not in memory, because CopyPictureBytes can
      // fetch them from the package part while writing.
      plan.pictureBytes = payload.pictureData.length;
      plan.placeable = payload.imageKind == 80 && !(payload.flags & CObject::kHasPlaceableHeader);
      body += EmbeddedPicturePartSize(plan.pictureBytes, plan.placeable);
    }
  } else if (kind != kKindSignatureLine) {
    // A kind with no record leaves total at 0, which the writer takes as nothing to do. A
    // signature line without its picture gets past this branch with an empty body and so still has
    // a header.
    return plan;
  }
  plan.total = plan.header + body;
  // A record's lengths are u32 fields; the block holding it is far smaller in practice.
  if (plan.total > 0x7FFFFFFF) ThrowOutOfMemory();
  return plan;
}

// The placeholder of a payload asking for one, for its size (2880 square when it has none).
void MakePayloadPlaceholder(CObject& payload) {
  // Read as signed, so a size of 0x80000000 or more counts as negative. One bad dimension is
  // enough for both to fall back.
  const bool sized = std::int32_t(payload.width) > 0 && std::int32_t(payload.height) > 0;
  InitPlaceableMetafileHeader(payload, sized ? std::int32_t(payload.width) : 2880,
                              sized ? std::int32_t(payload.height) : 2880);
}

// The fallback of 192 at 96 to the inch is the same 2 inches as the 2880 at 1440 used for a
// placeholder.
PlaceableHeader DataModelPlaceableHeader(const CObject& payload) {
  const auto w = std::int32_t(payload.width), h = std::int32_t(payload.height);
  if (w > 0 && h > 0) return MakePlaceableHeader(ClampMetafileExtent(w), ClampMetafileExtent(h), 1440);
  return MakePlaceableHeader(192, 192, 96);
}

// The picture bytes: the payload's own, or its package part read again (a part that is not
// there leaves them 0; one of another size is an inconsistency).
void CopyPictureBytes(CWpxImporter& importer, CObject& payload, std::span<std::uint8_t> out, const char*& letters) {
  const std::uint32_t n = payload.pictureData.length;
  if (payload.pictureData.data) {
    std::memcpy(out.data(), payload.pictureData.data, n);
    return;
  }
  Part entry;
  if (payload.partName.empty() || !LoadPartBytes(importer, payload.partName, entry)) return;
  // The span was cut to the planned length, so a part of another size would either overrun it or
  // leave it partly filled.
  if (entry.UncompressedSize() != n) ThrowInternalError();
  if (n == 0) return;
  CGlobalMem bytes;
  ExtractPart(entry, &importer.m_zip.InflateBudget(), bytes);
  const auto* data = static_cast<const std::uint8_t*>(bytes.Lock(true));
  std::memcpy(out.data(), data, n);
  static constexpr std::uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The leading bytes of the part decide over the kind recorded earlier; data matching neither
  // signature keeps its kind.
  if (n >= 8 && std::memcmp(data, kPng, 8) == 0) {
    payload.imageKind = 63;
  } else if (n > 2 && data[0] == 'B' && data[1] == 'M') {
    payload.imageKind = 75;
  }
  // Looked up again because the kind may just have changed. The caller receives the new letters
  // through the reference and writes them into the header afterwards.
  letters = PictureTypeLetters(payload.imageKind);
}

void WriteOleArchive(CWpxImporter& importer, CObject& payload, std::span<std::uint8_t> body, std::uint32_t s) {
  le::PutU32(body, kOleRestLength, s + 54);
  le::PutU16(body, kOleTag, 0xFFFF);
  le::PutU16(body, kOleClassNameLength, 10);
  for (std::size_t i = 0; i < 10; ++i) le::PutU8(body, kOleClassName + i, static_cast<std::uint8_t>(kOleClass[i]));
  le::PutU8(body, kOleByte21, 1);
  // Incremented before use, so each archive written takes a fresh number from the importer.
  le::PutU32(body, kOleItemNumber, ++importer.m_oleItemCounter);
  le::PutU32(body, kOleWord28, 1);
  le::PutU16(body, kOleWord34, 1);
  le::PutU32(body, kOleStorageLength, s);
  if (s) {
    // The view must be set and the buffer behind it must hold at least s bytes, or the copy would
    // read past its end.
    if (!payload.pictureData.data || payload.pictureBuffer.Size() < s) ThrowInternalError();
    std::memcpy(body.data() + kOleStorage, payload.pictureData.data, s);
  }
  // The size fields follow the storage, whose length varies, so their offsets count from its end.
  const std::size_t after = kOleStorage + std::size_t(s);
  // Converts 1/1440 inch to pixels at the importer's resolution: a width of 2880 at 96 dpi gives
  // 192.
  le::PutU32(body, after + kOleWidthAfterStorage,
             static_cast<std::uint32_t>(platform::MulDiv(std::int32_t(payload.width), importer.m_dpiX, 1440)));
  le::PutU32(body, after + kOleHeightAfterStorage,
             static_cast<std::uint32_t>(platform::MulDiv(std::int32_t(payload.height), importer.m_dpiY, 1440)));
  // The storage now lives in the record; its copy is wiped.
  std::uint32_t flags = CSharedBuffer::kZeroContent;
  // The view is cleared along with the buffer it was checked against, so it cannot dangle.
  // Planning this payload again would find a storage length of 0, so its record can be written
  // only once.
  payload.pictureBuffer.Resize(0, flags);
  payload.pictureData = {};
}

// Fills the part behind its header first and writes the header last, since copying the picture may
// change the type letters the header carries. A linked picture passes null letters.
void WritePicturePart(CWpxImporter& importer, CObject& payload, const RecordPlan& plan, std::span<std::uint8_t> part) {
  const char* letters = nullptr;
  std::size_t at = kPictureHeaderSize;
  if (plan.linked) {
    // The 2 bytes after the path are stepped over, not written, as are the later terminator and
    // closing entry. They are zero only if the output block arrives zeroed there.
    std::memcpy(part.data() + at, plan.pathBytes.data(), plan.pathBytes.size());
    at += plan.pathBytes.size() + 2;
    const auto units = static_cast<std::uint32_t>(payload.linkedPath.size());
    le::PutU32(part, at, kEntryUnicodePath);
    // The length in bytes of the UTF-16 path with its terminator: 5 units give 12.
    le::PutU32(part, at + 4, 2 * units + 2);
    at += kEntryHeadSize;
    for (char16_t c : payload.linkedPath) {
      le::PutU16(part, at, c);
      at += 2;
    }
    at += 2 + kEntryHeadSize;  // the terminator, then the closing entry of zeros
  } else {
    letters = PictureTypeLetters(payload.imageKind);
    // The same 2 bytes that follow a linked path; here the path is empty.
    at += 2;
    if (plan.placeable) {
      if (payload.flags & CObject::kMakePlaceholder) {
        // The words at 10 and 12 are the right and bottom edges of the placeable header. A 0 in
        // either means it has no extent yet, so the placeholder is made now.
        if (le::U16(payload.placeableHeader, 10) == 0 || le::U16(payload.placeableHeader, 12) == 0)
          MakePayloadPlaceholder(payload);
      } else {
        payload.placeableHeader = DataModelPlaceableHeader(payload);
      }
      std::memcpy(part.data() + at, payload.placeableHeader.data(), kPlaceableHeaderSize);
      at += kPlaceableHeaderSize;
    }
    // The placeholder just made has the size already planned: both are 58 bytes.
    if (payload.pictureData.length != plan.pictureBytes) ThrowInternalError();
    CopyPictureBytes(importer, payload, part.subspan(at, plan.pictureBytes), letters);
    at += plan.pictureBytes;
  }
  // Catches a drift between the steps above and the part size functions used by Plan.
  if (at != part.size()) ThrowInternalError();
  WritePicturePartHeader(part, static_cast<std::uint32_t>(part.size()), payload.scaleX, payload.scaleY,
                         static_cast<std::uint16_t>(plan.pathBytes.size()), letters);
}

}  // namespace

// Depends on nothing but the path and the system code page, so sizing and writing get the same
// byte count.
std::string LinkedPathBytes(const std::u16string& path) {
  // The reverse of the page's single-byte table; a character of a lead byte or of none
  // becomes '?', as the system's conversion does with its default character.
  const std::uint32_t page = platform::GetACP();
  std::unordered_map<char16_t, std::uint8_t> reverse;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    char16_t c = 0;
    // A lead byte alone converts to no character and is left out. Where two bytes give the same
    // character, emplace keeps the lower one.
    if (platform::MultiByteToWideChar(page, &byte, 1, &c, 1) == 1 && c != 0xFFFD && c >= 0x80)
      reverse.emplace(c, byte);
  }
  std::string out;
  out.reserve(std::min<std::size_t>(path.size(), kMaxPathBytes));
  for (char16_t c : path) {
    if (out.size() == kMaxPathBytes) break;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      const auto it = reverse.find(c);
      out.push_back(it != reverse.end() ? static_cast<char>(it->second) : '?');
    }
  }
  return out;
}

// The exact opposite of the signature line test in Plan. The flag is settled by
// HostObjectRecordSize, so the answer holds only after that has run.
bool IsSignatureWithoutPicture(const CObject& payload) noexcept {
  return payload.kind == kKindSignatureLine && !(payload.flags & CObject::kSignaturePicture);
}

// Must run before WriteHostObjectRecord, which plans from the kind, flags and picture data left
// here and makes none of these changes itself.
std::uint32_t HostObjectRecordSize(CWpxImporter& importer, CObject& payload, std::uint32_t headerVersion) {
  const std::uint32_t header = HeaderSize(headerVersion);
  const std::uint32_t kind = payload.kind;
  if (kind == kKindSignatureLine) {
    // The flag is set or cleared on every call, so a value left from earlier does not count.
    if ((importer.m_stateFlags & kProducerIsThisFilter) && !(payload.flags & CObject::kExporterPlaceholder))
      payload.flags |= CObject::kSignaturePicture;
    else
      payload.flags &= ~CObject::kSignaturePicture;
  } else if (kind == kKindPicture || kind == kKindOle || IsControl(kind)) {
    if (payload.oleObject) {
      // A result of 0 means no presentation, and the object falls through to be sized as a
      // picture. Otherwise the result must equal what Plan works out from pictureData.length, or
      // the writer needs a different size from the one reserved.
      if (const std::uint32_t archive = BuildOlePresentation(importer, payload)) {
        payload.kind = kKindOle;
        return header + archive;
      }
    }
    // Without its presentation an object is the picture it was read with.
    if (payload.kind == kKindOle) payload.kind = kKindPicture;
    // Made before Plan runs, because Plan takes the picture length from the payload.
    if (payload.flags & CObject::kMakePlaceholder) MakePayloadPlaceholder(payload);
  } else {
    return 0;
  }
  return static_cast<std::uint32_t>(Plan(payload, headerVersion).total);
}

std::uint32_t TotalHostObjectRecordSize(CWpxImporter* importer, std::span<const std::shared_ptr<CObject>> payloads) {
  std::uint64_t total = 0;
  // Sizes are for header version 0 and null entries add nothing, just as the writer passes over a
  // null payload.
  for (const auto& p : payloads)
    if (p) total += HostObjectRecordSize(*importer, *p, 0);
  if (total > 0x7FFFFFFF) ThrowOutOfMemory();
  return static_cast<std::uint32_t>(total);
}

// Returns the output left after the record, so records can be written one behind another. A null
// payload, or one without a record, gives the output back unchanged.
std::span<std::uint8_t> WriteHostObjectRecord(CWpxImporter* importer, std::span<std::uint8_t> out, CObject* payload,
                                              std::uint32_t headerVersion) {
  if (!payload) return out;
  const RecordPlan plan = Plan(*payload, headerVersion);
  if (plan.total == 0) return out;
  if (plan.total > out.size()) ThrowInternalError();
  const std::span<std::uint8_t> record = out.first(plan.total);
  const std::span<std::uint8_t> body = record.subspan(plan.header);
  std::uint16_t recordFlags = 0;
  if (payload->flags & CObject::kPositionLocked) recordFlags |= kRecordPositionLocked;
  if (payload->flags & CObject::kSizeLocked) recordFlags |= kRecordSizeLocked;
  if (plan.ole) {
    // Replaces the lock flags gathered above instead of adding to them: an OLE record carries only
    // this one.
    recordFlags = kRecordOle;
    WriteOleArchive(*importer, *payload, body, plan.oleStorage);
  } else if (plan.picture) {
    std::size_t at = 0;
    if (plan.control) {
      // The declared length is what is written: data of another length is left out.
      ControlDataHeader{payload->controlHeader[0], payload->controlHeader[1], plan.controlLength,
                        payload->controlHeader[3]}
          .Write(body);
      at = ControlDataHeader::kSize;
      if (plan.controlSource == ControlSource::kText)
        std::memcpy(body.data() + at, payload->controlText.data(), plan.controlLength);
      else if (plan.controlSource == ControlSource::kView)
        std::memcpy(body.data() + at, payload->controlView.data, plan.controlLength);
      at += plan.controlLength;
    }
    // The picture part takes all that remains of the body, and WritePicturePart throws if it does
    // not fill it exactly.
    WritePicturePart(*importer, *payload, plan, body.subspan(at));
  }
  const auto bodyLength = static_cast<std::uint32_t>(body.size());
  const auto kind = payload->kind;
  switch (headerVersion) {
    case 0:
      le::PutU32(record, kV0Kind, kind);
      le::PutU16(record, kV0Flags, recordFlags);
      le::PutU16(record, kV0ScaleX, Scale(payload->scaleX));
      le::PutU16(record, kV0ScaleY, Scale(payload->scaleY));
      le::PutU32(record, kV0BodyLength, bodyLength);
      break;
    case 1:
      le::PutU16(record, kV1Kind, static_cast<std::uint16_t>(kind));
      le::PutU16(record, kV1ScaleX, Scale(payload->scaleX));
      le::PutU16(record, kV1ScaleY, Scale(payload->scaleY));
      // The field is combined, not overwritten, so alignment bits already in the output survive.
      // The caller must have set or zeroed it beforehand.
      le::PutU16(record, kV1Alignment, static_cast<std::uint16_t>(le::U16(record, kV1Alignment) | recordFlags));
      le::PutU32(record, kV1BodyLength, bodyLength);
      break;
    // Only version 2 gets here, as Plan throws for anything higher. This header receives neither
    // scales nor a body length.
    default:
      le::PutU16(record, kV2Kind, static_cast<std::uint16_t>(kind));
      le::PutU16(record, kV2Alignment, static_cast<std::uint16_t>(le::U16(record, kV2Alignment) | recordFlags));
      break;
  }
  return out.subspan(plan.total);
}

}  // namespace ql
