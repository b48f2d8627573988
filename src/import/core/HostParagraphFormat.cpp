// HostParagraphFormat.cpp - ParagraphFormat into the host paragraph record.
#include "import/core/HostParagraphFormat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <vector>

#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TabStops.h"
#include "import/core/TextFlow.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// State bits of the importer.
constexpr std::uint32_t kNumbered = 0x20, kNoHangingTab = 0x40, kFrameAligned = 0x80;
constexpr std::uint32_t kKeepListTab = 0x400;  // the numbering import keeps a stop at the indent
constexpr std::uint32_t kAutoSpacingHonoured = 0x20000;
constexpr std::uint32_t kTabClipping = 0x800000;
constexpr std::uint32_t kUnequalColumns = 0x2000000;

// Fourteen slots of four bytes from byte 52 end at byte 108, where the outline level is stored.
constexpr std::size_t kTabs = 14, kTabsAt = 52;
constexpr std::uint8_t kLeft = 1, kRight = 2, kCenter = 3, kDecimal = 4, kRightMargin = 5;

// Tab kinds: bar 0, center 1, clear 2, decimal 3, end 4, left 5, num 6, right 7, start 8.
bool IsEndKind(std::uint32_t k) { return k == 4 || k == 7; }
bool IsStartKind(std::uint32_t k) { return k == 5 || k == 6 || k == 8; }

std::uint8_t HostLeader(std::uint32_t leader) {
  switch (leader) {
    case 0: return 1;        // dot
    case 3: return 2;        // middleDot
    case 2: return 3;        // hyphen
    case 5: case 1: return 4;  // underscore, heavy
    default: return 0;
  }
}

// The result uses only the bits in 0xC200. A bidi paragraph swaps the two sides: jc 3 gives 0x4000
// left to right but 0 in bidi, while the default case does the reverse.
std::uint16_t Alignment(const ParagraphFormat& pf, bool rtl) {
  switch (pf.jc) {
    case 0: case 2: case 11: return 0xC000;  // both, distribute, thaiDistribute
    case 1: return 0x8000;                   // center
    case 3: case 9: return rtl ? 0 : 0x4000; // end, right
    case 4: case 6: case 7: return 0xC200;   // kashida
    default: return rtl ? 0x4000 : 0;        // left, start, numTab, unknown
  }
}

void PutTab(StoryParaFormat& p, std::size_t i, const HostTabStop& t) {
  p[kTabsAt + 4 * i] = t.leader;
  p[kTabsAt + 4 * i + 1] = t.kind;
  le::PutU16(p, kTabsAt + 4 * i + 2, t.position);
}

}  // namespace

// Rebuilds m_hostParagraph from m_paragraphFormat in one pass. The available width is refreshed
// first because clipping and right-margin detection measure against it. Stops are collected in a
// working list, adjusted, completed with default stops and only then written to the record.
void BuildHostParagraphFormat(CWpxImporter& importer) {
  const ParagraphFormat& pf = importer.m_paragraphFormat;
  const std::uint32_t state = importer.m_stateFlags;
  const bool readingStyles = (state & kReadingStyles) != 0;
  // A style that asks for a tab transfer gets this paragraph's stops in its host record.
  StyleRecord* marked = nullptr;
  if (!readingStyles) {
    UpdateAvailableTextWidth(importer);
    // Style numbers are one-based, so 0 or a number past the table means no style. A style already
    // served is not marked again, and its later paragraphs get the ordinary tab handling.
    if (pf.style >= 1 && pf.style <= importer.m_styles.size()) {
      StyleRecord& style = importer.m_styles[pf.style - 1];
      if ((style.flags & (StyleRecord::kTabTransfer | StyleRecord::kTabTransferIfRightMargin)) &&
          !(style.flags & StyleRecord::kTabTransferDone))
        marked = &style;
    }
  }
  StoryParaFormat& p = importer.m_hostParagraph;
  const bool rtl = (pf.flags & para::kBidi) != 0;

  std::uint16_t flags = Alignment(pf, rtl);
  // The frame's own alignment replaces the paragraph's, so all the alignment bits, 0x200 included,
  // are cleared before the new one is set. Other xAlign values leave the paragraph's alignment in
  // place.
  if (state & kFrameAligned) {
    switch (pf.frame.xAlign) {
      case 0: flags = (flags & ~0xC200) | 0x8000; break;
      case 1: flags &= ~0xC200; break;
      case 3: case 4: flags = (flags & ~0xC200) | 0x4000; break;
      default: break;
    }
  }
  if (pf.flags & para::kKeepLines) flags |= 0x1;
  if (pf.flags & para::kKeepNext) flags |= 0x8;
  if (pf.flags & para::kPageBreakBefore) flags |= 0x10;
  if (pf.flags & para::kWidowControl) flags |= 0x20;
  if (rtl) flags |= 0x100;

  // Indents are clamped to the host's fields rather than wrapped.
  const std::int32_t left = std::clamp(pf.startIndent, 0, 32767);
  const std::int32_t right = std::clamp(pf.endIndent, 0, 32767);
  // A first-line indent takes precedence over a hanging one, which is stored as a negative value.
  std::int32_t first = pf.firstLine != 0 ? static_cast<std::int32_t>(std::min<std::uint32_t>(pf.firstLine, 32767))
                                         : -static_cast<std::int32_t>(std::min<std::uint32_t>(pf.hanging, 32767));
  // The first line may not start left of zero: a left indent of 360 with a hanging indent of 720
  // gives -360.
  if (left + first < 0) first = -left;
  std::uint32_t before = std::min<std::uint32_t>(pf.before, 0xFFFF);
  std::uint32_t after = std::min<std::uint32_t>(pf.after, 0xFFFF);
  if ((pf.flags & para::kBeforeAutospacing) && (state & kAutoSpacingHonoured)) before = 0;
  if ((pf.flags & para::kAfterAutospacing) && (state & kAutoSpacingHonoured)) after = 0;

  // Line spacing is either a percentage or, with the top bit set, a distance; the 32000 limit
  // keeps a distance clear of that bit. 100 remains for a rule other than 0, 1 or 2.
  std::uint16_t line = 100;
  std::int32_t l = pf.line;
  std::uint32_t rule = pf.lineRule;
  if (l < 0) {
    // Negating INT32_MIN would overflow, so it becomes the largest positive value; a negative
    // spacing is treated as rule 2.
    l = l == INT32_MIN ? INT32_MAX : -l;
    rule = 2;
  }
  if (rule == 2) {
    line = static_cast<std::uint16_t>(0x8000 | std::clamp(l, 20, 32000));
    flags |= 0x2;
  } else if (rule == 0) {
    line = l >= 1 ? static_cast<std::uint16_t>(0x8000 | std::clamp(l, 20, 32000)) : 100;
    flags &= ~0x2;
  } else if (rule == 1) {
    // Converts 240ths of a line to a rounded percentage: 240 gives 100 and 276 gives 115. The
    // 64-bit product cannot overflow.
    const std::int64_t v = (std::int64_t(l) * 10 + 12) / 24;
    line = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 1, 10000));
    flags &= ~0x2;
  }

  std::uint16_t borderFlags = 0x220, width = 15, space = 0;
  std::uint32_t borderColor = kHostAutoColor;
  static constexpr std::pair<std::size_t, std::uint16_t> kSides[] = {
      {BorderSet::kTop, 0x4}, {BorderSet::kBottom, 0x8}, {BorderSet::kLeft, 0x1}, {BorderSet::kRight, 0x2}};
  // The host record has one width, space and colour for all sides, so they come from the first
  // visible side in the order top, bottom, left, right. Later sides add only their presence bit.
  bool firstSide = true;
  for (const auto& [side, bit] : kSides) {
    const Border& b = pf.borders[side];
    if (b.style == 108 || b.style == kBorderStyleNone || b.style >= 199) continue;
    borderFlags |= bit;
    if (!firstSide) continue;
    firstSide = false;
    space = static_cast<std::uint16_t>(std::min<std::uint32_t>(b.space, 0xFFFF));
    // Sizes outside the schema's 2..96 eighths of a point are clamped.
    std::int32_t w = platform::MulDiv(std::clamp(static_cast<std::int32_t>(b.size), 2, 96), 20, 8);
    if (b.style == 156) w *= 2;
    width = static_cast<std::uint16_t>(std::max(w, 5));
    if (b.style == 61 || b.style == 183) borderFlags = (borderFlags & ~0x20) | 0x40;
    // A colour with anything in its high byte is not a plain colour value and becomes the
    // automatic one.
    borderColor = (b.color & 0xFF000000u) == 0 ? b.color : kHostAutoColor;
  }
  if (pf.borders[BorderSet::kBetween].style == kBorderStyleNone) borderFlags |= 0x80;

  const bool numbered = (state & kNumbered) != 0;
  // The record still holds the previous paragraph, so it is cleared before any field is written.
  p.fill(0);
  le::PutU16(p, 0, flags);
  le::PutU16(p, 2, static_cast<std::uint16_t>(left));
  le::PutU16(p, 4, static_cast<std::uint16_t>(right));
  le::PutU16(p, 6, static_cast<std::uint16_t>(first));
  le::PutU16(p, 8, static_cast<std::uint16_t>(before));
  le::PutU16(p, 10, static_cast<std::uint16_t>(after));
  le::PutU16(p, 12, line);
  le::PutU16(p, 14, borderFlags);
  le::PutU16(p, 16, width);
  le::PutU16(p, 18, space);
  ResetParagraphFormatExt(p);
  // The list part of a labelled paragraph; its last two words are the paragraph's colours.
  if (numbered && le::U16(importer.m_numbering.listPart, listpart::kKind) != listpart::kNoLabel)
    std::copy_n(importer.m_numbering.listPart.begin(), listpart::kCopiedBytes, p.begin() + 20);
  // Both colours must be written after the list part, whose copy would otherwise overwrite them.
  le::PutU32(p, 44, borderColor);
  le::PutU32(p, 48, ShadingColor(importer, pf.shading, kHostNoBackground));
  // Levels 0 to 8 are stored as 1 to 9, leaving 0 for a paragraph without an outline level.
  p[108] = pf.outlineLevel <= 8 ? static_cast<std::uint8_t>(pf.outlineLevel + 1) : 0;

  // Tab stops.
  const std::int32_t avail = importer.m_availableWidth;
  const bool inFrame = importer.m_storyKind == 6 || importer.m_storyKind == 7;
  // At most one stop more than the host keeps: room on the stack, not on the heap, for each
  // paragraph.
  std::array<std::byte, 32 * sizeof(HostTabStop)> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<HostTabStop> out(&arena);
  // Reserving one slot beyond the host's fourteen lets the indent stop be inserted into a full
  // list before it is trimmed.
  out.reserve(kTabs + 1);
  std::size_t i = 0;
  const auto& tabs = pf.tabs;
  // Stops before a numbered paragraph's indent are skipped: with an indent of 720, one at 719 goes
  // and one at 720 stays.
  if (numbered && left >= 1)
    while (i < tabs.size() && tabs[i].position <= left - 1) ++i;
  bool clipped = false, rightMarginMade = false, rtlStartSeen = false;
  // With tab clipping on, or for a marked style, the right indent does not count and is dropped.
  const bool clipOn = (state & kTabClipping) || marked;
  const std::int32_t clipRight = clipOn ? 0 : right;
  const bool clipping = !inFrame && (importer.m_storyKind == 2 || clipOn) && (avail > 0 || (state & kUnequalColumns));
  if (i < tabs.size() && IsValidTabPosition(tabs[i])) {
    for (; i < tabs.size() && out.size() < kTabs; ++i) {
      std::int32_t pos = tabs[i].position;
      // An out-of-range position ends the whole list, whereas the unsupported kinds below are
      // merely passed over.
      if (pos < 0 || pos > 32766) break;
      const std::uint32_t k = tabs[i].kind;
      if (k == 0 || k == 2 || k > 8) continue;
      const std::int32_t edge = avail - clipRight;
      // Only the first stop at or past the edge is pulled in: with 9000 available and no right
      // indent counted, 9360 becomes 8999. Stops not beyond the left indent are left alone.
      if (clipping && !clipped && edge > 0 && pos >= edge && (left < 1 || pos > left)) {
        pos = edge - 1;
        clipped = true;
      }
      std::uint8_t kind = kLeft;
      if (k == 1) kind = kCenter;
      else if (k == 3) kind = kDecimal;
      else if (!rtl) kind = IsEndKind(k) ? kRight : kLeft;
      else if (IsStartKind(k)) {
        kind = kRight;
        rtlStartSeen = true;
      } else {
        // In a bidi paragraph an end stop becomes a left stop only until a start stop has been
        // seen; after that it becomes a right stop.
        kind = rtlStartSeen ? kRight : kLeft;
      }
      // At most one right stop per paragraph becomes a right-margin stop, never in a style or a
      // table. It must lie within 20 twips of the margin: with 9360 available and no right indent,
      // 9350 qualifies. With unequal columns and no marked style, the first right stop qualifies
      // wherever it lies.
      if (kind == kRight && !(pf.extraFlags & para::kFromTable) && !readingStyles && !rightMarginMade) {
        const std::int32_t margin = std::max(avail - right, (state & kUnequalColumns) ? 1 : INT32_MIN);
        if (((state & kUnequalColumns) && !marked) || std::abs(pos - margin) <= 20) {
          kind = kRightMargin;
          rightMarginMade = true;
        }
      }
      out.push_back({HostLeader(tabs[i].leader), kind, static_cast<std::uint16_t>(pos)});
    }
  }
  if (clipping && clipOn) le::PutU16(p, 4, 0);

  const bool singleDecimalInTable = (pf.extraFlags & para::kFromTable) && out.size() == 1 && out[0].kind == kDecimal;
  // Under this compatibility option the left indent acts as a tab stop, so one is inserted in
  // position order unless a stop is already there. A lone decimal stop in a table is exempt.
  if (!readingStyles && !marked && left >= 1 && !(state & kNoHangingTab) && (importer.m_compatibilityOptions & 0x1) &&
      !singleDecimalInTable) {
    const auto at = std::find_if(out.begin(), out.end(), [&](const HostTabStop& t) { return t.position >= left; });
    if (at == out.end() || at->position != left) {
      out.insert(at, HostTabStop{0, rtl ? kRight : kLeft, static_cast<std::uint16_t>(left)});
      if (out.size() > kTabs) {
        // A full list drops its last stop; a right-margin stop keeps its place at the end.
        if (out.back().kind == kRightMargin && out.size() >= 2) out.erase(out.end() - 2);
        else out.pop_back();
      }
    }
  }

  const std::uint32_t interval = importer.m_defaultTabInterval;
  const HostTabStops& defaults = rtl ? importer.m_rightTabStops : importer.m_leftTabStops;
  const auto rightMargin = std::find_if(out.begin(), out.end(), [](const HostTabStop& t) { return t.kind == kRightMargin; });
  // Adds default stops from the first multiple of the interval strictly beyond the given position
  // until the slots or the position range run out.
  const auto continueFrom = [&](std::int64_t after) {
    if (interval == 0) return;
    for (std::int64_t pos = (after / interval + 1) * interval; pos < 32767 && out.size() < kTabs; pos += interval)
      out.push_back({0, rtl ? kRight : kLeft, static_cast<std::uint16_t>(pos)});
  };
  // With no stops and a hanging indent of at least 29, defaults start from the first line's edge,
  // not the left indent. For left 1440, first -720 and interval 720, (748 / 720 + 1) * 720 gives
  // 1440.
  if (out.empty() && first <= -29 && left + first >= 0 && !numbered && interval > 0) {
    const std::int64_t firstDefault = (std::int64_t(left + first + 28) / interval + 1) * interval;
    if (firstDefault == interval) out.assign(defaults.begin(), defaults.end());
    else continueFrom(firstDefault - 1);
  } else if (rightMargin != out.end()) {
    // A right-margin stop is stored with position 0 and ends the list, so no default stops follow
    // it.
    rightMargin->position = 0;
    out.erase(rightMargin + 1, out.end());
  } else if (out.size() < kTabs && !readingStyles && !marked && !singleDecimalInTable) {
    // The 28 twips keep a default stop from crowding the last explicit one: at interval 720, a
    // stop at 1420 is followed by 2160, not 1440.
    if (out.empty()) out.assign(defaults.begin(), defaults.end());
    else continueFrom(std::int64_t(out.back().position) + 28);
  }
  HostTabStops stops{};
  for (std::size_t k = 0; k < out.size() && k < kTabs; ++k) stops[k] = out[k];

  // A numbered paragraph's hanging indent: a stop right at the indent would swallow the
  // number's tab, so it moves one twip on unless a later stop lies too close.
  if (numbered && !(state & (kReadingStyles | kKeepListTab)) && importer.m_listNumberFormat != 9 && first < 0 &&
      left > 0 && stops[0].position == left && stops[0].kind != kRightMargin) {
    // For an indent of 720 the next stop must be at 749 or later, or be a right-margin stop, for
    // the move to 721.
    const HostTabStop& next = stops[1];
    if (next.position == 32767 || next.kind == kRightMargin || left + 1 + 28 <= next.position)
      stops[0].position = static_cast<std::uint16_t>(left + 1);
  }
  for (std::size_t k = 0; k < kTabs; ++k) PutTab(p, k, stops[k]);

  // Tab transfer: the body's first paragraph in a marked style gives the style its stops.
  if (marked && importer.m_storyKind == 0) {
    // The style counts as served even when the test below withholds the transfer, so a later
    // paragraph does not try again.
    marked->flags |= StyleRecord::kTabTransferDone;
    const bool onlyWithRightMargin = (marked->flags & StyleRecord::kTabTransferIfRightMargin) &&
                                     !(marked->flags & StyleRecord::kTabTransfer);
    if (!onlyWithRightMargin || rightMarginMade) TransferTabsToStyle(importer, pf.style, stops, out.size());
  }
}

}  // namespace ql
