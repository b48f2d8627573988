// StoredShapeProperties.cpp - shape properties of a stored drawing rebuilt in the export
// tree: transforms, preset and custom geometry, solid fills with their colour, and lines.
// Fills other than none and solid are not carried over.
#include "export/drawing/StoredRebuild.h"
#include "frame/Errors.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ql::exp::stored {
namespace {

// Rebuilds the look of a shape or group: transform, geometry, fill and line. ReemitShapeProperties
// and ReemitGroupShapeProperties dispatch on the stored children, create the matching output node
// and pass it to a helper that fills it. Output keeps the order of the stored children, and
// elements from other namespaces or with unhandled names are skipped. A handled element without a
// required value makes its helper return false, and that result is passed up unchanged, with the
// nodes built so far left in place.
constexpr std::int32_t kA = kNs_aStrict;

// The number of element children of parent in the DrawingML main namespace named local.
std::uint32_t CountNamed(Parsers::Element& parent, std::int32_t local) {
  std::uint32_t n = 0;
  for (Parsers::Element* c : Children(parent))
    if (Is(*c, kA, local)) ++n;
  return n;
}

// An alpha without a value fails the fill instead of being dropped, since dropping it would change
// how transparent the colour is.
bool ReemitColorTransforms(CWpxDomNode* out, Parsers::Element& colour) {
  // Only the alpha travels; every other transform is dropped.
  for (Parsers::Element* t : Children(colour))
    if (Is(*t, kA, kEl_alpha) && !CopyRequired(*t, AddA(out, kEl_alpha), {kAttr_val})) return false;
  return true;
}

// Digits and the minus sign are ASCII, so widening each char to a UTF-16 unit gives the right
// text.
std::u16string Decimal(std::int32_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// A point (a:pos, a:pt): x and y both required.
bool ReemitPoint(CWpxDomNode* out, Parsers::Element& stored) { return CopyRequired(stored, out, {kAttr_x, kAttr_y}); }

// The single child named local, rebuilt as a point; false unless there is exactly one.
bool ReemitOnePoint(CWpxDomNode* out, Parsers::Element& stored, std::int32_t local) {
  // Counting first means nothing is added to the output when the point is missing or doubled.
  if (CountNamed(stored, local) != 1) return false;
  for (Parsers::Element* c : Children(stored))
    if (Is(*c, kA, local)) return ReemitPoint(AddA(out, local), *c);
  // Not reached after a count of one, as the loop has then returned; it only completes the
  // function.
  return false;
}

// Serves both the adjust values and the computed guides. The stored order is kept because a
// formula can refer to guides defined before it. An empty list is valid and leaves an empty
// element.
bool ReemitGuideList(CWpxDomNode* out, Parsers::Element& stored) {
  for (Parsers::Element* g : Children(stored))
    if (Is(*g, kA, kEl_gd) && !CopyRequired(*g, AddA(out, kEl_gd), {kAttr_name, kAttr_fmla})) return false;
  return true;
}

// Guide references and limits are optional and left out when empty, but each handle must have
// exactly one position.
bool ReemitHandles(CWpxDomNode* out, Parsers::Element& stored) {
  for (Parsers::Element* h : Children(stored)) {
    if (Is(*h, kA, kEl_ahXY)) {
      CWpxDomNode* handle = AddA(out, kEl_ahXY);
      Copy(*h, handle, {kAttr_gdRefX, kAttr_gdRefY, kAttr_minX, kAttr_maxX, kAttr_minY, kAttr_maxY});
      if (!ReemitOnePoint(handle, *h, kEl_pos)) return false;
    } else if (Is(*h, kA, kEl_ahPolar)) {
      CWpxDomNode* handle = AddA(out, kEl_ahPolar);
      Copy(*h, handle, {kAttr_gdRefR, kAttr_gdRefAng, kAttr_minR, kAttr_maxR, kAttr_minAng, kAttr_maxAng});
      if (!ReemitOnePoint(handle, *h, kEl_pos)) return false;
    }
  }
  return true;
}

// Connectors refer to a site by its index in this list, and ReemitConnection copies that index
// unchanged, so sites must be neither reordered nor left out. A bad site therefore fails the
// geometry rather than being skipped.
bool ReemitConnectionSites(CWpxDomNode* out, Parsers::Element& stored) {
  for (Parsers::Element* c : Children(stored)) {
    if (!Is(*c, kA, kEl_cxn)) continue;
    CWpxDomNode* site = AddA(out, kEl_cxn);
    if (!CopyRequired(*c, site, {kAttr_ang}) || !ReemitOnePoint(site, *c, kEl_pos)) return false;
  }
  return true;
}

// Rebuilds the drawing commands in order, since each one starts where the one before it ended. An
// unknown command is passed over; a known one with the wrong number of points fails the path.
bool ReemitPath(CWpxDomNode* out, Parsers::Element& stored) {
  Copy(stored, out, {kAttr_w, kAttr_h, kAttr_fill});
  CopyBool(stored, out, {kAttr_stroke, kAttr_extrusionOk});
  for (Parsers::Element* c : Children(stored)) {
    const std::int32_t local = ElementLocalId(*c);
    if (ElementNamespaceId(*c) != kA) continue;
    // The exact number of points the command needs. Commands without a point list are finished
    // inside the switch, where continue moves on to the next stored child.
    std::uint32_t points = 0;
    switch (local) {
      case kEl_moveTo:
      case kEl_lnTo: points = 1; break;
      case kEl_quadBezTo: points = 2; break;
      case kEl_cubicBezTo: points = 3; break;
      case kEl_arcTo:
        if (!CopyRequired(*c, AddA(out, kEl_arcTo), {kAttr_wR, kAttr_hR, kAttr_stAng, kAttr_swAng})) return false;
        continue;
      case kEl_close: AddA(out, kEl_close); continue;
      default: continue;
    }
    // Checked before the command is added. A cubicBezTo with two points gives 2 against 3 and
    // fails.
    if (CountNamed(*c, kEl_pt) != points) return false;
    CWpxDomNode* command = AddA(out, local);
    for (Parsers::Element* p : Children(*c))
      if (Is(*p, kA, kEl_pt) && !ReemitPoint(AddA(command, kEl_pt), *p)) return false;
  }
  return true;
}

// Each list is optional here, but one that is present must be complete: a text rectangle with
// three of its four sides fails the geometry.
bool ReemitCustomGeometry(CWpxDomNode* out, Parsers::Element& stored) {
  for (Parsers::Element* c : Children(stored)) {
    bool ok = true;
    if (Is(*c, kA, kEl_avLst)) ok = ReemitGuideList(AddA(out, kEl_avLst), *c);
    else if (Is(*c, kA, kEl_gdLst)) ok = ReemitGuideList(AddA(out, kEl_gdLst), *c);
    else if (Is(*c, kA, kEl_ahLst)) ok = ReemitHandles(AddA(out, kEl_ahLst), *c);
    else if (Is(*c, kA, kEl_cxnLst)) ok = ReemitConnectionSites(AddA(out, kEl_cxnLst), *c);
    else if (Is(*c, kA, kEl_rect)) ok = CopyRequired(*c, AddA(out, kEl_rect), {kAttr_l, kAttr_t, kAttr_r, kAttr_b});
    else if (Is(*c, kA, kEl_pathLst)) {
      CWpxDomNode* list = AddA(out, kEl_pathLst);
      for (Parsers::Element* p : Children(*c))
        if (Is(*p, kA, kEl_path) && !ReemitPath(AddA(list, kEl_path), *p)) return false;
    }
    if (!ok) return false;
  }
  return true;
}

// The preset name is required but not checked against a list of known shapes; it is copied as
// text. Adjust values are optional.
bool ReemitPresetGeometry(CWpxDomNode* out, Parsers::Element& stored) {
  if (!CopyRequired(stored, out, {kAttr_prst})) return false;
  for (Parsers::Element* c : Children(stored))
    if (Is(*c, kA, kEl_avLst) && !ReemitGuideList(AddA(out, kEl_avLst), *c)) return false;
  return true;
}

// The preset dash names, in code-unit order.
constexpr std::array<std::u16string_view, 11> kPresetDashes = {
    u"dash", u"dashDot", u"dot", u"lgDash", u"lgDashDot", u"lgDashDotDot", u"solid", u"sysDash", u"sysDashDot",
    u"sysDashDotDot", u"sysDot"};

// The binary search needs the table above to stay sorted, so a new name goes in at its place, not
// at the end, and the array size grows with it.
bool IsPresetDash(std::u16string_view name) {
  return std::binary_search(kPresetDashes.begin(), kPresetDashes.end(), name);
}

}  // namespace

// Works in two passes: the first counts the colour elements and remembers the last one, the second
// writes it. Counting all six kinds, even those that are not written, lets a fill with two colours
// be told from a valid one.
bool ReemitSolidFill(CWpxExporter&, CWpxDomNode* out, Parsers::Element& stored) {
  std::uint32_t colours = 0;
  Parsers::Element* colour = nullptr;
  for (Parsers::Element* c : Children(stored)) {
    const std::int32_t local = ElementLocalId(*c);
    if (ElementNamespaceId(*c) != kA) continue;
    if (local == kEl_srgbClr || local == kEl_scrgbClr || local == kEl_hslClr || local == kEl_schemeClr ||
        local == kEl_prstClr || local == kEl_sysClr) {
      ++colours;
      colour = c;
    }
  }
  // Zero colours fail as well as several; an srgbClr beside a schemeClr counts as 2.
  if (colours != 1) return false;
  switch (ElementLocalId(*colour)) {
    case kEl_srgbClr: {
      CWpxDomNode* c = AddA(out, kEl_srgbClr);
      return CopyRequired(*colour, c, {kAttr_val}) && ReemitColorTransforms(c, *colour);
    }
    case kEl_scrgbClr: {
      CWpxDomNode* c = AddA(out, kEl_scrgbClr);
      return CopyRequired(*colour, c, {kAttr_r, kAttr_g, kAttr_b}) && ReemitColorTransforms(c, *colour);
    }
    case kEl_hslClr: {
      CWpxDomNode* c = AddA(out, kEl_hslClr);
      return CopyRequired(*colour, c, {kAttr_hue, kAttr_sat, kAttr_lum}) && ReemitColorTransforms(c, *colour);
    }
    default:
      // A theme, preset or system colour counts as the colour but is not written.
      return true;
  }
}

// Line attributes are optional and so are the children. Only an invalid solid fill or an
// incomplete custom dash entry makes the line fail.
bool ReemitLine(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored) {
  Copy(stored, out, {kAttr_w, kAttr_cap, kAttr_cmpd, kAttr_algn});
  for (Parsers::Element* c : Children(stored)) {
    if (ElementNamespaceId(*c) != kA) continue;
    switch (ElementLocalId(*c)) {
      case kEl_noFill: AddA(out, kEl_noFill); break;
      case kEl_solidFill:
        if (!ReemitSolidFill(exporter, AddA(out, kEl_solidFill), *c)) return false;
        break;
      case kEl_prstDash: {
        CWpxDomNode* dash = AddA(out, kEl_prstDash);
        const std::u16string_view val = c->getAttribute(u"val");
        // An unknown or missing dash name does not fail the line; the element is then written
        // without a value.
        if (IsPresetDash(val)) SetAttribute(*dash->Element(), kAttr_val, val);
        break;
      }
      case kEl_custDash: {
        CWpxDomNode* dash = AddA(out, kEl_custDash);
        for (Parsers::Element* d : Children(*c))
          if (Is(*d, kA, kEl_ds) && !CopyRequired(*d, AddA(dash, kEl_ds), {kAttr_d, kAttr_sp})) return false;
        break;
      }
      case kEl_round: AddA(out, kEl_round); break;
      case kEl_bevel: AddA(out, kEl_bevel); break;
      // Join limit and arrowhead attributes are optional, so an empty one is left out and the
      // element itself still appears.
      case kEl_miter: Copy(*c, AddA(out, kEl_miter), {kAttr_lim}); break;
      case kEl_headEnd: Copy(*c, AddA(out, kEl_headEnd), {kAttr_type, kAttr_w, kAttr_len}); break;
      case kEl_tailEnd: Copy(*c, AddA(out, kEl_tailEnd), {kAttr_type, kAttr_w, kAttr_len}); break;
      default: break;
    }
  }
  return true;
}

// Rebuilds position and size, taking the caller's offset or extent in place of the stored numbers
// where one is given. Replacement happens only at a stored off or ext element; if the stored
// transform has none, none is created.
bool ReemitTransform(CWpxExporter&, CWpxDomNode* out, Parsers::Element& stored, bool group, const EmuPair* offset,
                     const EmuPair* extent) {
  CopyBool(stored, out, {kAttr_flipH, kAttr_flipV});
  // Rotation is a number, so an empty value becomes "0", where CopyBool would write "1". A missing
  // rotation is not written.
  if (const Parsers::BasicAttribute* rot = stored.findAttribute(u"rot", {}))
    SetAttribute(*out->Element(), kAttr_rot,
                 rot->value().empty() ? std::u16string_view(u"0") : std::u16string_view(rot->value()));
  for (Parsers::Element* c : Children(stored)) {
    if (ElementNamespaceId(*c) != kA) continue;
    const std::int32_t local = ElementLocalId(*c);
    // Stays null for the child offset and extent, which are therefore always taken from the stored
    // group. Outside a group those two elements are skipped.
    const EmuPair* given = nullptr;
    std::int32_t a = 0, b = 0;
    if (local == kEl_off) {
      given = offset;
      a = kAttr_x;
      b = kAttr_y;
    } else if (local == kEl_ext) {
      given = extent;
      a = kAttr_cx;
      b = kAttr_cy;
    } else if (group && local == kEl_chOff) {
      a = kAttr_x;
      b = kAttr_y;
    } else if (group && local == kEl_chExt) {
      a = kAttr_cx;
      b = kAttr_cy;
    } else {
      continue;
    }
    CWpxDomNode* node = AddA(out, local);
    if (given != nullptr) {
      SetAttribute(*node->Element(), static_cast<std::uint32_t>(a), Decimal(given->first));
      SetAttribute(*node->Element(), static_cast<std::uint32_t>(b), Decimal(given->second));
    } else if (!CopyRequired(*c, node, {a, b})) {
      return false;
    }
  }
  return true;
}

// The offset and extent are ignored unless the shape is top-level. A top-level shape with a null
// offset is placed at 0, 0, and one with a null extent keeps its stored size.
bool ReemitShapeProperties(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored, bool topLevel,
                           const EmuPair* offset, const EmuPair* extent) {
  Copy(stored, out, {kAttr_bwMode});
  static constexpr EmuPair kOrigin{0, 0};
  for (Parsers::Element* c : Children(stored)) {
    if (ElementNamespaceId(*c) != kA) continue;
    bool ok = true;
    switch (ElementLocalId(*c)) {
      case kEl_xfrm:
        ok = ReemitTransform(exporter, AddA(out, kEl_xfrm), *c, false, topLevel ? (offset ? offset : &kOrigin) : nullptr,
                             topLevel ? extent : nullptr);
        break;
      case kEl_custGeom: ok = ReemitCustomGeometry(AddA(out, kEl_custGeom), *c); break;
      case kEl_prstGeom: ok = ReemitPresetGeometry(AddA(out, kEl_prstGeom), *c); break;
      case kEl_noFill: AddA(out, kEl_noFill); break;
      case kEl_solidFill: ok = ReemitSolidFill(exporter, AddA(out, kEl_solidFill), *c); break;
      case kEl_ln: ok = ReemitLine(exporter, AddA(out, kEl_ln), *c); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

// Groups carry no geometry or line here. A top-level group moves to 0, 0 but keeps its child
// offset, so its contents move with it: if off and chOff were both 914400, 457200, a child stored
// at that point now lands at 0, 0.
bool ReemitGroupShapeProperties(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored, bool topLevel) {
  Copy(stored, out, {kAttr_bwMode});
  static constexpr EmuPair kOrigin{0, 0};
  for (Parsers::Element* c : Children(stored)) {
    if (ElementNamespaceId(*c) != kA) continue;
    bool ok = true;
    switch (ElementLocalId(*c)) {
      case kEl_noFill: AddA(out, kEl_noFill); break;
      case kEl_solidFill: ok = ReemitSolidFill(exporter, AddA(out, kEl_solidFill), *c); break;
      case kEl_xfrm: ok = ReemitTransform(exporter, AddA(out, kEl_xfrm), *c, true, topLevel ? &kOrigin : nullptr, nullptr); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace ql::exp::stored
