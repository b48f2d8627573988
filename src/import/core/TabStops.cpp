// TabStops.cpp - merging tab stops into a paragraph's list.
#include "import/core/TabStops.h"

#include <algorithm>

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MeasureValues.h"

namespace ql {

// Keeps a paragraph's tab stops sorted by position while w:tab elements are merged in. ReadTabStop
// gathers one element's attributes into a TabStop, and InsertTabStop alone decides whether it
// adds, replaces, removes or is ignored.
bool IsValidTabPosition(const TabStop& tab) { return tab.position >= 1 && tab.position <= 32766; }

void InsertTabStop(std::vector<TabStop>& tabs, const TabStop& tab) {
  if (!IsValidTabPosition(tab)) return;
  if (tab.kind == kTabKindBar || tab.kind > kTabKindLast) return;
  // The first stop at or behind the position serves all three cases and keeps the order: 1000 goes
  // before 1440 in a list of 720 and 1440.
  const auto at = std::find_if(tabs.begin(), tabs.end(), [&](const TabStop& t) { return t.position >= tab.position; });
  if (tab.kind == kTabKindClear) {
    if (at != tabs.end() && at->position == tab.position) tabs.erase(at);
    return;
  }
  if (at == tabs.end()) {
    tabs.push_back(tab);
  } else if (at->position == tab.position) {
    *at = tab;
  } else {
    tabs.insert(at, tab);
  }
}

void ReadTabStop(CWpxImporter& importer) {
  if (!IsW(importer, kEl_tab)) return;
  MarkHandled(importer);
  // Position 0 and an unknown kind are both refused by InsertTabStop, so an element lacking either
  // attribute changes nothing.
  TabStop tab{0, 0xFFFFFFFFu, kTabLeaderNone};
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    if (AttributeIs(importer, kAttr_pos)) {
      ParseSignedTwipsMeasure(v, tab.position);
    } else if (AttributeIs(importer, kAttr_leader)) {
      const std::uint32_t i = FindValueIndex(ValueList::kTabLeader, v);
      // An unknown leader falls back to none and keeps the stop; an unknown kind drops it.
      tab.leader = i == 0xFFFFFFFFu ? kTabLeaderNone : i;
    } else if (AttributeIs(importer, kAttr_val)) {
      tab.kind = FindValueIndex(ValueList::kTabKind, v);
    }
  }
  InsertTabStop(importer.m_paragraphFormat.tabs, tab);
}

}  // namespace ql
