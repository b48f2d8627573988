// NumberingPart.cpp - lists on export: each list style and list paragraph gets a candidate
// level, shared with an equal level of an existing list or instance where one is found,
// else placed in a free level, an instance override or a new list, with running counters so
// that numbers go on; then "/word/numbering.xml" from the lists and instances.
#include "export/core/CWpxExporter.h"
#include "export/core/Numbering.h"

#include <algorithm>

#include "export/core/PropertyWriters.h"
#include "export/core/StyleNames.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetInt;

// The list fields of the paragraph-format extension, at 20 in the expanded format.
constexpr std::size_t kExt = 20;
// Byte offsets of the two signed indents in the expanded paragraph format. They lie before the
// extension, so kExt is not added to them.
constexpr std::size_t kLeft = 2, kFirst = 6;

// Reads two bytes, low byte first: 0x68 then 0x01 gives 0x0168, which is 360. The caller keeps at
// + 1 below 109, since nothing is checked here.
std::uint16_t U16(const std::array<std::uint8_t, 109>& p, std::size_t at) { return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8); }
std::int16_t I16(const std::array<std::uint8_t, 109>& p, std::size_t at) { return static_cast<std::int16_t>(U16(p, at)); }

// Weights are compared as bold or not bold, so 400 and 500 count as equal to a level, while 600
// and 700 do not.
bool Bold(const ExportListLevel& l) { return l.weight >= 700; }

}  // namespace

// Reads one source into a local level and copies it to *out at the very end, so a false return
// leaves *out untouched. The left and first indents that get written are not set here;
// BuildNumbering adds them when it stores the level.
bool BuildListLevel(ExportListLevel* out, const ListSource& s, std::uint32_t symbolFont) {
  const auto& p = s.paragraph;
  const std::uint16_t kind = U16(p, kExt + 0);
  // Kinds 2 to 7 are the list formats that NumberFormatName can name; every other kind means the
  // source is no list.
  if (kind < 2 || kind > 7) return false;
  ExportListLevel l;
  l.separator = p[kExt + 4];
  l.fontId = s.fontId;
  l.textColor = s.textColor;
  l.backgroundColor = s.backgroundColor;
  l.startNumber = U16(p, kExt + 7);
  l.prefixChar = U16(p, kExt + 9);
  l.suffixChar = U16(p, kExt + 11);
  l.prefixText = U16(p, kExt + 16);
  l.suffixText = U16(p, kExt + 18);
  l.bulletFullChar = U16(p, kExt + 20);
  l.bulletFont = U16(p, kExt + 22);
  l.sourceLeft = I16(p, kLeft);
  l.sourceFirst = I16(p, kFirst);
  std::int16_t height = 0;
  if (s.hasCharacter) {
    height = static_cast<std::int16_t>(s.character[0] | s.character[1] << 8);
    l.weight = static_cast<std::uint16_t>(s.character[8] | s.character[9] << 8);
    l.italic = s.character[10];
    l.underline = s.character[11];
    l.strike = s.character[12];
  }
  // A negative height in twentieths of a point becomes half-points, rounded and at least 1: -240
  // gives 245 / 10 = 24, which is 12 points. Zero, a positive height or no character format gives
  // 24.
  l.size = height < 0 ? std::max((5 - height) / 10, 1) : 24;
  if (s.style != nullptr) {
    l.flags |= ExportListLevel::kStyleLinked;
    l.styleIndex = s.styleIndex;
  }
  const std::uint8_t flags = p[kExt + 5];
  if (kind == 2) {
    l.format = 2;
    const std::uint8_t bullet = p[kExt + 13];
    // The bullet byte moves into the symbol range, so 0xA7 becomes 0xF0A7; a zero byte selects
    // 0xF0B7.
    l.value = bullet != 0 ? 0xF000u + bullet : 0xF0B7u;
    l.fontId = symbolFont;
    const std::int16_t bulletSize = I16(p, kExt + 14);
    // A positive bullet size replaces the text size by the same rounding: 200 gives 205 / 10 = 20,
    // and 3 is raised from 0 to 1.
    if (bulletSize > 0) l.size = std::max((bulletSize + 5) / 10, 1);
    // A bullet with its own character and font is just marked here. Resolving the font needs the
    // string list and the font table, which BuildNumbering has.
    if (l.bulletFullChar != 0 && l.bulletFont != 0) l.flags |= ExportListLevel::kNamedBullet;
  } else {
    l.format = kind;
    if (flags & 0x1) l.flags |= ExportListLevel::kRestart;
    if (flags & 0x8) l.flags |= ExportListLevel::kCumulative;
  }
  const std::uint16_t level = U16(p, kExt + 2);
  // Source levels 1 to 9 map to 0 to 8, and 0 shares level 0 with 1. A deeper bullet is held at 8,
  // whereas a deeper numbered level is refused.
  if (level == 0) l.level = 0;
  else if (level <= 9) l.level = level - 1u;
  else if (kind == 2) l.level = 8;
  else return false;
  *out = l;
  return true;
}

// Compares how two levels look, not where their numbers stand: for numbered levels the running
// value is left out. An existing level without kDefined is a free template slot and equals
// nothing, which is what makes BuildNumbering fill it instead of sharing it.
bool LevelsEqual(const ExportListLevel& c, const ExportListLevel& e) {
  if (!(e.flags & ExportListLevel::kDefined) || e.level != c.level) return false;
  // Indents count only with separator 9, the tab. With any other separator, two levels that differ
  // just in their indents are equal and share one definition.
  const bool indents = c.separator != 9 || (c.sourceLeft == e.sourceLeft && c.sourceFirst == e.sourceFirst);
  const bool colours = c.textColor == e.textColor && c.backgroundColor == e.backgroundColor;
  // A bullet is matched on character, font, size and weight; italic, underline, strike, prefix and
  // suffix are ignored, as the writer gives bullets fixed values for the first three.
  if (c.format == 2)
    return e.format == 2 && c.value == e.value && c.fontId == e.fontId && c.size == e.size && c.separator == e.separator &&
           indents && colours && Bold(c) == Bold(e);
  // The font is not part of this comparison, so numbered levels that differ in font alone are
  // shared. The mask 7 keeps the underline bits that WriteNumberingLevel reads.
  return c.format == e.format && c.size == e.size && c.prefixId == e.prefixId && c.suffixId == e.suffixId &&
         c.separator == e.separator && indents && colours && Bold(c) == Bold(e) && (c.italic != 0) == (e.italic != 0) &&
         (c.strike != 0) == (e.strike != 0) && (c.underline & 7) == (e.underline & 7);
}

// Fills nine levels indented by 360 more each, from 360 at level 0 to 3240 at level 8, with a
// hanging first line of 360. kDefined stays clear, so each slot remains free until a real level
// takes it.
void InitNumberedTemplate(ExportList* list) {
  for (std::uint32_t k = 0; k < 9; ++k) {
    ExportListLevel l;
    l.level = k;
    l.left = static_cast<std::int32_t>(360 * (k + 1));
    l.first = -360;
    l.format = 3;
    l.value = 1;
    // String ids are 1-based, so this names the first entry of the exporter's string table; that
    // entry must be the wanted suffix before lists are written.
    l.suffixId = 1;
    list->levels[k] = l;
  }
}

// Also sets kBullet on the list, which the search for a reusable bullet list and the level writer
// both test.
void InitBulletTemplate(ExportList* list, std::uint32_t symbolFont) {
  list->flags |= ExportList::kBullet;
  for (std::uint32_t k = 0; k < 9; ++k) {
    ExportListLevel l;
    l.level = k;
    l.left = static_cast<std::int32_t>(360 * (k + 1));
    l.first = -360;
    l.format = 2;
    l.value = 0xF0B7;
    l.fontId = symbolFont;
    list->levels[k] = l;
  }
}

// Turns m_listSource into an instance number and a level, left in m_numId and m_ilvl and, for a
// style, in its record. Lists and instances belong to the root exporter, while the counters and
// m_firstReusableList belong to this one. m_paragraphFormat must hold the same paragraph or style,
// because the written indents come from there.
void CWpxExporter::BuildNumbering() {
  CWpxExporter& root = *m_root;
  auto& lists = root.m_lists;
  auto& nums = root.m_nums;
  const ListSource& src = m_listSource;
  ExportListLevel L;
  std::uint32_t result = 0;
  std::uint32_t level = 0;
  bool numbered = false, built = false;
  const std::int32_t pLeft = I16(m_paragraphFormat, kLeft), pFirst = I16(m_paragraphFormat, kFirst);
  auto withIndents = [&](ExportListLevel l) {
    l.left = pLeft;
    l.first = pFirst;
    return l;
  };
  auto newList = [&](const ExportList* copyFrom, ListCounterSet& C) {
    const std::uint32_t numId = static_cast<std::uint32_t>(nums.size() + 1);
    // The instance is added before its list, so lists.size() + 1 is the 1-based number that the
    // list gets a few lines below. Both vectors may move their elements here, so references into
    // them are not used after a call to newList.
    nums.push_back({static_cast<std::uint32_t>(lists.size() + 1), 0, {}});
    ExportList list;
    list.firstNumId = list.lastNumId = numId;
    if (L.format == 2) InitBulletTemplate(&list, root.m_symbolFont);
    else InitNumberedTemplate(&list);
    // kMultiLevel decides whether nine levels or just level 0 are written; without it a list used
    // at level 2 would lose that level's definition.
    if (L.flags & ExportListLevel::kCumulative) list.flags |= ExportList::kCumulativeTexts | ExportList::kMultiLevel;
    else if (L.level > 0) list.flags |= ExportList::kMultiLevel;
    // A list that breaks away from another takes over its outer levels, so that numbers shown
    // together with them stay right.
    if (copyFrom != nullptr && !(L.flags & ExportListLevel::kStyleLinked))
      for (std::uint32_t k = 0; k < L.level; ++k) {
        list.levels[k] = copyFrom->levels[k];
        const std::uint16_t f = list.levels[k].format;
        // The outer level starts at the number it has reached: if level 0 stood at 3, the new list
        // starts level 0 at 3. Counters hold formats 0 to 7, hence the bound, and an unused
        // counter gives 1.
        list.levels[k].value = std::max<std::uint32_t>(f < 8 ? C.counters[k][f] : 0, 1);
      }
    list.levels[L.level] = withIndents(L);
    lists.push_back(list);
    // Moves the reuse limit past the style's list, so later paragraphs don't add levels to it.
    if (L.flags & ExportListLevel::kStyleLinked) m_firstReusableList = static_cast<std::uint32_t>(lists.size());
    return numId;
  };

  if (BuildListLevel(&L, src, root.m_symbolFont)) {
    built = true;
    level = L.level;
    // Cumulative and plain numbering keep separate counters and last instances, so a paragraph of
    // one kind doesn't advance the other.
    ListCounterSet& C = m_listCounters[(L.flags & ExportListLevel::kCumulative) ? 1 : 0];
    bool failed = false;
    if (L.flags & ExportListLevel::kNamedBullet) {
      const std::vector<std::u16string>& strings = src.strings;
      const std::uint32_t i = L.bulletFont;
      // The font index is 1-based. An index outside the strings fails the whole source: it ends
      // with instance 0, though its level is still reported.
      if (i == 0 || i > strings.size()) {
        failed = true;
      } else {
        const std::uint32_t id = RegisterFont(strings[i - 1], 0, 0);
        if (id != 0 && id <= root.m_fonts.size() && L.format == 2) {
          std::uint32_t c = L.bulletFullChar;
          // Charset 2 is the symbol charset, whose characters sit at 0xF020 to 0xF0FF. So 0xA7
          // becomes 0xF0A7, 0xF0B7 stays, and other characters from 0x100 up become 0.
          if (root.m_fonts[id - 1].charset == 2 && (c < 0xF020 || c > 0xF0FF)) {
            if (c >= 0x20 && c <= 0xFF) c = 0xF000 + c;
            else if (c >= 0x100) c = 0;
          }
          L.value = c;
          L.fontId = id;
        }
        // The mark has done its work and is cleared, so it isn't stored with the level. If no font
        // was registered, the symbol font and bullet chosen by BuildListLevel remain.
        L.flags &= ~ExportListLevel::kNamedBullet;
      }
    }
    if (!failed) {
      if (L.format != 2) {
        numbered = true;
        const std::vector<std::u16string>& strings = src.strings;
        // An index names a string, 1-based; index 0 falls back to the single character, where 0
        // and 1 mean none. An index past the strings gives id 0, an empty text.
        auto text = [&](std::uint16_t index, std::uint16_t character) -> std::uint32_t {
          if (index == 0) return character >= 2 ? root.m_strings.Add(std::u16string(1, static_cast<char16_t>(character))) : 0;
          if (index <= strings.size()) return root.m_strings.Add(strings[index - 1]);
          return 0;
        };
        L.prefixId = text(L.prefixText, L.prefixChar);
        L.suffixId = text(L.suffixText, L.suffixChar);
        if (!(L.flags & ExportListLevel::kStyleLinked)) {
          std::uint32_t& counter = C.counters[L.level][L.format];
          // With start number 5, the first paragraph gets 5 and the next 6; a restart goes back to
          // the start number. Styles skip this step, keep value 0 and are written with start 1.
          const std::uint32_t v = (L.flags & ExportListLevel::kRestart) ? L.startNumber
                                  : counter != 0                         ? counter + 1
                                                                         : L.startNumber;
          counter = v;
          L.value = v;
          // Clearing the deeper counters makes the next sub-item begin at its own start number
          // again.
          for (std::uint32_t k = L.level + 1; k < 9; ++k) C.counters[k].fill(0);
        }
      }
      // Set before the level is stored, so that its slot counts as taken from then on.
      L.flags |= ExportListLevel::kDefined;
      const bool reusable = lists.size() > m_firstReusableList;
      if (numbered) {
        // The instance last used at this level or at one above it; 0 means that no numbered
        // paragraph has come yet.
        const std::uint32_t p = C.lastNumId[L.level];
        if (p == 0 || p > nums.size() || (L.flags & ExportListLevel::kStyleLinked) || !reusable) {
          result = newList(nullptr, C);
        } else {
          ExportNum& num = nums[p - 1];
          ExportList& A = lists[num.list - 1];
          // A restart, or the first use of a level that was jumped over, can't go on in the old
          // list and gets a new one with the outer levels copied.
          if ((L.flags & ExportListLevel::kRestart) || C.skipped[L.level]) {
            const ExportList copy = A;
            result = newList(&copy, C);
          } else {
            ExportListLevel& S = A.levels[L.level];
            // The instance's own override, where there is one, hides the shared level, so it is
            // what the candidate must match to go on with instance p.
            const ExportListLevel* O = num.overrideCount && num.overrides.size() == 9 &&
                                               (num.overrides[L.level].flags & ExportListLevel::kDefined)
                                           ? &num.overrides[L.level]
                                           : nullptr;
            // A free slot takes the candidate as the shared level, and the result is the list's
            // first instance, which has no overrides.
            if (!(S.flags & ExportListLevel::kDefined)) {
              S = withIndents(L);
              if (L.level > 0) A.flags |= ExportList::kMultiLevel;
              result = A.firstNumId;
            } else if (O ? LevelsEqual(L, *O) : LevelsEqual(L, S)) {
              result = p;
            } else if (O && LevelsEqual(L, S)) {
              // The shared level fits but this instance overrides it, so the paragraph goes to the
              // first instance. Overrides are placed from firstNumId + 1 on, which keeps the first
              // one plain.
              result = A.firstNumId;
            } else if (L.format != S.format) {
              // An override can change the look of a level within the list; another number format
              // starts a new list instead.
              const ExportList copy = A;
              result = newList(&copy, C);
            } else {
              // The override takes the start value of the shared level rather than the running
              // count.
              L.value = S.value;
              // Kept by value, because the push_back below may move nums and leave num dangling.
              const std::uint32_t listNumber = num.list;
              // Looks first for an instance with an equal override at this level. The range can
              // include instances of other lists made in between, hence the test on the list
              // number.
              for (std::uint32_t id = A.firstNumId + 1; id <= A.lastNumId && id <= nums.size() && result == 0; ++id) {
                ExportNum& n = nums[id - 1];
                if (n.list != listNumber || n.overrides.size() != 9) continue;
                if ((n.overrides[L.level].flags & ExportListLevel::kDefined) && LevelsEqual(L, n.overrides[L.level])) result = id;
              }
              // Next best is an instance of this list whose slot at this level is free. Its nine
              // slots are made on demand.
              for (std::uint32_t id = A.firstNumId + 1; id <= A.lastNumId && id <= nums.size() && result == 0; ++id) {
                ExportNum& n = nums[id - 1];
                if (n.list != listNumber) continue;
                if (n.overrides.size() != 9) n.overrides.assign(9, ExportListLevel{});
                if (!(n.overrides[L.level].flags & ExportListLevel::kDefined)) {
                  n.overrides[L.level] = withIndents(L);
                  ++n.overrideCount;
                  result = id;
                }
              }
              if (result == 0) {
                ExportNum n{listNumber, 1, std::vector<ExportListLevel>(9)};
                n.overrides[L.level] = withIndents(L);
                nums.push_back(std::move(n));
                result = static_cast<std::uint32_t>(nums.size());
                // Widens the range that both searches run over; otherwise the new instance would
                // not be found again.
                lists[listNumber - 1].lastNumId = result;
              }
            }
          }
        }
      } else {
        if ((L.flags & ExportListLevel::kStyleLinked) || !reusable) {
          result = newList(nullptr, C);
        } else {
          // Bullets have no count to carry on, so all reusable bullet lists are searched: first
          // for an equal level, then for a free slot at this level.
          for (std::size_t i = m_firstReusableList; i < lists.size() && result == 0; ++i)
            if ((lists[i].flags & ExportList::kBullet) && LevelsEqual(L, lists[i].levels[L.level])) result = lists[i].firstNumId;
          for (std::size_t i = m_firstReusableList; i < lists.size() && result == 0; ++i)
            if ((lists[i].flags & ExportList::kBullet) && !(lists[i].levels[L.level].flags & ExportListLevel::kDefined)) {
              lists[i].levels[L.level] = withIndents(L);
              if (L.level > 0) lists[i].flags |= ExportList::kMultiLevel;
              result = lists[i].firstNumId;
            }
          if (result == 0) result = newList(nullptr, C);
        }
      }
      if (numbered && src.style == nullptr) {
        // After level 0, a paragraph at level 3 marks levels 1 and 2 as skipped. A following
        // paragraph at level 1 then starts a new list, and the marks from level 1 down are
        // cleared.
        for (std::uint32_t k = L.level; k < 9; ++k) C.skipped[k] = 0;
        if (L.level > C.lastLevel + 1)
          for (std::uint32_t k = C.lastLevel + 1; k < L.level; ++k) C.skipped[k] = 1;
        C.lastLevel = L.level;
        // Deeper levels are included, so that a sub-item after this paragraph joins the same list.
        for (std::uint32_t k = L.level; k < 9; ++k) C.lastNumId[k] = result;
      }
    } else {
      result = 0;
    }
  }
  (void)built;
  // Instance 0 means no list.
  m_numId = result;
  m_ilvl = level;
  if (src.style != nullptr) {
    auto* style = const_cast<ExportStyleRecord*>(src.style);
    style->numId = result;
    style->ilvl = level;
    // Each style leaves the counters empty, so neither the next style nor the first paragraph
    // continues a style's numbers.
    m_listCounters[0] = ListCounterSet{};
    m_listCounters[1] = ListCounterSet{};
  }
}

// Builds the list source of one paragraph from its block and passes it to BuildNumbering. For a
// paragraph that is no list it returns at once, and m_numId and m_ilvl keep their earlier values.
// The index must name an existing paragraph run.
void CWpxExporter::NumberParagraph(const TextBlockView& view, std::uint32_t index) {
  const std::uint16_t kind = U16(m_paragraphFormat, kExt);
  if (kind < 2 || kind > 7) return;
  m_listSource = ListSource{};
  m_listSource.paragraph = m_paragraphFormat;
  const BlockSectionInfo& info = view.Section(BlockSection::kStrings);
  if (info.present) ReadStringList(&m_listSource.strings, view.Records(BlockSection::kStrings), info.count);
  // The list text takes the format of the run that holds the paragraph mark.
  const auto paras = view.Records(BlockSection::kParaRuns);
  const std::uint32_t last = le::U16(paras, index * blk::kParaRunSize + 4);
  const auto runs = view.Records(BlockSection::kCharRuns);
  const std::uint32_t formats = view.Count(1);
  for (std::size_t r = 0; r + blk::kCharRunSize <= runs.size(); r += blk::kCharRunSize) {
    const std::uint32_t format = le::U16(runs, r), first = le::U16(runs, r + 2), length = le::U16(runs, r + 4);
    // Format numbers are 1-based, so 0 and numbers past the table are passed over. Both ends of
    // the run count: start 10 and length 5 accept positions 10 to 15, and the first match wins.
    if (format == 0 || format > formats || last < first || last > first + length) continue;
    ExpandCharFormat(m_listSource.character, view.Records(BlockSection::kCharFormats),
                     view.Records(BlockSection::kCharFormatExt), format - 1);
    m_listSource.hasCharacter = true;
    m_listSource.fontId = AddFontFromHostRecord(m_listSource.character, false);
    // Inherited, automatic and no colour are all none to a list level.
    auto colour = [](std::uint32_t c) { return c & 0xFF000000u ? 0xFF000000u : c; };
    m_listSource.textColor = colour(le::U32(runs, r + 8));
    m_listSource.backgroundColor = colour(le::U32(runs, r + 16));
    break;
  }
  BuildNumbering();
}

namespace {

// A bullet is its one character. A number is prefix, placeholder and suffix, so level 1 with the
// suffix "." gives "%2.".
std::u16string LevelText(const ExportListLevel& l, const Atoms& strings) {
  if (l.format == 2) return std::u16string(1, static_cast<char16_t>(l.value));
  auto text = [&](std::uint32_t id) { return id != 0 && id <= strings.Count() ? strings.Strings()[id - 1] : std::u16string(); };
  return text(l.prefixId) + u"%" + static_cast<char16_t>(u'1' + l.level) + text(l.suffixId);
}

// The texts of the levels in one string, with the end of each. Two levels "%1." and "%2." give
// "%1.%2." with ends 3 and 6, from which both a cumulative and a single text can be cut.
struct LevelTexts {
  std::u16string joined;
  std::array<std::size_t, 9> ends{};
};

LevelTexts BuildLevelTexts(const std::array<const ExportListLevel*, 9>& levels, const Atoms& strings, std::uint32_t count) {
  LevelTexts out;
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(count, 9); ++k) {
    out.joined += LevelText(*levels[k], strings);
    out.ends[k] = out.joined.size();
  }
  return out;
}

// Writes one level for a list or an override. The child elements follow the order that the
// WordprocessingML schema fixes, so new ones must go in at their schema position.
void WriteNumberingLevel(CWpxExporter& ex, CWpxDomNode* parent, const ExportListLevel& l, const LevelTexts& texts,
                         const ExportList& list) {
  const bool defined = l.flags & ExportListLevel::kDefined;
  const bool bullets = list.flags & ExportList::kBullet;
  // A template level has no separator of its own and is treated as if it had the tab.
  const std::uint32_t d = defined ? l.separator : 9;
  CWpxDomNode* lvl = Add(parent, kEl_lvl);
  SetInt(lvl, kAttr_ilvl, static_cast<std::int32_t>(l.level));
  SetInt(Add(lvl, kEl_start), kAttr_val, defined && !bullets ? static_cast<std::int32_t>(l.value == 0 ? 1 : l.value) : 1);
  Set(Add(lvl, kEl_numFmt), kAttr_val, NumberFormatName(l.format));
  if (l.styleIndex != 0 && l.styleIndex <= ex.m_styles.size())
    Set(Add(lvl, kEl_pStyle), kAttr_val, StyleIdText(ex, ex.m_styles[l.styleIndex - 1].styleIdId));
  Set(Add(lvl, kEl_suff), kAttr_val, d <= 1 ? u"nothing" : d == 32 ? u"space" : u"tab");
  std::u16string text;
  // With "%1.%2." and ends 3 and 6, level 1 of a cumulative list gets "%1.%2."; otherwise it gets
  // the part from 3 to 6, "%2.". The ends up to this level must therefore have been filled.
  if (bullets) text = std::u16string(1, static_cast<char16_t>(l.value));
  else if ((list.flags & ExportList::kCumulativeTexts) || l.level == 0) text = texts.joined.substr(0, texts.ends[l.level]);
  else text = texts.joined.substr(texts.ends[l.level - 1], texts.ends[l.level] - texts.ends[l.level - 1]);
  Set(Add(lvl, kEl_lvlText), kAttr_val, text);
  if (l.left != 0 || l.first != 0) {
    CWpxDomNode* pPr = Add(lvl, kEl_pPr);
    // A hanging indent followed by a tab needs a stop at the left indent, where the text begins.
    if (l.first < 0 && l.left != 0 && d == 9) {
      // Tabs come before the indent in a paragraph's properties.
      CWpxDomNode* tab = Add(Add(pPr, kEl_tabs), kEl_tab);
      Set(tab, kAttr_val, u"num");
      SetInt(tab, kAttr_pos, l.left);
    }
    CWpxDomNode* ind = Add(pPr, kEl_ind);
    SetInt(ind, kAttr_left, l.left);
    // The hanging value is written as a positive distance: -360 becomes 360.
    if (l.first < 0) SetInt(ind, kAttr_hanging, -l.first);
    else SetInt(ind, kAttr_firstLine, l.first);
  }
  // Template levels carry no source formatting, so they end without run properties.
  if (!defined) return;
  CWpxDomNode* rPr = Add(lvl, kEl_rPr);
  const auto& fonts = ex.m_root->m_fonts;
  if (l.fontId != 0 && l.fontId <= fonts.size()) {
    CWpxDomNode* rFonts = Add(rPr, kEl_rFonts);
    Set(rFonts, kAttr_hint, u"default");
    for (std::int32_t a : {kAttr_ascii, kAttr_hAnsi, kAttr_eastAsia, kAttr_cs}) Set(rFonts, a, fonts[l.fontId - 1].name);
  }
  // Off values are written out too, so that the number doesn't take them over from the paragraph
  // mark.
  Set(Add(rPr, kEl_b), kAttr_val, l.weight >= 700 ? u"on" : u"off");
  Set(Add(rPr, kEl_i), kAttr_val, !bullets && l.italic ? u"on" : u"off");
  Set(Add(rPr, kEl_strike), kAttr_val, !bullets && l.strike ? u"on" : u"off");
  std::u16string colour;
  FormatHexColor(l.textColor, &colour, false);
  Set(Add(rPr, kEl_color), kAttr_val, colour);
  Set(Add(rPr, kEl_position), kAttr_val, u"0");
  if (l.size > 0) SetInt(Add(rPr, kEl_sz), kAttr_val, l.size);
  // The first matching bit decides: an underline value of 5 has bits 4 and 1 set and gives
  // "words".
  Set(Add(rPr, kEl_u), kAttr_val,
      bullets ? u"none" : (l.underline & 4) ? u"words" : (l.underline & 2) ? u"double" : (l.underline & 1) ? u"single" : u"none");
  WriteShading(rPr, l.backgroundColor);
}

}  // namespace

// Writes all lists before the instances, as the schema requires. It does nothing when no list was
// built, so the part must be written after the styles and stories have been through
// BuildNumbering.
void CWpxExporter::WriteNumberingPart() {
  CWpxExporter& root = *m_root;
  if (root.m_lists.empty() || root.m_nums.empty()) return;
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = AddPartWithRelationship(u"/word/numbering.xml", kCt_numberingXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  const NamespaceRow& w = kNamespaces[kNs_w];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_numbering), u"w", 1, w.uri, w.length, {}, nullptr, 0));
  const Atoms& strings = root.m_strings;
  for (std::size_t i = 0; i < root.m_lists.size(); ++i) {
    const ExportList& list = root.m_lists[i];
    CWpxDomNode* abstractNum = Add(tree, kEl_abstractNum);
    SetInt(abstractNum, kAttr_abstractNumId, static_cast<std::int32_t>(i));
    const bool multi = list.flags & ExportList::kMultiLevel;
    Set(Add(abstractNum, kEl_multiLevelType), kAttr_val, multi ? u"multilevel" : u"singleLevel");
    std::array<const ExportListLevel*, 9> levels{};
    for (std::size_t k = 0; k < 9; ++k) levels[k] = &list.levels[k];
    // A single-level list needs just the text of level 0; the other ends stay 0 and are not read.
    const LevelTexts texts = BuildLevelTexts(levels, strings, multi ? 9 : 1);
    for (std::uint32_t k = 0; k < (multi ? 9u : 1u); ++k) WriteNumberingLevel(*this, abstractNum, list.levels[k], texts, list);
  }
  for (std::size_t j = 0; j < root.m_nums.size(); ++j) {
    const ExportNum& num = root.m_nums[j];
    CWpxDomNode* n = Add(tree, kEl_num);
    SetInt(n, kAttr_numId, static_cast<std::int32_t>(j + 1));
    // List numbers are 1-based but abstractNumId counts from 0, so list 1 refers to id 0. The
    // numId above is j + 1, the number that BuildNumbering returned.
    SetInt(Add(n, kEl_abstractNumId), kAttr_val, static_cast<std::int32_t>(num.list - 1));
    if (num.overrideCount == 0 || num.overrides.size() != 9 || num.list == 0 || num.list > root.m_lists.size()) continue;
    const ExportList& list = root.m_lists[num.list - 1];
    for (std::uint32_t k = 0; k < 9; ++k) {
      if (!(num.overrides[k].flags & ExportListLevel::kDefined)) continue;
      std::array<const ExportListLevel*, 9> levels{};
      // Below level k the shared levels supply the texts, so an override in a cumulative list
      // still shows its outer numbers. The entries after k just fill the array, as k + 1 texts are
      // built.
      for (std::size_t m = 0; m < 9; ++m) levels[m] = m < k ? &list.levels[m] : &num.overrides[k];
      const LevelTexts texts = BuildLevelTexts(levels, strings, k + 1);
      CWpxDomNode* over = Add(n, kEl_lvlOverride);
      SetInt(over, kAttr_ilvl, static_cast<std::int32_t>(k));
      WriteNumberingLevel(*this, over, num.overrides[k], texts, list);
    }
  }
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
