// ContentTypes.cpp - the content-type table lookups and the reader of "[Content_Types].xml".
#include "package/ContentTypes.h"

#include "frame/Errors.h"
#include "frame/SortedTable.h"
#include "frame/TextServices.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/ImporterWalk.h"
#include "ooxml/NameTables.h"
#include "package/PackageInput.h"

namespace ql {
namespace {

// The extension of a part name: the text after the last '.' of its file name. A '/', '\'
// or ':' met first means the file name has none; the first character is never taken as a
// separator, so ".rels" has the extension "rels". False when there is no '.'.
bool ExtensionOf(std::u16string_view name, std::u16string_view& extension) noexcept {
  // The test comes before the decrement, so index 0 is still visited and an empty name ends at
  // once. "/word/a.b/c" meets the '/' before 'c' first and has no extension.
  for (std::size_t i = name.size(); i-- > 0;) {
    const char16_t c = name[i];
    if (c == u'.') {
      // A name ending in '.' gives true with an empty extension, which FindDefaultByExtension
      // turns down.
      extension = name.substr(i + 1);
      return true;
    }
    if (i != 0 && (c == u'/' || c == u'\\' || c == u':')) return false;
  }
  return false;
}

// Stored extensions and looked-up ones both pass through here, which lets FindContentTypeEntry
// compare exactly and still match "PNG" with "png".
std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  ToLowerAsciiInPlace(lower);
  return lower;
}

// A ContentType value: its table row, normalised; -1 when not in the table.
std::int32_t ReadContentTypeValue(const std::u16string& value) noexcept {
  const std::int32_t row = FindContentType(value);
  return NormalizeImageContentType(row < 0 ? -1 : row);
}

// Both numbers must match, so an attribute of the same local name in another namespace is ignored.
bool IsContentTypesAttribute(const AttributeCursor& cursor, std::int32_t localIndex) noexcept {
  return cursor.currentNamespaceIndex == kNs_contentTypes && cursor.currentLocalIndex == localIndex;
}

// The attributes may come in either order, so the entry is stored after the loop, once both are
// known.
void ReadDefault(CWpxImporter& importer) {
  AttributeCursor& cursor = Cursor(importer);
  bool typeSeen = false, extensionSeen = false;
  std::int32_t contentType = -1;
  std::u16string extension;
  while (NextAttribute(cursor)) {
    if (!typeSeen && IsContentTypesAttribute(cursor, kAttr_ContentType)) {
      // Set even when the value is not in the table, so a second ContentType cannot replace an
      // unknown first one. An empty Extension, by contrast, does not count as seen.
      typeSeen = true;
      contentType = ReadContentTypeValue(cursor.Value());
    } else if (!extensionSeen && IsContentTypesAttribute(cursor, kAttr_Extension) && !cursor.Value().empty()) {
      extensionSeen = true;
      extension = LowerAscii(cursor.Value());
      // The first Default of an extension counts.
      const auto& list = importer.m_defaultTypes;
      // Clearing the extension makes the test after the loop drop this entry. A Default of unknown
      // type was never stored, so it does not block a later one for the same extension.
      if (FindContentTypeEntry(list.data(), list.data() + list.size(), extension) != list.data() + list.size())
        extension.clear();
    }
  }
  if (contentType >= 0 && !extension.empty()) importer.m_defaultTypes.push_back({std::move(extension), contentType});
}

// Works like ReadDefault, but keeps the case of the name and stores repeated names too.
// FindContentTypeEntry returns the first match, so the earliest Override still wins.
void ReadOverride(CWpxImporter& importer) {
  AttributeCursor& cursor = Cursor(importer);
  bool typeSeen = false, nameSeen = false;
  std::int32_t contentType = -1;
  std::u16string partName;
  while (NextAttribute(cursor)) {
    if (!typeSeen && IsContentTypesAttribute(cursor, kAttr_ContentType)) {
      typeSeen = true;
      contentType = ReadContentTypeValue(cursor.Value());
    } else if (!nameSeen && IsContentTypesAttribute(cursor, kAttr_PartName) && !cursor.Value().empty()) {
      nameSeen = true;
      partName = cursor.Value();
    }
  }
  if (contentType >= 0 && !partName.empty()) importer.m_overrideTypes.push_back({std::move(partName), contentType});
}

}  // namespace

void ReadContentTypes(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  // The walk state is shared by the part readers, so a part cannot be started while another is
  // being walked.
  if (walk.partKind != kPartIdle) ThrowInternalError();
  Part entry;
  // Loaded before the walk state is changed, so a missing part is reported with partKind still
  // idle.
  if (!LoadPartBytes(importer, u"[Content_Types].xml", entry)) ThrowBadInput();
  walk.partKind = kPartContentTypes;
  HandlerPair& pair = walk.CurrentPair();
  // Saved before the next handler overwrites it.
  pair.savedChild = walk.childHandler;
  pair.end = nullptr;
  walk.childHandler = TypesRootHandler;
  walk.skipDepth = 0;
  const std::size_t scopes = walk.scopes.Size();
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  ParsePart(importer, entry, &parser, &document, true);
  // Drops whatever scopes the parse left above the depth noted before it, and keeps the earlier
  // ones.
  walk.scopes.CutBack(scopes);
}

void TypesRootHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  const ElementRecord& top = walk.Top();
  // Under any other root the entry handler is not installed here, and no error is raised.
  if (top.namespaceIndex != kNs_contentTypes || top.localIndex != kEl_Types) return;
  HandlerPair& pair = walk.CurrentPair();
  pair.savedChild = walk.childHandler;
  pair.end = RestoreHandler;
  walk.childHandler = ReadContentTypeEntry;
  walk.skipDepth = 0;
}

// Elements other than Default and Override are passed over without an error.
void ReadContentTypeEntry(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_contentTypes) return;
  if (top.localIndex == kEl_Default)
    ReadDefault(importer);
  else if (top.localIndex == kEl_Override)
    ReadOverride(importer);
}

// A linear search in document order. For an empty list first equals last, so nothing is
// dereferenced; callers must compare the result with last before using it.
const ContentTypeEntry* FindContentTypeEntry(const ContentTypeEntry* first, const ContentTypeEntry* last,
                                             std::u16string_view key) noexcept {
  for (; first != last; ++first)
    if (first->key == key) return first;
  return last;
}

std::int32_t FindOverrideContentType(const CWpxImporter& importer, std::u16string_view partName) noexcept {
  const auto& list = importer.m_overrideTypes;
  const ContentTypeEntry* end = list.data() + list.size();
  const ContentTypeEntry* found = FindContentTypeEntry(list.data(), end, partName);
  // Stored types are never negative, so -2 can only mean that no Override has this name. The
  // comparison is case-sensitive.
  return found != end ? found->contentType : -2;
}

// When the name has no extension, out is left untouched; when no Default matches, it holds the end
// of the list. Use it only after true, and only until m_defaultTypes changes.
bool FindDefaultByExtension(const CWpxImporter& importer, std::u16string_view partName,
                            const ContentTypeEntry** out) {
  std::u16string_view extension;
  if (!ExtensionOf(partName, extension) || extension.empty()) return false;
  const auto& list = importer.m_defaultTypes;
  const ContentTypeEntry* end = list.data() + list.size();
  *out = FindContentTypeEntry(list.data(), end, LowerAscii(extension));
  return *out != end;
}

// An Override goes before a Default. "word/a.xml" is tried as written, then as "/word/a.xml", and
// last by the extension "xml". An empty name gives -2, and a name nothing declares gives -1.
std::int32_t ContentTypeOfPart(const CWpxImporter& importer, std::u16string_view partName) {
  if (partName.empty()) return -2;
  std::int32_t type = FindOverrideContentType(importer, partName);
  if (type >= 0) return type;
  if (partName.front() != u'/') {
    std::u16string rooted(1, u'/');
    rooted.append(partName);
    type = FindOverrideContentType(importer, rooted);
    if (type >= 0) return type;
  }
  const ContentTypeEntry* entry = nullptr;
  if (FindDefaultByExtension(importer, partName, &entry)) return entry->contentType;
  return -1;
}

}  // namespace ql
