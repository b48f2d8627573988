// StoryParts.cpp - the roots of the story parts: "/word/document.xml" with its background
// and body, one part per resolved header or footer of every section;
// and the one way every part writer creates a part with its relationship.
#include "export/core/CWpxExporter.h"
#include "export/core/StoryRoot.h"

#include <cstdio>

#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/TextBlockFormat.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CWpxPackage.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;

// CreateRootElement receives w separately, so it is not listed here. A prefix named in kIgnorable
// must have its namespace bound on the root, so an addition there needs its entry here too.
constexpr std::uint32_t kRootNamespaces[] = {kNs_r,   kNs_wp,  kNs_v,   kNs_o,   kNs_w10,   kNs_mc,   kNs_w14, kNs_wpc,
                                             kNs_wpg, kNs_wps, kNs_w15, kNs_w16du, kNs_qm19, kNs_qm23, kNs_qm26};
constexpr char16_t kIgnorable[] = u"w14 wpc wpg wps w15 w16du qm19 qm23 qm26";

// The relationship each content type of a written part has, and who owns it.
struct PartRelationship {
  std::uint32_t contentType;
  std::int32_t relationshipType;
  // True hangs the relationship on the package itself, false on the main document part.
  bool packageOwned;
};
// A content type without a row here gets no part at all, even if it lies within the 8 to 37 that
// AddPartWithRelationship lets through; 23 is such a gap.
constexpr PartRelationship kPartRelationships[] = {
    {8, kRel_customProperties, true}, {15, kRel_extendedProperties, true}, {19, kRel_comments, false},
    {20, kRel_commentsExtended, false}, {21, kRel_commentsExtensible, false}, {22, kRel_commentsIds, false},
    {26, kRel_fontTable, false},       {27, kRel_footer, false},           {28, kRel_footnotes, false},
    {29, kRel_header, false},          {32, kRel_numbering, false},        {33, kRel_settings, false},
    {34, kRel_styles, false},          {37, kRel_coreProperties, true},
};

// Widens byte by byte, which is right for 7-bit text only; the callers pass hex digits and part
// names.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The attached tree keeps its DOM; the node records go.
void Finish(CWpxDomTree& tree) {
  tree.Attach(true);
  tree.Release();
}

}  // namespace

void CreateStoryRoot(CWpxDomTree& tree, std::int32_t element) {
  const NamespaceRow& w = kNamespaces[kNs_w];
  tree.SetElement(CreateRootElement(static_cast<std::uint32_t>(element), u"w", 1, w.uri, w.length, kRootNamespaces,
                                    kIgnorable, static_cast<std::uint32_t>(std::size(kIgnorable) - 1)));
}

CWpxDomTree* CWpxExporter::AddPartWithRelationship(const std::u16string& name, std::uint32_t contentType,
                                                   CWpxPackageRelation** relationship) {
  // Cleared before any check, so that every early return leaves the caller a null relation.
  if (relationship) *relationship = nullptr;
  if (!m_package || contentType < 8 || contentType > 37) return nullptr;
  const PartRelationship* row = nullptr;
  for (const PartRelationship& r : kPartRelationships)
    if (r.contentType == contentType) row = &r;
  // Giving up before AddPart keeps a part without a known relationship out of the package.
  if (row == nullptr) return nullptr;
  const CWpxUri uri(name, CWpxUri::kPartName);
  CWpxPackagePart* part = m_package->AddPart(uri, contentType);
  if (part == nullptr) return nullptr;
  CWpxPackageRelation* rel =
      row->packageOwned ? m_package->AddRelationship(uri, 0, row->relationshipType)
                        : m_documentPart->AddRelationship(uri, CWpxPackageRelation::kInternal, row->relationshipType, 0);
  if (relationship) *relationship = rel;
  // A non-null tree thus guarantees a non-null relation, which WriteHeadersAndFooters relies on
  // when it reads the id.
  return rel != nullptr ? part->Tree().get() : nullptr;
}

// With a parent, the blocks are written beneath it under the given slot and no root is made;
// without one, the document part's whole tree is built and finished.
void CWpxExporter::WriteDocumentBody(CWpxDomNode* parent, std::uint32_t slot) {
  std::vector<TextBlockView*> blocks;
  for (const auto& v : m_view.blocks.Views()) blocks.push_back(v.get());
  if (parent != nullptr) {
    if (blocks.empty()) ThrowInternalError();
    WriteStory(parent, blocks, slot, 0, 0);
    return;
  }
  m_tree = m_documentPart ? m_documentPart->Tree().get() : nullptr;
  if (m_tree == nullptr) return;
  // This kind together with slot 0 is what makes WriteStory treat the blocks as the main story,
  // with section breaks and the closing section properties.
  m_storyKind = kMainStory;
  CreateStoryRoot(*m_tree, kEl_document);
  if (m_pageColor != kNoColor) {
    char hex[8];
    // The colour holds red in its low byte, while the attribute wants red first: 0x003366FF
    // becomes "FF6633".
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", m_pageColor & 0xFF, (m_pageColor >> 8) & 0xFF,
                  (m_pageColor >> 16) & 0xFF);
    Set(Add(m_tree, kEl_background), kAttr_color, Ascii(hex));
  }
  // The schema wants w:background ahead of w:body, so the body is added second.
  m_container = Add(m_tree, kEl_body);
  if (blocks.empty()) ThrowInternalError();
  WriteStory(m_container, blocks, 0, 0, 0);
  Finish(*m_tree);
  m_tree = nullptr;
  m_container = nullptr;
}

void CWpxExporter::WriteHeadersAndFooters() {
  if (!m_package) ThrowInternalError();
  m_storyKind = kHeaderFooterStory;
  // Both tables are indexed by slot: 0 and 1 are the even and default header, 2 and 3 the same for
  // the footer, 4 and 5 the first-page pair.
  static constexpr const char* kKinds[] = {"header", "header", "footer", "footer", "header", "footer"};
  static constexpr const char* kSuffixes[] = {"_even", "", "_even", "", "_first", "_first"};
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    ExportSectionRecord& r = m_sections[i];
    for (std::uint32_t k = 0; k < ExportSectionRecord::kSlots; ++k) {
      ExportSectionRecord::Slot& slot = r.slots[k];
      if (slot.block == nullptr) continue;
      char name[48];
      // Section numbers in names are 1-based: i = 0 with k = 4 gives "/word/header0001_first.xml".
      std::snprintf(name, sizeof name, "/word/%s%04u%s.xml", kKinds[k], static_cast<unsigned>(i + 1) % 10000, kSuffixes[k]);
      const bool header = kKinds[k][0] == 'h';
      CWpxPackageRelation* rel = nullptr;
      CWpxDomTree* tree = AddPartWithRelationship(Ascii(name), header ? kCt_headerXml : kCt_footerXml, &rel);
      if (tree == nullptr) ThrowInternalError();
      slot.relId = rel->Id(0);
      CreateStoryRoot(*tree, header ? kEl_hdr : kEl_ftr);
      // The block is read from a copy: the template of an empty part is constant.
      std::vector<std::uint8_t> copy(slot.block, slot.block + slot.size);
      TextBlockView view;
      view.Parse(copy, TextBlockView::kSanitize | TextBlockView::kCollectStrings);
      view.m_number = 1;
      // WriteStory leaves out the final paragraph record of a block that is not the last, so
      // without this flag the part would lose its closing paragraph.
      view.m_isLast = true;
      m_tree = tree;
      // The section number and slot let WriteStory find the slot's original block again for its
      // object list.
      WriteStory(tree, {&view}, 1, static_cast<std::uint32_t>(i + 1), k);
      Finish(*tree);
      m_tree = nullptr;
    }
  }
  m_storyKind = kMainStory;
}

}  // namespace ql
