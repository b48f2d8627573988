// CWpxPackageWriter.cpp - writing the package being exported into its ZIP container.
#include "package/CWpxPackageWriter.h"

#include <span>
#include <unordered_set>

#include "frame/CodePages.h"
#include "frame/TextServices.h"
#include "ooxml/NameTables.h"
#include "package/ContentTypes.h"
#include "package/PartDeflater.h"
#include "package/Part.h"
#include "package/Relationships.h"
#include "parsers/Element.h"

namespace ql {
namespace {

struct FixedDefault {
  const char16_t* extension;
  std::int32_t contentType;
};

// The Defaults every package lists, in this order, before the extra extensions.
constexpr FixedDefault kFixedDefaults[] = {
    {u"rels", kCt_relationshipsXml}, {u"xml", kCt_applicationXml}, {u"jpeg", kCt_imageJpeg},
    {u"jpg", kCt_imageJpeg},         {u"bmp", kCt_imageXBmp},      {u"gif", kCt_imageGif},
    {u"png", kCt_imagePng},          {u"tiff", kCt_imageTiff},     {u"tif", kCt_imageTiff},
    {u"wmf", kCt_imageXWmf},         {u"emf", kCt_imageXEmf},      {u"wdp", kCt_imageVndMsPhoto},
    {u"jxr", kCt_imageVndMsPhoto},   {u"dds", kCt_imageVndMsDds},  {u"heic", kCt_imageHeic},
    {u"svg", kCt_imageSvgXml},
};

// The types whose parts a Default declares (after normalisation).
constexpr std::int32_t kDefaultedTypes[] = {
    kCt_oleObject, kCt_imageGif, kCt_imageHeic, kCt_imageJpeg, kCt_imagePict, kCt_imagePng, kCt_imageSvgXml,
    kCt_imageTiff, kCt_imageVndMsDds, kCt_imageVndMsPhoto, kCt_imageXBmp, kCt_imageXEmf, kCt_imageXWmf,
};

std::u16string_view NamespaceUri(std::int32_t row) noexcept {
  return {kNamespaces[row].uri, kNamespaces[row].length};
}

std::shared_ptr<CWpxDomTree> NewTreeWithRoot(std::int32_t element, std::int32_t ns) {
  auto tree = CWpxDomTree::Create(nullptr);
  const std::u16string_view uri = NamespaceUri(ns);
  tree->SetElement(CreateRootElement(element, nullptr, 0, uri.data(), static_cast<std::uint32_t>(uri.size()), {},
                                     nullptr, 0));
  return tree;
}

void AddDefault(CWpxDomTree& tree, std::u16string_view extension, std::int32_t contentType) {
  Parsers::Element& e = *tree.AddChild(kEl_Default, kNs_contentTypes, false)->Element();
  SetAttribute(e, kAttr_Extension, extension);
  SetAttribute(e, kAttr_ContentType, ContentTypeText(contentType));
}

// Moves the nodes into the document and frees their records, which the document no
// longer needs; then the UTF-8 text.
void AttachAndSerialize(CWpxDomTree& tree, std::string& out) {
  tree.Attach(false);
  while (CWpxDomNode* child = tree.FirstChild()) delete child;
  SerializeToUtf8(tree, out);
}

// Names the compressed entry by the UTF-16 name and adds it; false when the name is empty
// or cannot be written, or the container has an entry of that name already.
bool AddNamedEntry(ZipPackage& zip, const std::u16string& name, Part entry) {
  if (name.empty()) return false;
  std::string utf8;
  if (!Utf16ToUtf8(name.data(), name.size(), &utf8) || utf8.empty()) return false;
  if (!entry.SetName(std::move(utf8))) return false;
  return zip.AddPart(std::move(entry));
}

// One compressed entry named by the UTF-16 name; false when it cannot be made or named.
bool AddEntry(ZipPackage& zip, const std::u16string& name, const void* data, std::uint32_t size) {
  if (name.empty()) return false;
  Part entry;
  if (entry.Compress(data, size) != kZipOk) return false;
  return AddNamedEntry(zip, name, std::move(entry));
}

// A part's tree serialized and compressed piece by piece, so that its text never stands in
// memory whole; the entry is the one its whole text would give. The tree is written before
// the name is looked at, as when its text was made first.
bool AddTreeEntry(ZipPackage& zip, const std::u16string& name, const CWpxDomTree& tree) {
  PartDeflater deflater;
  SerializeToUtf8(tree, [&deflater](std::string_view piece) { deflater.Append(piece.data(), piece.size()); });
  Part entry;
  if (deflater.Finish(entry) != kZipOk) return false;
  return AddNamedEntry(zip, name, std::move(entry));
}

bool AddEntry(ZipPackage& zip, const std::u16string& name, const std::string& bytes) {
  if (bytes.size() > UINT32_MAX) return false;
  return AddEntry(zip, name, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Every part named "/" and something, no name twice (part names are equal whatever the
// case of their ASCII letters): anything else would give a package that lists parts it
// cannot hold, or two parts readers take for one.
bool PartNamesAreSound(const CWpxPackage& package) {
  std::unordered_set<std::u16string> names;
  for (const auto& part : package.Parts()) {
    if (part->Name().ZipEntryName().empty()) return false;
    std::u16string folded = part->Name().FullText();
    ToLowerAsciiInPlace(folded);
    if (!names.insert(std::move(folded)).second) return false;
  }
  return true;
}

}  // namespace

bool IsDefaultedContentType(const CWpxPackagePart& part) noexcept {
  const std::int32_t type = NormalizeImageContentType(static_cast<std::int32_t>(part.ContentType()));
  for (const std::int32_t t : kDefaultedTypes)
    if (t == type) return true;
  return false;
}

void BuildContentTypesXml(const CWpxPackage& package, std::shared_ptr<CWpxDomTree>& out) {
  if (package.Parts().empty() || out) {
    out.reset();
    return;
  }
  auto tree = NewTreeWithRoot(kEl_Types, kNs_contentTypes);
  std::unordered_set<std::u16string> listed;
  for (const FixedDefault& d : kFixedDefaults) {
    AddDefault(*tree, d.extension, d.contentType);
    listed.insert(d.extension);
  }
  // An extension listed twice, in any case, would make the content types ambiguous.
  for (const std::u16string& extension : package.ExtraExtensions()) {
    std::u16string lower = extension;
    ToLowerAsciiInPlace(lower);
    if (lower.empty() || lower == u"bin" || !listed.insert(lower).second) continue;
    AddDefault(*tree, extension, kCt_imagePng);
  }
  AddDefault(*tree, u"bin", kCt_oleObject);
  out = std::move(tree);
}

void AddContentTypeOverrides(const CWpxPackage& package, std::shared_ptr<CWpxDomTree>& tree) {
  if (package.Parts().empty()) {
    tree.reset();
    return;
  }
  if (!tree) return;
  for (const auto& part : package.Parts()) {
    if (IsDefaultedContentType(*part)) continue;
    Parsers::Element& e = *tree->AddChild(kEl_Override, kNs_contentTypes, false)->Element();
    SetAttribute(e, kAttr_PartName, part->Name().FullText());
    SetAttribute(e, kAttr_ContentType, ContentTypeText(static_cast<std::int32_t>(part->ContentType())));
  }
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string RelationshipTargetText(const CWpxUri& source, const CWpxUri& target, std::int32_t targetMode) {
  const std::u16string base = source.FullText() == u"/" ? std::u16string(u"/") : source.Folder();
  if (base.empty() || target.Mode() > 1) return {};
  std::u16string text;
  if (targetMode == CWpxPackageRelation::kExternal) {
    text = target.FullText();
  } else if (targetMode == CWpxPackageRelation::kInternal) {
    text = target.FullText();
    if (text.starts_with(base)) text.erase(0, base.size());
  } else {
    return {};
  }
  ReplaceAll(text, u" ", u"%20");
  return text;
}

void BuildRelationshipsXml(const std::vector<std::shared_ptr<CWpxPackageRelation>>& relationships, std::string& out) {
  out.clear();
  if (relationships.empty()) return;
  auto tree = NewTreeWithRoot(kEl_Relationships, kNs_packageRels);
  for (const auto& r : relationships) {
    const std::uint32_t id = r->Id(0);
    const std::u16string target = RelationshipTargetText(r->Source(), r->Target(), r->TargetMode());
    const std::u16string_view type = RelationshipTypeText(r->Type());
    if (target.empty() || type.empty()) continue;
    Parsers::Element& e = *tree->AddChild(kEl_Relationship, kNs_packageRels, false)->Element();
    SetAttribute(e, kAttr_Id, FormatRelId(id));
    SetAttribute(e, kAttr_Type, type);
    SetAttribute(e, kAttr_Target, target);
    if (r->TargetMode() == CWpxPackageRelation::kExternal) SetAttribute(e, kAttr_TargetMode, u"External");
  }
  AttachAndSerialize(*tree, out);
}

bool WriteRelationshipParts(CWpxPackage& package) {
  if (package.Relationships().empty()) return false;
  std::string bytes;
  BuildRelationshipsXml(package.Relationships(), bytes);
  if (!AddEntry(package.Zip(), u"_rels/.rels", bytes)) return false;
  for (const auto& part : package.Parts()) {
    if (part->Relationships().empty()) continue;
    // Without a file name its relationships part cannot be named, and the references
    // its XML makes to them would dangle: the package would be corrupt.
    if (part->Name().FileName().empty()) return false;
    BuildRelationshipsXml(part->Relationships(), bytes);
    const std::u16string name = part->Name().ZipFolderName() + u"_rels/" + part->Name().FileName() + u".rels";
    if (!AddEntry(package.Zip(), name, bytes)) return false;
  }
  return true;
}

std::uint32_t CWpxPackage::Write() {
  if (m_written || !PartNamesAreSound(*this)) return 0;
  std::shared_ptr<CWpxDomTree> types;
  BuildContentTypesXml(*this, types);
  AddContentTypeOverrides(*this, types);
  if (!types) return 0;
  std::string bytes;
  AttachAndSerialize(*types, bytes);
  if (!AddEntry(*m_zip, u"[Content_Types].xml", bytes)) return 0;
  if (!WriteRelationshipParts(*this)) return 0;
  for (const auto& part : m_parts) {
    if (!part->Tree()) continue;
    if (!AddTreeEntry(*m_zip, part->Name().ZipEntryName(), *part->Tree())) return 0;
  }
  for (const auto& part : m_parts) {
    const std::int32_t type = static_cast<std::int32_t>(part->ContentType());
    const bool defaulted = IsDefaultedContentType(*part);
    const bool plainXml = (type == kCt_textXml || type == kCt_applicationXml) && part->Size() > 0;
    if (!defaulted && !plainXml) continue;
    if (part->Data() == nullptr || part->Size() == 0) return 0;
    if (!AddEntry(*m_zip, part->Name().ZipEntryName(), part->Data(), part->Size())) return 0;
  }
  m_written = true;
  return 1;
}

}  // namespace ql
