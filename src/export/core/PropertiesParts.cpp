// PropertiesParts.cpp - the document properties of an export: read once from the host's
// parameter block (title, six property strings, custom properties), then written as the
// core, extended and custom property parts, each only when it has something to say.
#include "export/core/CWpxExporter.h"
#include "export/core/DocumentParts.h"

#include "frame/Errors.h"
#include "frame/HostParameterBlock.h"
#include "hostdoc/LittleEndian.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "platform/GlobalMemory.h"

namespace ql {
namespace {

// Every custom property is written with this same format identifier; pid and name tell them apart.
constexpr char16_t kCustomFmtid[] = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Returns null both when the field can't be read and when it holds 0, so callers need a single
// test. The field is 64 bits wide and is narrowed to the pointer size.
QM_HGLOBAL HandleAt(const void* params, std::size_t offset) {
  std::uint64_t u64 = 0;
  if (!ReadParamU64(params, offset, u64)) return nullptr;
  return reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(u64));
}

// The UTF-16 strings of a host block one after another, each to its U+0000; the block's
// size bounds every read, and a string without its terminator ends at the block's end.
std::vector<std::u16string> HandleStrings(QM_HGLOBAL handle, std::size_t count) {
  // Copies the strings out while the block is locked, so the result doesn't depend on the handle
  // afterwards. A null handle or a failed lock gives an empty list.
  std::vector<std::u16string> out;
  if (handle == nullptr) return out;
  const std::size_t size = platform::GlobalSize(handle);
  const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(handle));
  if (bytes == nullptr) return out;
  const std::span<const std::uint8_t> block(bytes, size);
  // Whole UTF-16 units; an odd last byte is not read.
  const std::size_t units = size / 2;
  std::size_t at = 0;
  while (out.size() < count && at < units) {
    std::u16string s;
    while (at < units) {
      const char16_t c = le::U16(block, 2 * at++);
      if (c == 0) break;
      s.push_back(c);
    }
    // Empty strings are kept, because callers go by position: "a", U+0000, U+0000, "b", U+0000
    // gives "a", "" and "b". Fewer than count strings come back when the block ends early.
    out.push_back(std::move(s));
  }
  platform::GlobalUnlock(handle);
  return out;
}

// A negative ns adds the element without a prefix, for roots that declare their namespace as the
// default one. Empty text leaves an empty element, and a null parent gives null, so calls can be
// nested.
CWpxDomNode* AddTextElement(CWpxDomNode* parent, std::int32_t element, std::int32_t ns, std::u16string_view text) {
  if (parent == nullptr) return nullptr;
  CWpxDomNode* node = ns < 0 ? parent->AddChildQualified(static_cast<std::uint32_t>(element), nullptr, 0, nullptr, 0)
                             : parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), false);
  if (node && node->Element() && !text.empty()) node->AppendText(text);
  return node;
}

std::uint32_t Options(const CWpxExporter& ex) { return ex.m_fontOptions; }

}  // namespace

// Fills the exporter's property fields and sets a flag for each value found; the writers below go
// by these flags, so this must run first. A parameter field is read only if its option bit is set.
void ReadHostDocumentProperties(CWpxExporter& ex) {
  if (ex.m_params == nullptr) return;
  const std::uint32_t options = Options(ex);
  if (options & params::kOptTitle) {
    const auto title = HandleStrings(HandleAt(ex.m_params, params::kTitleAt), 1);
    if (!title.empty() && !title[0].empty()) {
      ex.m_title = title[0];
      ex.m_propertyFlags |= CWpxExporter::kTitleSet;
    }
  }
  if (options & params::kOptPropertyStrings) {
    const auto strings = HandleStrings(HandleAt(ex.m_params, params::kPropertyStringsAt), 6);
    // The position in the block is both the index in m_propertyStrings and the bit number in
    // m_propertyFlags: string 3 sets 0x08.
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (strings[i].empty()) continue;
      if (i < 2) {
        W3cdtfDate& date = i == 0 ? ex.m_created : ex.m_modified;
        // Strings 0 and 1 are dates. One that can't be parsed is dropped with its flag, so no date
        // is written for it.
        if (!ParseW3cdtf(&date, strings[i], kW3cdtfZonelessIsUtc)) continue;
      }
      ex.m_propertyStrings[i] = strings[i];
      // Keywords separated by tabs are stored with commas: "red", tab, "blue" becomes "red,blue".
      if (i == CWpxExporter::kKeywords)
        for (char16_t& c : ex.m_propertyStrings[i])
          if (c == u'\t') c = u',';
      ex.m_propertyFlags |= 1u << i;
    }
  }
  if (options & params::kOptCustomProperties) {
    if (QM_HGLOBAL block = HandleAt(ex.m_params, params::kCustomPropertiesAt)) {
      ParseCustomPropertyBlock(&ex.m_customProperties, block);
      if (!ex.m_customProperties.empty()) ex.m_propertyFlags |= CWpxExporter::kCustomPropertiesSet;
    }
  }
}

void WriteCoreProperties(CWpxExporter& ex) {
  using X = CWpxExporter;
  // Bit 0x10 is left out, so string 4 alone doesn't bring about a core part.
  constexpr std::uint32_t kCoreBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | X::kTitleSet;
  const std::uint32_t f = ex.m_propertyFlags;
  if (!(f & kCoreBits)) return;
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = ex.AddPartWithRelationship(u"/docProps/core.xml", kCt_corePropertiesXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  // Declared on the root, because the children and the type attribute below use these prefixes.
  static constexpr std::uint32_t kDeclared[] = {kNs_dc, kNs_dcterms, kNs_dcmitype, kNs_xsi};
  const NamespaceRow& cp = kNamespaces[kNs_cp];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_coreProperties), u"cp", 2, cp.uri, cp.length,
                                     kDeclared, nullptr, 0));
  if (f & X::kTitleSet) AddTextElement(tree, kEl_title, kNs_dc, ex.m_title);
  if (f & (1u << X::kSubject)) AddTextElement(tree, kEl_subject, kNs_dc, ex.m_propertyStrings[X::kSubject]);
  if (f & (1u << X::kKeywords)) AddTextElement(tree, kEl_keywords, kNs_cp, ex.m_propertyStrings[X::kKeywords]);
  if (f & (1u << X::kCreator)) AddTextElement(tree, kEl_creator, kNs_dc, ex.m_propertyStrings[X::kCreator]);
  for (std::uint32_t i : {X::kCreated, X::kModified}) {
    if (!(f & (1u << i))) continue;
    std::u16string text;
    // Dates are written from the parsed value, not from the host's string. If formatting fails,
    // that date is left out and the rest of the part is still written.
    if (!FormatW3cdtf(i == X::kCreated ? ex.m_created : ex.m_modified, &text, 0)) continue;
    CWpxDomNode* date = AddTextElement(tree, i == X::kCreated ? kEl_created : kEl_modified, kNs_dcterms, text);
    // The package format requires this xsi:type on both date elements.
    if (date && date->Element()) SetAttribute(*date->Element(), static_cast<std::uint32_t>(kAttr_type), u"dcterms:W3CDTF", u"xsi", 3);
  }
  tree->Attach(true);
  tree->Release();
}

// Written if either of its two values is set. The root has no prefix, so the children are added
// with ns -1 to fall into its default namespace.
void WriteExtendedProperties(CWpxExporter& ex) {
  const bool application = ex.m_propertyFlags & (1u << CWpxExporter::kApplication);
  const bool base = ex.m_propertyFlags & CWpxExporter::kHyperlinkBaseSet;
  if (!application && !base) return;
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = ex.AddPartWithRelationship(u"/docProps/app.xml", kCt_extendedPropertiesXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  static constexpr std::uint32_t kDeclared[] = {kNs_vt};
  const NamespaceRow& ns = kNamespaces[kNs_extProps];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_Properties), nullptr, 0, ns.uri, ns.length,
                                     kDeclared, nullptr, 0));
  if (application) AddTextElement(tree, kEl_Application, -1, ex.m_propertyStrings[CWpxExporter::kApplication]);
  if (base) AddTextElement(tree, kEl_HyperlinkBase, -1, ex.m_hyperlinkBase);
  tree->Attach(true);
  tree->Release();
}

// Writes one property element for each entry, with a typed value below it, then empties the list,
// so a second call returns without adding another part.
void WriteCustomProperties(CWpxExporter& ex) {
  if (!(ex.m_propertyFlags & CWpxExporter::kCustomPropertiesSet) || ex.m_customProperties.empty()) return;
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = ex.AddPartWithRelationship(u"/docProps/custom.xml", kCt_customPropertiesXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  static constexpr std::uint32_t kDeclared[] = {kNs_vt};
  const NamespaceRow& ns = kNamespaces[kNs_customProps];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_Properties), nullptr, 0, ns.uri, ns.length,
                                     kDeclared, nullptr, 0));
  // Property ids 0 and 1 are reserved, so custom ones start at 2. The number advances only for an
  // element that was made, which leaves no gaps.
  std::int32_t pid = 2;
  for (const CustomProperty& p : ex.m_customProperties) {
    CWpxDomNode* property = AddTextElement(tree, kEl_property, -1, {});
    if (property == nullptr || property->Element() == nullptr) continue;
    Parsers::Element& e = *property->Element();
    SetAttribute(e, static_cast<std::uint32_t>(kAttr_fmtid), kCustomFmtid);
    SetAttributeInt(e, static_cast<std::uint32_t>(kAttr_pid), pid++);
    SetAttribute(e, static_cast<std::uint32_t>(kAttr_name), p.m_name);
    // Numbers are already held as text in m_value and go out unchanged; just the boolean is turned
    // into a word here. A type not listed leaves the property without a value element.
    switch (p.m_type) {
      case CustomProperty::kBoolean: AddTextElement(property, kEl_bool, kNs_vt, p.m_boolean ? u"true" : u"false"); break;
      case CustomProperty::kDouble: AddTextElement(property, kEl_r8, kNs_vt, p.m_value); break;
      case CustomProperty::kInt32: AddTextElement(property, kEl_i4, kNs_vt, p.m_value); break;
      case CustomProperty::kString: AddTextElement(property, kEl_lpwstr, kNs_vt, p.m_value); break;
      default: break;
    }
  }
  ex.m_customProperties.clear();
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
