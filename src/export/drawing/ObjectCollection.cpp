// ObjectCollection.cpp - the collection step: every object record of the host stream (the
// inline and anchored records of the blocks of the main story, the headers and footers and
// the notes, the stream's object table and the header and footer object lists) becomes one
// ObjectRecord, its data parts added on the way, filed in its story's list in anchor order.
#include "export/drawing/Objects.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <map>

#include "export/core/CWpxExporter.h"
#include "export/drawing/MediaParts.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/OleParts.h"
#include "export/drawing/ZOrder.h"
#include "frame/Errors.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/ControlDataHeader.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/ObjectInfo.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql::exp {
namespace {

namespace o = objrec;

// Where the records of one source come from and what they belong to.
struct SourceContext {
  const TextBlockView* view = nullptr;  // strings and object extensions; null for tables
  const std::uint8_t* source = nullptr;
  std::uint32_t section = 0;
  std::int32_t slot = -1;
  std::uint32_t storyKind = CWpxExporter::kMainStory;
  bool nested = false;
  std::uint32_t firstPosition = 0;  // story characters before the block
  std::int32_t xOffset = 0, yOffset = 0;
};

constexpr std::uint32_t kKindTextFrame = 32775;
constexpr std::uint32_t kKindPageFrame = 32776;

ObjectState& StateOf(CWpxExporter& exporter) {
  if (!exporter.m_objects) exporter.m_objects = std::make_shared<ObjectState>();
  return *exporter.m_objects;
}

// The storage of an OLE item archive of the host's class, or empty when the body is none.
std::span<const std::uint8_t> OleStorage(std::span<const std::uint8_t> body) {
  if (body.size() <= o::kOleStorage) return {};
  const std::uint32_t rest = le::U32(body, o::kOleRestLength);
  if (std::uint64_t{rest} + 4 != body.size()) return {};
  const std::uint32_t storage = le::U32(body, o::kOleStorageLength);
  if (storage >= rest || storage > body.size() - o::kOleStorage) return {};
  if (le::U16(body, o::kOleClassNameLength) != 10 || std::memcmp(body.data() + o::kOleClassName, o::kOleClass, 10) != 0)
    return {};
  return body.subspan(o::kOleStorage, storage);
}

void CollectInline(CWpxExporter& exporter, const SourceContext& ctx, ObjectList& list);
bool ReadTextFrame(CWpxExporter& exporter, ObjectRecord& r, std::span<const std::uint8_t> body);

// Kind-specific part of a record: its record kind, control data and parts.
void FinishRecord(CWpxExporter& exporter, ObjectRecord& r, std::span<const std::uint8_t> body, const SourceContext& ctx) {
  switch (r.objectKind) {
    case o::kKindPicture:
    case o::kKindSignatureLine:
      r.recordKind = r.isSignatureLine ? ObjectRecord::kSignatureLine : ObjectRecord::kDrawing;
      MakePicturePart(exporter, r, body);
      return;
    case o::kKindOle:
      r.recordKind = ObjectRecord::kOle;
      // Each archive is judged on its own: one that is not the host's or whose storage does
      // not open is written as the problem box (no parts, no ids), and later ones are not
      // affected.
      if (const auto storage = OleStorage(body); !storage.empty()) ExportOleItem(exporter, r, storage);
      return;
    case o::kKindChart:
    case o::kKindBarcode:
    case o::kKindDrawing: {
      r.recordKind = ObjectRecord::kDrawing;
      r.controlKind = r.objectKind == o::kKindBarcode ? 0 : r.objectKind == o::kKindChart ? 1 : 2;
      ControlDataHeader header;
      if (r.controlKind != 2) {
        header = ControlDataHeader::Read(body, kBadData);
      } else {
        // A stored drawing whose head does not fit its body is not read at all: it is
        // written as a picture, and the export goes on.
        try {
          header = ControlDataHeader::Read(body, kBadData);
        } catch (const ql::exception&) {
          MakePicturePart(exporter, r, {});
          return;
        }
      }
      const bool keepsDrawing = ctx.storyKind == CWpxExporter::kMainStory || ctx.storyKind == CWpxExporter::kHeaderFooterStory;
      if (header.length != 0 && (r.controlKind != 2 || keepsDrawing)) {
        r.controlHeader = body.first(ControlDataHeader::kSize);
        r.controlData = header.Data(body);
      }
      MakeControlDataPart(exporter, r);
      const std::size_t after = std::size_t{header.headerSize} + header.length;
      // A stored drawing is rebuilt from its data when it can be, else written as the
      // picture that follows the data; one with neither writes nothing.
      if (after + 26 < body.size()) MakePicturePart(exporter, r, body.subspan(after));
      else if (r.controlKind != 2) MakePicturePart(exporter, r, {});
      else if (r.controlData.empty()) r.recordKind = ObjectRecord::kNotWritten;
      return;
    }
    case kKindTextFrame:
      // A frame inside a note or inside another frame is not written.
      if (ctx.storyKind == CWpxExporter::kNoteStory || ctx.nested) {
        r.recordKind = ObjectRecord::kNotWritten;
        return;
      }
      r.recordKind = ObjectRecord::kTextBox;
      if (!ReadTextFrame(exporter, r, body)) ThrowInternalError();
      return;
    default:
      r.recordKind = ObjectRecord::kNotWritten;
      return;
  }
}

void NameRecord(CWpxExporter& exporter, ObjectRecord& r, const std::u16string& name, const std::u16string& title,
                const std::u16string& description) {
  ObjectState& root = StateOf(*exporter.m_root);
  r.nameId = MakeUniqueIdName(name, root.objectNames, root.nameCounter);
  if (r.isSignatureLine) r.titleId = root.titles.Add(title);
  r.descriptionId = description == u"\"\"" ? 0 : root.descriptions.Add(description);
}

std::u16string BlockString(const SourceContext& ctx, std::uint32_t id) {
  std::u16string s;
  if (ctx.view != nullptr) ctx.view->GetString(id, &s);
  return s;
}

void File(ObjectList& list, std::size_t first, std::uint32_t version, std::unique_ptr<ObjectRecord> r) {
  if (version == 0) list.push_back(std::move(r));
  else InsertObjectSorted(list, first, std::move(r));
}

// The next of a list of records, each a header whose u32 at lengthAt gives the length of the
// body behind it; `at` moves past it. A record that does not fit its list is malformed.
struct RecordSpans {
  std::span<const std::uint8_t> header, body;
};
RecordSpans NextRecord(std::span<const std::uint8_t> records, std::size_t& at, std::size_t headerSize,
                       std::size_t lengthAt) {
  if (records.size() - at < headerSize) ThrowBadData();
  const auto header = records.subspan(at, headerSize);
  const std::uint32_t bodyLength = le::U32(header, lengthAt);
  if (bodyLength > records.size() - at - headerSize) ThrowBadData();
  const auto body = records.subspan(at + headerSize, bodyLength);
  at += headerSize + bodyLength;
  return {header, body};
}

// The version-0 records of a block (with their object extensions when it has them).
void CollectInline(CWpxExporter& exporter, const SourceContext& ctx, ObjectList& list) {
  const TextBlockView& view = *ctx.view;
  const auto records = view.Records(BlockSection::kObjects);
  const bool extended = view.Section(BlockSection::kObjectExt).present;
  const auto extensions = view.Records(BlockSection::kObjectExt);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < view.Count(blk::kC5); ++i) {
    const auto [h, body] = NextRecord(records, at, o::kV0HeaderSize, o::kV0BodyLength);

    auto r = std::make_unique<ObjectRecord>();
    r->objectKind = le::U32(h, o::kV0Kind);
    if (r->objectKind == 0) r->objectKind = o::kKindPicture;
    r->hostFlags = le::U16(h, o::kV0Flags);
    const std::uint16_t uniform = le::U16(h, o::kV0UniformScale);
    r->scaleX = uniform != 0 ? uniform : le::U16(h, o::kV0ScaleX);
    r->scaleY = uniform != 0 ? uniform : le::U16(h, o::kV0ScaleY);
    r->bodyLength = static_cast<std::uint32_t>(body.size());
    r->isSignatureLine = r->objectKind == o::kKindSignatureLine;
    if (extended) {
      if (extensions.size() < (std::size_t{i} + 1) * o::kExtensionSize) ThrowBadData();
      const auto e = extensions.subspan(std::size_t{i} * o::kExtensionSize, o::kExtensionSize);
      r->nameString = le::U16(e, blk::kObjectExtName);
      r->transparency = le::U16(e, o::kExtensionTransparency);
      r->width = static_cast<std::int32_t>(std::min<std::uint32_t>(le::U32(e, blk::kObjectExtValue1), 0x7FFFFFFF));
      r->height = static_cast<std::int32_t>(std::min<std::uint32_t>(le::U32(e, blk::kObjectExtValue2), 0x7FFFFFFF));
      r->descriptionString = le::U16(e, blk::kObjectExtDescription);
      if (r->isSignatureLine) {
        r->titleString = le::U16(e, blk::kObjectExtTitle);
        r->withoutPicture = le::U16(e, blk::kObjectExtSignature) & 1;
      }
    } else {
      r->width = std::max<std::int16_t>(le::I16(h, o::kV0Width), 0);
      r->height = std::max<std::int16_t>(le::I16(h, o::kV0Height), 0);
    }
    r->placeholder = r->isSignatureLine && r->withoutPicture != 0;
    r->headerVersion = 0;
    r->section = ctx.section;
    r->slot = ctx.slot;
    r->source = ctx.source;
    NameRecord(exporter, *r, BlockString(ctx, r->nameString), BlockString(ctx, r->titleString),
               BlockString(ctx, r->descriptionString));
    if (r->objectKind == kKindPageFrame) r->recordKind = ObjectRecord::kNotWritten;
    else FinishRecord(exporter, *r, body, ctx);
    File(list, 0, 0, std::move(r));
  }
}

// A text frame: its nested stream, whose blocks' inline objects become the frame's children,
// and its document record's insets, fill and line. False for a nested stream or record that
// does not hold together.
bool ReadTextFrame(CWpxExporter& exporter, ObjectRecord& r, std::span<const std::uint8_t> body) {
  r.nested = std::span<std::uint8_t>(const_cast<std::uint8_t*>(body.data()), body.size());
  HostStreamView view;
  try {
    ReadHostStream(r.nested, &view, TextBlockView::kCollectStrings);
  } catch (const exception& e) {
    if (e.Code() == kOutOfMemory) throw;
    return false;
  }
  DocRecordView record;
  if (view.docRecord.size() < 48 || !ValidateDocumentRecord(view.docRecord, &record)) return false;
  const auto doc = view.docRecord;
  for (std::size_t i = 0; i < 4; ++i) r.insets[i] = std::max<std::int16_t>(le::I16(doc, 12 + 2 * i), 0);
  r.fillColor = le::U32(doc, 20);
  r.lineWidth = le::U16(doc, 34);
  if (record.tail.size() >= 6) {
    r.lineColor = le::U32(record.tail, 0);
    if (le::U16(record.tail, 4) == 64) {
      r.doubleLine = true;
      r.lineWidth *= 3;
    }
  }
  r.children = std::make_shared<ObjectState>();
  for (const auto& v : view.blocks.Views()) {
    SourceContext ctx;
    ctx.view = v.get();
    ctx.source = v->Block().data();
    ctx.storyKind = CWpxExporter::kBodyTextBox;
    ctx.nested = true;
    CollectInline(exporter, ctx, r.children->mainInline);
  }
  for (std::size_t i = r.children->mainInline.size(); i-- > 0;)
    r.children->mainInlineAt[r.children->mainInline[i]->source] = i;
  return true;
}

// The document-level text frame: the first record of the object table of its kind whose
// nested stream has blocks, fitted onto the first section's page.
void CollectPageFrame(CWpxExporter& exporter, ObjectState& state) {
  constexpr std::int32_t kTopWhenBeyond = 567;
  for (const auto& record : exporter.m_view.objects) {
    if (record.size() < o::kV2HeaderSize || le::U16(record, o::kV2Kind) != kKindPageFrame) continue;
    ObjectInfo info;
    std::u16string name, title, description;
    ParseObjectHeader(&info, record, 1, 0, -kTopWhenBeyond, &name, &title, &description);
    if (info.bodySize < 15) continue;
    const auto body = std::span<const std::uint8_t>(record).subspan(o::kV2HeaderSize, info.bodySize);
    if (le::U16(body, 2) == 0) continue;  // a frame without blocks
    auto r = std::make_unique<ObjectRecord>();
    r->objectKind = kKindPageFrame;
    r->recordKind = ObjectRecord::kTextBox;
    r->pageFrame = true;
    r->headerVersion = 1;
    r->wrap = info.value6;
    r->x = info.x;
    r->y = info.y;
    r->width = static_cast<std::int32_t>(std::min<std::uint32_t>(info.width, 0x7FFFFFFF));
    r->height = static_cast<std::int32_t>(std::min<std::uint32_t>(info.height, 0x7FFFFFFF));
    r->scaleX = info.header[0];
    r->scaleY = info.header[1];
    r->hostFlags = info.header[2];
    for (std::size_t k = 0; k < 4; ++k) r->wrapDistance[k] = static_cast<std::int16_t>(info.header[3 + k]);
    r->transparency = info.trailer16;
    r->zOrder = static_cast<std::int32_t>(info.trailer12);
    if (r->zOrder != 0) exporter.m_flags |= kHasHostZOrder;
    else r->zOrder = 0x7FFFFFFF;
    r->position = 1;
    r->descriptionId = description == u"\"\"" ? 0 : StateOf(*exporter.m_root).descriptions.Add(description);
    // Onto the page of the first section, or the document's.
    std::int64_t pageWidth = exporter.m_pageWidth, pageHeight = exporter.m_pageHeight;
    std::int64_t left = exporter.m_left, top = exporter.m_top, right = exporter.m_right, bottom = exporter.m_bottom;
    if (!exporter.m_sections.empty()) {
      const ExportSectionRecord& s = exporter.m_sections.front();
      if (s.pageWidth >= 1) pageWidth = s.pageWidth;
      if (s.pageHeight >= 1) pageHeight = s.pageHeight;
      if (s.left >= 0) left = s.left;
      if (s.top >= 0) top = s.top;
      if (s.right >= 0) right = s.right;
      if (s.bottom >= 0) bottom = s.bottom;
    }
    if (r->x >= pageWidth) r->x = static_cast<std::int32_t>(left);
    if (r->y >= pageHeight) r->y = kTopWhenBeyond;
    r->width = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(r->width, pageWidth - left - right), 0, 0x7FFFFFFF));
    r->height = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(r->height, pageHeight - top - bottom), 0, 0x7FFFFFFF));
    // A frame whose own document does not hold together could not be written: it is left out.
    if (!ReadTextFrame(exporter, *r, body)) return;
    if (r->lineWidth != 0) {
      const std::int32_t w = r->lineWidth;
      r->x += w / 2;
      r->y += w / 2;
      r->width -= w - w / 2;
      r->height -= w - w / 2;
    }
    state.pageFrame = std::move(r);
    return;
  }
}

// The version-1 records of a block's second object section.
void CollectBlockAnchored(CWpxExporter& exporter, const SourceContext& ctx, ObjectList& list, std::size_t first) {
  const TextBlockView& view = *ctx.view;
  const auto& info = view.Section(BlockSection::kV1Objects);
  if (!info.present) return;
  const auto records = view.Records(BlockSection::kV1Objects);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < info.count; ++i) {
    const auto [h, body] = NextRecord(records, at, o::kV1HeaderSize, o::kV1BodyLength);

    auto r = std::make_unique<ObjectRecord>();
    r->descriptionString = le::U16(h, o::kV1Description);
    r->objectKind = le::U16(h, o::kV1Kind);
    if (r->objectKind == 0) r->objectKind = o::kKindPicture;
    r->wrap = le::U16(h, o::kV1Wrap);
    r->x = le::I32(h, o::kV1X);
    r->y = le::I32(h, o::kV1Y);
    r->width = static_cast<std::int32_t>(std::min<std::uint32_t>(le::U32(h, o::kV1Width), 0x7FFFFFFF));
    r->height = static_cast<std::int32_t>(std::min<std::uint32_t>(le::U32(h, o::kV1Height), 0x7FFFFFFF));
    r->scaleX = le::U16(h, o::kV1ScaleX);
    r->scaleY = le::U16(h, o::kV1ScaleY);
    r->hostFlags = le::U16(h, o::kV1Alignment);
    for (std::size_t k = 0; k < 4; ++k) r->wrapDistance[k] = le::I16(h, o::kV1WrapDistance + 2 * k);
    r->nameString = le::U16(h, o::kV1Name);
    r->zOrder = le::I32(h, o::kV1ZOrder);
    r->transparency = le::U16(h, o::kV1Transparency);
    r->isSignatureLine = r->objectKind == o::kKindSignatureLine;
    if (r->isSignatureLine) {
      r->withoutPicture = le::U16(h, o::kV1Signature) & 1;
      r->titleString = le::U16(h, o::kV1Title);
    }
    r->placeholder = r->isSignatureLine && r->withoutPicture != 0;
    r->bodyLength = static_cast<std::uint32_t>(body.size());
    r->position = le::U16(h, o::kV1AnchorPos) + ctx.firstPosition;
    if (r->zOrder != 0) exporter.m_flags |= kHasHostZOrder;
    r->headerVersion = 1;
    r->section = ctx.section;
    r->slot = ctx.slot;
    r->source = ctx.source;
    NameRecord(exporter, *r, BlockString(ctx, r->nameString), BlockString(ctx, r->titleString),
               BlockString(ctx, r->descriptionString));
    if (r->objectKind == kKindPageFrame) r->recordKind = ObjectRecord::kNotWritten;
    else FinishRecord(exporter, *r, body, ctx);
    File(list, first, 1, std::move(r));
  }
}

// One version-2 record (the stream's object table, or a header's or footer's object list).
void CollectTableRecord(CWpxExporter& exporter, const SourceContext& ctx, ObjectList& list, std::size_t first,
                        std::span<const std::uint8_t> record) {
  if (record.size() < o::kV2HeaderSize) ThrowBadData();
  const std::uint32_t anchorLength = le::U32(record, o::kV2AnchorBlockLength);
  const std::uint32_t rest = le::U32(record, o::kV2RestLength);
  if (rest > record.size() - o::kV2HeaderSize) ThrowBadData();
  std::uint32_t position = 1;
  if (ctx.slot < 0) {
    // The main story's records are placed by their anchor blocks; one without is skipped.
    if (rest < anchorLength || anchorLength < o::kAnchorBlockHead) return;
    position = le::U32(record, o::kV2HeaderSize + (rest - anchorLength) + o::kAnchorCharPos);
  }
  ObjectInfo info;
  std::u16string name, title, description;
  ParseObjectHeader(&info, record, position, ctx.xOffset, ctx.yOffset, &name, &title, &description);
  if (info.kind == kKindPageFrame) return;  // the document-level frame is the page frame's
  auto r = std::make_unique<ObjectRecord>();
  r->objectKind = info.kind;
  r->wrap = info.value6;
  r->x = info.x;
  r->y = info.y;
  r->width = static_cast<std::int32_t>(std::min<std::uint32_t>(info.width, 0x7FFFFFFF));
  r->height = static_cast<std::int32_t>(std::min<std::uint32_t>(info.height, 0x7FFFFFFF));
  r->scaleX = info.header[0];
  r->scaleY = info.header[1];
  r->hostFlags = info.header[2];
  for (std::size_t k = 0; k < 4; ++k) r->wrapDistance[k] = static_cast<std::int16_t>(info.header[3 + k]);
  r->zOrder = static_cast<std::int32_t>(info.trailer12);
  r->transparency = info.trailer16;
  r->isSignatureLine = info.signatureLine;
  r->withoutPicture = info.signature ? 1 : 0;
  r->placeholder = info.signature;
  r->bodyLength = info.bodySize;
  r->position = info.anchorPosition;
  if (r->zOrder != 0) exporter.m_flags |= kHasHostZOrder;
  r->headerVersion = 2;
  r->section = ctx.section;
  r->slot = ctx.slot;
  r->source = ctx.source;
  NameRecord(exporter, *r, name, title, description);
  const auto body = record.subspan(o::kV2HeaderSize, info.bodySize);
  FinishRecord(exporter, *r, body, ctx);
  File(list, first, 2, std::move(r));
}

// The records of a header's or footer's object list, back to back behind its count.
void CollectSlotList(CWpxExporter& exporter, const SourceContext& ctx, ObjectList& list, std::size_t first,
                     std::span<const std::uint8_t> bytes, std::uint32_t count) {
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < o::kV2HeaderSize) ThrowBadData();
    const std::uint32_t rest = le::U32(bytes, at + o::kV2RestLength);
    if (rest > bytes.size() - at - o::kV2HeaderSize) ThrowBadData();
    const std::size_t size = o::kV2HeaderSize + std::size_t{rest};
    CollectTableRecord(exporter, ctx, list, first, bytes.subspan(at, size));
    at += size;
  }
}

// Where a header's or footer's area starts on the page: the header's distance from the top,
// or the page height less the footer's distance and the footer's height. Each slot kind has
// its own distance in the host's section header (negative ones count as 0).
std::int32_t SlotTop(CWpxExporter& exporter, const SectionView& host, const ExportSectionRecord* geometry,
                     std::uint32_t slot, std::span<const std::uint8_t> block) {
  constexpr std::size_t kHeaderDistance = 14, kFirstHeaderDistance = 16, kFooterDistance = 18, kFirstFooterDistance = 20;
  auto distance = [&](std::size_t at) { return std::max<std::int32_t>(le::I16(host.header, at), 0); };
  switch (slot) {
    case kEvenHeader:
    case kDefaultHeader: return distance(kHeaderDistance);
    case kFirstHeader: return distance(kFirstHeaderDistance);
    default: {
      if (geometry == nullptr) return 0;
      const std::int32_t footer = distance(slot == kFirstFooter ? kFirstFooterDistance : kFooterDistance);
      return geometry->pageHeight - footer - exporter.MeasureBlockHeight(block, geometry->textWidth);
    }
  }
}

}  // namespace

void InsertObjectSorted(ObjectList& list, std::size_t first, std::unique_ptr<ObjectRecord> record) {
  if (list.size() > first && record->position < list.back()->position) {
    const auto at = std::upper_bound(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(), record->position,
                                     [](std::uint32_t p, const std::unique_ptr<ObjectRecord>& r) { return p < r->position; });
    list.insert(at, std::move(record));
    return;
  }
  list.push_back(std::move(record));
}

void CollectObjects(CWpxExporter& exporter) {
  ObjectState& state = StateOf(exporter);
  StateOf(*exporter.m_root);
  CollectPageFrame(exporter, state);
  const auto& views = exporter.m_view.blocks.Views();

  // Headers and footers, section by section, slot by slot.
  const auto& sections = exporter.m_view.sections;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SectionView& host = sections[s];
    const ExportSectionRecord* geometry = nullptr;
    for (const ExportSectionRecord& r : exporter.m_sections)
      if (r.hostSection == s + 1) {
        geometry = &r;
        break;
      }
    for (std::uint32_t k = 0; k < ExportSectionRecord::kSlots; ++k) {
      if (host.blocks[k].empty()) continue;
      std::unique_ptr<TextBlockView> view = MakeTextBlockView(host.blocks[k], TextBlockView::kCollectStrings);
      SourceContext ctx;
      ctx.view = view.get();
      ctx.source = host.blocks[k].data();
      ctx.section = static_cast<std::uint32_t>(s + 1);
      ctx.slot = static_cast<std::int32_t>(k);
      ctx.storyKind = CWpxExporter::kHeaderFooterStory;
      CollectInline(exporter, ctx, state.headerFooterInline);
      const std::size_t first = state.headerFooterAnchored.size();
      CollectBlockAnchored(exporter, ctx, state.headerFooterAnchored, first);
      if (host.objectCounts[k] != 0) {
        ctx.view = nullptr;
        ctx.xOffset = geometry ? geometry->left : 0;
        ctx.yOffset = SlotTop(exporter, host, geometry, k, host.blocks[k]);
        CollectSlotList(exporter, ctx, state.headerFooterAnchored, first, host.objectLists[k], host.objectCounts[k]);
      }
    }
  }

  for (std::size_t i = state.headerFooterInline.size(); i-- > 0;)
    state.headerFooterInlineAt[state.headerFooterInline[i]->source] = i;
  for (std::size_t i = state.headerFooterAnchored.size(); i-- > 0;)
    state.headerFooterAnchoredAt[state.headerFooterAnchored[i]->source] = i;

  // Notes, in note order.
  for (const CWpxExporter::NoteRef& note : exporter.m_notes) {
    if (note.data.empty()) continue;
    // The view reads the host's own bytes, which the records then point into.
    std::unique_ptr<TextBlockView> view = MakeTextBlockView(
        std::span<std::uint8_t>(const_cast<std::uint8_t*>(note.data.data()), note.data.size()), TextBlockView::kCollectStrings);
    if (view->Count(blk::kC5) == 0) continue;
    SourceContext ctx;
    ctx.view = view.get();
    ctx.source = note.data.data();
    ctx.storyKind = CWpxExporter::kNoteStory;
    CollectInline(exporter, ctx, state.noteInline);
  }

  // The main story: each block's inline and anchored records, then the object table.
  const std::size_t first = state.mainAnchored.size();
  for (const auto& v : views) {
    SourceContext ctx;
    ctx.view = v.get();
    ctx.source = v->Block().data();
    ctx.firstPosition = v->m_charsBefore;
    CollectInline(exporter, ctx, state.mainInline);
    CollectBlockAnchored(exporter, ctx, state.mainAnchored, first);
  }
  SourceContext table;
  for (const auto& record : exporter.m_view.objects) CollectTableRecord(exporter, table, state.mainAnchored, first, record);

  for (std::size_t i = state.mainInline.size(); i-- > 0;) state.mainInlineAt[state.mainInline[i]->source] = i;
  for (std::size_t i = state.noteInline.size(); i-- > 0;) state.noteInlineAt[state.noteInline[i]->source] = i;

  AssignRelativeHeights(exporter);
}

void BeginObjectStory(CWpxExporter& exporter, const std::uint8_t* source) {
  ObjectState& state = StateOf(exporter);
  state.storySource = source;
  const auto firstOf = [&](const std::map<const std::uint8_t*, std::size_t>& index, std::size_t none) {
    const auto it = index.find(source);
    return it == index.end() ? none : it->second;
  };
  switch (exporter.m_storyKind) {
    case CWpxExporter::kMainStory:
    case CWpxExporter::kBodyTextBox:
    case CWpxExporter::kHeaderFooterTextBox:
      state.mainInlineRead = firstOf(state.mainInlineAt, state.mainInlineRead);
      break;
    case CWpxExporter::kNoteStory:
      state.noteInlineRead = firstOf(state.noteInlineAt, state.noteInlineRead);
      break;
    case CWpxExporter::kHeaderFooterStory:
      // A header's or footer's records stand together in their lists.
      state.storyInlineRead = firstOf(state.headerFooterInlineAt, state.headerFooterInline.size());
      state.storyAnchoredRead = firstOf(state.headerFooterAnchoredAt, state.headerFooterAnchored.size());
      break;
    default:
      break;
  }
}

}  // namespace ql::exp
