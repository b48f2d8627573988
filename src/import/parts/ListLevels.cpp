// ListLevels.cpp - level texts, counters and numbering runs: a paragraph's or a style's list
// part from the list tables of the numbering part.
#include "import/parts/ListLevels.h"

#include <algorithm>
#include <vector>

#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FontSelection.h"
#include "import/core/TextFlow.h"

namespace ql {

namespace {

// Only "%1" to "%9" count; "%0" and a "%" at the end of the text are ordinary characters.
bool IsPlaceholder(const std::u16string& text, std::size_t i) {
  return text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9';
}
// Zero-based, so "%3" gives 2. The caller must have checked IsPlaceholder first, as the next unit
// is read without a range check.
std::int32_t PlaceholderLevel(const std::u16string& text, std::size_t i) { return text[i + 1] - u'1'; }

// For example "%1.%2)" becomes ".)".
std::u16string WithoutPlaceholders(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPlaceholder(text, i)) ++i;
    else out.push_back(text[i]);
  }
  return out;
}

bool IsNumbered(std::int32_t format) { return format != ListLevel::kBullet && format != ListLevel::kNone; }

// The label kind of a number format; a legal level counts as decimal.
std::uint16_t KindOf(const ListLevel& level) {
  // The legal flag wins over the level's own format.
  if (level.flags & ListLevel::kLegal) return listpart::kDecimalKind;
  switch (level.numberFormat) {
    case ListLevel::kLowerLetter: return listpart::kLowerLetterKind;
    case ListLevel::kUpperLetter: return listpart::kUpperLetterKind;
    case ListLevel::kUpperRoman: return listpart::kUpperRomanKind;
    case ListLevel::kLowerRoman: return listpart::kLowerRomanKind;
    default: return listpart::kDecimalKind;
  }
}

// The string id a list part field holds: style records refer to the document's table, story
// paragraphs to the one blocks re-intern from. Ids beyond the 16-bit field give none.
std::uint16_t AtomOf(CWpxImporter& importer, const std::u16string& text) {
  // Id 0 stands for no string, so real ids count from 1 and AtomText subtracts 1 again.
  if (text.empty()) return 0;
  Atoms& table = (importer.m_stateFlags & kReadingStyles) ? importer.m_styleNames : importer.m_objectTitles;
  const std::uint32_t id = table.Add(text);
  return id > 0xFFFF ? 0 : static_cast<std::uint16_t>(id);
}

std::u16string AtomText(CWpxImporter& importer, std::uint16_t id) {
  if (id == 0) return {};
  // The same flag as in AtomOf picks the table; an id made in one mode must not be looked up in
  // the other.
  const Atoms& table = (importer.m_stateFlags & kReadingStyles) ? importer.m_styleNames : importer.m_objectTitles;
  return id <= table.Count() ? table.Strings()[id - 1u] : std::u16string{};
}

// A 32-bit counter step that wraps instead of overflowing.
std::int32_t Increment(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}

// With ids 1, 2, 3 the position test hits at once. With ids 1, 5, 9 an id of 5 is beyond the size
// and falls to the binary search, which needs the instances in ascending id order.
const ListInstance* FindInstance(const NumberingState& s, std::uint32_t numId) {
  const auto& all = s.instances;
  // The id as a position first, range-checked both ways.
  if (numId >= 1 && numId <= all.size() && all[numId - 1].id == static_cast<std::int32_t>(numId)) return &all[numId - 1];
  // Such an id would turn negative in the signed comparison below.
  if (numId > 0x7FFFFFFFu) return nullptr;
  const auto id = static_cast<std::int32_t>(numId);
  const auto at = std::lower_bound(all.begin(), all.end(), id, [](const ListInstance& n, std::int32_t v) { return n.id < v; });
  return at != all.end() && at->id == id ? &*at : nullptr;
}

LevelOverride* FindOverride(ListInstance& instance, std::int32_t level) {
  auto& all = instance.overrides;
  const auto at = static_cast<std::size_t>(level);
  // The usual case is one override per level in order; otherwise the list is searched.
  if (at < all.size() && all[at].level == level) return &all[at];
  for (LevelOverride& o : all)
    if (o.level == level) return &o;
  return nullptr;
}

// Compares without regard to ASCII case, so "SYMBOL" matches too.
bool IsSymbolFace(const std::u16string& face) {
  static constexpr char16_t kSymbol[] = u"symbol";
  if (face.size() != 6) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    const char16_t c = face[i] >= u'A' && face[i] <= u'Z' ? static_cast<char16_t>(face[i] + 32) : face[i];
    if (c != kSymbol[i]) return false;
  }
  return true;
}

void PutBefore(ListPart& p, char16_t c) { le::PutU16(p, listpart::kBefore, c); }
void PutAfter(ListPart& p, char16_t c) { le::PutU16(p, listpart::kAfter, c); }

// The length of the longest start of text that is also an end of tail, in linear time (the
// texts come from the package and may be long): the border function over text, then tail
// matched against it.
std::size_t LongestStartThatEnds(const std::u16string& text, const std::u16string& tail) {
  if (text.empty() || tail.empty()) return 0;
  // border[i] is the length of the longest proper start of text[0..i] that also ends there, which
  // tells where to resume after a mismatch without rereading.
  std::vector<std::size_t> border(text.size(), 0);
  for (std::size_t i = 1, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != text[k]) k = border[k - 1];
    if (text[i] == text[k]) ++k;
    border[i] = k;
  }
  // k is the number of units of text matched at the end of the tail read so far. Text ".a."
  // against tail "x.a" goes 0, 1, 2, and the result is 2.
  std::size_t k = 0;
  for (char16_t c : tail) {
    while (k > 0 && (k == text.size() || c != text[k])) k = border[k - 1];
    if (k < text.size() && c == text[k]) ++k;
  }
  return k;
}

// A level that shows higher-level numbers: its prefix measured against the parent's number.
void RecomputePrefix(CWpxImporter& importer, const AbstractList& list, const ListLevel& use, bool usesOverride) {
  // Needs a level above 0, because the entry above is read at level - 1; ResolveLevel checks this
  // before the call. It works on the prefix ResolveLevel has already put in the list part.
  NumberingState& s = importer.m_numbering;
  ListPart& p = s.listPart;
  const std::size_t level = static_cast<std::size_t>(use.levelIndex);
  const NumberingState::PathEntry& above = s.levelPath[level - 1];
  // Ids are stored plus one, so that 0 can mean an empty path entry.
  const std::uint32_t listId = static_cast<std::uint32_t>(list.id) + 1u;
  const ListLevel* parent = nullptr;
  // The parent is the last numbered level of another list if one stands above, else the override
  // last used there in this list, else the list's own level when an override is in use. With none
  // of these the prefix is not measured again.
  if (above.list != listId && above.level) parent = above.level;
  else if (list.levelPointers[level - 1]) parent = list.levelPointers[level - 1];
  else if (usesOverride) parent = &list.levels[level - 1];
  const bool recompute = parent && parent->ownPosition != 0;
  if (recompute) {
    // ownPosition cannot be 0 here: AnalyseLevelText clears kHigherBefore when the own number is
    // not shown.
    const std::u16string candidate = WithoutPlaceholders(use.text.substr(0, use.ownPosition - 1));
    if (candidate.empty()) {
      le::PutU16(p, listpart::kPrefixAtom, 0);
      PutBefore(p, 0);
    } else {
      std::u16string rest = candidate;
      if (parent->after != 0) {
        // suffixText is filled only for two or more units; a single one is held in after alone.
        const std::u16string trailing = !parent->suffixText.empty() ? parent->suffixText : std::u16string(1, parent->after);
        // What the parent already shows after its number is not repeated: with a parent "%1." and
        // a text "%1.(%2", the candidate ".(" leaves "(".
        rest = candidate.substr(LongestStartThatEnds(candidate, trailing));
      }
      if (rest.empty()) {
        le::PutU16(p, listpart::kPrefixAtom, 0);
        PutBefore(p, 0);
      } else {
        PutBefore(p, rest.back());
        if (rest.size() >= 2) le::PutU16(p, listpart::kPrefixAtom, AtomOf(importer, rest));
      }
    }
  } else if (!above.level) {
    // Nothing shown above: a prefix that begins with the parent's "." loses it.
    if (const std::uint16_t atom = le::U16(p, listpart::kPrefixAtom)) {
      PutBefore(p, 0);
      std::u16string text = AtomText(importer, atom);
      if (!text.empty() && text[0] == u'.') {
        text.erase(0, 1);
        // A prefix of ".(" shrinks to "(", which fits the single-character field and needs no
        // string.
        if (text.size() == 1 && text[0] < 0x100) {
          PutBefore(p, text[0]);
          le::PutU16(p, listpart::kPrefixAtom, 0);
        } else {
          le::PutU16(p, listpart::kPrefixAtom, AtomOf(importer, text));
        }
      }
    } else if (le::U16(p, listpart::kBefore) == u'.') {
      PutBefore(p, 0);
    }
    return;
  }
  // A prefix string replaces the single character; both are never set together.
  if (le::U16(p, listpart::kPrefixAtom)) PutBefore(p, 0);
}

// Walks the level text once for the paragraph: fonts, the bullet, the own number.
void WalkLevelText(CWpxImporter& importer, AbstractList& list, ListLevel& counted, const ListLevel& use) {
  // counted holds the running number and the shown state, while use supplies text and format; they
  // differ when an override is in force. The walk also records which deeper levels may have to
  // restart.
  NumberingState& s = importer.m_numbering;
  ListPart& p = s.listPart;
  const std::int32_t index = use.levelIndex;
  bool shown = false;
  const std::u16string& text = use.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPlaceholder(text, i)) {
      const std::int32_t n = PlaceholderLevel(text, i);
      // Steps over the digit, so that it is not taken for text.
      ++i;
      if (n < index) {
        // A higher level's number only takes part in choosing the font; its counter is not
        // touched.
        SelectFontForChar(importer, u'\x01');
      } else if (n == index) {
        // The step happens only if the level has been shown before, so a start of 3 gives 3, 4, 5.
        // Whoever sets a new start must therefore clear kShown.
        if (counted.flags & ListLevel::kShown) counted.counter = Increment(counted.counter);
        if (IsNumbered(use.numberFormat)) {
          const std::uint16_t kind = KindOf(use);
          std::int32_t number = counted.counter;
          // Roman numbers wrap at 4000: 4001 becomes 1, and 4000 becomes 0, which the next check
          // stores as 1.
          if (kind == listpart::kUpperRomanKind || kind == listpart::kLowerRomanKind) number %= 4000;
          le::PutU16(p, listpart::kKind, kind);
          // The field is 16 bits wide and holds 1 to 65535; anything else is stored as 1.
          le::PutU16(p, listpart::kNumber, number <= 0 || number > 0xFFFF ? 1 : static_cast<std::uint16_t>(number));
        }
        counted.flags |= ListLevel::kShown | ListLevel::kShownHere;
        shown = true;
      }
      continue;
    }
    SelectFontForChar(importer, text[i]);
    if (use.numberFormat == ListLevel::kBullet) {
      // Only the first character outside a placeholder can be the bullet, so the walk ends here.
      SetListBullet(importer, text[i]);
      break;
    }
  }
  if (shown) list.deepestLevel = std::max(list.deepestLevel, index);
  for (std::int32_t k = index + 1; k <= list.deepestLevel && k < 9; ++k) {
    ListLevel& deeper = list.levels[static_cast<std::size_t>(k)];
    // The marker keeps the shallowest level, counted from 1, that has been passed since the deeper
    // level was last used: a paragraph at level 0 leaves 1, and one at level 1 after it does not
    // raise that.
    deeper.restartMarker = deeper.restartMarker != 0 ? std::min(deeper.restartMarker, index + 1) : index + 1;
    deeper.flags &= ~ListLevel::kSkipped;
  }
  // A level with no number format has its literal text, up to the first placeholder, written into
  // the story itself. Styles have no story to write to, so they stop here.
  if (use.numberFormat != ListLevel::kNone || (importer.m_stateFlags & kReadingStyles)) return;
  for (std::size_t i = 0; i < text.size() && !IsPlaceholder(text, i); ++i) {
    if (IsAnchorChar(text[i])) continue;
    SelectFontForChar(importer, text[i]);
    InsertCharacter(importer, text[i]);
  }
}

// The numbering run of the level and kind decides between restarting and continuing.
void ApplyNumberingRun(CWpxImporter& importer, const AbstractList& list, const ListLevel& counted, const ListLevel& use) {
  // Compares this paragraph's number with the last one in the same slot and sets either the
  // restart or the continue flag. The counter must already have been stepped by WalkLevelText.
  NumberingState& s = importer.m_numbering;
  ListPart& p = s.listPart;
  const bool higher = (list.flags & AbstractList::kHigherNumbers) || (use.flags & ListLevel::kHigherBefore);
  // Lists that show higher numbers keep their runs apart from plain ones, so one kind does not
  // break the other's sequence.
  auto& set = s.runs[higher ? 0 : 1];
  const std::size_t level = static_cast<std::size_t>(use.levelIndex);
  const std::uint16_t kind = le::U16(p, listpart::kKind);
  NumberingRun& run = set[level][kind & 7];
  const std::uint32_t listId = static_cast<std::uint32_t>(list.id) + 1u;
  const std::int32_t c = counted.counter;
  const std::uint16_t number = c <= 0 || c > 0xFFFF ? 1 : static_cast<std::uint16_t>(c);
  std::uint8_t flags = p[listpart::kFlags];
  if (run.list == listId && !(flags & listpart::kRestart)) {
    bool continued = false;
    // The list is the same but a shallower paragraph has set last to 0; the run takes a new first
    // number and still counts as continued.
    if (run.last == 0) {
      run.last = run.first = number;
      continued = true;
    } else if (number == run.last + 1) {
      run.last = number;
      // A continued paragraph carries the run's first number, not its own: in a run of 3, 4, 5
      // each one stores 3.
      le::PutU16(p, listpart::kNumber, run.first);
      continued = true;
    }
    if (continued) {
      p[listpart::kFlags] = flags | listpart::kContinue;
      for (std::size_t k = level + 1; k < 9; ++k)
        for (NumberingRun& r : set[k]) r.last = 0;
      return;
    }
    // A repeated number or a jump cannot be continued and starts a new run.
    flags |= listpart::kRestart;
  }
  // A slot that any list has used before needs an explicit restart; only a slot never used can
  // begin with continue.
  if (run.list != 0) flags |= listpart::kRestart;
  run.list = listId;
  run.last = run.first = number;
  for (std::size_t k = level + 1; k < 9; ++k)
    for (NumberingRun& r : set[k]) r = NumberingRun{0, 0, 0};
  if (!(flags & listpart::kRestart)) flags |= listpart::kContinue;
  p[listpart::kFlags] = flags;
}

// Steps 3 to 7 of a numbered, bulleted or "none" level; false when the paragraph gets no
// list part at all.
bool ResolveLevel(CWpxImporter& importer, bool applyLevelParagraphProperties) {
  // The order of the steps matters: skipped levels, override, start value, list part, restart
  // check, formatting, then the text walk that steps the counter and fixes the label, and last the
  // run. It expects the list part freshly reset by ApplyNumberingToParagraph.
  NumberingState& s = importer.m_numbering;
  ListPart& p = s.listPart;
  const bool styleMode = (importer.m_stateFlags & kReadingStyles) != 0;
  const std::uint32_t numId = importer.m_paragraphFormat.numId;
  const std::uint32_t ilvl = importer.m_paragraphFormat.ilvl;
  // An id of 0 means no list, and only the nine levels 0 to 8 exist.
  if (numId == 0 || ilvl > 8) return false;
  const ListInstance* found = FindInstance(s, numId);
  if (!found || found->abstractIndex < 0 || static_cast<std::size_t>(found->abstractIndex) >= s.abstractLists.size())
    return false;
  // The instance is changed below, as its start override is marked as applied.
  ListInstance& instance = const_cast<ListInstance&>(*found);
  AbstractList& list = s.abstractLists[static_cast<std::size_t>(found->abstractIndex)];
  const std::int32_t level = static_cast<std::int32_t>(ilvl);
  // The counter lives in the abstract list, so all instances of that list count on together unless
  // a start override steps in.
  ListLevel& counted = list.levels[ilvl];

  if (!(list.flags & AbstractList::kUsed)) {
    list.flags |= AbstractList::kUsed;
    // A list that begins at level 2 marks levels 0 and 1 as skipped.
    for (std::int32_t k = 0; k < level; ++k) list.levels[static_cast<std::size_t>(k)].flags |= ListLevel::kSkipped;
  } else {
    // A jump from level 0 to level 3 looks at levels 1 and 2.
    for (std::int32_t k = list.lastLevel + 1; k < level; ++k) {
      ListLevel& skipped = list.levels[static_cast<std::size_t>(k)];
      // A restartLevel of 0 means the level never restarts.
      if (skipped.restartLevel != 0 && skipped.restartLevel >= skipped.restartMarker) {
        skipped.counter = skipped.start;
        // The largest value keeps this level from being reset again until a shallower number
        // lowers the marker in WalkLevelText.
        skipped.restartMarker = 0x7FFFFFFF;
        skipped.flags |= ListLevel::kSkipped;
      }
    }
  }
  list.lastLevel = level;

  const ListLevel* use = &counted;
  LevelOverride* o = FindOverride(instance, level);
  counted.overrideLink = nullptr;
  // overrideLevel counts from 1, and 0 means the override brings no level of its own.
  if (o && o->overrideLevel >= 1 && o->overrideLevel <= instance.overrideLevels.size()) {
    use = &instance.overrideLevels[o->overrideLevel - 1];
    counted.overrideLink = use;
    counted.flags &= ~ListLevel::kShownHere;
    // Remembered for deeper paragraphs, whose prefix RecomputePrefix measures against this level.
    list.levelPointers[ilvl] = use;
  }
  const bool usesOverride = use != &counted;
  // A start override works once per instance; later paragraphs count on until ResetListCounters
  // clears the mark.
  if (o && (o->flags & LevelOverride::kStartGiven) && !(o->flags & LevelOverride::kStartApplied)) {
    o->flags |= LevelOverride::kStartApplied;
    p[listpart::kFlags] |= listpart::kRestart;
    // A full override level brings its own start, which goes before startOverride.
    const std::int32_t v = usesOverride ? use->start : o->startOverride;
    if (usesOverride) {
      ListLevel& ov = instance.overrideLevels[o->overrideLevel - 1];
      ov.counter = v;
      ov.flags &= ~ListLevel::kShown;
    }
    counted.counter = v;
    // Clearing kShown makes the walk show the start value itself, so 5 gives 5 and then 6.
    // Clearing kSkipped keeps the step below from setting kShown again.
    counted.flags &= ~(ListLevel::kShownHere | ListLevel::kShown | ListLevel::kSkipped);
  }

  const bool numbered = IsNumbered(use->numberFormat);
  if (use->numberFormat == ListLevel::kNone) {
    // This also drops a restart flag set just above, since no label remains to restart.
    ResetListPart(p);
  } else {
    // The list part counts levels from 1.
    le::PutU16(p, listpart::kLevel, static_cast<std::uint16_t>(ilvl + 1));
    p[listpart::kSuffix] = use->suffix;
  }
  if (numbered) {
    le::PutU16(p, listpart::kPrefixAtom, AtomOf(importer, use->prefix));
    le::PutU16(p, listpart::kSuffixAtom, AtomOf(importer, use->suffixText));
    PutBefore(p, use->before);
    PutAfter(p, use->after);
    // A new number at this level ends whatever stood at it or deeper in the path, while shallower
    // entries stay as possible parents.
    for (std::size_t k = ilvl; k < 9; ++k) s.levelPath[k] = {};
    // The entry points into the list tables, so these must not be moved until ResetNumberingRuns
    // clears the path.
    s.levelPath[ilvl] = {static_cast<std::uint32_t>(list.id) + 1u, use};
    if (use->flags & ListLevel::kHigherBefore) {
      p[listpart::kFlags] |= listpart::kHigherNumbers;
      // Styles have no paragraph above them to measure against and keep the prefix found when the
      // level was analysed.
      if (!styleMode && level > 0) RecomputePrefix(importer, list, *use, usesOverride);
      else if (le::U16(p, listpart::kPrefixAtom)) PutBefore(p, 0);
    } else {
      // The first level of a list whose deeper levels show higher numbers gets the flag too, so
      // the whole list is treated alike.
      if (level == 0 && (list.flags & AbstractList::kHigherNumbers)) p[listpart::kFlags] |= listpart::kHigherNumbers;
      if (le::U16(p, listpart::kPrefixAtom)) PutBefore(p, 0);
    }
    if (le::U16(p, listpart::kSuffixAtom)) PutAfter(p, 0);
    // Exactly one of the two flags is set on a numbered level.
    if (!(p[listpart::kFlags] & listpart::kHigherNumbers)) p[listpart::kFlags] |= listpart::kOwnNumberOnly;
  }

  // A level that was jumped over counts as shown: a list begun at level 2 and then used at level 1
  // with start 1 gives 2 there.
  if ((counted.flags & ListLevel::kSkipped) && numbered) counted.flags |= ListLevel::kShown;
  for (std::size_t k = ilvl; k < 9; ++k) list.levels[k].flags &= ~ListLevel::kSkipped;
  // The marker is consumed here. A level with restartLevel 2 restarts after marker 1 or 2, while
  // one with restartLevel 1 counts on after marker 2.
  if (level > 0 && counted.restartMarker != 0) {
    const std::int32_t marker = counted.restartMarker;
    counted.restartMarker = 0;
    if (counted.restartLevel != 0 && counted.restartLevel >= marker) {
      counted.counter = use->start;
      // Undoes the step for skipped levels above, so the restarted level shows its start and not
      // the number after it.
      counted.flags &= ~ListLevel::kShown;
      p[listpart::kFlags] |= listpart::kRestart;
    }
  }
  if (applyLevelParagraphProperties) ApplyParagraphProperties(importer.m_paragraphFormat, use->paragraphTokens);
  // Must come before the walk, because SetListBullet reads the label's size from the character
  // format. The caller puts the paragraph's own format back.
  ApplyRunProperties(importer.m_characterFormat, use->runTokens, styleMode);

  constexpr std::uint32_t kListApplied = 0x20;
  // With the flag already set the text is not walked again, so the counter does not step twice.
  if (!(importer.m_stateFlags & kListApplied)) WalkLevelText(importer, list, counted, *use);

  const bool labelled = le::U16(p, listpart::kKind) >= listpart::kDecimalKind;
  if (styleMode) {
    if (labelled && !(p[listpart::kFlags] & listpart::kRestart)) p[listpart::kFlags] |= listpart::kContinue;
    // Resolving a style has moved the shared counters; they go back so that the style uses up no
    // number.
    ResetListCounters(importer);
  } else if (labelled) {
    ApplyNumberingRun(importer, list, counted, *use);
  }
  return true;
}

}  // namespace

// Brings every counter back to its start and forgets which levels were used. Levels, texts and run
// history stay.
void ResetListCounters(CWpxImporter& importer) {
  NumberingState& s = importer.m_numbering;
  const auto reset = [](ListLevel& level) {
    level.counter = level.start;
    level.restartMarker = 0;
    level.flags &= ~ListLevel::kCounterState;
  };
  for (ListInstance& instance : s.instances) {
    for (ListLevel& level : instance.overrideLevels) reset(level);
    // Lets each start override take effect again.
    for (LevelOverride& o : instance.overrides) o.flags &= ~LevelOverride::kStartApplied;
  }
  for (AbstractList& list : s.abstractLists) {
    for (ListLevel& level : list.levels) reset(level);
    list.flags &= ~AbstractList::kUsed;
    // -1 means no level used yet, so the loops that begin at lastLevel + 1 or end at deepestLevel
    // work without a special case.
    list.deepestLevel = list.lastLevel = -1;
    list.levelPointers.fill(nullptr);
  }
  s.currentList = nullptr;
  s.currentInstance = nullptr;
  s.currentOverride = nullptr;
  s.currentLevel = nullptr;
}

// Clears run history and level path only; the counters belong to ResetListCounters.
void ResetNumberingRuns(CWpxImporter& importer) {
  NumberingState& s = importer.m_numbering;
  for (auto& set : s.runs)
    for (auto& level : set) level.fill(NumberingRun{});
  s.levelPath.fill({});
}

// Rebuilds the text without deeper placeholders and finds where the own number stands and what
// surrounds it. "(%1)" at level 0 gives ownPosition 2, before "(" and after ")", with prefix and
// suffixText left empty.
void AnalyseLevelText(ListLevel& level) {
  if (level.numberFormat == ListLevel::kBullet) {
    level.counter = level.start;
    return;
  }
  // Numbered levels begin at 1 or higher; a bullet keeps its start as read.
  level.start = std::max(level.start, 1);
  if (level.text.empty()) {
    level.counter = level.start;
    return;
  }
  const std::int32_t own = level.levelIndex;
  std::u16string out;
  bool ownSeen = false, anyPlaceholder = false;
  const std::u16string& text = level.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsPlaceholder(text, i)) {
      out.push_back(text[i]);
      continue;
    }
    const std::int32_t n = PlaceholderLevel(text, i);
    ++i;
    if (n > own) continue;  // a deeper level's number is not shown here
    anyPlaceholder = true;
    if (ownSeen) {
      level.flags |= ListLevel::kMoreAfter;
      // ownPosition counts from 1 and a placeholder takes two units, so this is the unit right
      // behind the own number. For "%2.%1" at level 1 it is "."; for "%2%1" nothing is there yet,
      // and the "%" about to be appended is used.
      const std::size_t right = level.ownPosition - 1 + 2;
      level.after = right < out.size() ? out[right] : u'%';
    } else if (n < own) {
      level.flags |= ListLevel::kHigherBefore;
    } else {
      ownSeen = true;
      level.ownPosition = static_cast<std::uint32_t>(out.size()) + 1;
      // With a higher number in front, the text before the own number is no plain prefix;
      // DeriveLevelSeparators works out that case.
      if (!out.empty() && !(level.flags & ListLevel::kHigherBefore)) {
        level.before = out.back();
        if (out.size() >= 2) level.prefix = out;
      }
    }
    out.push_back(u'%');
    out.push_back(text[i]);
  }
  level.text = out;
  if (ownSeen && !(level.flags & ListLevel::kMoreAfter)) {
    const std::size_t from = level.ownPosition - 1 + 2;
    if (from < out.size()) {
      level.after = out[from];
      // A suffix string is kept only when one character cannot hold it.
      if (out.size() - from > 1) level.suffixText = out.substr(from);
    }
  }
  if (!ownSeen) {
    // Keeps the rule that kHigherBefore implies a non-zero ownPosition.
    level.flags &= ~ListLevel::kHigherBefore;
    // A text that shows no number is a bullet, unless the level shows none at all.
    if (!anyPlaceholder && level.numberFormat != ListLevel::kNone) {
      level.numberFormat = ListLevel::kBullet;
      level.flags &= ~ListLevel::kLegal;
    }
  }
  level.counter = level.start;
}

// Finds what a level puts between the parent's label and its own number. It needs the positions
// and flags from AnalyseLevelText for all levels of the list.
void DeriveLevelSeparators(CWpxImporter&, AbstractList& list) {
  for (std::size_t k = 1; k < 9; ++k) {
    const ListLevel& previous = list.levels[k - 1];
    ListLevel& level = list.levels[k];
    if (previous.ownPosition == 0 || !(level.flags & ListLevel::kHigherBefore) || level.ownPosition == 0) continue;
    // Set even if no separator is found below, as the list does show higher numbers.
    list.flags |= AbstractList::kHigherNumbers;
    // a runs from the parent's own number to the end of its text, and b is all that stands before
    // this level's number. For "%1." and "%1.-%2" they are "%1." and "%1.-".
    const std::u16string a = previous.text.substr(previous.ownPosition - 1);
    const std::u16string b = level.text.substr(0, level.ownPosition - 1);
    if (b.empty() || b.size() < a.size()) continue;
    // One flag for each 16-bit unit keeps the search linear however long the texts are.
    std::vector<bool> inA(0x10000, false);
    for (char16_t c : a) inA[c] = true;
    std::size_t cut = b.size();
    while (cut > 0 && !inA[b[cut - 1]]) --cut;
    if (cut == 0) continue;
    // Now the index of the last unit of b that also occurs in a; what follows it is new at this
    // level. In the example that is the "." at 2, which leaves "-".
    --cut;
    const std::u16string rest = WithoutPlaceholders(b.substr(cut + 1));
    if (rest.empty()) continue;
    level.before = rest.back();
    if (rest.size() > 1) level.prefix = rest;
  }
}

// Uses the font and size chosen for the label, so it must run after SelectFontForChar and before
// the paragraph's format is restored.
void SetListBullet(CWpxImporter& importer, char16_t ch) {
  ListPart& p = importer.m_numbering.listPart;
  le::PutU16(p, listpart::kKind, listpart::kBulletKind);
  p[listpart::kBulletByte] = 183;
  const std::uint32_t labelSize = importer.m_characterFormat.size;
  // -1 says the bullet is as large as the paragraph's text. Otherwise the size is stored times
  // ten, so 24 becomes 240, with a cap that keeps it positive in 16 bits.
  std::int16_t size = -1;
  if (labelSize != importer.m_numbering.paragraphFontSize)
    size = static_cast<std::int16_t>(std::min<std::uint32_t>(labelSize * 10, 0x7FFF));
  le::PutU16(p, listpart::kBulletSize, static_cast<std::uint16_t>(size));
  // Leaves out controls, the space, lone surrogates and the code points that are no characters;
  // for these the Symbol bullet 0xB7 stands in.
  const bool showable = (ch >= 0x21 && ch <= 0xD7FF) || (ch >= 0xE000 && ch <= 0xFDCF) || (ch >= 0xFDF0 && ch <= 0xFFFD);
  std::u16string face = u"Symbol";
  char16_t bullet = 0xB7;
  const std::uint32_t font = importer.m_fontSelection.font;
  if (showable && font < importer.m_fontFaces.size()) {
    const FontRecord& record = importer.m_fontFaces[font];
    bullet = ch;
    if (record.Charset() == 2) {
      // Charset 2 is the symbol charset, whose characters often come in the private range: 0xF0B7
      // becomes 0xB7. Others above 0xFF have no place in such a font and become a space.
      if (ch >= 0xF020 && ch <= 0xF0FF) bullet = static_cast<char16_t>(ch - 0xF000);
      else if (ch > 0xFF) bullet = u' ';
    }
    // A face that is empty or fills all 32 units is not used; the bullet falls back to 0xB7 in
    // Symbol.
    if (record.face.empty() || record.face.size() == 32) bullet = 0xB7;
    else face = record.face;
  }
  if (IsSymbolFace(face)) p[listpart::kBulletByte] = static_cast<std::uint8_t>(bullet);
  le::PutU16(p, listpart::kBullet, bullet);
  le::PutU16(p, listpart::kBulletFont, AtomOf(importer, face));
}

// Works out the label with the paragraph's character format as its base, then restores that format
// and font selection, so that only the list part, the counters and any requested paragraph
// properties remain changed.
void ApplyNumberingToParagraph(CWpxImporter& importer, bool applyLevelParagraphProperties) {
  NumberingState& s = importer.m_numbering;
  const CharacterFormat saved = importer.m_characterFormat;
  const FontSelection savedSelection = importer.m_fontSelection;
  // The label's size is measured against the paragraph's.
  s.paragraphFontSize = saved.size;
  ResetListPart(s.listPart);
  // The theme fonts are cleared so that the paragraph's own do not carry over into the label.
  importer.m_characterFormat.themeFonts.fill(-1);
  const bool resolved = ResolveLevel(importer, applyLevelParagraphProperties);
  // When a style did resolve, ResolveLevel has already reset the counters.
  if (!resolved && (importer.m_stateFlags & kReadingStyles)) ResetListCounters(importer);
  importer.m_characterFormat = saved;
  importer.m_fontSelection = savedSelection;
  ListPart& p = s.listPart;
  // A level with a suffix character but no label has nothing for the suffix to follow in the list
  // part, so the character goes into the story as text. This comes after the restore and so uses
  // the paragraph's format.
  if (le::U16(p, listpart::kKind) == listpart::kNoLabel && p[listpart::kSuffix] > 1 &&
      !(importer.m_stateFlags & (kReadingStyles | kStoryEnded))) {
    const char16_t suffix = p[listpart::kSuffix];
    SelectFontForChar(importer, suffix);
    if (IsTextAccepted(importer)) importer.m_story->m_text.push_back(suffix);
  }
  // Only a labelled paragraph counts as numbered for its tab stops.
  if (le::U16(p, listpart::kKind) != listpart::kNoLabel) importer.m_stateFlags |= 0x20;
}

}  // namespace ql
