// SettingsPart.cpp - "/word/settings.xml", the last part of an export: page-border and
// header options, the document protection, the default tab stop, the footnote numbering,
// the compatibility block, and the producer's version and protection settings in its own
// namespaces (which other readers ignore).
#include "export/core/CWpxExporter.h"
#include "export/core/DocumentParts.h"

#include <string>

#include "export/core/Numbering.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "frame/FilterInfo.h"
#include "hostdoc/LittleEndian.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetUInt;

// The root element declares all three. Both prefixes in kIgnorable must be declared here too, and
// the mc namespace is the one the Ignorable attribute itself belongs to, so the two constants
// change together.
constexpr std::uint32_t kSettingsNamespaces[] = {kNs_mc, kNs_qm24, kNs_qm25};
constexpr char16_t kIgnorable[] = u"qm24 qm25";
// The URI under which the compatibility settings of the corpus' producers are defined.
constexpr char16_t kCompatibilityUri[] = u"http://schemas.microsoft.com/office/word";

// Leaves the attribute out when the text is empty, so a record without a salt gets no w:salt
// rather than a blank one.
void SetText(CWpxDomNode* node, std::int32_t attribute, const SecureText& text) {
  if (!text.empty()) Set(node, attribute, text.View());
}

// Widening char by char is enough because the text holds nothing but ASCII digits.
std::u16string Decimal(std::uint32_t value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::u16string VersionText() {
  std::u16string out;
  for (std::size_t i = 0; i < kFilterVersion.size(); ++i) {
    if (i) out.push_back(u'.');
    out += Decimal(kFilterVersion[i]);
  }
  return out;
}

}  // namespace

// With full false nothing is read from the protection record: the element is a fixed read-only
// entry that is not enforced. With full true the record's own values are written, and most zero or
// empty ones are left out.
void WriteDocumentProtection(CWpxExporter& exporter, CWpxDomNode* settings, bool full) {
  CWpxDomNode* node = Add(settings, kEl_documentProtection);
  if (!full) {
    Set(node, kAttr_edit, u"readOnly");
    Set(node, kAttr_enforcement, u"0");
    return;
  }
  const DocumentProtection& r = exporter.m_protection;
  static constexpr const char16_t* kEdits[] = {u"comments", u"forms", u"none", u"readOnly", u"trackedChanges"};
  // The range test comes before the table read: 3 gives "readOnly", while -1 or 5 gives "none".
  Set(node, kAttr_edit, r.edit >= 0 && r.edit < 5 ? kEdits[r.edit] : u"none");
  if (r.formatting) Set(node, kAttr_formatting, u"1");
  if (r.enforceOnExport) Set(node, kAttr_enforcement, u"1");
  if (r.providerType == 1) Set(node, kAttr_cryptProviderType, u"rsaAES");
  else if (r.providerType == 2) Set(node, kAttr_cryptProviderType, u"rsaFull");
  if (r.algorithmClass > 0) Set(node, kAttr_cryptAlgorithmClass, u"hash");
  if (r.algorithmType > 0) Set(node, kAttr_cryptAlgorithmType, u"typeAny");
  if (r.algorithmSid != 0) SetUInt(node, kAttr_cryptAlgorithmSid, r.algorithmSid);
  // Written even when 0, unlike the algorithm id above.
  SetUInt(node, kAttr_cryptSpinCount, r.spinCount);
  SetText(node, kAttr_cryptProvider, r.cryptProvider);
  SetText(node, kAttr_algIdExt, r.algIdExt);
  SetText(node, kAttr_algIdExtSource, r.algIdExtSource);
  SetText(node, kAttr_cryptProviderTypeExt, r.providerTypeExt);
  SetText(node, kAttr_cryptProviderTypeExtSource, r.providerTypeExtSource);
  SetText(node, kAttr_hash, r.hashText);
  SetText(node, kAttr_salt, r.saltText);
}

// Call it on the root exporter once stories and sections are written: it reads border options,
// flags and notes that their writers leave on the root. The elements follow the schema's sequence,
// so a new one must go in at its schema place.
void CWpxExporter::WriteSettings() {
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = AddPartWithRelationship(u"/word/settings.xml", kCt_settingsXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  const NamespaceRow& w = kNamespaces[kNs_w];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_settings), u"w", 1, w.uri, w.length,
                                     kSettingsNamespaces, kIgnorable,
                                     static_cast<std::uint32_t>(std::size(kIgnorable) - 1)));
  // Word shows a page background only when this setting is present.
  if (m_pageColor != kNoColor) Add(tree, kEl_displayBackgroundShape);
  // The options come from the first section with page borders; a document without one keeps
  // the defaults (borders surround both).
  const std::uint32_t borders = m_pageBorderOptions;
  // A clear header bit alone could also mean that no section had borders, so an offset bit must
  // confirm that one did. The footer bit is stored inverted and needs no such test.
  if ((borders & (kBorderOffsetText | kBorderOffsetPage)) && !(borders & kBorderSurroundsHeader))
    Add(tree, kEl_bordersDoNotSurroundHeader);
  if (borders & kBorderNotFooter) Add(tree, kEl_bordersDoNotSurroundFooter);
  // Only a record that holds a hash protects anything: a bare flag writes no protection.
  const bool hashed = !m_protection.hashText.empty() || !m_protection.hash.empty();
  const bool enforced = hashed && m_protection.enforceOnExport != 0;
  // A hash with neither enforcement nor this flag set counts as no protection and falls through to
  // the permission case below.
  const bool recordedOnly = hashed && !enforced && m_protection.noRestriction != 0;
  if (enforced || recordedOnly) WriteDocumentProtection(*this, tree, true);
  else if (m_flags & kPermissionWritten) WriteDocumentProtection(*this, tree, false);
  SetUInt(Add(tree, kEl_defaultTabStop), kAttr_val, m_defaultTab);
  if (m_flags & kEvenHeaders) Add(tree, kEl_evenAndOddHeaders);
  if (!m_notes.empty()) {
    // These defaults write no child element. A tail with format 3 and start 5 gives only a
    // numStart of 5; one shorter than 9 bytes is not read.
    std::uint32_t format = 3, start = 1;
    if (m_docValid && m_docView.tail.size() >= 9) {
      start = le::U16(m_docView.tail, 6);
      format = le::U8(m_docView.tail, 8);
    }
    CWpxDomNode* pr = Add(tree, kEl_footnotePr);
    if (format > 3) Set(Add(pr, kEl_numFmt), kAttr_val, NumberFormatName(static_cast<std::int32_t>(format)));
    if (start > 1) SetUInt(Add(pr, kEl_numStart), kAttr_val, start);
    // Settings list the special separator notes by id, so -1 and 0 must match the ids used in the
    // footnotes part.
    if (CWpxDomNode* n = Add(pr, kEl_footnote); n && n->Element())
      SetAttributeInt(*n->Element(), static_cast<std::uint32_t>(kAttr_id), -1, u"w", 1);
    if (CWpxDomNode* n = Add(pr, kEl_footnote); n && n->Element())
      SetAttributeInt(*n->Element(), static_cast<std::uint32_t>(kAttr_id), 0, u"w", 1);
  }
  CWpxDomNode* compat = Add(tree, kEl_compat);
  Add(compat, kEl_noExtraLineSpacing);
  Add(compat, kEl_doNotUseHTMLParagraphAutoSpacing);
  CWpxDomNode* mode = Add(compat, kEl_compatSetting);
  Set(mode, kAttr_name, u"compatibilityMode");
  Set(mode, kAttr_uri, kCompatibilityUri);
  // Without this entry Word opens the document in compatibility mode.
  Set(mode, kAttr_val, u"15");
  if (CWpxDomNode* ver = Add(tree, kEl_qmVer, kNs_qm24); ver && ver->Element()) {
    SetAttribute(*ver->Element(), static_cast<std::uint32_t>(kAttr_val), VersionText(), u"qm24", 4);
    SetAttribute(*ver->Element(), static_cast<std::uint32_t>(kAttr_qmEd), u"w64");
  }
  if (enforced || recordedOnly) {
    CWpxDomNode* protect = Add(tree, kEl_qmProtect, kNs_qm25);
    if (protect && protect->Element()) {
      Parsers::Element& e = *protect->Element();
      if (recordedOnly) SetAttribute(e, static_cast<std::uint32_t>(kAttr_none), u"1", u"qm25", 4);
      // Keeps the low ten bits: 0x1405 is written as 5.
      SetAttributeUInt(e, static_cast<std::uint32_t>(kAttr_perm), m_protectionFlags & 0x3FF, u"qm25", 4);
      if (m_protection.legacyKey != 0)
        SetAttributeUInt(e, static_cast<std::uint32_t>(kAttr_doch), m_protection.legacyKey, u"qm25", 4);
      // Only the unverified state is written; a verified key leaves the attribute out.
      if (!m_protection.keyVerified) SetAttribute(e, static_cast<std::uint32_t>(kAttr_doceh), u"0", u"qm25", 4);
    }
  }
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
