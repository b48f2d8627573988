// Relationships.cpp - relationship-type lookups, the relationships readers, target
// resolution and the known-part table.
#include "package/Relationships.h"

#include <array>

#include "frame/Errors.h"
#include "frame/Uri.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/ImporterWalk.h"
#include "ooxml/NameTables.h"
#include "package/ContentTypes.h"
#include "package/PackageInput.h"

namespace ql {
namespace {

// One row per slot of the known-part table: the relationship types that lead to the part, and the
// content type that is both recorded for it and used to search the Overrides when no relationship
// fits.
struct KnownPartRule {
  std::int32_t transitionalType;
  std::int32_t strictType;  // -1: none
  std::int32_t contentType;
};

// Rows are found by slot number, so their order must follow KnownPartSlot: row 4 is styles because
// kKnownStyles is 4. A row left out would still compile, since the array fills missing rows with
// zeros.
constexpr std::array<KnownPartRule, KnownPart::kSlots> kKnownPartRules = {{
    {kRel_officeDocument, kRel_officeDocumentStrict, kCt_documentMainXml},
    {kRel_coreProperties, -1, kCt_corePropertiesXml},
    {kRel_extendedProperties, kRel_extendedPropertiesStrict, kCt_extendedPropertiesXml},
    {kRel_customProperties, kRel_customPropertiesStrict, kCt_customPropertiesXml},
    {kRel_styles, kRel_stylesStrict, kCt_stylesXml},
    {kRel_theme, kRel_themeStrict, kCt_themeXml},
    {kRel_settings, kRel_settingsStrict, kCt_settingsXml},
    {kRel_fontTable, kRel_fontTableStrict, kCt_fontTableXml},
    {kRel_numbering, kRel_numberingStrict, kCt_numberingXml},
    {kRel_comments, kRel_commentsStrict, kCt_commentsXml},
    {kRel_commentsExtended, -1, kCt_commentsExtendedXml},
    {kRel_commentsIds, -1, kCt_commentsIdsXml},
    {kRel_commentsExtensible, -1, kCt_commentsExtensibleXml},
    {kRel_footnotes, kRel_footnotesStrict, kCt_footnotesXml},
}};

// The content types a main document may have, in the order the fallback tries them.
constexpr std::array<std::int32_t, 4> kMainDocumentTypes = {
    kCt_documentMainXml, kCt_templateMainXml, kCt_documentMacroEnabledMainXml,
    kCt_templateMacroEnabledTemplateMainXml};

// Checks an Override found by name; the fallback in ResolveKnownParts goes through the same array,
// so a type added there counts in both places.
bool IsMainDocumentType(std::int32_t type) noexcept {
  for (const std::int32_t t : kMainDocumentTypes)
    if (t == type) return true;
  return false;
}

// The first relationship of each of the rule's types, in turn, that is internal and has a
// target; a later relationship of the same type is not looked at.
const Relationship* FindKnownRelationship(const std::vector<Relationship>& list, const KnownPartRule& rule) {
  // The strict type is tried only when the transitional one gives nothing usable.
  for (const std::int32_t type : {rule.transitionalType, rule.strictType}) {
    if (type < 0) continue;
    for (const Relationship& r : list) {
      if (r.type != type) continue;
      // The pointer goes into the caller's list and holds only until that list changes, which is
      // why ResolveKnownParts copies the target at once.
      if (r.targetMode == 1 && !r.target.empty()) return &r;
      // Leaves the inner loop only. When the first styles relationship is external, the search
      // goes on with the strict styles type.
      break;
    }
  }
  return nullptr;
}

// With several Overrides of one type, the earliest in m_overrideTypes wins.
const ContentTypeEntry* FirstOverrideOfType(const CWpxImporter& importer, std::int32_t type) noexcept {
  for (const ContentTypeEntry& e : importer.m_overrideTypes)
    if (e.contentType == type) return &e;
  return nullptr;
}

// The name comes by value so that a resolved target can be moved in while an Override's key is
// copied and stays in its table.
void SetSlot(KnownPart& slot, std::u16string name, std::int32_t type) {
  slot.partName = std::move(name);
  slot.contentType = type;
}

// The document-level handler contract of a relationships walk, then the parse; the scopes
// made for the part go again afterwards.
void WalkRelationshipsPart(CWpxImporter& importer, const Part& entry, std::uint32_t partKind) {
  PartWalkState& walk = WalkState(importer);
  // ReadRelationship picks the list to fill by this value, so it must be set before the parse
  // starts.
  walk.partKind = partKind;
  HandlerPair& pair = walk.CurrentPair();
  pair.savedChild = walk.childHandler;
  pair.end = nullptr;
  walk.childHandler = RelationshipsRootHandler;
  walk.skipDepth = 0;
  // The count is taken before the parse so that CutBack removes the scopes this part added and
  // leaves the older ones.
  const std::size_t scopes = walk.scopes.Size();
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  ParsePart(importer, entry, &parser, &document, true);
  walk.scopes.CutBack(scopes);
}

void IndexPartRelationships(CWpxImporter& importer) {
  importer.m_partRelationshipIndex.clear();
  const auto& list = importer.m_partRelationships;
  // try_emplace keeps the first position of a repeated Id: with "rId1" at 0 and 3, the index holds
  // 0.
  for (std::size_t i = 0; i < list.size(); ++i) importer.m_partRelationshipIndex.try_emplace(list[i].id, i);
  // FindRelationshipById compares this size with the list's to notice that the index is stale.
  importer.m_partRelationshipIndexed = list.size();
}

bool IsRelationshipsAttribute(const AttributeCursor& cursor, std::int32_t localIndex) noexcept {
  // Both indices must match, so an Id attribute of another namespace leaves the record alone.
  return cursor.currentNamespaceIndex == kNs_packageRels && cursor.currentLocalIndex == localIndex;
}

}  // namespace

void ReadPackageRelationships(CWpxImporter& importer) {
  // The importer has one walk state, and a nested walk would overwrite the kind and handlers of
  // the part still being parsed.
  if (WalkState(importer).partKind != kPartIdle) ThrowInternalError();
  const std::u16string first = u"_rels/" + importer.m_relsExtension;
  std::u16string second = importer.m_relsExtension;
  // The first Default with the relationships content type supplies the second name to try; a key
  // "rels" gives ".rels".
  for (const ContentTypeEntry& e : importer.m_defaultTypes) {
    if (e.contentType == kCt_relationshipsXml) {
      second = u"." + e.key;
      break;
    }
  }
  Part entry;
  if (!LoadPartBytes(importer, first, entry)) {
    // The second name would be the one that has just failed, so there is nothing more to try.
    if (second == importer.m_relsExtension) return;
    if (!LoadPartBytes(importer, u"_rels/" + second, entry)) return;
    // Every part's relationships are looked for under this extension from now on.
    importer.m_relsExtension = second;
  }
  WalkRelationshipsPart(importer, entry, kPartPackageRelationships);
}

void ReadPartRelationships(CWpxImporter& importer, const std::u16string& partName, std::uint32_t ownerKind) {
  if (WalkState(importer).partKind != kPartIdle) ThrowInternalError();
  importer.m_ownerKind = ownerKind;
  // The current-part state is replaced before the load, so a part without relationships still
  // becomes current, with an empty list and not the previous part's.
  importer.m_partRelationships.clear();
  // Empties the index along with the list, because the return for a missing part skips the
  // indexing at the end.
  IndexPartRelationships(importer);
  importer.m_partFolder.clear();
  importer.m_partName = partName;
  std::u16string fileName = partName;
  // With the extension ".rels", "word/document.xml" gives the folder "word/" and the file name
  // "document.xml", so "word/_rels/document.xml.rels" is read. A name without a slash leaves the
  // folder empty.
  const std::size_t slash = partName.rfind(u'/');
  if (slash != std::u16string::npos) {
    importer.m_partFolder = partName.substr(0, slash + 1);
    fileName = partName.substr(slash + 1);
  }
  Part entry;
  if (!LoadPartBytes(importer, importer.m_partFolder + u"_rels/" + fileName + importer.m_relsExtension, entry)) return;
  WalkRelationshipsPart(importer, entry, kPartRelationships);
  IndexPartRelationships(importer);
}

void RelationshipsRootHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  const ElementRecord& top = walk.Top();
  // With any other root element ReadRelationship is not installed here.
  if (top.namespaceIndex != kNs_packageRels || top.localIndex != kEl_Relationships) return;
  HandlerPair& pair = walk.CurrentPair();
  // The handler in force has to be saved before it is replaced two lines down.
  pair.savedChild = walk.childHandler;
  pair.end = RestoreHandler;
  walk.childHandler = ReadRelationship;
  walk.skipDepth = 0;
}

// Fills one record from the attributes, in whatever order they come, and appends it to the list
// that partKind selects; in a walk of any other kind it does nothing.
void ReadRelationship(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  const ElementRecord& top = walk.Top();
  if (top.namespaceIndex != kNs_packageRels || top.localIndex != kEl_Relationship) return;
  std::vector<Relationship>* list = nullptr;
  if (walk.partKind == kPartRelationships)
    list = &importer.m_partRelationships;
  else if (walk.partKind == kPartPackageRelationships)
    list = &importer.m_packageRelationships;
  else
    return;
  // Starts with type -1 and mode 1, so a relationship without a TargetMode counts as internal and
  // one without a Type is dropped below.
  Relationship record;
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (IsRelationshipsAttribute(cursor, kAttr_Id)) {
      record.id = cursor.Value();
    } else if (IsRelationshipsAttribute(cursor, kAttr_Target)) {
      NormalizeRelationshipTarget(record, cursor.Value());
    } else if (IsRelationshipsAttribute(cursor, kAttr_TargetMode)) {
      const std::u16string& mode = cursor.Value();
      // The match is exact: "external" in lower case gives -1, and FindKnownRelationship then
      // passes the record over.
      record.targetMode = mode == u"External" ? 0 : mode == u"Internal" ? 1 : -1;
    } else if (IsRelationshipsAttribute(cursor, kAttr_Type)) {
      const std::int32_t type = FindRelationshipType(cursor.Value());
      // An empty URI gives -2; folding it into -1 lets the single test below drop both cases.
      record.type = type < 0 ? -1 : type;
    }
  }
  // An empty target is no reason to drop the record: it can still be found by Id, while
  // FindKnownRelationship refuses it.
  if (record.id.empty() || record.type == -1) return;
  list->push_back(std::move(record));
}

void NormalizeRelationshipTarget(Relationship& record, const std::u16string& value) {
  // Only the whole value counts, so "null.xml" stays a target.
  if (value == u"NULL" || value == u"null") {
    record.target.clear();
    return;
  }
  record.target = value;
  for (char16_t& c : record.target)
    if (c == u'\\') c = u'/';
}

bool FindRelationshipById(CWpxImporter& importer, std::u16string_view id, Relationship** out) {
  auto& list = importer.m_partRelationships;
  *out = list.data() + list.size();
  if (importer.m_partRelationshipIndexed != list.size()) IndexPartRelationships(importer);
  auto found = importer.m_partRelationshipIndex.find(std::u16string(id));
  // The sizes can agree after the list was refilled with as many records. A hit whose record
  // carries another Id shows this.
  if (found != importer.m_partRelationshipIndex.end() && found->second < list.size() &&
      list[found->second].id != id) {
    // The list was replaced behind the index's back.
    IndexPartRelationships(importer);
    // The rebuild cleared the map, so the old iterator is dead and the search must run again.
    found = importer.m_partRelationshipIndex.find(std::u16string(id));
  }
  if (found == importer.m_partRelationshipIndex.end() || found->second >= list.size()) return false;
  *out = &list[found->second];
  return true;
}

void ResolvePartTarget(const CWpxImporter& importer, std::u16string& target) {
  if (target.empty() || target.front() == u'/') return;
  // With the folder "word/", "../media/a.png" becomes "word/../media/a.png", and RemoveDotSegments
  // then works on the joined path.
  target.insert(0, importer.m_partFolder);
  RemoveDotSegments(target);
}

void ResolveKnownParts(CWpxImporter& importer) {
  // Clears results of an earlier call. A slot that no relationship or Override fills keeps these
  // defaults.
  for (KnownPart& slot : importer.m_knownParts) slot = KnownPart{};

  // The main document: its relationship when an Override of that name, if any, gives a
  // main-document type; else the first Override of such a type.
  KnownPart& main = importer.m_knownParts[kKnownMainDocument];
  if (const Relationship* r = FindKnownRelationship(importer.m_packageRelationships, kKnownPartRules[0])) {
    std::u16string target = r->target;
    // The main document's relationships are not read yet, so a relative target is joined to the
    // folder the importer holds on entry.
    ResolvePartTarget(importer, target);
    const auto& overrides = importer.m_overrideTypes;
    const ContentTypeEntry* end = overrides.data() + overrides.size();
    // A result of end means that no Override has the name, and the part is then taken for a plain
    // main document. An Override of some other type leaves the slot unset for the fallback.
    const ContentTypeEntry* named = FindContentTypeEntry(overrides.data(), end, target);
    if (named == end)
      SetSlot(main, std::move(target), kCt_documentMainXml);
    else if (IsMainDocumentType(named->contentType))
      SetSlot(main, named->key, named->contentType);
  }
  // A content type of -2 marks a slot that is still unfilled.
  if (main.contentType == -2) {
    // The type is the outer loop, so an Override of the plain document type wins over a template's
    // even when it stands later in the list.
    for (const std::int32_t type : kMainDocumentTypes) {
      if (const ContentTypeEntry* e = FirstOverrideOfType(importer, type)) {
        SetSlot(main, e->key, e->contentType);
        break;
      }
    }
    if (main.contentType == -2) ThrowBadInput();
  }
  // Must come before the loop: from kKnownStyles on, the slots use the list and the folder this
  // call sets.
  ReadPartRelationships(importer, main.partName, 0);

  for (std::uint32_t slot = 1; slot < KnownPart::kSlots; ++slot) {
    const KnownPartRule& rule = kKnownPartRules[slot];
    // Slots 1 to 3 are the property parts, which hang on the package; slots 4 to 13 hang on the
    // main document.
    const auto& list = slot <= kKnownCustomProperties ? importer.m_packageRelationships : importer.m_partRelationships;
    KnownPart& known = importer.m_knownParts[slot];
    if (const Relationship* r = FindKnownRelationship(list, rule)) {
      std::u16string target = r->target;
      // Package targets are taken as written.
      if (slot > kKnownCustomProperties) ResolvePartTarget(importer, target);
      // A part found by relationship gets the rule's content type without a look at the Overrides.
      SetSlot(known, std::move(target), rule.contentType);
    } else if (const ContentTypeEntry* e = FirstOverrideOfType(importer, rule.contentType)) {
      SetSlot(known, e->key, e->contentType);
    }
  }
}

}  // namespace ql
