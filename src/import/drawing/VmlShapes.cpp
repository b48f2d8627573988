// VmlShapes.cpp - the VML readers of w:pict and w:object.
#include "import/drawing/VmlShapes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/Uri.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"
#include "import/drawing/DrawingLifecycle.h"
#include "import/drawing/PictureData.h"
#include "import/drawing/SignatureLine.h"
#include "import/drawing/VmlValues.h"
#include "import/drawing/ZOrder.h"
#include "ooxml/ColorValues.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"
#include "frame/Measures.h"
#include "package/ContentTypes.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// Reads VML shapes, groups, text boxes, pictures and embedded objects as the element walk reaches
// them. A begin function opens a frame, reads its attributes and pushes a child handler and an end
// handler; the end handler keeps or discards the frame and makes its parent current again.
// m_drawingFrame, m_drawingParent and m_drawingPayload describe the frame being read and have to
// change together. BeginPictOrObject notes how many frames the story holds, so that
// EndPictOrObject can tell the new ones and put an inline picture or text box into the text.
constexpr std::uint32_t kKindPicture = 32768;
constexpr std::uint32_t kKindOleObject = 32769;
constexpr std::uint32_t kOptionNoEmbeddedObjects = 0x10000;
constexpr std::uint32_t kVmlPictureFrame = 75;
constexpr std::uint32_t kVmlTextBox = 202;
constexpr std::uint32_t kLayoutInlineTextFrame = 0x1;  // layoutFlags: stands in the text as U+FDD0

const ElementRecord& Top(CWpxImporter& importer) { return WalkState(importer).Top(); }
const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }
std::int32_t AttrNs(CWpxImporter& importer) { return Cursor(importer).currentNamespaceIndex; }
std::int32_t AttrLocal(CWpxImporter& importer) { return Cursor(importer).currentLocalIndex; }
// An unprefixed attribute counts in its element's namespace.
bool OwnNamespace(CWpxImporter& importer) { return AttrNs(importer) == Top(importer).namespaceIndex; }
bool IsR(std::int32_t ns) { return ns == kNs_r || ns == kNs_rStrict; }

void SkipAll(CWpxImporter&) {}

// A floor of 96 keeps a zero, negative or very low resolution out of the length conversion.
std::uint32_t DpiX(const CWpxImporter& importer) { return static_cast<std::uint32_t>(std::max(importer.m_dpiX, 96)); }

// Returns the value stored in the row, not the row's number; -1 for an unknown name lets callers
// keep what they had or choose a default.
std::int32_t ValueRowOf(const ValueRow* rows, std::uint32_t count, std::u16string_view name) {
  const std::int32_t row = FindNameRow(name, rows, count);
  return row < 0 ? -1 : static_cast<std::int32_t>(rows[row].value);
}

// A length whose plain number is EMU; -1 when negative.
std::int64_t EmuLength(std::u16string_view text, std::uint32_t dpi) {
  const std::int32_t v = ParseLength(text, dpi, 0, kUnitEmu);
  return v < 0 ? -1 : v;
}

// A new name clears both name flags, so ExamineName will look at it again.
void ReadName(CWpxImporter& importer, CFIShape& f) {
  f.nameAtom = importer.m_objectNames.Add(Value(importer));
  f.flags &= ~(CFIShape::kNameState | CFIShape::kNameChecked);
}

// The size rule of a shape's end of attributes: a width or height below 1 drops it,
// otherwise right and bottom become edges.
void SettleReadSize(CFIShape& f) {
  // Until here right and bottom hold a width and a height: left 100 and width 300 give a right
  // edge of 400. This must run once per frame, as a second run would add the left edge again.
  if (f.rect.right < 1 || f.rect.bottom < 1) {
    f.flags |= CFIShape::kDropped;
    return;
  }
  f.rect.right = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(f.rect.left) + f.rect.right, INT32_MAX));
  f.rect.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(f.rect.top) + f.rect.bottom, INT32_MAX));
}

// The current frame becomes the parent's current again, with its parent and payload.
void MakeCurrent(CWpxImporter& importer, CFIShape* frame) {
  importer.m_drawingFrame = frame;
  importer.m_drawingParent = frame ? frame->parent : nullptr;
  importer.m_drawingPayload = frame ? frame->payload.get() : nullptr;
}

// --- Shapes and groups -------------------------------------------------------------------

// Attributes of a shape S (isShape: a v:shape, whose type is applied).
void ReadShapeAttributes(CWpxImporter& importer, bool isShape) {
  while (NextAttribute(importer)) {
    if (OwnNamespace(importer) || AttrNs(importer) == kNs_o) {
      const std::int32_t local = AttrLocal(importer);
      if (local == kAttr_equationxml || local == kAttr_gfxdata || local == kAttr_adj || local == kAttr_arcsize ||
          local == kAttr_path)
        continue;
      if (local == kAttr_type && OwnNamespace(importer)) {
        // The type is copied in at the place where its attribute stands, so attributes read after
        // it override what the type set.
        if (isShape) ApplyShapeType(importer);
        continue;
      }
    }
    // The readers form a chain: each returns false for an attribute it does not know, and the line
    // reader passes on to the fill reader.
    if (!ReadVmlCommonAttribute(importer)) ReadVmlLineAttribute(importer);
  }
}

void FinishReadAttributes(CWpxImporter& importer) {
  if (CFIShape* f = importer.m_drawingFrame) CFIShape::NormalizePositionFields(f);
  CheckIgnoredFrameName(importer);
}

void BeginVmlShape(CWpxImporter& importer, std::uint32_t vmlShapeType, bool isShape) {
  BeginDrawingObject(importer, 0);
  CFIShape& f = *importer.m_drawingFrame;
  // 0 keeps the type the frame has; a v:shape gets its number from its shape type or from o:spt.
  if (vmlShapeType != 0) f.vmlShapeType = vmlShapeType;
  if (isShape && !f.parent) f.flags |= CFIShape::kDirectGraphic;
  ReadShapeAttributes(importer, isShape);
  FinishReadAttributes(importer);
  if (!(f.flags & CFIShape::kDropped)) SettleReadSize(f);
  // A dropped shape still gets its end handler, because EndVmlFrame discards it and makes the
  // parent current again; only its children are skipped.
  PushHandler(importer, (f.flags & CFIShape::kDropped) ? SkipAll : VmlShapeChildHandler, EndVmlFrame);
}

void BeginVmlGroup(CWpxImporter& importer) {
  BeginDrawingObject(importer, CFIShape::kGroup);
  CFIShape& f = *importer.m_drawingFrame;
  bool keep = true;
  while (NextAttribute(importer)) {
    if (OwnNamespace(importer) || AttrNs(importer) == kNs_o) {
      const std::int32_t local = AttrLocal(importer);
      if (local == kAttr_tablelimits || local == kAttr_tableproperties) continue;
      if (local == kAttr_editas) {
        // Diagrams of the older kinds are not carried; only a drawing canvas stays.
        keep = Value(importer) == u"canvas";
        continue;
      }
    }
    if (!ReadVmlCommonAttribute(importer)) ReadVmlFillAttribute(importer);
  }
  // Set after the loop, so a group without editas is kept and the remaining attributes are read in
  // either case.
  if (!keep) f.flags |= CFIShape::kDropped;
  FinishReadAttributes(importer);
  if (!(f.flags & CFIShape::kDropped)) SettleReadSize(f);
  PushHandler(importer, (f.flags & CFIShape::kDropped) ? SkipAll : VmlGroupChildHandler, EndVmlGroup);
}

// v:image in a group: its attributes and children go to the group frame itself.
void ReadGroupImage(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return;
  while (NextAttribute(importer))
    if (!ReadVmlCommonAttribute(importer)) ReadVmlLineAttribute(importer);
  CFIShape::NormalizePositionFields(f);
  // No frame was opened for the image, so the end only restores the handler. EndVmlFrame would
  // close the group too early.
  PushHandler(importer, VmlShapeChildHandler, RestoreHandler);
}

// The frames of the story from which an o:OLEObject's shape is searched: depth first
// through groups (explicit stack), the first match of a group's subtree taken at once.
CFIShape* FindOleFrame(const std::vector<std::shared_ptr<CFIShape>>& frames, std::uint32_t shapeId) {
  CFIShape* candidate = nullptr;
  std::vector<CFIShape*> stack;
  for (const auto& top : frames) {
    if (!top) continue;
    if (top->children.empty()) {
      // A match without children is only remembered and the search goes on, so a later match
      // replaces it. Frames read from DrawingML are left out.
      if (!(top->flags & CFIShape::kFromDrawingML) && top->nameAtom == shapeId) candidate = top.get();
      continue;
    }
    CFIShape* found = nullptr;
    stack.assign(1, top.get());
    while (!stack.empty() && !found) {
      CFIShape* f = stack.back();
      stack.pop_back();
      if (f->nameAtom == shapeId) found = f;
      // Children go on the stack in reverse, so the first child comes off first and the subtree is
      // searched in document order.
      for (auto c = f->children.rbegin(); c != f->children.rend(); ++c)
        if (*c) stack.push_back(c->get());
    }
    if (found) return found;
    // A group without a match clears the remembered frame, so only childless frames behind the
    // last group can be the answer.
    candidate = nullptr;
  }
  return candidate;
}

bool ResolveAgainstBase(CWpxImporter& importer, std::u16string& address) {
  const std::u16string& base = importer.m_docData->BasePath();
  if (base.empty()) return false;
  std::u16string baseText = base;
  UriParts baseParts;
  const std::uint32_t baseFlags = kUriBaseMode;
  ParseUriOrPath(baseText, &baseParts, &baseFlags);
  const std::u16string none;
  const UriParts noneParts;
  return ResolveUri(address, baseText, baseParts, none, noneParts, nullptr) != 0;
}

// The new frames of the story (since w:pict began) get their names examined once.
void ExamineName(CWpxImporter& importer, CFIShape& f) {
  if (f.flags & CFIShape::kNameState) return;
  f.flags |= CFIShape::kNameState;
  if (StripIdPrefix(importer, f.nameAtom)) f.flags |= CFIShape::kNameChecked;
}

// An inline picture or object of w:pict: U+0001 with its payload in the story's objects.
void CommitInlineVmlPicture(CWpxImporter& importer, CFIShape& f) {
  // Requires a story and an anchored payload; EndPictOrObject has tested both.
  CStory& story = *importer.m_story;
  CObject& p = *f.anchoredPayload;
  // The object is looked for under the name as it was read, before ExamineName works on it.
  if (!p.oleObject) AttachPendingOleObject(importer, p, f.nameAtom, 0);
  ExamineName(importer, f);
  p.id = f.drawingId;
  p.nameAtom = f.nameAtom;
  p.titleAtom = f.titleAtom;
  p.descriptionAtom = f.descriptionAtom;
  // The growth of the text shows whether the character was taken. If not, the payload is not added
  // to the story's objects, which would otherwise hold an object without its U+0001.
  const std::size_t before = story.m_text.size();
  InsertCharacter(importer, 0x0001);
  if (story.m_text.size() == before) return;  // no text is taken here
  const std::uint32_t at = story.TextLength();
  CFIShape::SetAnchorPosition(&f, at);
  p.charPos = at;
  // The natural size: a frame size that differs becomes a scale of it.
  const std::int64_t width = std::int64_t(f.rect.right) - f.rect.left;
  const std::int64_t height = std::int64_t(f.rect.bottom) - f.rect.top;
  const auto settle = [](std::int64_t frame, std::uint32_t& natural, std::uint32_t& scale) {
    // A frame of 3000 over a natural size of 2000 gives scale 150. A natural size of 0 takes the
    // frame's size at 100, and a computed scale does not fall below 1.
    if (frame <= 0 || frame == natural) return;
    if (natural < 1) {
      natural = static_cast<std::uint32_t>(frame);
      scale = 100;
    } else {
      scale = static_cast<std::uint32_t>(std::max(1, platform::MulDiv(static_cast<std::int32_t>(frame), 100,
                                                                   static_cast<std::int32_t>(natural))));
    }
  };
  settle(width, p.width, p.scaleX);
  settle(height, p.height, p.scaleY);
  p.extensionValues[0] = static_cast<std::uint32_t>(std::max<std::int64_t>(0, width));
  p.extensionValues[1] = static_cast<std::uint32_t>(std::max<std::int64_t>(0, height));
  story.m_objects.push_back(f.anchoredPayload);
}

}  // namespace

// --- w:pict and w:object -------------------------------------------------------------------

void BeginPictOrObject(CWpxImporter& importer) {
  // Frames from this index on belong to the element now beginning. Without a story the count is 0.
  importer.m_pictFrameCount = importer.m_story ? importer.m_story->m_frames.size() : 0;
}

void ReadVmlChild(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.namespaceIndex == kNs_v) {
    switch (top.localIndex) {
      case kEl_rect: BeginVmlShape(importer, 1, false); return;
      case kEl_roundrect: BeginVmlShape(importer, 2, false); return;
      case kEl_oval: BeginVmlShape(importer, 3, false); return;
      case kEl_shape: BeginVmlShape(importer, 0, true); return;
      case kEl_shapetype: BeginShapeType(importer); return;
      // While m_vmlInsideObject is set, groups and standalone text boxes are passed over; single
      // shapes are still read.
      case kEl_group: if (!importer.m_vmlInsideObject) BeginVmlGroup(importer); return;
      case kEl_textbox: if (!importer.m_vmlInsideObject) ReadVmlTextbox(importer, true); return;
      default: return;  // lines, polylines, arcs, curves, images and the rest
    }
  }
  if (top.namespaceIndex == kNs_o && top.localIndex == kEl_OLEObject) ReadVmlOleObject(importer);
}

void EndPictOrObject(CWpxImporter& importer) {
  importer.m_vmlInsideObject = false;
  CStory* story = importer.m_story.get();
  const std::size_t start = importer.m_pictFrameCount;
  // Only the last new frame decides: if it stands in the text it is placed here, otherwise the
  // names of the new frames are examined.
  if (story && story->m_frames.size() > start && story->m_frames.back() &&
      (story->m_frames.back()->flags & CFIShape::kStandsInText)) {
    CFIShape& f = *story->m_frames.back();
    if (!f.anchoredPayload) {
      // AppendObjectAnchor comes last in the test because it adds to the story; it must not run
      // for a frame that already has its placeholder, holds no text content or is of another shape
      // type.
      if (!(f.layoutFlags & kLayoutInlineTextFrame) && f.textBoxContent &&
          (f.vmlShapeType == kVmlTextBox || f.vmlShapeType == 24 || f.vmlShapeType == 1) &&
          AppendObjectAnchor(importer)) {
        // The frame's record replaces the U+FDD0 when its block is laid out; where the story
        // takes no text here the frame stays one standing in the text.
        f.layoutFlags |= kLayoutInlineTextFrame;
        CFIShape::SetAnchorPosition(&f, story->TextLength());
      }
    } else {
      CommitInlineVmlPicture(importer, f);
      // Climbs to the outermost frame added by this element, so that the frame made current is one
      // that was there before it, or none.
      CFIShape* reached = &f;
      const auto isNew = [&](const CFIShape* frame) {
        for (std::size_t i = start; i < story->m_frames.size(); ++i)
          if (story->m_frames[i].get() == frame) return true;
        return false;
      };
      while (reached->parent && isNew(reached->parent)) reached = reached->parent;
      // Only a longer list is cut: a count recorded above the current size leaves it.
      if (story->m_frames.size() > start) story->m_frames.resize(start);
      MakeCurrent(importer, reached->parent);
    }
  } else if (story) {
    for (std::size_t i = start; i < story->m_frames.size(); ++i)
      if (story->m_frames[i]) ExamineName(importer, *story->m_frames[i]);
  }
  RestoreHandler(importer);
}

// --- Children --------------------------------------------------------------------------------

void VmlGroupChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.namespaceIndex == kNs_v) {
    switch (top.localIndex) {
      case kEl_rect: BeginVmlShape(importer, 1, false); return;
      case kEl_roundrect: BeginVmlShape(importer, 2, false); return;
      case kEl_oval: BeginVmlShape(importer, 3, false); return;
      case kEl_shape: BeginVmlShape(importer, 0, true); return;
      case kEl_group: BeginVmlGroup(importer); return;
      case kEl_shapetype: BeginShapeType(importer); return;
      case kEl_polyline: case kEl_line: case kEl_arc: case kEl_curve: return;
      case kEl_image: ReadGroupImage(importer); return;
      default: break;
    }
  } else if (top.namespaceIndex == kNs_o && top.localIndex == kEl_diagram) {
    return;
  }
  // What is no child shape, such as a fill, stroke or text box, is treated as belonging to the
  // group frame itself.
  VmlShapeChildHandler(importer);
}

void VmlShapeChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  const std::int32_t ns = top.namespaceIndex, local = top.localIndex;
  if (ns == kNs_v && local == kEl_fill) ReadVmlFill(importer);
  else if (ns == kNs_v && local == kEl_stroke) ReadVmlStroke(importer);
  else if (ns == kNs_v && local == kEl_imagedata) ReadVmlImageData(importer);
  else if (ns == kNs_v && local == kEl_textbox) ReadVmlTextbox(importer, false);
  else if ((ns == kNs_w10 || ns == kNs_v) && local == kEl_wrap) {
    MarkHandled(importer);
    CFIShape* f = importer.m_drawingFrame;
    if (!f) return;
    // The flag records that a wrap element was there, even when its type is absent or unknown and
    // wrapMode keeps its value.
    f->flags |= CFIShape::kWrapGiven;
    if (FindAttribute(importer, kAttr_type) && OwnNamespace(importer)) {
      const std::int32_t mode = ValueRowOf(kVmlWrapTypeNames, kVmlWrapTypeNamesCount, Value(importer));
      if (mode >= 0) f->wrapMode = static_cast<std::uint32_t>(mode);
    }
  } else if (ns == kNs_w10 && (local == kEl_bordertop || local == kEl_borderbottom || local == kEl_borderleft ||
                               local == kEl_borderright)) {
    MarkHandled(importer);
  } else if (ns == kNs_o && local == kEl_signatureline) {
    MarkHandled(importer);
    ReadSignatureLine(importer);
  }
}

// --- Ends ----------------------------------------------------------------------------------

void EndVmlFrame(CWpxImporter& importer) {
  // Noted first, because the finished frame may be discarded before its parent is made current.
  CFIShape* parent = importer.m_drawingParent;
  if (CFIShape* f = importer.m_drawingFrame) {
    FinishFrame(importer);
    // The fit in a header or footer is checked only for a frame that is not dropped already; a
    // failed check discards it just the same.
    const bool kept = !(f->flags & CFIShape::kDropped) && CheckHeaderFooterObjectFits(importer, f);
    if (!kept) {
      DiscardDrawingObject(importer, f);
    } else if (!f->parent || f->parent == importer.m_textFrame) {
      if (f->anchoredPayload && !f->parent) f->anchoredPayload->charPos = f->anchorCharPos;
      // Frames inside a group do not come here unless the group is the text frame being read. What
      // joins the story is the top frame, and only if it was not dropped itself.
      const CFIShape* top = importer.m_drawingTopFrame.get();
      if (top && !(top->flags & CFIShape::kDropped) && importer.m_story)
        importer.m_story->m_frames.push_back(importer.m_drawingTopFrame);
    }
  }
  // Cleared first and set again only from the parent, so no later reader can write into the
  // payload of the frame that has ended.
  importer.m_drawingPayload = nullptr;
  importer.m_drawingFrame = parent;
  if (parent) {
    importer.m_drawingParent = parent->parent;
    importer.m_drawingPayload = parent->payload.get();
  }
  RestoreHandler(importer);
}

void EndVmlGroup(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f) {
    RestoreHandler(importer);
    return;
  }
  FinishFrame(importer);
  CFIShape* parent = f->parent;
  if (!(f->flags & CFIShape::kDropped)) {
    const std::int32_t w = f->rect.right - f->rect.left, h = f->rect.bottom - f->rect.top;
    // A coordsize below 1 falls back on the group's own size. A group 6000 wide with a coordsize
    // of 3000 keeps 3000 units in childRect, and ScaleChildren is given the ratio 6000 to 3000.
    const std::int32_t cw = f->vmlCoordSize[0] > 0 ? f->vmlCoordSize[0] : w;
    const std::int32_t ch = f->vmlCoordSize[1] > 0 ? f->vmlCoordSize[1] : h;
    const std::int32_t ox = f->vmlCoordOrigin[0], oy = f->vmlCoordOrigin[1];
    f->childRect = {ox, oy, static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(ox) + cw, INT32_MIN, INT32_MAX)),
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(oy) + ch, INT32_MIN, INT32_MAX))};
    // Nested groups only record their childRect; scaling and the header or footer check are done
    // for the group without a parent.
    if (!parent) {
      if ((w != cw || h != ch) && cw > 0 && ch > 0) CFIShape::ScaleChildren(f, w, cw, h, ch);
      CheckHeaderFooterObjectFits(importer, f);
    }
  }
  if (f->flags & CFIShape::kDropped) {
    DiscardDrawingObject(importer, f);
  } else if (!parent) {
    AppendFrameToStory(importer);
    importer.m_drawingTopFrame.reset();
  }
  MakeCurrent(importer, parent);
  RestoreHandler(importer);
}

// --- Shape types -------------------------------------------------------------------------------

void BeginShapeType(CWpxImporter& importer) {
  if (importer.m_vmlShapeTypeOpen) return;
  importer.m_vmlShapeTypeOpen = true;
  // The type is read by the ordinary shape readers, which write to the current frame. The frame it
  // interrupts is saved here and brought back by EndShapeType.
  importer.m_vmlSavedFrames.push_back(importer.m_drawingFrame);
  auto frame = std::make_shared<CFIShape>();
  // The list keeps the type's frame alive, while m_drawingFrame is a plain pointer to it. The
  // entry must stay after the type has ended, because ApplyShapeType searches this list.
  importer.m_vmlShapeTypes.push_back(frame);
  importer.m_drawingFrame = frame.get();
  importer.m_drawingParent = nullptr;
  importer.m_drawingPayload = nullptr;
  while (NextAttribute(importer)) {
    if (OwnNamespace(importer) && (AttrLocal(importer) == kAttr_adj || AttrLocal(importer) == kAttr_path)) continue;
    if (!ReadVmlCommonAttribute(importer)) ReadVmlLineAttribute(importer);
  }
  PushHandler(importer, (frame->flags & CFIShape::kDropped) ? SkipAll : VmlShapeChildHandler, EndShapeType);
}

void EndShapeType(CWpxImporter& importer) {
  importer.m_vmlShapeTypeOpen = false;
  // An empty stack gives null, and MakeCurrent then leaves no current frame.
  CFIShape* saved = nullptr;
  if (!importer.m_vmlSavedFrames.empty()) {
    saved = importer.m_vmlSavedFrames.back();
    importer.m_vmlSavedFrames.pop_back();
  }
  MakeCurrent(importer, saved);
  RestoreHandler(importer);
}

void ApplyShapeType(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return;
  // The shape refers to its type as #id while the type was stored under id, so the mark is removed
  // before the lookup: #box1 finds box1.
  std::u16string name = Value(importer);
  if (!name.empty() && name.front() == u'#') name.erase(0, 1);
  const std::uint32_t atom = importer.m_objectNames.Add(name);
  if (atom == 0) return;
  for (const auto& type : importer.m_vmlShapeTypes) {
    if (!type || type->nameAtom != atom) continue;
    f->kind = type->kind;
    f->vmlShapeType = type->vmlShapeType;
    // Of the type's flags only kWrapGiven is taken over; whether the type has a fill or a line is
    // not copied. The first type with the name ends the search.
    f->flags |= type->flags & CFIShape::kWrapGiven;
    f->wrapDistance = type->wrapDistance;
    f->fillColor = type->fillColor;
    f->vmlColor2 = type->vmlColor2;
    f->vmlColor3 = type->vmlColor3;
    f->fillType = type->fillType;
    f->lineWidth = type->lineWidth;
    f->lineColor = type->lineColor;
    f->lineStyle = type->lineStyle;
    f->textBoxContent = type->textBoxContent;
    return;
  }
}

// --- Attributes ------------------------------------------------------------------------------

bool ReadVmlCommonAttribute(CWpxImporter& importer) {
  // True means the attribute is used up, even if it had no effect; false lets the caller try the
  // next reader.
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return false;
  const std::int32_t local = AttrLocal(importer);
  if (OwnNamespace(importer)) {
    switch (local) {
      case kAttr_id: ReadName(importer, *f); return true;
      // id sets the name in any case, ID only when there is none yet.
      case kAttr_ID: if (f->nameAtom == 0) ReadName(importer, *f); return true;
      case kAttr_alt: f->descriptionAtom = importer.m_objectDescriptions.Add(Value(importer)); return true;
      case kAttr_style: ParseVmlStyle(*f, Value(importer), importer.m_dpiX, importer.m_dpiY); return true;
      case kAttr_coordorigin: ParseVmlCoordPair(Value(importer), f->vmlCoordOrigin); return true;
      case kAttr_coordsize: {
        ParseVmlCoordPair(Value(importer), f->vmlCoordSize);
        // A part below 1 becomes 1000 for a shape but 0 for a group, which EndVmlGroup reads as
        // the group's own size. For a shape, 0,21600 becomes 1000,21600.
        const std::int32_t small = (f->flags & CFIShape::kGroup) ? 0 : 1000;
        for (std::int32_t& v : f->vmlCoordSize)
          if (v < 1) v = small;
        return true;
      }
      case kAttr_class: case kAttr_href: case kAttr_print: case kAttr_target: case kAttr_title: case kAttr_wrapcoords:
        return true;
      default: break;
    }
  }
  if (AttrNs(importer) == kNs_o) {
    switch (local) {
      case kAttr_allowincell:
        f->flags = ParseVmlBoolean(Value(importer), 0) ? f->flags | CFIShape::kLayoutInCell
                                                       : f->flags & ~CFIShape::kLayoutInCell;
        return true;
      case kAttr_bullet:
        // Any value but f or false drops the whole shape.
        if (Value(importer) != u"f" && Value(importer) != u"false") f->flags |= CFIShape::kDropped;
        return true;
      default: break;
    }
  }
  return false;
}

bool ReadVmlLineAttribute(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return false;
  const std::int32_t local = AttrLocal(importer);
  if (AttrNs(importer) == kNs_o && local == kAttr_spt) {
    std::int32_t v[2] = {0, 0};
    // The pair parser is used for its first number alone. Numbers outside 0 to 202 are ignored, so
    // 75 is taken and 300 leaves the type as it was.
    ParseVmlCoordPair(Value(importer), v);
    if (v[0] >= 0 && v[0] <= 202) f->vmlShapeType = static_cast<std::uint32_t>(v[0]);
    return true;
  }
  if (OwnNamespace(importer)) {
    switch (local) {
      case kAttr_opacity: {
        std::uint32_t a = 0;
        // A value that cannot be read leaves the earlier alpha in place; the line colour and width
        // below follow the same rule.
        if (ParseVmlFraction(Value(importer), a)) f->alpha = a;
        return true;
      }
      case kAttr_strokecolor: {
        std::uint32_t c = 0;
        if (ParseVmlColor(Value(importer), c)) f->lineColor = c;
        return true;
      }
      case kAttr_stroked:
        f->flags = ParseVmlBoolean(Value(importer), 0) ? f->flags | CFIShape::kHasLine : f->flags & ~CFIShape::kHasLine;
        return true;
      case kAttr_strokeweight: {
        const std::int64_t w = EmuLength(Value(importer), DpiX(importer));
        if (w >= 0) f->lineWidth = static_cast<std::uint32_t>(w);
        return true;
      }
      default: break;
    }
  }
  return ReadVmlFillAttribute(importer);
}

bool ReadVmlFillAttribute(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f || !OwnNamespace(importer)) return false;
  if (AttrLocal(importer) == kAttr_fillcolor) {
    std::uint32_t c = 0;
    if (ParseVmlColor(Value(importer), c)) f->fillColor = c;
    return true;
  }
  if (AttrLocal(importer) == kAttr_filled) {
    // Only t and true switch the fill on; any other text clears it.
    const bool on = Value(importer) == u"t" || Value(importer) == u"true";
    f->flags = on ? f->flags | CFIShape::kHasFill : f->flags & ~CFIShape::kHasFill;
    return true;
  }
  return false;
}

// --- Elements --------------------------------------------------------------------------------

void ReadVmlFill(CWpxImporter& importer) {
  MarkHandled(importer);
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return;
  // The element alone switches the fill on; its on attribute can take that back.
  f->flags |= CFIShape::kHasFill;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (AttrLocal(importer)) {
      case kAttr_color: {
        std::uint32_t c = 0;
        // Unlike the fillcolor attribute, which keeps the earlier colour, an unreadable colour
        // here becomes 0x80000000.
        f->fillColor = ParseVmlColor(Value(importer), c) ? c : 0x80000000u;
        break;
      }
      case kAttr_on: {
        const bool on = Value(importer) == u"t" || Value(importer) == u"true";
        f->flags = on ? f->flags | CFIShape::kHasFill : f->flags & ~CFIShape::kHasFill;
        break;
      }
      case kAttr_opacity: {
        std::uint32_t a = 0;
        if (ParseVmlFraction(Value(importer), a)) f->alpha = a;
        break;
      }
      case kAttr_type: {
        const std::int32_t t = ValueRowOf(kVmlFillTypeNames, kVmlFillTypeNamesCount, Value(importer));
        if (t >= 0) f->fillType = static_cast<std::uint32_t>(t);
        break;
      }
      default: break;
    }
  }
}

void ReadVmlStroke(CWpxImporter& importer) {
  MarkHandled(importer);
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return;
  // Unlike v:fill, the element's presence does not switch the line on; only its on attribute
  // changes the flag.
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (AttrLocal(importer)) {
      case kAttr_color: {
        std::uint32_t c = 0;
        if (ParseVmlColor(Value(importer), c)) f->lineColor = c;
        break;
      }
      case kAttr_linestyle: {
        const std::int32_t s = ValueRowOf(kVmlLineStyleNames, kVmlLineStyleNamesCount, Value(importer));
        // An unknown style falls back to 0 instead of keeping the earlier one.
        f->lineStyle = s < 0 ? 0 : static_cast<std::uint32_t>(s);
        break;
      }
      case kAttr_on: {
        const bool on = Value(importer) == u"t" || Value(importer) == u"true";
        f->flags = on ? f->flags | CFIShape::kHasLine : f->flags & ~CFIShape::kHasLine;
        break;
      }
      case kAttr_weight: {
        const std::int64_t w = EmuLength(Value(importer), DpiX(importer));
        if (w >= 0) f->lineWidth = static_cast<std::uint32_t>(w);
        break;
      }
      default: break;
    }
  }
}

void ReadVmlImageData(CWpxImporter& importer) {
  MarkHandled(importer);
  CFIShape* f = importer.m_drawingFrame;
  CObject* p = importer.m_drawingPayload;
  // A picture is loaded only into the frame's own payload, once, and not into a group. In a shape
  // type the payload is null, so the attributes are not even read.
  if (f && p && !(f->flags & CFIShape::kGroup) && !f->anchoredPayload && f->payload.get() == p) {
    std::u16string href;
    bool haveHref = false;
    std::u16string relId;
    // Both references are collected first, so their order does not matter: the relationship is
    // tried before the link.
    while (NextAttribute(importer)) {
      if (IsR(AttrNs(importer)) && AttrLocal(importer) == kAttr_id) {
        relId = Value(importer);
      } else if (AttrNs(importer) == kNs_o && AttrLocal(importer) == kAttr_href) {
        href = Value(importer);
        haveHref = true;
      }
    }
    if (!relId.empty()) LoadPictureData(importer, *p, relId, 2);
    bool picture = !p->partName.empty() || !p->linkedPath.empty();
    if (!picture && haveHref) {
      p->linkedPath = href;
      // The link is resolved against the base path only if CheckUnknownFormat returns false;
      // otherwise it stays as written.
      if (!p->CheckUnknownFormat()) ResolveAgainstBase(importer, p->linkedPath);
      picture = true;
    }
    if (picture) {
      if (!p->oleObject) AttachPendingOleObject(importer, *p, f->nameAtom, 0);
      FinishPictureData(importer, *p);
      // The payload passes over to anchoredPayload, which is what EndPictOrObject looks at to tell
      // an inline picture from a text box.
      f->anchoredPayload = f->payload;
      // An attached object outranks a signature line, and that outranks a plain picture.
      const std::uint32_t kind = p->oleObject                      ? kKindOleObject
                                 : f->kind == CObject::kSignatureLine ? CObject::kSignatureLine
                                                                     : kKindPicture;
      f->kind = p->kind = kind;
      f->vmlShapeType = kVmlPictureFrame;
      // A picture takes no text, so content such as that copied from a shape type is dropped.
      f->textBoxContent = nullptr;
    }
  }
  // Emptied whether or not a picture was found, so a second v:imagedata in the same shape does
  // nothing.
  if (f) f->payload.reset();
  importer.m_drawingPayload = nullptr;
}

void ReadVmlTextbox(CWpxImporter& importer, bool standalone) {
  if (standalone) {
    BeginDrawingObject(importer, 0);
    CFIShape& f = *importer.m_drawingFrame;
    f.flags |= CFIShape::kAnchored;
    f.vmlShapeType = kVmlTextBox;
    f.kind = CFIShape::kKindTextFrame;
    if (importer.m_drawingPayload) importer.m_drawingPayload->kind = CFIShape::kKindTextFrame;
  } else {
    CFIShape* f = importer.m_drawingFrame;
    // No handler is pushed on this way out. The first content found is kept, and groups and
    // pictures take none.
    if (!f || (f->flags & CFIShape::kGroup) || f->kind == kKindPicture || f->textBoxContent) return;
    // Only a shape of type 202 becomes a text frame; others keep their kind and just carry the
    // text.
    if (f->vmlShapeType == kVmlTextBox) {
      f->kind = CFIShape::kKindTextFrame;
      if (importer.m_drawingPayload) importer.m_drawingPayload->kind = CFIShape::kKindTextFrame;
    }
  }
  CFIShape& f = *importer.m_drawingFrame;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (AttrLocal(importer)) {
      case kAttr_id: ReadName(importer, f); break;
      case kAttr_inset: ParseTextboxInset(f, Value(importer), importer.m_dpiY); break;
      case kAttr_insetmode:
        if (Value(importer) != u"custom") f.insets = {0, 0, 0, 0};
        break;
      case kAttr_style: ParseVmlStyle(f, Value(importer), importer.m_dpiX, importer.m_dpiY); break;
      default: break;
    }
  }
  FinishReadAttributes(importer);
  const bool dropped = (f.flags & CFIShape::kDropped) != 0;
  if (standalone) {
    // Inside a shape the size was settled when the shape began, and doing it again would shift the
    // edges.
    if (!dropped) SettleReadSize(f);
    // The flag is read afresh because settling the size can drop the frame.
    PushHandler(importer, (f.flags & CFIShape::kDropped) ? SkipAll : VmlTextboxChildHandler, EndVmlFrame);
  } else if (!dropped) {
    PushHandler(importer, VmlTextboxChildHandler, RestoreHandler);
  }
}

void VmlTextboxChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  const std::int32_t ns = top.namespaceIndex;
  if (top.localIndex != kEl_txbxContent || !(IsWNamespace(ns) || ns == kNs_wne)) return;
  MarkHandled(importer);
  CFIShape* f = importer.m_drawingFrame;
  if (!f || !top.element) return;
  f->textBoxContent = top.element;
  // Read later as the frame's own story.
  DiscardChildren(importer, *top.element, false);
}

void ReadVmlOleObject(CWpxImporter& importer) {
  MarkHandled(importer);
  if (importer.m_options & kOptionNoEmbeddedObjects) return;
  std::shared_ptr<COleObject> ole = MakeOleObject(0);
  while (NextAttribute(importer)) {
    const std::int32_t ns = AttrNs(importer), local = AttrLocal(importer);
    const std::u16string& v = Value(importer);
    if (IsR(ns) && local == kAttr_id) {
      Relationship* rel = nullptr;
      if (!FindRelationshipById(importer, v, &rel) || !rel || rel->targetMode != 1) continue;
      ole->relationshipType = rel->type;
      if (rel->type == kRel_oleObject || rel->type == kRel_oleObjectStrict) {
        std::u16string part = rel->target;
        ResolvePartTarget(importer, part);
        // The part name is set only when the part has the object content type; an empty name makes
        // the object fail the test below.
        if (ContentTypeOfPart(importer, part) == kCt_oleObject) ole->partName = part;
      }
      continue;
    }
    if (!OwnNamespace(importer)) continue;
    // 0 stands for the one accepted value, 1 for the known alternative and -1 for anything else;
    // only 0 passes the test below.
    if (local == kAttr_DrawAspect) ole->drawAspect = v == u"Content" ? 0 : v == u"Icon" ? 1 : -1;
    else if (local == kAttr_Type) ole->type = v == u"Embed" ? 0 : v == u"Link" ? 1 : -1;
    else if (local == kAttr_ShapeID) ole->shapeId = importer.m_objectNames.Add(v);
  }
  const bool embedded = ole->relationshipType == kRel_oleObject || ole->relationshipType == kRel_oleObjectStrict;
  // Kept are embedded objects shown as content that name a shape and a part. A linked object, an
  // icon or a missing ShapeID ends here.
  if (ole->shapeId == 0 || ole->type != 0 || ole->drawAspect != 0 || !embedded || ole->partName.empty()) return;
  if (importer.m_story) {
    if (CFIShape* f = FindOleFrame(importer.m_story->m_frames, ole->shapeId)) {
      // The return stands outside this test: once a frame matches, the object is not queued, even
      // if the frame holds no picture or has an object already.
      if (f->anchoredPayload && !f->anchoredPayload->oleObject) f->anchoredPayload->oleObject = ole;
      return;
    }
  }
  // Kept for a shape that is finished later: its reader asks AttachPendingOleObject for an object
  // under the shape's name.
  importer.m_pendingOleObjects.push_back(std::move(ole));
}

}  // namespace ql
