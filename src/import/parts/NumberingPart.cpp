// NumberingPart.cpp - the numbering part read into the importer's list tables.
#include "import/parts/NumberingPart.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/PropertyListReaders.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/ListLevels.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Turns the numbering XML into lookup tables through nested handlers: an element that opens a new
// context pushes a child handler paired with an end function, which clears the matching current
// pointer in the shared NumberingState and restores the handler before it. Abstract lists,
// instances, overrides and levels are filled in place through those pointers while their element
// is open. ReadListLevel serves both abstract lists and overrides. When w:numbering closes,
// EndNumberingPart sorts both tables, fills lists without levels from one with the same template
// code and links instances to abstract lists by position, so positions hold only after that sort.
NumberingState& State(CWpxImporter& importer) { return importer.m_numbering; }

// The attribute in the element's own (WordprocessingML) namespace.
bool FindWordAttribute(CWpxImporter& importer, std::int32_t local) {
  // Goes on past attributes of the same local name in another namespace. On true the cursor stays
  // on the match, so callers read its value before moving the cursor again.
  while (FindAttribute(importer, local))
    if (IsWNamespace(Cursor(importer).currentNamespaceIndex)) return true;
  return false;
}

// A decimal attribute; fallback when it is absent or not a 32-bit integer.
std::int32_t ReadDecimal(CWpxImporter& importer, std::int32_t local, std::int32_t fallback) {
  if (!FindWordAttribute(importer, local)) return fallback;
  std::int32_t v = fallback;
  if (!ParseInt32(Cursor(importer).Value(), &v)) return fallback;
  return v;
}

// An unreadable w:abstractNumId becomes 0, so the instance then links to the abstract list with id
// 0 if there is one.
std::int32_t ReadDecimalValue(const std::u16string& text) {
  std::int32_t v = 0;
  return ParseInt32(text, &v) ? v : 0;
}

bool IsOn(std::u16string_view v) { return !(v == u"0"sv || v == u"false"sv || v == u"off"sv); }

void EndAbstractList(CWpxImporter& importer) {
  State(importer).currentList = nullptr;
  RestoreHandler(importer);
}

void EndInstance(CWpxImporter& importer) {
  State(importer).currentInstance = nullptr;
  RestoreHandler(importer);
}

void EndOverride(CWpxImporter& importer) {
  State(importer).currentOverride = nullptr;
  RestoreHandler(importer);
}

void EndLevel(CWpxImporter& importer) {
  NumberingState& s = State(importer);
  // The text is analysed here and not when w:lvlText is met, so the result does not depend on the
  // order of the level's children.
  if (s.currentLevel) AnalyseLevelText(*s.currentLevel);
  s.currentLevel = nullptr;
  RestoreHandler(importer);
}

// A level takes a copy of the collected list at its length, so the importer's list keeps its
// capacity for the next one.
void TakeTokens(CWpxImporter& importer, PropertyTokenList& slot) {
  slot.assign(importer.m_propertyTokens.begin(), importer.m_propertyTokens.end());
  importer.m_propertyTokens.clear();
}

void EndLevelParagraphProperties(CWpxImporter& importer) {
  if (ListLevel* level = State(importer).currentLevel) TakeTokens(importer, level->paragraphTokens);
  // TakeTokens has already cleared the list when there is a level; this also clears it when there
  // is none, so no tokens reach the next property list.
  importer.m_propertyTokens.clear();
  RestoreHandler(importer);
}

void EndLevelRunProperties(CWpxImporter& importer) {
  if (ListLevel* level = State(importer).currentLevel) TakeTokens(importer, level->runTokens);
  importer.m_propertyTokens.clear();
  RestoreHandler(importer);
}

void LevelChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  ListLevel* level = State(importer).currentLevel;
  if (!IsWNamespace(top.namespaceIndex) || !level) return;
  switch (top.localIndex) {
    case kEl_start:
      MarkHandled(importer);
      // A w:start without a readable value gives 0, whereas a level with no w:start at all keeps
      // the default of 1.
      level->start = ReadDecimal(importer, kAttr_val, 0);
      break;
    case kEl_numFmt: MarkHandled(importer); level->numberFormat = ReadNumberFormat(importer); break;
    case kEl_lvlRestart: {
      MarkHandled(importer);
      const std::int32_t v = ReadDecimal(importer, kAttr_val, -1);
      // A missing, unreadable or negative value keeps the preset: the level with index 2 starts
      // with restartLevel 2, so it restarts after the second level. An explicit 0 is stored and
      // means the level never restarts.
      if (v >= 0) level->restartLevel = v;
      break;
    }
    case kEl_suff: {
      MarkHandled(importer);
      if (!FindWordAttribute(importer, kAttr_val)) break;
      const std::u16string& v = Cursor(importer).Value();
      // A value other than tab or space counts as no suffix, while a w:suff without the attribute
      // leaves the default TAB.
      level->suffix = v == u"tab"sv ? 9 : v == u"space"sv ? 32 : 1;
      break;
    }
    case kEl_lvlText:
      MarkHandled(importer);
      if (FindWordAttribute(importer, kAttr_val)) level->text = Cursor(importer).Value();
      break;
    case kEl_isLgl: {
      MarkHandled(importer);
      const bool on = !FindWordAttribute(importer, kAttr_val) || IsOn(Cursor(importer).Value());
      level->flags = on ? level->flags | ListLevel::kLegal : level->flags & ~ListLevel::kLegal;
      break;
    }
    case kEl_pPr:
      // The token list is shared by the whole importer, so it must be empty before the level's
      // properties are collected into it.
      importer.m_propertyTokens.clear();
      PushHandler(importer, ParagraphPropertiesChildHandler, EndLevelParagraphProperties);
      break;
    case kEl_rPr:
      importer.m_propertyTokens.clear();
      PushHandler(importer, RunPropertiesChildHandler, EndLevelRunProperties);
      break;
    default: break;
  }
}

void AbstractListChildHandler(CWpxImporter& importer) {
  AbstractList* list = State(importer).currentList;
  if (!list) return;
  if (IsW(importer, kEl_tmpl)) {
    MarkHandled(importer);
    list->templateCode = 0;
    // Eight hex digits fill the 32-bit code. The code was set to 0 first, so a w:tmpl without a
    // value leaves no earlier code behind.
    if (FindWordAttribute(importer, kAttr_val)) ParseHexDigits(Cursor(importer).Value(), &list->templateCode, 8);
  } else if (IsW(importer, kEl_lvl)) {
    ReadListLevel(importer, false);
  }
}

void OverrideChildHandler(CWpxImporter& importer) {
  LevelOverride* o = State(importer).currentOverride;
  if (!o) return;
  if (IsW(importer, kEl_startOverride)) {
    MarkHandled(importer);
    if (!FindWordAttribute(importer, kAttr_val)) return;
    std::int32_t v = 1;
    if (!ParseInt32(Cursor(importer).Value(), &v)) v = 1;
    // Starts below 1 are raised: 4 stays 4, while 0, -3 and unreadable text all give 1. Without
    // the attribute the function has already returned, so kStartGiven stays unset.
    o->startOverride = std::max(v, 1);
    o->flags |= LevelOverride::kStartGiven;
  } else if (IsW(importer, kEl_lvl)) {
    ReadListLevel(importer, true);
  }
}

void ReadLevelOverride(CWpxImporter& importer) {
  NumberingState& s = State(importer);
  ListInstance& instance = *s.currentInstance;
  const std::int32_t level = ReadDecimal(importer, kAttr_ilvl, -1);
  if (level < 0 || level > 8) return;
  auto at = std::lower_bound(instance.overrides.begin(), instance.overrides.end(), level,
                             [](const LevelOverride& o, std::int32_t l) { return o.level < l; });
  // The first override of a level stays; a later one is skipped with its contents.
  if (at != instance.overrides.end() && at->level == level) return;
  at = instance.overrides.insert(at, LevelOverride{level});
  // Inserting can move the other overrides, so this pointer holds only until the next insertion;
  // EndOverride clears it before another w:lvlOverride is read.
  s.currentOverride = &*at;
  PushHandler(importer, OverrideChildHandler, EndOverride);
}

void InstanceChildHandler(CWpxImporter& importer) {
  ListInstance* instance = State(importer).currentInstance;
  if (!instance) return;
  if (IsW(importer, kEl_abstractNumId)) {
    MarkHandled(importer);
    if (FindWordAttribute(importer, kAttr_val)) instance->abstractId = ReadDecimalValue(Cursor(importer).Value());
  } else if (IsW(importer, kEl_lvlOverride)) {
    ReadLevelOverride(importer);
  }
}

void ReadAbstractList(CWpxImporter& importer) {
  NumberingState& s = State(importer);
  const std::int32_t id = ReadDecimal(importer, kAttr_abstractNumId, 0);
  // The first one wins. Lists are appended and sorted once the part is read, so that a part
  // with its ids in reverse order costs no more than one in order.
  if (!s.abstractIds.insert(id).second) return;
  s.abstractLists.emplace_back(id);
  // Points into the vector and would dangle once another list is appended; EndAbstractList clears
  // it before that can happen.
  s.currentList = &s.abstractLists.back();
  PushHandler(importer, AbstractListChildHandler, EndAbstractList);
}

void ReadInstance(CWpxImporter& importer) {
  NumberingState& s = State(importer);
  const std::int32_t id = ReadDecimal(importer, kAttr_numId, 0);
  // In WordprocessingML a numId of 0 means no list, so no instance may use it. A missing or
  // unreadable id also arrives here as 0.
  if (id == 0) return;
  if (!s.instanceIds.insert(id).second) return;
  s.instances.emplace_back();
  s.instances.back().id = id;
  s.currentInstance = &s.instances.back();
  PushHandler(importer, InstanceChildHandler, EndInstance);
}

void NumberingChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_abstractNum)) ReadAbstractList(importer);
  else if (IsW(importer, kEl_num)) ReadInstance(importer);
}

void EndNumbering(CWpxImporter& importer) {
  EndNumberingPart(importer);
  RestoreHandler(importer);
}

void Complete(CWpxImporter& importer, AbstractList& list) {
  DeriveLevelSeparators(importer, list);
  list.flags |= AbstractList::kCompleted;
}

}  // namespace

void NumberingRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_numbering)) PushHandler(importer, NumberingChildHandler, EndNumbering);
}

// Needs currentList to be set, or with inOverride both currentInstance and currentOverride; the
// child handlers check or establish these before calling. Returning without pushing a handler
// leaves the w:lvl unread.
void ReadListLevel(CWpxImporter& importer, bool inOverride) {
  NumberingState& s = State(importer);
  ListLevel fresh;
  fresh.levelIndex = ReadDecimal(importer, kAttr_ilvl, 0);
  ListLevel* target = nullptr;
  if (!inOverride) {
    AbstractList& list = *s.currentList;
    if (fresh.levelIndex < 0 || fresh.levelIndex > 8) return;
    list.flags |= AbstractList::kHasLevels;
    ListLevel& level = list.levels[static_cast<std::size_t>(fresh.levelIndex)];
    if (!(level.flags & ListLevel::kUndefined)) return;  // a second w:lvl for the level
    level.flags &= ~ListLevel::kUndefined;
    target = &level;
  } else {
    ListInstance& instance = *s.currentInstance;
    LevelOverride& o = *s.currentOverride;
    // The level of the enclosing w:lvlOverride replaces the w:lvl's own w:ilvl. The restart level
    // gets the same preset as in an abstract list, so an override of level 3 restarts after the
    // third level unless w:lvlRestart changes it.
    if (o.level >= 0) fresh.levelIndex = fresh.restartLevel = o.level;
    fresh.flags |= ListLevel::kOverrideLevel;
    instance.overrideLevels.push_back(std::move(fresh));
    // The 1-based position is kept instead of a pointer because a later push_back may move the
    // levels. The first override level gets 1, and a second w:lvl in the same override replaces
    // the link with its own.
    o.overrideLevel = static_cast<std::uint32_t>(instance.overrideLevels.size());
    target = &instance.overrideLevels.back();
  }
  s.currentLevel = target;
  PushHandler(importer, LevelChildHandler, EndLevel);
}

void EndNumberingPart(CWpxImporter& importer) {
  NumberingState& s = State(importer);
  auto& lists = s.abstractLists;
  // Sorting moves the elements, so it has to wait until no current pointer into the tables is in
  // use. Ids are unique by now, as both readers drop repeats.
  std::stable_sort(lists.begin(), lists.end(), [](const AbstractList& a, const AbstractList& b) { return a.id < b.id; });
  std::stable_sort(s.instances.begin(), s.instances.end(),
                   [](const ListInstance& a, const ListInstance& b) { return a.id < b.id; });
  s.abstractIds.clear();
  s.instanceIds.clear();
  // Per template code, in id order: the lists that share it and the first with levels of its own.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> byTemplate;
  std::unordered_map<std::uint32_t, std::size_t> firstWithLevels;
  for (std::size_t k = 0; k < lists.size(); ++k) {
    byTemplate[lists[k].templateCode].push_back(k);
    // emplace keeps the entry already there, so the source for a template code is the list with
    // the lowest id that has levels of its own.
    if (lists[k].flags & AbstractList::kHasLevels) firstWithLevels.emplace(lists[k].templateCode, k);
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    AbstractList& list = lists[i];
    if (list.flags & AbstractList::kCompleted) continue;
    const auto source = firstWithLevels.find(list.templateCode);
    // A list with its own levels, or with nothing to copy from, is completed as it stands.
    if ((list.flags & AbstractList::kHasLevels) || source == firstWithLevels.end()) {
      Complete(importer, list);
      continue;
    }
    AbstractList& from = lists[source->second];
    // The source may come later in the order and must be completed before copying, so that the
    // copies carry the derived separators. With ids 3, 7 and 9 sharing a code and levels only in
    // 7, the pass at 3 completes 7 and copies it to 3 and 9; the later passes skip both 7 and 9.
    if (!(from.flags & AbstractList::kCompleted)) Complete(importer, from);
    for (const std::size_t k : byTemplate[list.templateCode]) {
      AbstractList& to = lists[k];
      if (k < i || (to.flags & (AbstractList::kHasLevels | AbstractList::kCompleted))) continue;
      to.levels = from.levels;
      // kHasLevels is not passed on, so the flag still tells lists that had w:lvl elements from
      // those filled by copying.
      to.flags |= from.flags & (AbstractList::kHigherNumbers | AbstractList::kCompleted);
    }
  }
  const auto count = static_cast<std::int64_t>(lists.size());
  for (ListInstance& instance : State(importer).instances) {
    const std::int64_t id = instance.abstractId;
    instance.abstractIndex = -1;
    // The id as a position first: only when it is in range both ways.
    if (id >= 0 && id < count && lists[static_cast<std::size_t>(id)].id == instance.abstractId) {
      instance.abstractIndex = static_cast<std::int32_t>(id);
      continue;
    }
    // Reached when position and id differ. With list ids 1, 2 and 5, id 1 finds 2 at position 1
    // and the search gives index 0; id 5 is out of range as a position and the search gives index
    // 2. An id not in the table leaves -1.
    const auto at = std::lower_bound(lists.begin(), lists.end(), instance.abstractId,
                                     [](const AbstractList& l, std::int32_t v) { return l.id < v; });
    if (at != lists.end() && at->id == instance.abstractId)
      instance.abstractIndex = static_cast<std::int32_t>(at - lists.begin());
  }
}

}  // namespace ql
