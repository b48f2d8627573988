// PictureReader.cpp - pic:pic into a picture frame with its payload, blip fills wherever
// they occur, and the finished picture into the story: U+0001 with its payload for an
// inline one (a hyperlink field round it when it carries a link), the frame list for an
// anchored one.
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingLifecycle.h"
#include "import/drawing/DrawingModel.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/ExtensionLists.h"
#include "import/drawing/PictureData.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/ShapePropertyReaders.h"
#include "import/drawing/ShapeReaders.h"
#include "import/drawing/ZOrder.h"
#include "ooxml/MeasureValues.h"

namespace ql {
namespace {

// The value BeginPicture stores as the kind of both the frame and its payload; FinishPicture tests
// it to recognise a picture that ended up without a source.
constexpr std::uint32_t kKindPicture = 32768;
constexpr std::uint32_t kOptionVectorBlips = 0x40000000;
// Compared as a prefix, so a picture named "_qm_ignore2" is dropped as well.
constexpr std::u16string_view kIgnoreMarker = u"_qm_ignore";

// Each of these three tests accepts two namespace indexes, the plain one and its Strict
// counterpart, so a document in either form takes the same path through the handlers.
bool IsA(std::int32_t ns) { return ns == kNs_a || ns == kNs_aStrict; }
bool IsPic(std::int32_t ns) { return ns == kNs_pic || ns == kNs_picStrict; }
bool IsR(std::int32_t ns) { return ns == kNs_r || ns == kNs_rStrict; }
const ElementRecord& Top(CWpxImporter& importer) { return WalkState(importer).Top(); }
// True when the current attribute has the namespace index of its element. The attribute loops use
// it to pass over attributes from other namespaces, and it only makes sense once NextAttribute or
// FindAttribute has put the cursor on an attribute.
bool OwnNamespace(CWpxImporter& importer) {
  return Cursor(importer).currentNamespaceIndex == Top(importer).namespaceIndex;
}
const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }

// The child handlers get no argument for the picture they belong to, so they find it through the
// current frame. Null without a frame or when the frame has no picture model, and the handlers
// then ignore the element.
ooxml::CT_Picture* PictureModel(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  return f ? f->pictureModel.get() : nullptr;
}

// Pushed where content is to be passed over: nothing is read from the children, while the end
// handler pushed with it still runs.
void SkipAll(CWpxImporter&) {}

// --- Blip fill -----------------------------------------------------------------------------

void BlipChildHandler(CWpxImporter&) {
  // The vector-picture extension is read once extension lists are; until then the blip's
  // own picture is loaded.
}

void StretchChildHandler(CWpxImporter& importer) {
  ooxml::CT_BlipFillProperties* fill = importer.m_drawingBlipFill;
  const ElementRecord& top = Top(importer);
  if (!fill || top.localIndex != kEl_fillRect || !IsA(top.namespaceIndex)) return;
  MarkHandled(importer);
  ReadRelativeRect(importer, fill->fillRect);
}

// Flip and alignment are stored as the row of the value in the tables below, so the order of the
// rows is part of the result: "xy" gives 2, "ctr" gives 3, and an unlisted value gives -1. An
// offset that does not parse leaves the field as it was.
void ReadTileInfo(CWpxImporter& importer, ooxml::CT_TileInfoProperties& tile) {
  static constexpr std::array<std::u16string_view, 4> kFlip = {u"none", u"x", u"xy", u"y"};
  static constexpr std::array<std::u16string_view, 9> kAlign = {u"b", u"bl", u"br", u"ctr", u"l", u"r", u"t", u"tl", u"tr"};
  const auto row = [](const auto& table, std::u16string_view v) {
    for (std::size_t i = 0; i < table.size(); ++i)
      if (table[i] == v) return static_cast<std::int32_t>(i);
    return std::int32_t{-1};
  };
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    std::int64_t c = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_tx: if (ParseCoordinate(Value(importer), c)) tile.tx = c; break;
      case kAttr_ty: if (ParseCoordinate(Value(importer), c)) tile.ty = c; break;
      case kAttr_sx: ParsePercentage(Value(importer), tile.sx); break;
      case kAttr_sy: ParsePercentage(Value(importer), tile.sy); break;
      case kAttr_flip: tile.flip = row(kFlip, Value(importer)); break;
      case kAttr_algn: tile.algn = row(kAlign, Value(importer)); break;
      default: break;
    }
  }
}

// The pointer refers to a record owned by whoever called ReadBlipFill, so it is cleared at the end
// of the element and cannot be used after that record is gone.
void EndBlipFill(CWpxImporter& importer) {
  importer.m_drawingBlipFill = nullptr;
  RestoreHandler(importer);
}

// Works on the record ReadBlipFill put into m_drawingBlipFill. The fill mode is the element id of
// a:stretch or a:tile, and if both occur the later one decides.
void BlipFillChildHandler(CWpxImporter& importer) {
  ooxml::CT_BlipFillProperties* fill = importer.m_drawingBlipFill;
  const ElementRecord& top = Top(importer);
  if (!fill || !IsA(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_blip: {
      // A new record for each a:blip, so a repeated one does not mix its relationship ids with
      // those of the one before.
      fill->blip = std::make_shared<ooxml::CT_Blip>();
      while (NextAttribute(importer)) {
        // The ids are in the relationships namespace, not in that of the a:blip element, so
        // OwnNamespace would reject them here.
        if (!IsR(Cursor(importer).currentNamespaceIndex)) continue;
        if (AttributeIs(importer, kAttr_embed)) fill->blip->embed = Value(importer);
        else if (AttributeIs(importer, kAttr_link)) fill->blip->link = Value(importer);
      }
      PushHandler(importer, (importer.m_options & kOptionVectorBlips) ? BlipChildHandler : SkipAll, RestoreHandler);
      break;
    }
    case kEl_srcRect: MarkHandled(importer); ReadRelativeRect(importer, fill->srcRect); break;
    case kEl_stretch:
      // Set on the element itself: a stretch without a fillRect child still counts as stretched.
      fill->fillMode = kEl_stretch;
      PushHandler(importer, StretchChildHandler, RestoreHandler);
      break;
    case kEl_tile:
      MarkHandled(importer);
      fill->fillMode = kEl_tile;
      ReadTileInfo(importer, fill->tile);
      break;
    default: break;
  }
}

// --- Picture children --------------------------------------------------------------------

void ReadPictureLocks(CWpxImporter& importer, ooxml::CT_PictureLocking& locks) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    const std::uint8_t v = ooxml::ReadBooleanAttribute(Value(importer));
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_noGrp: locks.noGrp = v; break;
      case kAttr_noSelect: locks.noSelect = v; break;
      case kAttr_noRot: locks.noRot = v; break;
      case kAttr_noChangeAspect: locks.noChangeAspect = v; break;
      case kAttr_noMove: locks.noMove = v; break;
      case kAttr_noResize: locks.noResize = v; break;
      case kAttr_noEditPoints: locks.noEditPoints = v; break;
      case kAttr_noAdjustHandles: locks.noAdjustHandles = v; break;
      case kAttr_noChangeArrowheads: locks.noChangeArrowheads = v; break;
      case kAttr_noChangeShapeType: locks.noChangeShapeType = v; break;
      case kAttr_noCrop: locks.noCrop = v; break;
      default: break;
    }
  }
  // The frame follows the locks in both directions: a lock read as 0 also clears a flag the frame
  // had before. PreparePicturePayload later copies set locks to the payload, but clears none.
  if (CFIShape* f = importer.m_drawingFrame) {
    f->flags = locks.noMove ? f->flags | CFIShape::kPositionLocked : f->flags & ~CFIShape::kPositionLocked;
    f->flags = locks.noResize ? f->flags | CFIShape::kSizeLocked : f->flags & ~CFIShape::kSizeLocked;
  }
}

void PictureNonVisualPropsChildHandler(CWpxImporter& importer) {
  ooxml::CT_Picture* pic = PictureModel(importer);
  const ElementRecord& top = Top(importer);
  if (pic && IsA(top.namespaceIndex) && top.localIndex == kEl_extLst) {
    BeginExtensionList(importer);
    return;
  }
  if (!pic || !IsA(top.namespaceIndex) || top.localIndex != kEl_picLocks) return;
  MarkHandled(importer);
  ReadPictureLocks(importer, pic->cNvPicPr.picLocks);
}

// Reads the two children of pic:nvPicPr straight into the frame's picture model; nothing reaches
// the frame's name or id until PreparePicturePayload runs at the end of the picture.
void NonVisualPictureHandler(CWpxImporter& importer) {
  ooxml::CT_Picture* pic = PictureModel(importer);
  const ElementRecord& top = Top(importer);
  if (!pic || !IsPic(top.namespaceIndex)) return;
  if (top.localIndex == kEl_cNvPr) {
    ReadNonVisualProps(importer, pic->cNvPr, false);
  } else if (top.localIndex == kEl_cNvPicPr) {
    // FindAttribute comes first because OwnNamespace looks at the attribute the cursor is on.
    if (FindAttribute(importer, kAttr_preferRelativeResize) && OwnNamespace(importer))
      pic->cNvPicPr.preferRelativeResize = ooxml::ReadBooleanAttribute(Value(importer));
    PushHandler(importer, PictureNonVisualPropsChildHandler, RestoreHandler);
  }
}

void PictureChildHandler(CWpxImporter& importer) {
  ooxml::CT_Picture* pic = PictureModel(importer);
  const ElementRecord& top = Top(importer);
  if (!pic || !IsPic(top.namespaceIndex)) return;
  if (top.localIndex == kEl_nvPicPr) PushHandler(importer, NonVisualPictureHandler, RestoreHandler);
  else if (top.localIndex == kEl_blipFill) ReadBlipFill(importer, pic->blipFill);
  // A group or canvas member takes its place from this transform.
  else if (top.localIndex == kEl_spPr) ReadShapeProperties(importer, pic->spPr);
}

// Names, locks and picture data into the payload; false when the picture cannot be kept.
bool PreparePicturePayload(CWpxImporter& importer) {
  // Runs once all children have been read, since the locks, the name and the blip come from
  // different ones. A false result makes FinishPicture discard the object.
  CFIShape* f = importer.m_drawingFrame;
  CObject* p = importer.m_drawingPayload;
  if (!f || !p || (f->flags & CFIShape::kDropped) || !f->pictureModel) return false;
  const ooxml::CT_Picture& pic = *f->pictureModel;
  // A frame that already has an id keeps its id and name, and the payload its link; the picture's
  // own properties only fill in for a frame without one.
  if (f->drawingId == 0) {
    f->drawingId = p->id = pic.cNvPr.id;
    const std::u16string& name = pic.cNvPr.name;
    if (!name.empty()) {
      if (name.size() >= kIgnoreMarker.size() && name.compare(0, kIgnoreMarker.size(), kIgnoreMarker) == 0) {
        // The flag stays on the frame in addition to the false result, so later tests of kDropped
        // see the picture as dropped too.
        f->flags |= CFIShape::kDropped;
        return false;
      }
      std::uint32_t atom = importer.m_objectNames.Add(name);
      StripIdPrefix(importer, atom);
      f->nameAtom = p->nameAtom = atom;
      // The name has just changed, so the state recorded for the previous one no longer applies.
      f->flags &= ~(CFIShape::kNameState | CFIShape::kNameChecked);
    }
    p->hyperlink = pic.cNvPr.hyperlink;
  }
  if (pic.cNvPicPr.picLocks.noMove) {
    p->flags |= CObject::kPositionLocked;
    f->flags |= CFIShape::kPositionLocked;
  }
  if (pic.cNvPicPr.picLocks.noResize) {
    p->flags |= CObject::kSizeLocked;
    f->flags |= CFIShape::kSizeLocked;
  }
  const ooxml::CT_Blip* blip = pic.blipFill.blip.get();
  // A picture without a blip is kept, but its payload gets no picture data here.
  if (!blip) return true;
  // Set before the data is loaded, because DetectPictureImageKind leaves a kind that is already
  // there.
  p->imageKind = blip->forcedImageKind;
  // The embedded part goes first; the link is tried only when there is no embed id or loading it
  // failed. Modes 1 and 0 make each id match its own kind of target.
  if (!blip->embed.empty() && LoadPictureData(importer, *p, blip->embed, 1)) FinishPictureData(importer, *p);
  else if (!blip->link.empty() && LoadPictureData(importer, *p, blip->link, 0)) FinishPictureData(importer, *p);
  return true;
}

// A hyperlink record with the target as its data item; its id, or 0.
std::uint32_t BeginPictureLink(CWpxImporter& importer, const std::u16string& target) {
  const std::uint32_t id = BeginDataFieldRecord(importer, kHostFieldAddress, 0);
  if (id == 0) return 0;
  FieldDataDescriptor& d = importer.m_fieldRecord.descriptor;
  // UTF-16 code units, low byte first, closed by a zero unit. The buffer starts as zeros, so the
  // terminator needs no write: "ab" becomes the six bytes 61 00 62 00 00 00.
  d.data.assign((target.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < target.size(); ++i) {
    d.data[2 * i] = static_cast<std::uint8_t>(target[i] & 0xFF);
    d.data[2 * i + 1] = static_cast<std::uint8_t>(target[i] >> 8);
  }
  AddFieldDataItem(importer);
  return id;
}

// The link is opened before the object character goes in and closed after the payload is in the
// story's list. The caller must have checked that there is a story.
void CommitInlinePicture(CWpxImporter& importer, CFIShape& f, CObject& p) {
  CStory& story = *importer.m_story;
  const bool linked = OpenObjectLink(importer, p.hyperlink);
  // The pending field mark, the object character and its run (text appends drop controls).
  InsertCharacter(importer, 0x0001);
  const std::uint32_t at = story.TextLength();
  CFIShape::SetAnchorPosition(&f, at);
  p.charPos = at;
  // The object extension carries the frame's extent.
  p.extensionValues[0] = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t(f.rect.right) - f.rect.left));
  // Subtracted in 64 bits so that far-apart edges cannot overflow; a rectangle with its bottom
  // above its top gives 0, not a huge unsigned value.
  p.extensionValues[1] = static_cast<std::uint32_t>(std::max<std::int64_t>(0, std::int64_t(f.rect.bottom) - f.rect.top));
  // Only now, since OpenObjectLink took the target by reference from this field.
  p.hyperlink.clear();
  story.m_objects.push_back(f.payload);
  // The field covers the picture alone.
  if (linked) CloseObjectLink(importer);
}

// End handler for every picture BeginPicture starts, dropped ones included. It discards the object
// or commits it, then makes the parent frame current again; that last part runs on all paths, or
// the next sibling in a group would be read into the wrong frame.
void FinishPicture(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CFIShape* parent = importer.m_drawingParent;
  CObject* p = importer.m_drawingPayload;
  if (!f || (f->flags & CFIShape::kDropped) || !PreparePicturePayload(importer)) {
    DiscardDrawingObject(importer, f);
  } else if (p) {
    CFIShape::NormalizePositionFields(f);
    // Neither a part name nor a linked path: such a picture skips the fit check and is not put
    // into the story.
    const bool abandoned = f->kind == kKindPicture && p->partName.empty() && p->linkedPath.empty();
    if (!abandoned && !CheckHeaderFooterObjectFits(importer, f)) {
      DiscardDrawingObject(importer, f);
    } else if (!abandoned) {
      if (!p->oleObject)
        AttachPendingOleObject(importer, *p, (f->flags & CFIShape::kFromDrawingML) ? f->drawingId : f->nameAtom,
                               (f->flags & CFIShape::kFromDrawingML) ? 1 : 0);
      // A group or canvas member gets no place of its own in the story.
      if (!(f->flags & CFIShape::kChild) && importer.m_story) {
        if (f->flags & CFIShape::kAnchored) {
          p->charPos = f->anchorCharPos;
          f->anchoredPayload = f->payload;
          AppendFrameToStory(importer);
        } else {
          CommitInlinePicture(importer, *f, *p);
        }
      }
    }
  }
  // One level up: the parent becomes the current frame, its payload the current payload and its
  // own parent the current parent. Without a parent all three end up null.
  importer.m_drawingPayload = nullptr;
  importer.m_drawingFrame = parent;
  if (parent) {
    importer.m_drawingParent = parent->parent;
    importer.m_drawingPayload = parent->payload.get();
  } else {
    importer.m_drawingParent = nullptr;
  }
  RestoreHandler(importer);
}

}  // namespace

// False when there is no story, no target, or a field record already current; the object then goes
// in without a field of its own.
bool OpenObjectLink(CWpxImporter& importer, const std::u16string& target) {
  if (!importer.m_story || importer.m_fieldRecord.id != 0 || target.empty()) return false;
  // The text before the object stays outside its field.
  FlushRunFormat(importer, 0);
  return BeginPictureLink(importer, target) != 0;
}

// Call this only after OpenObjectLink returned true; otherwise it would clear a field record that
// belongs to the surrounding text.
void CloseObjectLink(CWpxImporter& importer) { importer.m_fieldRecord.ClearCurrent(); }

void CommitInlineObject(CWpxImporter& importer, CFIShape& frame, CObject& payload) {
  if (importer.m_story) CommitInlinePicture(importer, frame, payload);
}

// A direct graphic uses the frame that is already current, if there is one; otherwise a new
// drawing object is begun.
void BeginPicture(CWpxImporter& importer, bool directGraphic) {
  CFIShape* current = importer.m_drawingFrame;
  if (directGraphic && current) {
    // The wp:inline or wp:anchor frame is the picture's.
  } else if (directGraphic) {
    BeginDrawingObject(importer, 0x5000000);
  } else {
    BeginDrawingObject(importer, 0x4000000);
  }
  CFIShape* f = importer.m_drawingFrame;
  if (f->flags & CFIShape::kDropped) {
    // FinishPicture is still the end handler, because it discards the object and restores the
    // frame and the handler.
    PushHandler(importer, SkipAll, FinishPicture);
    return;
  }
  f->pictureModel = std::make_shared<ooxml::CT_Picture>();
  // MemberTransform looks at this value to find the transform in the picture model.
  f->shapeType = kEl_pic;
  f->flags &= ~CFIShape::kHasLine;
  f->kind = kKindPicture;
  if (importer.m_drawingPayload) importer.m_drawingPayload->kind = kKindPicture;
  PushHandler(importer, PictureChildHandler, FinishPicture);
}

// Keeps the address of the record until the element ends, so the record must stay in place for
// that long. The attributes are read before the child handler is pushed.
void ReadBlipFill(CWpxImporter& importer, ooxml::CT_BlipFillProperties& record) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_dpi)) {
      std::uint32_t v = 0;
      if (ParseUInt32(Value(importer), &v)) record.dpi = v;
    } else if (AttributeIs(importer, kAttr_rotWithShape)) {
      record.rotWithShape = Value(importer) == u"0" || Value(importer) == u"false" ? 0 : 1;
    }
  }
  importer.m_drawingBlipFill = &record;
  PushHandler(importer, BlipFillChildHandler, EndBlipFill);
}

void ReadRelativeRect(CWpxImporter& importer, ooxml::CT_RelativeRect& r) {
  // Zeroed first, so an edge without an attribute is 0 and not a value from an earlier read.
  r.l = r.t = r.r = r.b = 0;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_l: ParsePercentage(Value(importer), r.l); break;
      case kAttr_t: ParsePercentage(Value(importer), r.t); break;
      case kAttr_r: ParsePercentage(Value(importer), r.r); break;
      case kAttr_b: ParsePercentage(Value(importer), r.b); break;
      default: break;
    }
  }
}

}  // namespace ql
