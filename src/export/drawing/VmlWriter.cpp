// VmlWriter.cpp - VML text boxes, the OLE problem box, the picture shape type and the style
// text of VML shapes.
#include "export/drawing/VmlWriter.h"

#include "export/core/CWpxExporter.h"
#include "export/core/PropertyWriters.h"
#include "export/core/WNodes.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/Objects.h"
#include "frame/Errors.h"
#include "frame/MulDivRound64.h"
#include "frame/NumberFormatting.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CRIdOwner.h"
#include "package/CWpxPackagePart.h"
#include "package/generated/PackageTables.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql::exp {
namespace {

// Writes VML for text boxes and embedded OLE objects. WriteVmlTextBox builds the run and shape and
// returns the inner textbox element, still empty, for WriteOleProblemBox or another caller to
// fill; WriteTextBoxContent fills one with a nested story. WriteVmlOleObject sets up the package
// relationships first and then writes the shape and the object that refer to them. Both shape
// writers get their style from BuildVmlStyle. Names, descriptions and stacking counters live in
// the root exporter and so are shared with nested ones. Measures stay in twips until they are
// turned into text.
constexpr std::uint32_t kSystemColor = 0x40000000;
constexpr std::int64_t kEmuPerTwip = 635;
constexpr std::int32_t kBehindTextOffset = 0x1E000000;

bool IsNoColor(std::uint32_t c) { return c == 0x50000000 || c == 0x80000000 || c == 0xFF000000; }

// A null parent gives null, so calls can be nested and the result tested once at the end.
CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element, std::int32_t ns) {
  return parent ? parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), false) : nullptr;
}

// Does nothing on a null node, which lets optional parts be written without tests. When a prefix
// is given, its length must be given too, as the default is 0.
void Attr(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value, const char16_t* prefix = nullptr,
          std::uint32_t prefixLength = 0) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, prefix, prefixLength);
}

std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Twenty twips make a point, so 144 twips come to 7.2 points.
std::u16string Points(std::int64_t twips) {
  std::u16string out;
  FormatDouble(&out, static_cast<double>(twips) / 20.0);
  return out + u"pt";
}

// The scale is a percentage, and 0 means unscaled, like 100. A width of 1440 at 50 gives 720.
std::int64_t Scaled(std::int32_t value, std::uint16_t scale) {
  return scale == 0 || scale == 100 ? value : MulDivRound64(value, scale, 100);
}

// Atom ids count from 1: id 3 reads entry 2. Zero or an id past the end gives null, which callers
// treat as no text.
const std::u16string* AtomText(const Atoms& atoms, std::uint32_t id) {
  return id != 0 && id <= atoms.Count() ? &atoms.Strings()[id - 1] : nullptr;
}

void Declare(std::u16string& style, const char16_t* name, const std::u16string& value) {
  style += name;
  style += u':';
  style += value;
  style += u';';
}

const char16_t* WrapType(std::uint16_t wrap) { return wrap == 2 ? u"topAndBottom" : wrap == 3 ? u"square" : u"none"; }

}  // namespace

// Builds the style as name:value pairs. A header version of 0 means the shape sits in the text
// line and gets no position or stacking. Otherwise this call may advance a stacking counter, so it
// should run once per shape.
std::u16string BuildVmlStyle(CWpxExporter& exporter, const ObjectRecord& r, std::int64_t width, std::int64_t height,
                              std::int64_t x, std::int64_t y, std::uint32_t headerVersion, bool textBox) {
  std::u16string style;
  Declare(style, u"width", Points(width));
  Declare(style, u"height", Points(height));
  if (r.headerVersion != 0) {
    ObjectState& root = *exporter.m_root->m_objects;
    std::int64_t z = 0;
    // With host stacking, a negative zOrder puts the shape behind the text by subtracting a large
    // offset: a relative height of 5 becomes -503316475. Working in 64 bits keeps the subtraction
    // from overflowing.
    if (exporter.m_flags & kHasHostZOrder) z = std::int64_t{r.relativeHeight} - (r.zOrder < 0 ? kBehindTextOffset : 0);
    else z = textBox ? root.textBoxCounter++ : root.relativeHeightCounter++;
    Declare(style, u"position", u"absolute");
    Declare(style, u"margin-left", Points(x));
    Declare(style, u"margin-top", Points(y));
    Declare(style, u"z-index", Decimal(z));
    // Zero means no alignment is written. Values other than right and center fall back to left.
    const std::uint16_t align = r.hostFlags & ObjectRecord::kAlignMask;
    if (align != 0)
      Declare(style, u"mso-position-horizontal", align == ObjectRecord::kAlignRight ? u"right"
                                                 : align == ObjectRecord::kAlignCenter ? u"center"
                                                                                       : u"left");
    // The order is left, top, right, bottom, the same one that callers index when they add the
    // distances to the position.
    const auto [left, top, right, bottom] = r.wrapDistance;
    // Top and bottom are left out when not positive, while right and left are always written, as 0
    // if need be. The values are in EMU without a unit: 180 twips give 114300.
    if (top > 0) Declare(style, u"mso-wrap-distance-top", Decimal(top * kEmuPerTwip));
    Declare(style, u"mso-wrap-distance-right", Decimal(right < 1 ? 0 : right * kEmuPerTwip));
    if (bottom > 0) Declare(style, u"mso-wrap-distance-bottom", Decimal(bottom * kEmuPerTwip));
    Declare(style, u"mso-wrap-distance-left", Decimal(left < 1 ? 0 : left * kEmuPerTwip));
    // Positions count from the page for header version 2 and for page frames; otherwise no
    // reference is written.
    if (headerVersion == 2 || r.pageFrame) {
      Declare(style, u"mso-position-horizontal-relative", u"page");
      Declare(style, u"mso-position-vertical-relative", u"page");
    }
  } else if (textBox) {
    Declare(style, u"mso-position-horizontal-relative", u"char");
    Declare(style, u"mso-position-vertical-relative", u"line");
  }
  return style;
}

// Returns the textbox element rather than the shape, because the caller still has to add the inset
// and the content. Null comes back when there is no parent or record, or the shape could not be
// added.
CWpxDomNode* WriteVmlTextBox(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord* record,
                             std::uint32_t fillColor, std::int32_t lineWidth, std::uint32_t lineColor, bool doubleLine) {
  if (parent == nullptr || record == nullptr) return nullptr;
  const ObjectRecord& r = *record;
  // The stroke is centred on the outline, so the box shrinks by one line width and moves in by
  // half of it, which keeps the outer edge in place. A width of 1000 with a line of 15 gives 985.
  const std::int64_t width = Scaled(r.width, r.scaleX) - lineWidth, height = Scaled(r.height, r.scaleY) - lineWidth;
  // Halves with rounding away from zero: 15 gives 8, 20 gives 10 and 0 gives 0.
  const std::int64_t half = (std::int64_t{lineWidth} + (lineWidth >= 0 ? 1 : -1)) / 2;
  std::int64_t x = half + r.x, y = half + r.y;
  // Except in header version 2, the position has to be moved in by the left and top wrap
  // distances.
  if (r.headerVersion != 2) {
    x += r.wrapDistance[0];
    y += r.wrapDistance[1];
  }
  // An inline box goes through the exporter's own run creation; a positioned one gets a plain run.
  CWpxDomNode* run = r.headerVersion == 0 ? exporter.NewRun(parent) : wnode::Add(parent, kEl_r);
  CWpxDomNode* shape = Add(wnode::Add(run, kEl_pict), kEl_shape, kNs_v);
  if (shape == nullptr) return nullptr;
  const ObjectState& root = *exporter.m_root->m_objects;
  const std::u16string* name = AtomText(root.objectNames, r.nameId);
  // A page frame carries a fixed id in place of its object name, and is locked against selection
  // further down.
  Attr(shape, kAttr_id, r.pageFrame ? std::u16string(u"_qm_ignore") : name ? *name : std::u16string());
  Attr(shape, kAttr_coordsize, u"21600,21600");
  Attr(shape, kAttr_spt, u"202", u"o", 1);
  Attr(shape, kAttr_path, u"m,l,21600r21600,l21600,xe");
  if (const std::u16string* alt = AtomText(root.descriptions, r.descriptionId); alt && !alt->empty()) Attr(shape, kAttr_alt, *alt);
  std::u16string colour;
  // The system colour marker is replaced before the test for no colour, because the window colour
  // itself may be one of those values.
  if (fillColor == kSystemColor) fillColor = exporter.m_windowColor;
  if (!IsNoColor(fillColor)) {
    FormatHexColor(fillColor & 0xFFFFFF, &colour, true);
    Attr(shape, kAttr_fillcolor, colour);
  }
  if (lineWidth == 0) Attr(shape, kAttr_stroked, u"f");
  if (lineColor == kSystemColor) lineColor = exporter.m_windowTextColor;
  // Black is not written, as it is the VML default for a stroke.
  if (!IsNoColor(lineColor) && (lineColor & 0xFFFFFF) != 0) {
    FormatHexColor(lineColor & 0xFFFFFF, &colour, true);
    Attr(shape, kAttr_strokecolor, colour);
  }
  // In EMU without a unit, so a line of 15 twips is written as 9525.
  Attr(shape, kAttr_strokeweight, Decimal(std::int64_t{lineWidth} * kEmuPerTwip));
  Attr(shape, kAttr_style, BuildVmlStyle(exporter, r, width, height, x, y, r.headerVersion, true));

  if (r.pageFrame) {
    CWpxDomNode* lock = Add(shape, kEl_lock, kNs_o);
    Attr(lock, kAttr_ext, u"edit", u"v", 1);
    Attr(lock, kAttr_selection, u"t");
  }
  if (r.transparency != 0) Add(shape, kEl_fill, kNs_v)->SetOpacityAttribute(r.transparency);
  CWpxDomNode* stroke = Add(shape, kEl_stroke, kNs_v);
  if (doubleLine) Attr(stroke, kAttr_linestyle, u"thinThin");
  Attr(stroke, kAttr_joinstyle, u"miter");
  CWpxDomNode* path = Add(shape, kEl_path, kNs_v);
  Attr(path, kAttr_gradientshapeok, u"t");
  Attr(path, kAttr_connecttype, u"rect", u"o", 1);
  CWpxDomNode* textbox = Add(shape, kEl_textbox, kNs_v);
  CWpxDomNode* wrap = Add(shape, kEl_wrap, kNs_w10);
  Attr(wrap, kAttr_type, r.headerVersion != 0 ? WrapType(r.wrap) : u"none");
  // Only an inline box gets an anchor lock, matching the wrap type of none written just before.
  if (r.headerVersion == 0) Add(shape, kEl_anchorlock, kNs_w10);
  return textbox;
}

// Puts a message in the place of an object that cannot be written, in a grey box of the object's
// size. The line width of 0 switches the outline off.
void WriteOleProblemBox(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord& record,
                        const std::u16string& message) {
  CWpxDomNode* textbox = WriteVmlTextBox(exporter, parent, &record, 0xCCCCCC, 0, 0, false);
  if (textbox == nullptr) return;
  Attr(textbox, kAttr_inset, u"5pt,5pt,5pt,5pt");
  CWpxDomNode* run = wnode::Add(wnode::Add(wnode::Add(textbox, kEl_txbxContent), kEl_p), kEl_r);
  // Font size counts in half points, so 16 is 8 points.
  wnode::Set(wnode::Add(wnode::Add(run, kEl_rPr), kEl_sz), kAttr_val, u"16");
  CWpxDomNode* t = wnode::Add(run, kEl_t);
  if (t && t->Element()) t->AppendText(message);
}

// Here a null textbox is an internal error, unlike in WriteOleProblemBox, which returns quietly;
// the frame's story would otherwise be lost unnoticed.
void WriteTextBoxContent(CWpxExporter& exporter, CWpxDomNode* textbox, const ObjectRecord& record, std::uint32_t slot) {
  if (textbox == nullptr) ThrowInternalError();
  std::u16string inset;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i) inset += u',';
    inset += Points(record.insets[i]);
  }
  Attr(textbox, kAttr_inset, inset);
  CWpxDomNode* content = wnode::Add(textbox, kEl_txbxContent);
  if (content == nullptr) ThrowInternalError();
  // The frame's own story, written by an exporter of its own over the frame's stream; the
  // objects inside it come from the frame's child lists.
  CWpxExporter nested(&exporter, record.nested, slot == kHeaderFooterObjects ? 1 : 0);
  // Package, part and tree are shared, so the nested story is written into the same document. They
  // are set before the nested exporter reads or writes.
  nested.m_package = exporter.m_package;
  nested.m_documentPart = exporter.m_documentPart;
  nested.m_tree = exporter.m_tree;
  nested.ReadHostDocument();
  // Assigned after the read and before the body is written, so the body writer works with the
  // frame's own child objects.
  nested.m_objects = record.children;
  nested.WriteDocumentBody(content, slot == kHeaderFooterObjects ? 1 : 0);
}

// Id 0 of the record names the preview image and id 1 the embedded object. Without an object id a
// message box is written instead, and that counts as success.
bool WriteVmlOleObject(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord& record) {
  if (parent == nullptr) return false;
  if (record.ids.Id(1) == 0) {
    WriteOleProblemBox(exporter, parent, record, u"Problem with OLE-object");
    return true;
  }
  auto* part = static_cast<CWpxPackagePart*>(parent->Owner());
  if (part == nullptr) return false;
  // Looks for the id among the part's relationships, so an object written again into the same part
  // does not add its relationships twice.
  const auto related = [part](std::uint32_t id) {
    for (const auto& rel : part->Relationships())
      if (rel && rel->IdCount() > 0 && rel->Id(0) == id) return true;
    return false;
  };
  // Only the object id is looked up; the image relationship is added together with it. A failure
  // here returns before any markup is written.
  if (!related(record.ids.Id(1))) {
    if (part->AddRelationship(record.oleObject, CWpxPackageRelation::kInternal, kRel_oleObject, record.ids.Id(1)) ==
            nullptr ||
        part->AddRelationship(record.oleImage, CWpxPackageRelation::kInternal, kRel_image, record.ids.Id(0)) == nullptr)
      return false;
  }
  const ObjectRecord& r = record;
  const std::int64_t width = Scaled(r.width, r.scaleX), height = Scaled(r.height, r.scaleY);
  std::int64_t x = r.x, y = r.y;
  if (r.headerVersion != 2) {
    x += r.wrapDistance[0];
    y += r.wrapDistance[1];
  }
  CWpxDomNode* run = r.headerVersion == 0 ? exporter.NewRun(parent) : wnode::Add(parent, kEl_r);
  CWpxDomNode* object = wnode::Add(run, kEl_object);
  if (object == nullptr) return false;
  // The original size is the unscaled one, while the style below takes the scaled size.
  wnode::Set(object, kAttr_dxaOrig, Decimal(r.width));
  wnode::Set(object, kAttr_dyaOrig, Decimal(r.height));
  // The type has to exist before a shape refers to it, and is written into the first object that
  // needs it.
  if (!(exporter.m_flags & kPictureShapeTypeWritten) && !WriteVmlPictureShapeType(exporter, object)) return false;
  CWpxDomNode* shape = Add(object, kEl_shape, kNs_v);
  if (shape == nullptr) return false;
  const std::u16string* name = AtomText(exporter.m_root->m_objects->objectNames, r.nameId);
  const std::u16string shapeId = name ? *name : std::u16string();
  Attr(shape, kAttr_id, shapeId);
  Attr(shape, kAttr_type, u"#_x0000_t75");
  Attr(shape, kAttr_style, BuildVmlStyle(exporter, r, width, height, x, y, r.headerVersion, false));
  if (r.headerVersion == 0) {
    Attr(shape, kAttr_ole, u"", u"o", 1);
    Attr(shape, kAttr_allowoverlap, u"f", u"o", 1);
  }
  if (r.transparency != 0) Add(shape, kEl_fill, kNs_v)->SetOpacityAttribute(r.transparency);
  CWpxDomNode* imagedata = Add(shape, kEl_imagedata, kNs_v);
  Attr(imagedata, kAttr_id, FormatRelId(r.ids.Id(0)), u"r", 1);
  Attr(imagedata, kAttr_title, u"", u"o", 1);
  if (r.headerVersion != 0) Attr(Add(shape, kEl_wrap, kNs_w10), kAttr_type, WrapType(r.wrap));
  CWpxDomNode* ole = Add(object, kEl_OLEObject, kNs_o);
  Attr(ole, kAttr_Type, u"Embed");
  Attr(ole, kAttr_ProgID, r.progId);
  // Must equal the id of the shape above, since that is what ties the object to its picture; both
  // use the same string.
  Attr(ole, kAttr_ShapeID, shapeId);
  Attr(ole, kAttr_DrawAspect, u"Content");
  Attr(ole, kAttr_ObjectID, Decimal(r.nameId));
  Attr(ole, kAttr_id, FormatRelId(r.ids.Id(1)), u"r", 1);
  return true;
}

// Writes the shared picture type that shapes refer to as #_x0000_t75, then sets a flag so the same
// id is not defined again.
bool WriteVmlPictureShapeType(CWpxExporter& exporter, CWpxDomNode* parent) {
  CWpxDomNode* type = Add(parent, kEl_shapetype, kNs_v);
  if (type == nullptr) return false;
  Attr(type, kAttr_id, u"_x0000_t75");
  Attr(type, kAttr_coordsize, u"21600,21600");
  Attr(type, kAttr_spt, u"75", u"o", 1);
  Attr(type, kAttr_preferrelative, u"t", u"o", 1);
  Attr(type, kAttr_path, u"m@4@5l@4@11@9@11@9@5xe");
  Attr(type, kAttr_filled, u"f");
  Attr(type, kAttr_stroked, u"f");
  Attr(Add(type, kEl_stroke, kNs_v), kAttr_joinstyle, u"miter");
  CWpxDomNode* formulas = Add(type, kEl_formulas, kNs_v);
  static constexpr const char16_t* kEquations[] = {
      u"if lineDrawn pixelLineWidth 0", u"sum @0 1 0",          u"sum 0 0 @1",         u"prod @2 1 2",
      u"prod @3 21600 pixelWidth",     u"prod @3 21600 pixelHeight", u"sum @0 0 1",   u"prod @6 1 2",
      u"prod @7 21600 pixelWidth",     u"sum @8 21600 0",       u"prod @7 21600 pixelHeight", u"sum @10 21600 0",
  };
  for (const char16_t* e : kEquations) Attr(Add(formulas, kEl_f, kNs_v), kAttr_eqn, e);
  CWpxDomNode* path = Add(type, kEl_path, kNs_v);
  Attr(path, kAttr_extrusionok, u"f", u"o", 1);
  Attr(path, kAttr_gradientshapeok, u"t");
  Attr(path, kAttr_connecttype, u"rect", u"o", 1);
  CWpxDomNode* lock = Add(type, kEl_lock, kNs_o);
  Attr(lock, kAttr_ext, u"edit", u"v", 1);
  Attr(lock, kAttr_aspectratio, u"t");
  exporter.m_flags |= kPictureShapeTypeWritten;
  // The exporter one level up shares the tree, so it is marked too and will not write the type
  // again after a nested story.
  if (exporter.m_parent) exporter.m_parent->m_flags |= kPictureShapeTypeWritten;
  return true;
}

}  // namespace ql::exp
