// SdtProperties.cpp - the structure pass's reading of w:sdtPr into the control's record, and
// the decision of what the content pass makes of each control.
#include <array>
#include <string_view>

#include "frame/HostParameterBlock.h"
#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/FieldTypes.h"
#include "import/core/ImportFormats.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/ColorValues.h"

namespace ql {
namespace {

// Fills the record of the content control being walked from the children of its w:sdtPr, then
// settles what becomes of the control. SdtPropertiesHandler is given one child at a time: a child
// that names the kind may push a further handler for its own children, while the rest are stored
// directly. The readers share m_structure.currentSdt and the attribute cursor. FinishSdtProperties
// must run after the children, because eligibility depends on the kind, and after the parent's own
// decision, because a nested control follows its parent. A later form field can still change
// controls decided before it.
constexpr std::array<std::u16string_view, 14> kGalleries = {
    u"AutoText",      u"Bibliographies", u"Cover Pages",        u"Equations",
    u"Footers",       u"Headers",        u"Page Numbers",       u"Page Numbers (Bottom of Page)",
    u"Page Numbers (Margins)", u"Page Numbers (Top of Page)", u"Table of Contents", u"Tables",
    u"Text Boxes",    u"Watermarks"};
// Position of "Table of Contents" in kGalleries counted from 0; it has to move with the list.
constexpr std::int32_t kTableOfContents = 10;
// The position is what the record stores: sdtContentLocked and sdtLocked must stay at 1 and 2 to
// match kSdtContentLocked and kSdtLocked.
constexpr std::array<std::u16string_view, 4> kLocks = {u"contentLocked", u"sdtContentLocked", u"sdtLocked",
                                                       u"unlocked"};
constexpr std::array<std::u16string_view, 14> kCalendars = {
    u"gregorian", u"gregorianArabic", u"gregorianMeFrench", u"gregorianUs", u"gregorianXlitEnglish",
    u"gregorianXlitFrench", u"hebrew", u"hijri", u"japan", u"korea", u"none", u"saka", u"taiwan", u"thai"};
constexpr std::array<std::u16string_view, 3> kAppearances = {u"boundingBox", u"hidden", u"tags"};

// Exact, case-sensitive search: in kGalleries "Tables" gives 11, "tables" gives -1.
template <std::size_t N>
std::int32_t IndexOf(const std::array<std::u16string_view, N>& names, std::u16string_view value) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == value) return static_cast<std::int32_t>(i);
  return -1;
}

SdtRecord* Current(CWpxImporter& importer) { return importer.m_structure.currentSdt; }

bool IsElement(CWpxImporter& importer, std::int32_t ns, std::int32_t local) {
  const ElementRecord& top = WalkState(importer).Top();
  return top.localIndex == local && top.namespaceIndex == ns;
}

// The element's w:val (w namespace) as text; false without one.
bool WValue(CWpxImporter& importer, std::u16string& out) {
  AttributeCursor& c = Cursor(importer);
  // The cursor is shared and may have been moved by an earlier read of the same element, so the
  // search starts over.
  c.Rewind();
  while (NextAttribute(c)) {
    if (c.currentLocalIndex == kAttr_val && IsWNamespace(c.currentNamespaceIndex)) {
      out = c.Value();
      return true;
    }
  }
  return false;
}

// The element's val in any namespace as a 32-bit integer; false when absent or unreadable.
bool IntValue(CWpxImporter& importer, std::int32_t& out) {
  AttributeCursor& c = Cursor(importer);
  c.Rewind();
  return FindAttribute(c, kAttr_val) && ParseInt32(c.Value(), &out);
}

bool OnOff(CWpxImporter& importer) {
  Cursor(importer).Rewind();
  return ReadValOnOff(importer);
}

void ReadDocPart(CWpxImporter& importer) {
  SdtRecord* r = Current(importer);
  if (!r) return;
  std::u16string v;
  if (IsW(importer, kEl_docPartGallery)) {
    if (!WValue(importer, v)) return;
    r->gallery = IndexOf(kGalleries, v);
    // Either the index or the text holds the gallery: a listed name empties galleryText, an
    // unlisted one is kept there with index -1.
    r->galleryText = r->gallery < 0 ? v : std::u16string();
    if (r->gallery == kTableOfContents) r->eligible = false;
  } else if (IsW(importer, kEl_docPartCategory)) {
    if (WValue(importer, v)) r->category = v;
  } else if (IsW(importer, kEl_docPartUnique)) {
    r->docPartUnique = OnOff(importer);
  }
}

void ReadListItem(CWpxImporter& importer) {
  SdtRecord* r = Current(importer);
  if (!r || !IsW(importer, kEl_listItem)) return;
  std::pair<std::u16string, std::u16string> item;
  AttributeCursor& c = Cursor(importer);
  c.Rewind();
  while (NextAttribute(c)) {
    if (!IsWNamespace(c.currentNamespaceIndex)) continue;
    if (c.currentLocalIndex == kAttr_displayText) item.first = c.Value();
    else if (c.currentLocalIndex == kAttr_value) item.second = c.Value();
  }
  // An item that lacks one or both attributes is still added, with empty strings, so the list
  // keeps the document's count and order.
  r->listItems.push_back(std::move(item));
}

void ReadDate(CWpxImporter& importer) {
  SdtRecord* r = Current(importer);
  if (!r) return;
  std::u16string v;
  if (IsW(importer, kEl_dateFormat)) {
    if (WValue(importer, v)) r->dateFormat = v;
  } else if (IsW(importer, kEl_calendar)) {
    if (WValue(importer, v)) r->calendar = IndexOf(kCalendars, v);
  }
}

// w14:checkedState and w14:uncheckedState: the font, and the character when it is not 0.
void ReadCheckState(CWpxImporter& importer, std::u16string& font, char16_t& ch) {
  AttributeCursor& c = Cursor(importer);
  c.Rewind();
  while (NextAttribute(c)) {
    if (c.currentLocalIndex == kAttr_font) {
      font = c.Value();
    } else if (c.currentLocalIndex == kAttr_val) {
      std::uint32_t code = 0;
      // Four hex digits fit a char16_t exactly, so "2612" becomes 0x2612. Unreadable text or 0
      // leaves the character set by ReadTypeChildren.
      if (ParseHexDigits(c.Value(), &code, 4) && code != 0) ch = static_cast<char16_t>(code);
    }
  }
}

void ReadCheckBox(CWpxImporter& importer) {
  SdtRecord* r = Current(importer);
  if (!r) return;
  if (IsElement(importer, kNs_w14, kEl_checked)) r->checked = OnOff(importer);
  else if (IsElement(importer, kNs_w14, kEl_checkedState)) ReadCheckState(importer, r->checkedFont, r->checkedChar);
  else if (IsElement(importer, kNs_w14, kEl_uncheckedState))
    ReadCheckState(importer, r->uncheckedFont, r->uncheckedChar);
}

void ReadPlaceholder(CWpxImporter& importer) {
  std::u16string text;
  if (SdtRecord* r = Current(importer); r && IsW(importer, kEl_docPart) && WValue(importer, text)) r->placeholder = text;
}

void ReadDataBinding(CWpxImporter& importer, SdtRecord& r) {
  AttributeCursor& c = Cursor(importer);
  c.Rewind();
  while (NextAttribute(c)) {
    switch (c.currentLocalIndex) {
      case kAttr_prefixMappings: r.prefixMappings = c.Value(); break;
      case kAttr_xpath: r.xpath = c.Value(); break;
      case kAttr_storeItemID: r.storeItemId = c.Value(); break;
      case kAttr_storeItemChecksum:
        // This is the one attribute here whose namespace is checked; the others match by local
        // name.
        if (c.currentNamespaceIndex == kNs_w16sdtdh) r.storeItemChecksum = c.Value();
        break;
      default: break;
    }
  }
}

void ReadColor(CWpxImporter& importer, SdtRecord& r) {
  AttributeCursor& c = Cursor(importer);
  c.Rewind();
  while (NextAttribute(c)) {
    std::uint32_t v = 0;
    switch (c.currentLocalIndex) {
      case kAttr_val:
        if (c.Value() == u"auto") r.color = 0xFF000000u;
        else if (ParseHexColor(c.Value(), v)) r.color = v;
        break;
      case kAttr_themeColor: {
        const std::uint32_t i = FindValueIndex(ValueList::kThemeColor, c.Value());
        // An unknown name becomes 14, the record's value for no theme colour. Unlike a run's
        // colour, the literal and the theme value are both kept.
        r.themeColor = i == 0xFFFFFFFFu ? 14 : i;
        break;
      }
      case kAttr_themeShade: if (ParseHexDigits(c.Value(), &v, 2)) r.themeShade = v; break;
      case kAttr_themeTint: if (ParseHexDigits(c.Value(), &v, 2)) r.themeTint = v; break;
      default: break;
    }
  }
}

// The kind of control; what may become a form field, and what holds text.
bool ReadTypeElement(CWpxImporter& importer, SdtRecord& r) {
  const ElementRecord& top = WalkState(importer).Top();
  const std::int32_t local = top.localIndex;
  bool known = false;
  if (IsWNamespace(top.namespaceIndex)) {
    switch (local) {
      case kEl_richText: case kEl_text: case kEl_comboBox: case kEl_dropDownList: case kEl_date:
      case kEl_picture: case kEl_bibliography: case kEl_citation: case kEl_equation: case kEl_group:
      case kEl_docPartList: case kEl_docPartObj:
        known = true;
        break;
      default: break;
    }
  } else if (top.namespaceIndex == kNs_w14) {
    known = local == kEl_checkbox || local == kEl_entityPicker;
  } else if (top.namespaceIndex == kNs_w15) {
    known = local == kEl_repeatingSection || local == kEl_repeatingSectionItem;
  }
  // A false result leaves the record alone and tells SdtPropertiesHandler to treat the element as
  // an ordinary property. A control without a kind element thus stays rich text, the record's
  // default. For a w:picture both flags below go false; for a w:comboBox formFieldType is true and
  // textType false.
  if (!known) return false;
  r.typeElement = local;
  r.formFieldType = local == kEl_richText || local == kEl_text || local == kEl_comboBox ||
                    local == kEl_dropDownList || local == kEl_date || local == kEl_checkbox;
  r.textType = local == kEl_richText || local == kEl_text;
  return true;
}

void ReadTypeChildren(CWpxImporter& importer, SdtRecord& r) {
  const std::int32_t local = WalkState(importer).Top().localIndex;
  if (local == kEl_docPartObj || local == kEl_docPartList) {
    PushHandler(importer, ReadDocPart, RestoreHandler);
  } else if (local == kEl_comboBox || local == kEl_dropDownList) {
    PushHandler(importer, ReadListItem, RestoreHandler);
  } else if (local == kEl_date) {
    AttributeCursor& c = Cursor(importer);
    c.Rewind();
    if (FindAttribute(c, kAttr_fullDate)) r.fullDate = c.Value();
    PushHandler(importer, ReadDate, RestoreHandler);
  } else if (local == kEl_checkbox) {
    // Set before ReadCheckBox sees the children, so a state element without a font or character
    // keeps these.
    r.checkedFont = r.uncheckedFont = u"MS Gothic";
    r.checkedChar = 0x2612;
    r.uncheckedChar = 0x2610;
    PushHandler(importer, ReadCheckBox, RestoreHandler);
  } else {
    MarkHandled(importer);
  }
}

// Step 1 and 2 of the decision.
bool FormFieldEligible(const CWpxImporter& importer, const SdtRecord& r) {
  // At row level only rich and plain text may become a form field; a drop-down list there may not.
  return (importer.m_options & params::kOptControlsAsFormFields) && r.formFieldType &&
         !(r.level == SdtRecord::kRow && !r.textType);
}

// hostType is 100 + level, so the answer depends on where the control stands.
bool CaptureEligible(CWpxImporter& importer, const SdtRecord& r) {
  return (importer.m_options & params::kOptFieldNames) && IsFieldCarried(importer, r.hostType);
}

std::uint32_t CaptureOrDrop(CWpxImporter& importer, const SdtRecord& r) {
  return CaptureEligible(importer, r) ? SdtRecord::kCapture : SdtRecord::kNotKept;
}

// A form field nested in other controls: its enclosing controls become neutral, and the
// closed controls met since the outermost one began are decided again.
void MakeRoomForFormField(CWpxImporter& importer, SdtRecord& r) {
  SdtRecord* outermost = r.parent;
  for (SdtRecord* p = r.parent; p; p = p->parent) {
    // An enclosing control that was to be captured would take the form field into its markup, so
    // it turns neutral. One that is not kept stays so, as its content flows on anyway.
    if (p->disposition != SdtRecord::kNotKept) p->disposition = SdtRecord::kNeutral;
    outermost = p;
  }
  // Under an outermost control that is not kept, FinishSdtProperties marks nothing as inside a
  // capture, so there is nothing to redo.
  if (!outermost || outermost->disposition == SdtRecord::kNotKept) return;
  auto& list = importer.m_structure.sdts;
  // These indexes cover what began after the outermost control and before this one. Parents come
  // before their children in the list, so a parent's new decision is there when the child is
  // reached. Say captured A holds closed B, B holds closed C, and then a form field follows in A:
  // A turns neutral, B is decided afresh as captured or not kept, and C stays inside the capture
  // or becomes not kept with B.
  for (std::uint32_t i = outermost->listIndex + 1; i < r.listIndex && i < list.size(); ++i) {
    SdtRecord& s = *list[i];
    if (!s.closed) continue;
    // A neutral control closed before this one encloses an earlier form field, which must
    // stay one: it keeps its disposition.
    if (s.disposition != SdtRecord::kInCapture) continue;
    const std::uint32_t p = s.parent ? s.parent->disposition : SdtRecord::kNeutral;
    if (p == SdtRecord::kCapture || p == SdtRecord::kInCapture) continue;
    s.disposition = p == SdtRecord::kNotKept ? SdtRecord::kNotKept : CaptureOrDrop(importer, s);
  }
}

}  // namespace

void SdtPropertiesHandler(CWpxImporter& importer) {
  SdtRecord* rp = Current(importer);
  if (!rp) return;
  SdtRecord& r = *rp;
  const ElementRecord& top = WalkState(importer).Top();
  // An element that names the kind is fully dealt with here and does not reach the property tests
  // below.
  if (ReadTypeElement(importer, r)) {
    ReadTypeChildren(importer, r);
    return;
  }
  std::u16string v;
  std::int32_t n = 0;
  if (top.namespaceIndex == kNs_w15) {
    if (top.localIndex == kEl_webExtensionCreated) r.webExtensionCreated = OnOff(importer);
    else if (top.localIndex == kEl_webExtensionLinked) r.webExtensionLinked = OnOff(importer);
    else if (top.localIndex == kEl_color) ReadColor(importer, r);
    else if (top.localIndex == kEl_appearance) {
      AttributeCursor& c = Cursor(importer);
      c.Rewind();
      while (NextAttribute(c)) {
        if (c.currentLocalIndex == kAttr_val && c.currentNamespaceIndex == kNs_w15)
          r.appearance = IndexOf(kAppearances, c.Value());
      }
    }
    return;
  }
  if (!IsWNamespace(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_alias: if (WValue(importer, v)) r.alias = v; break;
    case kEl_tag: if (WValue(importer, v)) r.tag = v; break;
    case kEl_id: if (IntValue(importer, n)) r.id = n; break;
    case kEl_label: if (IntValue(importer, n)) r.label = n; break;
    case kEl_tabIndex: {
      std::uint32_t u = 0;
      AttributeCursor& c = Cursor(importer);
      c.Rewind();
      if (FindAttribute(c, kAttr_val) && ParseUInt32(c.Value(), &u)) r.tabIndex = u;
      break;
    }
    // An unknown lock name gives -1, the same as no lock element.
    case kEl_lock: if (WValue(importer, v)) r.lock = IndexOf(kLocks, v); break;
    case kEl_temporary: r.temporary = OnOff(importer); break;
    case kEl_showingPlcHdr: r.showingPlaceholder = OnOff(importer); break;
    case kEl_placeholder: PushHandler(importer, ReadPlaceholder, RestoreHandler); break;
    case kEl_dataBinding: ReadDataBinding(importer, r); break;
    default: break;
  }
}

void EndSdtProperties(CWpxImporter& importer) {
  FinishSdtProperties(importer);
  RestoreHandler(importer);
}

void FinishSdtProperties(CWpxImporter& importer) {
  SdtRecord* rp = Current(importer);
  // A second call does nothing. Deciding twice could undo a change that MakeRoomForFormField has
  // made since.
  if (!rp || rp->propertiesFinished) return;
  SdtRecord& r = *rp;
  r.propertiesFinished = true;
  const bool formField = FormFieldEligible(importer, r);
  if (!r.parent) {
    r.disposition = formField ? SdtRecord::kFormField : CaptureOrDrop(importer, r);
    return;
  }
  const std::uint32_t p = r.parent->disposition;
  // The order of the tests matters. Inside a form field nothing else is decided; next, an eligible
  // form field wins over capture, even under a parent that is captured or not kept; what remains
  // follows the parent, with a neutral parent leaving the control to be decided as if it stood
  // alone.
  if (p == SdtRecord::kFormField || p == SdtRecord::kInFormField) {
    r.disposition = SdtRecord::kInFormField;
  } else if (formField) {
    r.disposition = SdtRecord::kFormField;
    MakeRoomForFormField(importer, r);
  } else if (p == SdtRecord::kNeutral) {
    r.disposition = CaptureOrDrop(importer, r);
  } else if (p == SdtRecord::kCapture || p == SdtRecord::kInCapture) {
    r.disposition = SdtRecord::kInCapture;
  } else {
    r.disposition = SdtRecord::kNotKept;
  }
}

}  // namespace ql
