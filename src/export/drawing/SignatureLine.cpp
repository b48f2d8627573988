// SignatureLine.cpp - signature lines: their picture relationship, the VML shape with the
// picture shape type it refers to, the lock and the o:signatureline settings.
#include "export/drawing/SignatureLine.h"

#include <array>

#include "export/core/CWpxExporter.h"
#include "export/core/WNodes.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/Objects.h"
#include "export/drawing/VmlWriter.h"
#include "frame/MulDivRound64.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CWpxPackagePart.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"
#include "platform/Crypto.h"

namespace ql::exp {
namespace {

// A null parent gives back null, and Attr ignores a null node, so a chain of Add and Attr calls
// runs on without checks after a node could not be made.
CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element, std::int32_t ns) {
  return parent ? parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), false) : nullptr;
}

void Attr(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value, const char16_t* prefix = nullptr,
          std::uint32_t prefixLength = 0) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, prefix, prefixLength);
}

// The scale is a percentage, with 0 read as not set and treated like 100: 2000 at scale 50 gives
// 1000, at 0 it stays 2000.
std::int64_t Scaled(std::int32_t value, std::uint16_t scale) {
  return scale == 0 || scale == 100 ? value : MulDivRound64(value, scale, 100);
}

bool EnsureImage(CWpxPackagePart* part, std::uint32_t id, const ObjectRecord& r) {
  if (id == 0) return true;
  for (const auto& rel : part->Relationships())
    if (rel && rel->IdCount() > 0 && rel->Id(0) == id) return true;
  return part->AddRelationship(r.target, r.linkedPath.empty() ? CWpxPackageRelation::kInternal : CWpxPackageRelation::kExternal,
                               kRel_image, id) != nullptr;
}

}  // namespace

std::u16string NewSignatureId() {
  std::array<std::uint8_t, 16> b{};
  if (platform::GenerateRandom(b.data(), static_cast<std::uint32_t>(b.size())) != 0) return {};
  // The high nibble of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
  // the variant: 0x3A turns into 0x4A, and 0xFF into 0xBF.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out(u"{");
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, with the bytes in
    // array order.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0xF]);
  }
  out.push_back(u'}');
  return out;
}

// The identifier and the relationships are settled before the first node is added, so a failure
// there leaves the parent's children as they were. From the run onwards, false can be returned
// with a run already in place.
bool WriteSignatureLine(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord* record) {
  if (parent == nullptr || record == nullptr) return false;
  const ObjectRecord& r = *record;
  auto* part = static_cast<CWpxPackagePart*>(parent->Owner());
  if (part == nullptr) return false;
  const ObjectState& root = *exporter.m_root->m_objects;

  // Suggested signer, its second line, additional XML and e-mail address.
  std::array<std::u16string, 4> fields;
  // titleId counts from 1 and 0 means no text; an id past the end also leaves the four fields
  // empty.
  if (r.titleId != 0 && r.titleId <= root.titles.Count()) {
    const std::u16string& text = root.titles.Strings()[r.titleId - 1];
    std::size_t field = 0;
    for (char16_t c : text) {
      if (c == u'\t') {
        // The fourth TAB ends the reading before the index leaves the array: five parts A to E
        // keep A to D.
        if (++field == fields.size()) break;
      } else {
        fields[field].push_back(c);
      }
    }
  }
  const std::u16string id = NewSignatureId();
  if (id.empty()) return false;
  if (!EnsureImage(part, r.ids.Id(0), r)) return false;
  // An SVG picture with a fallback record needs both relationships, although the imagedata below
  // names only r's own id.
  if (r.imageKind == kCt_imageSvgXml && r.fallback && !EnsureImage(part, r.fallback->ids.Id(0), *r.fallback)) return false;

  const std::int64_t width = Scaled(r.width, r.scaleX), height = Scaled(r.height, r.scaleY);
  std::int64_t x = r.x, y = r.y;
  // Except for header version 2, the wrap distances are added to the position: x 100 with a
  // distance of 20 gives 120.
  if (r.headerVersion != 2) {
    x += r.wrapDistance[0];
    y += r.wrapDistance[1];
  }
  CWpxDomNode* run = r.headerVersion == 0 ? exporter.NewRun(parent) : wnode::Add(parent, kEl_r);
  CWpxDomNode* pict = wnode::Add(run, kEl_pict);
  if (pict == nullptr) return false;
  // The shape type has to stand ahead of the shape that refers to it as #_x0000_t75, and is
  // skipped once the exporter's flag says it is written.
  if (!(exporter.m_flags & kPictureShapeTypeWritten) && !WriteVmlPictureShapeType(exporter, pict)) return false;
  CWpxDomNode* shape = Add(pict, kEl_shape, kNs_v);
  // nameId is also one-based; without a valid one the id attribute is written empty.
  const std::u16string* name = r.nameId != 0 && r.nameId <= root.objectNames.Count() ? &root.objectNames.Strings()[r.nameId - 1] : nullptr;
  Attr(shape, kAttr_id, name ? *name : std::u16string());
  Attr(shape, kAttr_type, u"#_x0000_t75");
  Attr(shape, kAttr_style, BuildVmlStyle(exporter, r, width, height, x, y, r.headerVersion, false));
  CWpxDomNode* image = Add(shape, kEl_imagedata, kNs_v);
  if (r.ids.Id(0) != 0) Attr(image, kAttr_id, FormatRelId(r.ids.Id(0)), u"r", 1);
  Attr(image, kAttr_title, u"", u"o", 1);
  CWpxDomNode* lock = Add(shape, kEl_lock, kNs_o);
  Attr(lock, kAttr_ext, u"edit", u"v", 1);
  for (std::int32_t a : {kAttr_ungrouping, kAttr_rotation, kAttr_cropping, kAttr_verticies, kAttr_text, kAttr_grouping})
    Attr(lock, a, u"t");
  CWpxDomNode* line = Add(shape, kEl_signatureline, kNs_o);
  Attr(line, kAttr_ext, u"edit", u"v", 1);
  Attr(line, kAttr_issignatureline, u"t");
  Attr(line, kAttr_id, id);
  Attr(line, kAttr_provid, u"{00000000-0000-0000-0000-000000000000}");
  Attr(line, kAttr_showsigndate, u"t");
  Attr(line, kAttr_suggestedsigner, fields[0], u"o", 1);
  Attr(line, kAttr_suggestedsigner2, fields[1], u"o", 1);
  // The e-mail address is the fourth part of the text and the additional XML the third, so the
  // indexes are not in writing order here.
  Attr(line, kAttr_suggestedsigneremail, fields[3], u"o", 1);
  Attr(line, kAttr_addlxml, fields[2]);
  // Header version 0 gets no wrap element; for the others, wrap values besides 2 and 3 come out as
  // none.
  if (r.headerVersion != 0) {
    Attr(Add(shape, kEl_wrap, kNs_w10), kAttr_type, r.wrap == 2 ? u"topAndBottom" : r.wrap == 3 ? u"square" : u"none");
  }
  return true;
}

}  // namespace ql::exp
