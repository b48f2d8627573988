// DrawingWriter.cpp - the objects of a story in the body: the dispatcher that takes a
// story's next record at an object mark or anchor, and pictures and hosted controls as
// w:drawing with wp:inline or wp:anchor, their relationships made on the story's part.
#include "export/drawing/Objects.h"

#include <algorithm>

#include "export/core/CWpxExporter.h"
#include "export/core/WNodes.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/SignatureLine.h"
#include "export/drawing/StoredDrawing.h"
#include "export/drawing/VmlWriter.h"
#include "frame/Errors.h"
#include "frame/MulDivRound64.h"
#include "hostdoc/generated/DrawingTables.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CWpxPackagePart.h"
#include "package/generated/PackageTables.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql::exp {
namespace {

// An inch is 914400 EMU and 1440 twips, so one twip is 635 EMU. Record sizes, positions and wrap
// distances are in twips until multiplied by this.
constexpr std::int64_t kEmuPerTwip = 635;
constexpr char16_t kSvgBlipUri[] = u"{96DAC541-7B7A-43D3-8B79-37D633B846F1}";

// Hands a null parent on as a null result, so chains of Add need no test at each step. A failure
// high up silently drops everything below it, so callers test the nodes they can't do without.
CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element, std::int32_t ns, bool declare = false) {
  return parent ? parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), declare) : nullptr;
}

// A null node or one without an element is skipped, which matches the way Add passes null on.
void Attr(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value, const char16_t* prefix = nullptr,
          std::uint32_t prefixLength = 0) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, prefix, prefixLength);
}

void AttrInt(CWpxDomNode* node, std::int32_t attribute, std::int64_t value) {
  if (node && node->Element()) SetAttributeInt64(*node->Element(), static_cast<std::uint32_t>(attribute), value);
}

void Text(CWpxDomNode* node, std::u16string_view text) {
  if (node && node->Element()) node->AppendText(text);
}

std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// MulDiv(value, scale, 100); 0 and 100 leave the value as it is.
std::int64_t Scaled(std::int32_t value, std::uint16_t scale) {
  // A width of 1440 at scale 50 becomes 720.
  return scale == 0 || scale == 100 ? value : MulDivRound64(value, scale, 100);
}

// The relationship of id on the part, made when the part does not have it yet.
bool EnsureRelationship(CWpxPackagePart* part, std::uint32_t id, const CWpxUri& target, bool external, std::int32_t type) {
  // Id 0 means the record needs no such relationship, and that counts as success.
  if (id == 0) return true;
  // The match is on the first id alone; target and type are not compared, so an id already on the
  // part is taken as this one.
  for (const auto& rel : part->Relationships())
    if (rel && rel->IdCount() > 0 && rel->Id(0) == id) return true;
  return part->AddRelationship(target, external ? CWpxPackageRelation::kExternal : CWpxPackageRelation::kInternal, type,
                               id) != nullptr;
}

// Id(1) belongs to the control's custom XML and Id(0) to the image. A non-empty linkedPath makes
// the image relationship external. An SVG with a fallback record needs the fallback's image on the
// part too, because the blip refers to both.
bool PictureRelationships(CWpxPackagePart* part, const ObjectRecord& r) {
  if (!EnsureRelationship(part, r.ids.Id(1), r.customXml, false, kRel_customXml)) return false;
  if (!EnsureRelationship(part, r.ids.Id(0), r.target, !r.linkedPath.empty(), kRel_image)) return false;
  if (r.imageKind == kCt_imageSvgXml && r.fallback &&
      !EnsureRelationship(part, r.fallback->ids.Id(0), r.fallback->target, !r.fallback->linkedPath.empty(), kRel_image))
    return false;
  return true;
}

// Atom ids count from 1: id 1 is Strings()[0]. Zero and ids past the count give null, which
// callers treat as no text.
const std::u16string* AtomText(const Atoms& atoms, std::uint32_t id) {
  return id != 0 && id <= atoms.Count() ? &atoms.Strings()[id - 1] : nullptr;
}

const char16_t* ExtensionUri(std::uint32_t index) {
  for (const DrawingExtensionRow& row : kDrawingExtensions)
    if (row.row == index) return row.uri;
  return nullptr;
}

}  // namespace

// The hosted-control extension of a picture's non-visual properties.
void WriteControlExtension(CWpxExporter&, const ObjectRecord& r, CWpxDomNode* parent, std::uint32_t extension,
                           bool withId, bool withPicture) {
  CWpxDomNode* list = Add(parent, kEl_extLst, kNs_a);
  CWpxDomNode* ext = Add(list, kEl_ext, kNs_a);
  // Since Add passes null on, testing ext also catches a list that could not be made.
  if (ext == nullptr || ext->Element() == nullptr) ThrowWriteError();
  if (const char16_t* uri = ExtensionUri(extension)) Attr(ext, kAttr_uri, uri);
  CWpxDomNode* panel = Add(ext, kEl_NetPanel, kNs_qm19);
  static constexpr const char16_t* kNames[] = {u"barcode", u"chart", u"drawing"};
  // A kind outside 0 to 2 gets no val attribute. Kind 2 writes its val under the prefix qm23, the
  // other two under qm19.
  if (r.controlKind >= 0 && r.controlKind <= 2) {
    if (r.controlKind == 2) Attr(panel, kAttr_val, kNames[2], u"qm23", 4);
    else Attr(panel, kAttr_val, kNames[r.controlKind], u"qm19", 4);
  }
  if (r.controlHeader.size() >= 4) {
    // The first four header bytes are a little-endian number, so 65 00 00 00 in hex is 101. The
    // top byte is widened to unsigned before the shift, because shifting it as a signed int could
    // reach the sign bit. The value 100 is left out of the markup.
    const std::uint32_t version = static_cast<std::uint32_t>(r.controlHeader[0] | r.controlHeader[1] << 8 |
                                                             r.controlHeader[2] << 16) | std::uint32_t{r.controlHeader[3]} << 24;
    if (version != 100) Attr(panel, kAttr_version, Decimal(version), u"qm19", 4);
  }
  if (withId && r.ids.Id(1) != 0) Attr(panel, kAttr_id, FormatRelId(r.ids.Id(1)), u"r", 1);
  if (withPicture && r.ids.Id(0) != 0) Attr(panel, kAttr_pict, FormatRelId(r.ids.Id(0)), u"qm23", 4);
}

namespace {

// The stored drawing a record is re-emitted from, as its parse reported it.
struct StoredRoot {
  // Points into the parse that ReleaseStoredDrawing ends, so it must not be used after that call.
  Parsers::Element* element = nullptr;
  std::int32_t kind = -1;
  std::int32_t ns = -1;
  std::u16string prefix;
};

// Marks an extent value the stored shape did not give. As it is the lowest 32-bit number, an
// offset holding it also falls to 0 in the max below.
constexpr auto kUnsetEmu = static_cast<std::int32_t>(0x80000000u);

// The w:drawing of a record into container (a run, or the mc:Choice of a re-emitted
// drawing); with stored, its graphic is the rebuilt drawing, else the picture.
bool WriteDrawingFrame(CWpxExporter& exporter, CWpxDomNode* container, ObjectRecord& r, const StoredRoot* stored) {
  // The atoms and the height counter are taken from the root exporter's state, while the object
  // lists are read from the exporter's own. The root state must exist here; it is not tested.
  ObjectState& root = *exporter.m_root->m_objects;
  const bool anchored = r.headerVersion != 0;

  // A size is at least one twip, so a scaled width of 0 still gives 635 EMU. A width of 1440 at
  // scale 50 is 720 twips, or 457200 EMU.
  std::int64_t cx = std::max<std::int64_t>(1, Scaled(r.width, r.scaleX)) * kEmuPerTwip;
  std::int64_t cy = std::max<std::int64_t>(1, Scaled(r.height, r.scaleY)) * kEmuPerTwip;
  std::int64_t x = r.x, y = r.y;
  // For version 1 the left and top wrap distances are added to the position: x 100 with a left
  // distance of 10 is 110 twips, or 69850 EMU. This has to happen before the conversion, as both
  // are still twips.
  if (r.headerVersion == 1) {
    x += r.wrapDistance[0];
    y += r.wrapDistance[1];
  }
  x *= kEmuPerTwip;
  y *= kEmuPerTwip;
  if (stored != nullptr && stored->kind == kEl_wsp) {
    EmuPair offset, extent;
    ReadStoredShapeTransform(exporter, *stored->element, offset, extent);
    // An absent or negative offset counts as 0; an absent extent is the picture's.
    x += std::max(0, offset.first);
    y += std::max(0, offset.second);
    // Width and height are replaced together or not at all, so a half-given extent can't mix with
    // the picture's size.
    if (extent.first != kUnsetEmu && extent.second != kUnsetEmu) {
      cx = static_cast<std::uint32_t>(extent.first);
      cy = static_cast<std::uint32_t>(extent.second);
    }
  } else if (stored != nullptr && stored->kind == kEl_wpc) {
    std::uint32_t line = 0;
    ReadCanvasLineWidth(exporter, *stored->element, line);
    // The canvas shrinks by the line width and moves by half of it, which keeps its centre in
    // place. With a line of 12700, a cx of 914400 becomes 901700 and x grows by 6350. The size
    // stops at 0 when the line is wider than the canvas.
    if (line > 0) {
      cx = std::max<std::int64_t>(0, cx - line);
      cy = std::max<std::int64_t>(0, cy - line);
      x += line / 2;
      y += line / 2;
    }
  }

  CWpxDomNode* run = container;
  CWpxDomNode* drawing = wnode::Add(run, kEl_drawing);
  CWpxDomNode* frame = Add(drawing, anchored ? kEl_anchor : kEl_inline, kNs_wp);
  // This also covers a w:drawing that could not be made, since Add returns null for it.
  if (frame == nullptr) return false;
  // The distances are stored as left, top, right, bottom, while the attributes are written top,
  // bottom, left, right, hence the indexes 1, 3, 0, 2.
  AttrInt(frame, kAttr_distT, std::int64_t{r.wrapDistance[1]} * kEmuPerTwip);
  AttrInt(frame, kAttr_distB, std::int64_t{r.wrapDistance[3]} * kEmuPerTwip);
  AttrInt(frame, kAttr_distL, std::int64_t{r.wrapDistance[0]} * kEmuPerTwip);
  AttrInt(frame, kAttr_distR, std::int64_t{r.wrapDistance[2]} * kEmuPerTwip);
  if (anchored) {
    Attr(frame, kAttr_simplePos, u"0");
    std::uint32_t height = 0;
    bool behind = false;
    // With host z-order the record supplies the height, and a negative zOrder puts the object
    // behind the text. Otherwise heights follow the order of writing and the record's flag decides
    // about the text.
    if (exporter.m_flags & kHasHostZOrder) {
      height = r.relativeHeight;
      behind = r.zOrder < 0;
    } else {
      height = root.relativeHeightCounter++;
      behind = (r.hostFlags & ObjectRecord::kBehindText) != 0;
    }
    AttrInt(frame, kAttr_relativeHeight, height);
    AttrInt(frame, kAttr_behindDoc, behind ? 1 : 0);
    AttrInt(frame, kAttr_locked, (r.hostFlags & ObjectRecord::kPositionLocked) ? 1 : 0);
    Attr(frame, kAttr_layoutInCell, u"1");
    AttrInt(frame, kAttr_hidden, (r.hostFlags & ObjectRecord::kHidden) ? 1 : 0);
    Attr(frame, kAttr_allowOverlap, u"1");

    // The schema fixes the sequence of an anchor's children: simplePos, positionH, positionV,
    // extent, the wrap element, docPr, graphic. The calls from here on must keep that order.
    CWpxDomNode* simple = Add(frame, kEl_simplePos, kNs_wp);
    Attr(simple, kAttr_x, u"0");
    Attr(simple, kAttr_y, u"0");
    // Version 2 measures from the page; other anchored versions measure from the column and the
    // paragraph.
    const bool page = r.headerVersion == 2;
    CWpxDomNode* h = Add(frame, kEl_positionH, kNs_wp);
    Attr(h, kAttr_relativeFrom, page ? u"page" : u"column");
    const std::uint16_t align = r.hostFlags & ObjectRecord::kAlignMask;
    // An alignment replaces the horizontal offset, so x is not written when a mask bit is set.
    // Center is tested before right, and whatever else remains in the mask means left. The
    // vertical position is written as an offset in both cases.
    if (align == 0) {
      Text(Add(h, kEl_posOffset, kNs_wp), Decimal(x));
    } else {
      Text(Add(h, kEl_align, kNs_wp), (align & ObjectRecord::kAlignCenter) ? u"center"
                                      : (align & ObjectRecord::kAlignRight) ? u"right"
                                                                            : u"left");
    }
    CWpxDomNode* v = Add(frame, kEl_positionV, kNs_wp);
    Attr(v, kAttr_relativeFrom, page ? u"page" : u"paragraph");
    Text(Add(v, kEl_posOffset, kNs_wp), Decimal(y));
  }
  CWpxDomNode* extent = Add(frame, kEl_extent, kNs_wp);
  AttrInt(extent, kAttr_cx, cx);
  AttrInt(extent, kAttr_cy, cy);
  if (anchored) {
    // Values other than 2 and 3 get wrapNone, because an anchor needs one wrap element. An inline
    // frame has none.
    if (r.wrap == 2) {
      Add(frame, kEl_wrapTopAndBottom, kNs_wp);
    } else if (r.wrap == 3) {
      Attr(Add(frame, kEl_wrapSquare, kNs_wp), kAttr_wrapText, u"bothSides");
    } else {
      Add(frame, kEl_wrapNone, kNs_wp);
    }
  }
  const std::u16string* name = AtomText(root.objectNames, r.nameId);
  const std::u16string* description = AtomText(root.descriptions, r.descriptionId);
  CWpxDomNode* docPr = Add(frame, kEl_docPr, kNs_wp);
  // nameId serves twice: as the number written here and as the key of the name in the atoms.
  AttrInt(docPr, kAttr_id, r.nameId);
  // The name attribute is required, so an unknown name is written as an empty string; descr is
  // optional and simply left out.
  Attr(docPr, kAttr_name, name ? *name : std::u16string());
  if (description) Attr(docPr, kAttr_descr, *description);

  CWpxDomNode* graphic = Add(frame, kEl_graphic, kNs_a, true);
  CWpxDomNode* data = Add(graphic, kEl_graphicData, kNs_a);
  if (stored != nullptr) {
    // The size computed above goes to a rebuilt shape, whose own extent may have replaced the
    // picture's. Other stored kinds are given no size. The return ends the stored case, so no pic
    // element is written for it.
    const EmuPair size{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
    return ReemitStoredDrawing(exporter, r, data, *stored->element, stored->kind, stored->ns, nullptr,
                               stored->kind == kEl_wsp ? &size : nullptr);
  }
  // The uri of graphicData names the namespace of its content, so it has to agree with the pic
  // element added below.
  Attr(data, kAttr_uri, kNamespaces[kNs_pic].uri);
  CWpxDomNode* pic = Add(data, kEl_pic, kNs_pic, true);
  CWpxDomNode* nv = Add(pic, kEl_nvPicPr, kNs_pic);
  CWpxDomNode* cNvPr = Add(nv, kEl_cNvPr, kNs_pic);
  AttrInt(cNvPr, kAttr_id, r.nameId);
  Attr(cNvPr, kAttr_name, name ? *name : std::u16string());
  if (description && !description->empty()) Attr(cNvPr, kAttr_descr, *description);
  CWpxDomNode* cNvPicPr = Add(nv, kEl_cNvPicPr, kNs_pic);
  if (cNvPicPr == nullptr) ThrowWriteError();
  // picLocks is written when at least one lock is set, and then carries an attribute for the set
  // ones alone.
  if (r.hostFlags & (ObjectRecord::kPositionLocked | ObjectRecord::kSizeLocked)) {
    CWpxDomNode* locks = Add(cNvPicPr, kEl_picLocks, kNs_a);
    if (r.hostFlags & ObjectRecord::kPositionLocked) Attr(locks, kAttr_noMove, u"1");
    if (r.hostFlags & ObjectRecord::kSizeLocked) Attr(locks, kAttr_noResize, u"1");
  }
  // A stored drawing written as its picture keeps no control data.
  if (!r.controlData.empty() && r.controlKind != 2) WriteControlExtension(exporter, r, cNvPicPr, 0, true, false);

  CWpxDomNode* fill = Add(pic, kEl_blipFill, kNs_pic);
  CWpxDomNode* blip = Add(fill, kEl_blip, kNs_a);
  if (fill == nullptr || blip == nullptr) ThrowWriteError();
  // An SVG with a fallback puts the fallback image in the blip and the SVG in an extension under
  // it, so a reader that ignores the extension still has a picture. An SVG without a fallback goes
  // straight into the blip.
  const bool svg = r.imageKind == kCt_imageSvgXml && r.fallback;
  const ObjectRecord& shown = svg ? *r.fallback : r;
  if (shown.ids.Id(0) != 0)
    Attr(blip, shown.linkedPath.empty() ? kAttr_embed : kAttr_link, FormatRelId(shown.ids.Id(0)), u"r", 1);
  if (svg) {
    CWpxDomNode* ext = Add(Add(blip, kEl_extLst, kNs_a), kEl_ext, kNs_a);
    Attr(ext, kAttr_uri, kSvgBlipUri);
    CWpxDomNode* svgBlip = Add(ext, kEl_svgBlip, kNs_asvg, true);
    if (r.ids.Id(0) != 0) Attr(svgBlip, r.linkedPath.empty() ? kAttr_embed : kAttr_link, FormatRelId(r.ids.Id(0)), u"r", 1);
  }
  // An empty fillRect stretches the image over the whole shape.
  Add(Add(fill, kEl_stretch, kNs_a), kEl_fillRect, kNs_a);
  CWpxDomNode* spPr = Add(pic, kEl_spPr, kNs_pic);
  CWpxDomNode* xfrm = Add(spPr, kEl_xfrm, kNs_a);
  // The offset is zero because the frame around the picture already places it. The size repeats
  // the frame's extent, so the two stay equal.
  CWpxDomNode* off = Add(xfrm, kEl_off, kNs_a);
  Attr(off, kAttr_x, u"0");
  Attr(off, kAttr_y, u"0");
  CWpxDomNode* ext = Add(xfrm, kEl_ext, kNs_a);
  AttrInt(ext, kAttr_cx, cx);
  AttrInt(ext, kAttr_cy, cy);
  CWpxDomNode* geometry = Add(spPr, kEl_prstGeom, kNs_a);
  Attr(geometry, kAttr_prst, u"rect");
  Add(geometry, kEl_avLst, kNs_a);
  return true;
}

}  // namespace

// The relationships are made before the run, so a failure there adds nothing to the tree. An
// anchored object gets a plain w:r, an inline one a run from NewRun. A record of controlKind 2 is
// first tried as its stored drawing; if that can't be parsed or rebuilt, the picture is written
// into the same run.
bool WriteDrawingObject(CWpxExporter& exporter, CWpxDomNode* parent, ObjectRecord& r) {
  if (parent == nullptr) return false;
  auto* part = static_cast<CWpxPackagePart*>(parent->Owner());
  if (part == nullptr) return false;
  if (!PictureRelationships(part, r)) return false;
  CWpxDomNode* run = r.headerVersion != 0 ? wnode::Add(parent, kEl_r) : exporter.NewRun(parent);
  if (run == nullptr) return false;

  if (r.controlKind == 2) {
    // The parse and its document live until the drawing is written.
    struct Release {
      // The destructor runs on every way out of this block, by return or by exception. The picture
      // written after the block does not use the parse.
      CWpxExporter& exporter;
      ~Release() { ReleaseStoredDrawing(exporter); }
    } release{exporter};
    StoredRoot stored;
    if (ParseStoredDrawing(exporter, r, stored.element, stored.kind, stored.ns, stored.prefix)) {
      CWpxDomNode* alternate = Add(run, kEl_AlternateContent, kNs_mc);
      CWpxDomNode* choice = Add(alternate, kEl_Choice, kNs_mc);
      if (choice == nullptr) ThrowWriteError();
      // A reader takes the Choice if it understands the namespace bound to this prefix.
      Attr(choice, kAttr_Requires, stored.prefix);
      if (WriteDrawingFrame(exporter, choice, r, &stored)) return true;
      // A drawing that cannot be rebuilt leaves nothing of it behind; its picture follows.
      delete alternate;
    }
    // Returning true counts the record as dealt with, so WriteObjectRun doesn't throw. A run that
    // came from NewRun stays in the tree; the one added for an anchored object is deleted.
    if (r.ids.Id(0) == 0) {
      // Neither the drawing nor a picture of it: the empty run goes too.
      if (r.headerVersion != 0) delete run;
      return true;
    }
  }
  return WriteDrawingFrame(exporter, run, r, nullptr);
}

namespace {

// One record by its kind; false when its writer failed.
bool WriteRecord(CWpxExporter& exporter, CWpxDomNode* parent, ObjectRecord& r, std::uint32_t storySlot) {
  // A kind not listed here returns true: the record is used up and nothing is written for it.
  switch (r.recordKind) {
    case ObjectRecord::kTextBox: {
      // The box element has to exist first, as the text box's content is written into it.
      CWpxDomNode* box = WriteVmlTextBox(exporter, parent, &r, r.fillColor, r.lineWidth, r.lineColor, r.doubleLine);
      if (box == nullptr) return false;
      WriteTextBoxContent(exporter, box, r, storySlot);
      return true;
    }
    case ObjectRecord::kDrawing: return WriteDrawingObject(exporter, parent, r);
    case ObjectRecord::kOle: return WriteVmlOleObject(exporter, parent, r);
    case ObjectRecord::kSignatureLine: return WriteSignatureLine(exporter, parent, &r);
    default: return true;
  }
}

struct ListCursor {
  // Both members point into the exporter's ObjectState, so raising *read moves the shared position
  // on for later calls. A null list means the story has no such objects.
  ObjectList* list = nullptr;
  std::size_t* read = nullptr;
};

ListCursor Cursor(CWpxExporter& exporter, std::uint32_t storySlot, bool anchored) {
  ObjectState& s = *exporter.m_objects;
  switch (storySlot) {
    // Each pair joins a list to its own read position. Headers and footers use the story
    // positions, and notes have inline objects but no anchored ones.
    case kMainObjects: return anchored ? ListCursor{&s.mainAnchored, &s.mainAnchoredRead} : ListCursor{&s.mainInline, &s.mainInlineRead};
    case kHeaderFooterObjects:
      return anchored ? ListCursor{&s.headerFooterAnchored, &s.storyAnchoredRead}
                      : ListCursor{&s.headerFooterInline, &s.storyInlineRead};
    case kNoteObjects: return anchored ? ListCursor{} : ListCursor{&s.noteInline, &s.noteInlineRead};
    default: return {};
  }
}

}  // namespace

// Takes at most one record and returns how many it took. A 0 leaves the read position unchanged,
// which callers that loop must treat as the end.
std::int32_t WriteObjectRun(CWpxExporter& exporter, CWpxDomNode* parent, std::uint32_t storySlot, bool anchored) {
  if (parent == nullptr || !exporter.m_objects) return 0;
  ObjectState& s = *exporter.m_objects;
  const ListCursor c = Cursor(exporter, storySlot, anchored);
  if (c.list == nullptr) return 0;
  if (*c.read >= c.list->size()) return 0;
  ObjectRecord& r = *(*c.list)[*c.read];
  // An inline mark takes only its own block's records; so do a header's or footer's anchors.
  if (r.source != s.storySource && (storySlot == kHeaderFooterObjects || !anchored)) return 0;
  // The position moves on before the record is written, so anything inside it that reads the same
  // list starts at the next record.
  ++*c.read;
  if (!WriteRecord(exporter, parent, r, storySlot)) ThrowInternalError();
  return 1;
}

void WritePageFrame(CWpxExporter& exporter, CWpxDomNode* paragraph) {
  if (paragraph == nullptr || !exporter.m_objects || !exporter.m_objects->pageFrame) return;
  // Moving the frame out of the state clears it there, so a second call returns early and the
  // frame is written once. The local pointer keeps the record alive until its content is done.
  const std::unique_ptr<ObjectRecord> frame = std::move(exporter.m_objects->pageFrame);
  // The box is filled with the exporter's page color, where WriteRecord uses the record's own
  // fillColor.
  CWpxDomNode* box = WriteVmlTextBox(exporter, paragraph, frame.get(), exporter.m_pageColor, frame->lineWidth, frame->lineColor,
                                     frame->doubleLine);
  if (box == nullptr) ThrowInternalError();
  WriteTextBoxContent(exporter, box, *frame, kMainObjects);
}

void WriteAnchoredObjects(CWpxExporter& exporter, CWpxDomNode* paragraph, std::uint32_t storySlot, std::uint32_t last) {
  if (paragraph == nullptr || !exporter.m_objects) return;
  const ListCursor c = Cursor(exporter, storySlot, true);
  if (c.list == nullptr) return;
  // The loop stops at the first record past last, so the list has to be in order of position: with
  // 5, 9, 20 and last 9, two records are written. A call that returns 0 has not moved the read
  // position, and without the break the loop would not end.
  while (*c.read < c.list->size() && (*c.list)[*c.read]->position <= last)
    if (WriteObjectRun(exporter, paragraph, storySlot, true) == 0) break;
}

}  // namespace ql::exp
