// ExtensionLists.cpp - the extension-list pair and the choice of an extension's reader.
#include "import/drawing/ExtensionLists.h"

#include <string_view>

#include "hostdoc/generated/DrawingTables.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/HostedControls.h"
#include "import/drawing/SignatureLine.h"

namespace ql {
namespace {

// Picks the reader for an extension in a DrawingML extension list from two things: the row its uri
// has in a generated table and the element that owns the list. BeginExtensionList notes the
// owner's depth and counts the nesting, ExtensionListChildHandler uses both for an ext child, and
// EndExtensionList undoes them. A uri that is not in the table, or one under the wrong owner, gets
// no reader.
constexpr std::uint32_t kKindDrawing = 32785;
enum : std::int32_t { kExtControlPicture = 0, kExtSvgBlip = 1, kExtControlShape = 2, kExtIgnored = 3, kExtSignature = 4 };

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The row of a uri: case-insensitive (ASCII) for a braced GUID, exact otherwise; -1 when absent.
std::int32_t ExtensionRow(std::u16string_view uri) {
  // The folding applies to both sides, so a binary search over braced keys needs the table sorted
  // by code unit with a-z taken as A-Z.
  const bool braced = !uri.empty() && uri.front() == u'{';
  std::uint32_t lo = 0, hi = kDrawingExtensionCount;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    const std::u16string_view key(kDrawingExtensions[mid].uri);
    int order = 0;
    for (std::size_t i = 0; order == 0 && i < key.size() && i < uri.size(); ++i) {
      const char16_t a = braced ? Upper(uri[i]) : uri[i], b = braced ? Upper(key[i]) : key[i];
      order = a < b ? -1 : a > b ? 1 : 0;
    }
    // When one string is a prefix of the other, the shorter sorts first, which the table's order
    // must match.
    if (order == 0) order = uri.size() < key.size() ? -1 : uri.size() > key.size() ? 1 : 0;
    if (order == 0) return static_cast<std::int32_t>(kDrawingExtensions[mid].row);
    if (order < 0) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

}  // namespace

void BeginExtensionList(CWpxImporter& importer) {
  ++importer.m_extensionListNesting;
  importer.m_extensionListOwnerDepth = WalkState(importer).depth;
  PushHandler(importer, ExtensionListChildHandler, EndExtensionList);
}

void ExtensionListChildHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  if (walk.Top().localIndex != kEl_ext) return;
  if (!FindAttribute(importer, kAttr_uri)) return;
  const std::int32_t row = ExtensionRow(Cursor(importer).Value());
  const std::uint32_t ownerDepth = importer.m_extensionListOwnerDepth;
  // Depths count from 1, so depth 3 means records[2]; 0 or a depth past the stack would index
  // outside the records.
  if (importer.m_extensionListNesting == 0 || ownerDepth < 1 || ownerDepth > walk.records.size()) return;
  const std::int32_t owner = walk.records[ownerDepth - 1].localIndex;
  const CFIShape* frame = importer.m_drawingFrame;
  switch (row) {
    case kExtControlPicture:
      if (owner == kEl_cNvPicPr) PushHandler(importer, ReadHostedControlElement, RestoreHandler);
      break;
    case kExtControlShape:
      // A control shape also needs a payload and a frame of the drawing kind, since its owner may
      // be a group, canvas or shape.
      if ((owner == kEl_wgp || owner == kEl_wpc || owner == kEl_wsp) && importer.m_drawingPayload && frame &&
          frame->kind == kKindDrawing)
        PushHandler(importer, ReadHostedControlElement, RestoreHandler);
      break;
    case kExtSignature:
      if (owner == kEl_cNvPicPr) PushHandler(importer, SignatureLineExtensionHandler, RestoreHandler);
      break;
    default: break;  // the vector-picture blip is read by the blip's own reader
  }
}

void EndExtensionList(CWpxImporter& importer) {
  // The test for a positive count comes first so that an unmatched end cannot take the counter
  // below zero.
  if (importer.m_extensionListNesting > 0 && --importer.m_extensionListNesting == 0)
    importer.m_extensionListOwnerDepth = 0;
  RestoreHandler(importer);
}

}  // namespace ql
