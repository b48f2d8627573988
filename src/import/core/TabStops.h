// TabStops.h - a paragraph's tab-stop list: at most one stop per position, ascending, and
// the reader of w:tabs in the content pass.
#pragma once

#include <vector>

#include "import/core/ImportFormats.h"

namespace ql {

class CWpxImporter;

inline constexpr std::uint32_t kTabKindBar = 0, kTabKindClear = 2, kTabKindLast = 8;
inline constexpr std::uint32_t kTabLeaderNone = 4, kTabLeaderLast = 5;

// The position is 1..32766.
bool IsValidTabPosition(const TabStop& tab);
// Adds, replaces or (kind "clear") removes the stop at the tab's position; bar tabs, unknown
// kinds and positions out of range change nothing.
void InsertTabStop(std::vector<TabStop>& tabs, const TabStop& tab);
// Child handler of w:tabs: each w:tab into the current paragraph format's list.
void ReadTabStop(CWpxImporter& importer);

}  // namespace ql
