// HostedControls.cpp - qm19:NetPanel into the payload.
#include "import/drawing/HostedControls.h"

#include <array>
#include <new>
#include <string_view>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/PictureData.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

constexpr std::uint32_t kKindBarcode = 32784, kKindChart = 32777, kKindDrawing = 32785;
constexpr std::array<std::u16string_view, 3> kKindNames = {u"barcode", u"chart", u"drawing"};
constexpr std::array<std::uint32_t, 3> kKinds = {kKindBarcode, kKindChart, kKindDrawing};

bool IsR(std::int32_t ns) { return ns == kNs_r || ns == kNs_rStrict; }

// The kind a val names; "drawing" (or its index 2) only in the 2023 namespace.
void ReadKind(std::u16string_view value, bool qm23, std::uint32_t& kind) {
  const std::size_t usable = qm23 ? kKindNames.size() : kKindNames.size() - 1;
  for (std::size_t i = 0; i < usable; ++i)
    if (value == kKindNames[i]) {
      kind = kKinds[i];
      return;
    }
  std::uint32_t index = 0;
  if (ParseUInt32(value, &index) && index < usable) kind = kKinds[index];
}

void LoadControlData(CWpxImporter& importer, CObject& payload, const std::u16string& dataRelId) {
  Relationship* rel = nullptr;
  if (!FindRelationshipById(importer, dataRelId, &rel) || !rel) return;
  if ((rel->type != kRel_customXml && rel->type != kRel_customXmlStrict) || rel->targetMode != 1) return;
  // The exporter writes absolute names, which stay as they are; a relative one is taken
  // from the part's folder like every other target.
  std::u16string name = rel->target;
  ResolvePartTarget(importer, name);
  Part entry;
  if (!LoadPartBytes(importer, name, entry)) return;
  const std::uint32_t size = entry.UncompressedSize();
  if (size == 0) return;
  QM_HGLOBAL block = nullptr;
  if (entry.ExtractToGlobal(block, &importer.m_zip.InflateBudget()) != kZipOk || !block) return;
  CGlobalMem bytes;
  std::uint32_t flags = CGlobalMem::kFixed;
  bytes.Attach(block, flags);
  const void* data = bytes.Lock(false);
  if (!data) return;
  payload.controlData.Free();
  QM_HGLOBAL handle = bytes.ReleaseHandle();
  std::uint32_t attachFlags = CGlobalMem::kFixed;
  payload.controlData.Attach(handle, attachFlags);
  payload.controlView = {static_cast<const std::uint8_t*>(payload.controlData.Lock(false)), size};
  if (!payload.controlView.data) {
    payload.controlView = {};
    return;
  }
  payload.controlHeader[2] = size;
}

}  // namespace

void ReadHostedControlElement(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_qm19 || top.localIndex != kEl_NetPanel) return;
  MarkHandled(importer);
  std::uint32_t version = 100, kind = 0;
  std::u16string dataRelId, pictureRelId;
  while (NextAttribute(importer)) {
    const std::int32_t ns = Cursor(importer).currentNamespaceIndex;
    const std::int32_t local = Cursor(importer).currentLocalIndex;
    const std::u16string& v = Cursor(importer).Value();
    if (local == kAttr_version && ns == kNs_qm19) {
      std::uint32_t parsed = 0;
      if (ParseUInt32(v, &parsed)) version = parsed;
    } else if (local == kAttr_val && (ns == kNs_qm19 || ns == kNs_qm23)) {
      ReadKind(v, ns == kNs_qm23, kind);
    } else if (local == kAttr_id && IsR(ns)) {
      dataRelId = v;
    } else if (local == kAttr_pict && ns == kNs_qm23) {
      pictureRelId = v;
    }
  }
  // A drawing's data is its stored DrawingML document, not a part.
  if (kind == kKindDrawing) dataRelId.clear();
  CObject* payload = importer.m_drawingPayload;
  if (!payload || kind == 0 || version != 100 || (dataRelId.empty() && pictureRelId.empty())) return;
  // The frame's kind too: an anchored object's record takes its kind from its frame, and a
  // control written with the picture's would lose its data there.
  if (CFIShape* f = importer.m_drawingFrame; f && f->payload.get() == payload) f->kind = kind;
  LoadHostedControl(importer, *payload, kind, version, dataRelId, pictureRelId);
}

void LoadHostedControl(CWpxImporter& importer, CObject& payload, std::uint32_t kind, std::uint32_t version,
                       const std::u16string& dataRelId, const std::u16string& pictureRelId) {
  payload.kind = kind;
  payload.controlHeader[0] = version;
  try {
    if (!pictureRelId.empty() && LoadPictureData(importer, payload, pictureRelId, 1)) FinishPictureData(importer, payload);
    if (!dataRelId.empty()) LoadControlData(importer, payload, dataRelId);
  } catch (const std::bad_alloc&) {
    // The payload keeps what was set before; the control goes on without its data.
  }
}

}  // namespace ql
