// EmbeddedObjects.cpp - the readers of w:object and w:objectEmbed.
#include "import/drawing/EmbeddedObjects.h"

#include <memory>
#include <vector>

#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/VmlShapes.h"
#include "ooxml/MeasureValues.h"
#include "package/ContentTypes.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

// Reads the OLE side of an embedded object and ties it to the picture that shows it.
// BeginEmbeddedObject stores the original size, raises the inside-object flags and pushes
// ObjectChildHandler, which routes children to the VML reader, the drawing reader or
// ReadObjectEmbed. ReadObjectEmbed resolves the relationship to a part and gives the result to the
// frame or story object with the same shape id, or else to m_pendingOleObjects. A direct match
// therefore needs the picture to be in the story already.
bool IsR(std::int32_t ns) { return ns == kNs_r || ns == kNs_rStrict; }

// The story frame made from DrawingML with that drawing id, its children searched depth
// first; the latest top-level frame first, as the object's own picture was read last.
CFIShape* FindDrawingMLFrame(CStory& story, std::uint32_t drawingId) {
  std::vector<CFIShape*> stack;
  for (auto it = story.m_frames.rbegin(); it != story.m_frames.rend(); ++it) {
    if (!*it) continue;
    stack.assign(1, it->get());
    while (!stack.empty()) {
      CFIShape* f = stack.back();
      stack.pop_back();
      // A frame that fails this test still has its children searched below, so a DrawingML picture
      // nested in another kind of frame is found.
      if ((f->flags & CFIShape::kFromDrawingML) && f->drawingId == drawingId) return f;
      // Pushed last to first, so the first child is popped next and siblings are visited in order.
      for (auto c = f->children.rbegin(); c != f->children.rend(); ++c)
        if (*c) stack.push_back(c->get());
    }
  }
  return nullptr;
}

// The end of w:object is that of w:pict, which also clears the readers' inside-object flag.
void EndEmbeddedObjectElement(CWpxImporter& importer) {
  importer.m_stateFlags &= ~kStateInsideObject;
  EndPictOrObject(importer);
}

}  // namespace

// Plain digits, with an optional plus sign, are already twips; other text is parsed as a measure
// with a unit. On false, twips is left untouched, so the caller keeps its 0.
bool ParseObjectOrigin(std::u16string_view text, std::uint32_t& twips) {
  std::u16string_view digits = text;
  if (!digits.empty() && digits.front() == u'+') digits.remove_prefix(1);
  bool allDigits = !digits.empty();
  for (char16_t c : digits) allDigits = allDigits && c >= u'0' && c <= u'9';
  if (allDigits) {
    std::uint64_t v = 0;
    for (char16_t c : digits) {
      v = v * 10 + std::uint64_t(c - u'0');
      // Tested after each digit, so v stays small enough that a long digit string cannot wrap 64
      // bits.
      if (v > 0x7FFFFFFF) return false;
    }
    twips = std::uint32_t(v);
    return true;
  }
  std::int64_t emu = 0;
  if (!ParseUniversalMeasure(text, emu, 635)) return false;
  // (EMU + 317) / 635 in 32 bits: a measure beyond them is no size.
  if (emu < -0x80000000LL || emu + 317 > 0x7FFFFFFFLL) return false;
  const std::int32_t v = static_cast<std::int32_t>((emu + 317) / 635);
  // Tested after rounding, so a slightly negative measure passes as 0: -951 EMU gives -634 / 635 =
  // 0, while -952 gives -1 and is refused.
  if (v < 0) return false;
  twips = std::uint32_t(v);
  return true;
}

std::int32_t DrawAspectIndex(std::u16string_view text) {
  if (text == u"content") return 0;
  if (text == u"icon") return 1;
  return -1;
}

void BeginEmbeddedObject(CWpxImporter& importer) {
  // Cleared first, so a missing or unreadable attribute leaves 0 and not the size of the object
  // before.
  importer.m_pendingObjectSize[0] = importer.m_pendingObjectSize[1] = 0;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    std::uint32_t v = 0;
    if (AttributeIs(importer, kAttr_dxaOrig)) {
      if (ParseObjectOrigin(Cursor(importer).Value(), v)) importer.m_pendingObjectSize[0] = v;
    } else if (AttributeIs(importer, kAttr_dyaOrig)) {
      if (ParseObjectOrigin(Cursor(importer).Value(), v)) importer.m_pendingObjectSize[1] = v;
    }
  }
  importer.m_stateFlags |= kStateInsideObject;
  importer.m_vmlInsideObject = true;
  BeginPictOrObject(importer);  // the story's frame count
  PushHandler(importer, ObjectChildHandler, EndEmbeddedObjectElement);
}

void ObjectChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) {
    // The VML shapes and o:OLEObject as inside w:pict (groups and text boxes are passed over
    // inside w:object).
    ReadVmlChild(importer);
    return;
  }
  if (top.localIndex == kEl_drawing) PushHandler(importer, DrawingChildHandler, EndDrawingElement);
  else if (top.localIndex == kEl_objectEmbed) ReadObjectEmbed(importer);
}

void ReadObjectEmbed(CWpxImporter& importer) {
  // Marked before the option is tested, so the element counts as handled even when OLE objects are
  // turned off.
  MarkHandled(importer);
  if (importer.m_options & kOptionNoOleObjects) return;
  auto object = MakeOleObject(1);
  object->type = 0;
  while (NextAttribute(importer)) {
    const AttributeCursor& cursor = Cursor(importer);
    const std::u16string& value = cursor.Value();
    if (AttributeIs(importer, kAttr_drawAspect)) {
      object->drawAspect = DrawAspectIndex(value);
    } else if (AttributeIs(importer, kAttr_shapeId)) {
      std::uint32_t id = 0;
      if (ParseUInt32(value, &id)) object->shapeId = id;
    } else if (AttributeIs(importer, kAttr_id) && IsR(cursor.currentNamespaceIndex)) {
      Relationship* rel = nullptr;
      if (!FindRelationshipById(importer, value, &rel) || rel->targetMode != 1) continue;
      object->relationshipType = rel->type >= 0 && rel->type <= 152 ? rel->type : -1;
      if (rel->type != kRel_oleObject && rel->type != kRel_oleObjectStrict) continue;
      std::u16string target = rel->target;
      ResolvePartTarget(importer, target);
      // partName is filled only here, so an empty one tells the check after the loop that no
      // usable part was found.
      if (ContentTypeOfPart(importer, target) == kCt_oleObject) object->partName = std::move(target);
    }
  }
  const bool oleType =
      object->relationshipType == kRel_oleObject || object->relationshipType == kRel_oleObjectStrict;
  if (object->type != 0 || object->drawAspect != 0 || !oleType || object->partName.empty()) return;
  CStory* story = importer.m_story.get();
  if (story) {
    if (CFIShape* frame = FindDrawingMLFrame(*story, object->shapeId)) {
      // When the frame has no payload or already holds an OLE object, the story's objects are not
      // tried and the new one goes to the pending list.
      if (frame->anchoredPayload && !frame->anchoredPayload->oleObject) {
        frame->anchoredPayload->oleObject = std::move(object);
        return;
      }
    } else {
      for (auto it = story->m_objects.rbegin(); it != story->m_objects.rend(); ++it) {
        if (!*it || (*it)->id != object->shapeId) continue;
        if (!(*it)->oleObject) {
          (*it)->oleObject = std::move(object);
          return;
        }
        // The latest object with this id decides; an earlier one with the same id is not tried.
        break;
      }
    }
  }
  // Reached without a story, without a match, or when the match could not take the object.
  importer.m_pendingOleObjects.push_back(std::move(object));
}

}  // namespace ql
