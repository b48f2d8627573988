// BookmarkMarks.cpp - bookmark starts into the story's named ranges.
#include "import/core/BookmarkMarks.h"

#include <string>

#include "frame/HostParameterBlock.h"
#include "frame/NumberParsing.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// The current table and cell, as a bookmark inside them remembers them.
void CopyCellContext(const TableContext& tables, NamedRange& range) {
  const CTable* table = tables.current;
  if (tables.depth == 0 || !table) return;
  le::PutU32(range.cellContext, bookmarkcell::kDepth, tables.depth);
  le::PutU32(range.cellContext, bookmarkcell::kFlags, table->m_flags);
  if (table->m_rows.empty()) return;
  const TableRow& row = table->m_rows.back();
  le::PutU32(range.cellContext, bookmarkcell::kRow, static_cast<std::uint32_t>(table->m_rows.size() - 1));
  if (row.cells.empty()) return;
  le::PutU32(range.cellContext, bookmarkcell::kCell, static_cast<std::uint32_t>(row.cells.size() - 1));
  le::PutU32(range.cellContext, bookmarkcell::kColumn, row.cells.back().Left());
}

// The attribute wherever it stands on the element.
bool FindAnywhere(CWpxImporter& importer, std::int32_t local) {
  Cursor(importer).Rewind();
  return FindAttribute(importer, local);
}

}  // namespace

void BookmarkStartHandler(CWpxImporter& importer) {
  FlushRunFormat(importer, 0);
  std::int32_t id = 0;
  const bool hasId = FindAnywhere(importer, kAttr_id) && ParseInt32(Cursor(importer).Value(), &id);
  std::u16string name;
  if (FindAnywhere(importer, kAttr_name)) name = Cursor(importer).Value();
  if (!hasId || name.empty()) return;
  CStory& story = *importer.m_story;
  if (story.FindNamedRange(static_cast<std::uint32_t>(id))) return;

  NamedRange range;
  range.id = static_cast<std::uint32_t>(id);
  range.flags = NamedRange::kOpen;
  if (!(importer.m_options & params::kOptNoBookmarkFlag)) range.flags |= NamedRange::kPoint;
  std::int32_t column = 0;
  if (FindAnywhere(importer, kAttr_colFirst) && ParseInt32(Cursor(importer).Value(), &column))
    range.flags |= NamedRange::kFirstColumn;
  if (FindAnywhere(importer, kAttr_colLast) && ParseInt32(Cursor(importer).Value(), &column))
    range.flags |= NamedRange::kLastColumn;
  range.name = importer.m_bookmarkNames.Add(name);
  // Every occurrence is judged, not only a name's first: a repeated "_GoBack" is as reserved
  // as the first one, and a cell bookmark keeps its cell whatever its name.
  const std::uint32_t reserved = ReservedPrefixKind(name);
  if (reserved == kReservedToc && importer.m_storyKind == 0) {
    range.flags |= NamedRange::kPoint | NamedRange::kTocWaiting;
  } else if (reserved != kNotReserved) {
    range.flags |= NamedRange::kReserved;
  }
  range.prefixLength = static_cast<std::uint32_t>(BookmarkPrefixLength(name));
  CopyCellContext(story.m_tables, range);
  range.start = story.TextLength();
  story.m_namedRanges.push_back(range);
}

}  // namespace ql
