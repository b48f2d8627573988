// Numbering.h - list numbering on export: the host's per-paragraph list settings become
// shared lists of nine levels, instances of them and per-instance level overrides, as the
// styles part and the story writer meet list styles and list paragraphs; and the
// ST_NumberFormat names of the host's number formats.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ql {

struct ExportStyleRecord;

// 2 "bullet", 3 "decimal", 4 "lowerLetter", 5 "upperLetter", 6 "upperRoman",
// 7 "lowerRoman", any other value "none".
std::u16string NumberFormatName(std::int32_t format);

// What the caller hands BuildNumbering for one style or paragraph.
struct ListSource {
  const ExportStyleRecord* style = nullptr;  // null for a paragraph
  std::array<std::uint8_t, 109> paragraph{};  // the expanded paragraph format
  std::array<std::uint8_t, 130> character{};  // the character format of the list text
  bool hasCharacter = false;
  std::uint32_t styleIndex = 0;  // + 1; 0 for a paragraph
  std::uint32_t fontId = 0;
  std::uint32_t textColor = 0xFF000000, backgroundColor = 0xFF000000;
  // The string list prefix, suffix and bullet-font indexes name: the document's strings for
  // a style, the block's for a paragraph.
  std::vector<std::u16string> strings;
};

struct ExportListLevel {
  static constexpr std::uint32_t kDefined = 1, kStyleLinked = 2, kRestart = 4, kCumulative = 8, kNamedBullet = 128;
  static constexpr std::int32_t kNoSize = static_cast<std::int32_t>(0x80000000u);

  std::uint16_t format = 0;
  std::uint32_t level = 0;
  std::uint32_t value = 0;
  std::int32_t size = kNoSize;
  std::uint32_t prefixId = 0, suffixId = 0;
  std::int32_t left = 0, first = 0;
  std::uint32_t styleIndex = 0;
  std::uint32_t flags = 0;
  // From the source.
  std::uint8_t separator = 0;
  std::uint32_t fontId = 0;
  std::uint32_t textColor = 0xFF000000, backgroundColor = 0xFF000000;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0, underline = 0, strike = 0;
  std::uint16_t startNumber = 0;
  std::uint16_t prefixChar = 0, suffixChar = 0, prefixText = 0, suffixText = 0;
  std::uint16_t bulletFullChar = 0, bulletFont = 0;
  std::int32_t sourceLeft = 0, sourceFirst = 0;
};

struct ExportList {
  static constexpr std::uint32_t kCumulativeTexts = 1, kMultiLevel = 2, kBullet = 4;
  std::array<ExportListLevel, 9> levels{};
  std::uint32_t firstNumId = 0, lastNumId = 0;
  std::uint32_t flags = 0;
};

struct ExportNum {
  std::uint32_t list = 0;  // 1-based
  std::uint32_t overrideCount = 0;
  std::vector<ExportListLevel> overrides;  // nine, made with the first override
};

struct ListCounterSet {
  std::array<std::array<std::uint32_t, 8>, 9> counters{};
  std::array<std::uint32_t, 9> lastNumId{};
  std::array<std::uint8_t, 9> skipped{};
  std::uint32_t lastLevel = 0;
};

// The candidate level of a source; false when the source is no list (or a numbered list at
// level 10 or more).
bool BuildListLevel(ExportListLevel* out, const ListSource& source, std::uint32_t symbolFont);
bool LevelsEqual(const ExportListLevel& candidate, const ExportListLevel& existing);
// The numbered (decimal, "%k.") or bullet template of a new list.
void InitNumberedTemplate(ExportList* list);
void InitBulletTemplate(ExportList* list, std::uint32_t symbolFont);

}  // namespace ql
