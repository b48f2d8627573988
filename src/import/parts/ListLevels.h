// ListLevels.h - the list model the numbering part is read into (abstract lists with their
// nine levels, list instances with their overrides) and the counting that turns a paragraph's
// numId and ilvl into the host's list part: counters, restarts, continued runs and labels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "import/core/PropertyTokens.h"

namespace ql {

class CWpxImporter;

struct ListLevel {
  static constexpr std::uint32_t kLegal = 0x2;
  static constexpr std::uint32_t kShownHere = 0x10;     // number shown in this paragraph
  static constexpr std::uint32_t kShown = 0x20;         // the next use increments the counter
  static constexpr std::uint32_t kSkipped = 0x80;       // the list started deeper
  static constexpr std::uint32_t kHigherBefore = 0x200; // higher-level numbers before the own one
  static constexpr std::uint32_t kMoreAfter = 0x400;    // further numbers after the own one
  static constexpr std::uint32_t kUndefined = 0x800;    // no w:lvl read for it yet
  static constexpr std::uint32_t kOverrideLevel = 0x1000;
  static constexpr std::uint32_t kCounterState = 0x1F0;

  static constexpr std::int32_t kBullet = 5, kDecimal = 13, kLowerLetter = 46, kLowerRoman = 47, kNone = 48,
                                kUpperLetter = 60, kUpperRoman = 61;

  std::int32_t levelIndex = 0;
  std::int32_t start = 1;
  std::int32_t numberFormat = kDecimal;
  std::int32_t restartLevel = 0;  // 1-based level after which this one restarts; 0 never
  std::uint8_t suffix = 9;        // 9 TAB, 32 blank, 1 nothing
  PropertyTokenList paragraphTokens;
  PropertyTokenList runTokens;
  std::uint32_t flags = 0;
  std::u16string text;            // w:lvlText without the placeholders of deeper levels
  std::uint32_t ownPosition = 0;  // of the own placeholder + 1; 0 none
  // The texts before and after the own placeholder when longer than one character; they
  // become string ids of the table the list part is written for.
  std::u16string prefix;
  std::u16string suffixText;
  char16_t before = 0;
  char16_t after = 0;
  std::int32_t counter = 0;
  std::int32_t restartMarker = 0;  // 1-based highest level used since this one; 0 none
  const ListLevel* overrideLink = nullptr;
};

struct AbstractList {
  static constexpr std::uint32_t kUsed = 0x1, kHigherNumbers = 0x2, kHasLevels = 0x4, kCompleted = 0x8;

  std::int32_t id = 0;
  std::uint32_t templateCode = 0;
  std::array<ListLevel, 9> levels;
  std::uint32_t flags = 0;
  std::int32_t deepestLevel = -1;
  std::int32_t lastLevel = -1;
  std::array<const ListLevel*, 9> levelPointers{};  // override level used at each level

  explicit AbstractList(std::int32_t listId = 0) : id(listId) {
    for (std::int32_t k = 0; k < 9; ++k) {
      ListLevel& level = levels[static_cast<std::size_t>(k)];
      level.levelIndex = k;
      level.restartLevel = k;
      level.flags = ListLevel::kUndefined;
    }
  }
};

struct LevelOverride {
  static constexpr std::uint32_t kStartGiven = 0x1, kStartApplied = 0x2;
  std::int32_t level = 0;
  std::uint32_t overrideLevel = 0;  // 1-based into the instance's override levels; 0 none
  std::int32_t startOverride = 1;
  std::uint32_t flags = 0;
};

struct ListInstance {
  std::int32_t id = 0;
  std::int32_t abstractId = 0;
  std::int32_t abstractIndex = -1;  // into the abstract lists; -1 none
  std::vector<ListLevel> overrideLevels;
  std::vector<LevelOverride> overrides;  // sorted by level
};

// One run of continued numbers at one level and label kind.
struct NumberingRun {
  static constexpr std::uint32_t kNoList = 0xFFFFFFFFu;
  std::uint32_t list = kNoList;  // abstract list id + 1; 0 cleared
  std::uint16_t last = 0;        // 0 none
  std::uint16_t first = 0;
};

// The host paragraph format's list part (its bytes 20 to 51), little-endian.
using ListPart = std::array<std::uint8_t, 32>;
namespace listpart {
inline constexpr std::size_t kKind = 0, kLevel = 2, kSuffix = 4, kFlags = 5, kNumber = 7, kBefore = 9, kAfter = 11,
                             kBulletByte = 13, kBulletSize = 14, kPrefixAtom = 16, kSuffixAtom = 18, kBullet = 20,
                             kBulletFont = 22, kColor = 24, kBackground = 28;
inline constexpr std::uint16_t kNoLabel = 1, kBulletKind = 2, kDecimalKind = 3, kLowerLetterKind = 4,
                               kUpperLetterKind = 5, kUpperRomanKind = 6, kLowerRomanKind = 7;
inline constexpr std::uint8_t kRestart = 0x1, kContinue = 0x2, kOwnNumberOnly = 0x4, kHigherNumbers = 0x8;
// The bytes the paragraph format takes; the two colour words are the paragraph's own.
inline constexpr std::size_t kCopiedBytes = 24;
}  // namespace listpart

// Everything the numbering keeps in the importer: the tables of the numbering part, the
// elements being read, the counting state and the list part of the current paragraph.
struct NumberingState {
  std::vector<AbstractList> abstractLists;  // sorted by id once the part is read
  std::vector<ListInstance> instances;      // sorted by id once the part is read
  std::unordered_set<std::int32_t> abstractIds, instanceIds;  // the ids met while reading
  AbstractList* currentList = nullptr;
  ListInstance* currentInstance = nullptr;
  LevelOverride* currentOverride = nullptr;
  ListLevel* currentLevel = nullptr;

  // Runs by set (0 levels that show higher-level numbers, 1 the others), level and kind.
  std::array<std::array<std::array<NumberingRun, 8>, 9>, 2> runs{};
  struct PathEntry {
    std::uint32_t list = 0;
    const ListLevel* level = nullptr;
  };
  std::array<PathEntry, 9> levelPath{};
  ListPart listPart = NoLabel();
  std::uint32_t paragraphFontSize = 0;  // half-points, of the paragraph being numbered

  // The list part with no label: kind 1 and the two colour words.
  static constexpr ListPart NoLabel() {
    ListPart p{};
    p[listpart::kKind] = 1;
    p[listpart::kColor + 3] = 0x40;
    p[listpart::kBackground + 3] = 0x50;
    return p;
  }
};

inline void ResetListPart(ListPart& part) { part = NumberingState::NoLabel(); }
// The counters, restart markers and counter flags of every level back to their starts, the
// overrides' start-applied flags cleared and the elements being read forgotten.
void ResetListCounters(CWpxImporter& importer);
// Every numbering run to no list with no numbers, and an empty level path.
void ResetNumberingRuns(CWpxImporter& importer);
// The end of a w:lvl: placeholders, separators and the counter of the level read.
void AnalyseLevelText(ListLevel& level);
// The separators between a parent's number and a level's own number, from the level texts.
void DeriveLevelSeparators(CWpxImporter& importer, AbstractList& list);
// The list part of the current paragraph (or, in style mode, the current style) from its
// numId and ilvl; with applyLevelParagraphProperties the level's w:pPr goes onto the
// paragraph format. Sets state bit 0x20.
void ApplyNumberingToParagraph(CWpxImporter& importer, bool applyLevelParagraphProperties);
// A bullet label showing ch in the font the selection chose for it.
void SetListBullet(CWpxImporter& importer, char16_t ch);

}  // namespace ql
