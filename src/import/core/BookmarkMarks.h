// BookmarkMarks.h - a w:bookmarkStart becomes an open named range of the story; its end, the
// end-of-story pass and the host's bookmark records take it from there.
#pragma once

#include <cstddef>

namespace ql {

class CWpxImporter;

// Where the table-cell context of a named range keeps its values (u32 each).
namespace bookmarkcell {
inline constexpr std::size_t kDepth = 0, kRow = 4, kCell = 8, kColumn = 12, kFlags = 16;
}

// w:bookmarkStart at the cursor.
void BookmarkStartHandler(CWpxImporter& importer);

}  // namespace ql
