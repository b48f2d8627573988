// PropertyTokens.cpp - replaying property token lists onto format records.
#include "import/core/PropertyTokens.h"

#include "import/core/TabStops.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

using Cursor32 = const std::uint32_t*;

// The local index of a WordprocessingML token (either namespace), else -1.
std::int32_t Local(std::uint32_t token) {
  // A token holds the namespace index in its high 16 bits and the local index in its low 16, so
  // 0x00050012 is name 0x12 of namespace 5. The terminator is ruled out before the split because
  // it is a marker, not a name.
  if (token == kGroupEnd) return -1;
  const auto ns = static_cast<std::int32_t>(token >> 16);
  return IsWNamespace(ns) ? static_cast<std::int32_t>(token & 0xFFFF) : -1;
}
// Local gives the same index for both namespaces, so a name that is valid in just one of them
// needs this second test; ApplyIndent uses it.
bool IsStrict(std::uint32_t token) { return static_cast<std::int32_t>(token >> 16) == kNs_wStrict; }

// Clears as well as sets, so a recorded "off" overrides an "on" that the record already holds.
void SetBit(std::uint32_t& flags, std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// Reads a pair; false at the list end or the group terminator (consumed).
bool NextPair(Cursor32& c, Cursor32 end, std::uint32_t& token, std::uint32_t& value, bool& closed) {
  // closed tells the two ways of running out apart: true after a terminator, false when the list
  // itself ended. ApplyTabs depends on the difference.
  closed = false;
  if (c >= end) return false;
  // The terminator counts only where a token is expected. A value of 0xFFFFFFFF, such as a
  // recorded -1, is taken below as an ordinary value and does not close the group.
  if (*c == kGroupEnd) {
    ++c;
    closed = true;
    return false;
  }
  token = *c++;
  // A token whose value is cut off by the list end is dropped; callers must not use token or value
  // after false.
  if (c >= end) return false;
  value = *c++;
  return true;
}

// "ind": false at a pair the applier does not know.
bool ApplyIndent(ParagraphFormat& pf, Cursor32& c, Cursor32 end) {
  // These flags live for one group, so hanging beats firstLine inside a single "ind" whatever
  // their order. With hanging 360 then firstLine 720 the second is skipped; with firstLine 720
  // then hanging 360 the first is zeroed. Both end as hanging 360, firstLine 0. A firstLine in a
  // later group still replaces an earlier hanging.
  bool hanging = false, hangingChars = false, closed = false;
  std::uint32_t token = 0, value = 0;
  while (NextPair(c, end, token, value, closed)) {
    const bool strict = IsStrict(token);
    const auto i = static_cast<std::int32_t>(value);
    switch (Local(token)) {
      case kAttr_start: pf.startIndent = i; break;
      case kAttr_end: pf.endIndent = i; break;
      case kAttr_startChars: pf.startChars = i; break;
      case kAttr_endChars: pf.endChars = i; break;
      // The left and right names share the start and end fields, but are accepted in the
      // transitional namespace alone; a strict one ends the replay like an unknown token.
      case kAttr_left: if (strict) return false; pf.startIndent = i; break;
      case kAttr_right: if (strict) return false; pf.endIndent = i; break;
      case kAttr_leftChars: if (strict) return false; pf.startChars = i; break;
      case kAttr_rightChars: if (strict) return false; pf.endChars = i; break;
      case kAttr_hanging: pf.hanging = value; pf.firstLine = 0; hanging = true; break;
      case kAttr_firstLine:
        if (!hanging) {
          pf.firstLine = value;
          pf.hanging = 0;
        }
        break;
      // The character-based pair follows the same precedence, tracked separately from the pair
      // above.
      case kAttr_hangingChars: pf.hangingChars = i; pf.firstLineChars = 0; hangingChars = true; break;
      case kAttr_firstLineChars:
        if (!hangingChars) {
          pf.firstLineChars = i;
          pf.hangingChars = 0;
        }
        break;
      default: return false;
    }
  }
  return true;
}

bool ApplySpacing(ParagraphFormat& pf, Cursor32& c, Cursor32 end) {
  bool closed = false;
  std::uint32_t token = 0, value = 0;
  while (NextPair(c, end, token, value, closed)) {
    switch (Local(token)) {
      case kAttr_before: pf.before = value; break;
      case kAttr_beforeLines: pf.beforeLines = static_cast<std::int32_t>(value); break;
      case kAttr_after: pf.after = value; break;
      case kAttr_afterLines: pf.afterLines = static_cast<std::int32_t>(value); break;
      case kAttr_line: pf.line = static_cast<std::int32_t>(value); break;
      // Rules 0 to 2 are stored as they are; a larger value becomes 1.
      case kAttr_lineRule: pf.lineRule = value < 3 ? value : 1; break;
      case kAttr_beforeAutospacing: SetBit(pf.flags, para::kBeforeAutospacing, value != 0); break;
      case kAttr_afterAutospacing: SetBit(pf.flags, para::kAfterAutospacing, value != 0); break;
      default: return false;
    }
  }
  return true;
}

// ApplyBorderTokens consumes the terminator of each side, so a kGroupEnd met by this loop closes
// the border group itself: head, side, pairs, end, side, pairs, end, end.
bool ApplyBorders(ParagraphFormat& pf, Cursor32& c, Cursor32 end) {
  while (c < end) {
    const std::uint32_t head = *c++;
    if (head == kGroupEnd) return true;
    std::size_t side = 0;
    switch (Local(head)) {
      case kEl_top: side = BorderSet::kTop; break;
      case kEl_left: case kEl_start: side = BorderSet::kLeft; break;
      case kEl_bottom: side = BorderSet::kBottom; break;
      case kEl_right: case kEl_end: side = BorderSet::kRight; break;
      case kEl_between: case kEl_insideH: side = BorderSet::kBetween; break;
      case kEl_bar: case kEl_insideV: side = BorderSet::kBar; break;
      default: return false;
    }
    // Read into a local first: when the side holds an unknown attribute, the border already in pf
    // stays untouched.
    Border b;
    if (!ApplyBorderTokens(b, c, end)) return false;
    pf.borders[side] = b;
  }
  return true;
}

bool ApplyTabs(ParagraphFormat& pf, Cursor32& c, Cursor32 end) {
  while (c < end) {
    const std::uint32_t head = *c++;
    if (head == kGroupEnd) return true;
    if (Local(head) != kEl_tab) return false;
    // Fresh defaults for each stop, so an attribute that is missing does not carry over from the
    // stop before it.
    TabStop tab{0, 0xFFFFFFFFu, kTabLeaderNone};
    bool closed = false;
    std::uint32_t token = 0, value = 0;
    while (NextPair(c, end, token, value, closed)) {
      switch (Local(token)) {
        case kAttr_pos: tab.position = static_cast<std::int32_t>(value); break;
        case kAttr_val: tab.kind = value; break;
        case kAttr_leader: tab.leader = value > kTabLeaderLast ? kTabLeaderNone : value; break;
        default: return false;
      }
    }
    // A stop without its terminator is incomplete and is not inserted. The list is used up at this
    // point, so returning true simply lets the caller's loop end.
    if (!closed) return true;
    InsertTabStop(pf.tabs, tab);
  }
  return true;
}

bool ApplyColor(CharacterFormat& cf, Cursor32& c, Cursor32 end) {
  bool valSeen = false, closed = false, known = true;
  std::uint32_t themeRead = kNoThemeColor;
  std::uint32_t token = 0, value = 0;
  // An unknown token leaves the loop rather than the function, so the reconciliation below still
  // runs for the pairs already read.
  while (known && NextPair(c, end, token, value, closed)) {
    switch (Local(token)) {
      case kAttr_val: cf.color = value; valSeen = true; break;
      case kAttr_themeColor:
        // Keeps the raw value for the test below. An index of 17 or more is stored as
        // kNoThemeColor, yet unless it equals kNoThemeColor it still counts there as a theme
        // colour having been given.
        themeRead = value;
        cf.themeColor.color = value < 17 ? value : kNoThemeColor;
        break;
      case kAttr_themeShade: cf.themeColor.shade = static_cast<std::int32_t>(value); break;
      case kAttr_themeTint: cf.themeColor.tint = static_cast<std::int32_t>(value); break;
      default: known = false; break;
    }
  }
  // Decided after the loop so that attribute order does not matter. A theme colour wins over val
  // and sets the plain colour to automatic; a val alone resets the whole theme reference, which
  // would otherwise survive from an inherited format.
  if (themeRead != kNoThemeColor) {
    cf.color = kColorAuto;
  } else if (valSeen) {
    cf.themeColor = ThemeColorRef{};
  }
  return known;
}

bool ApplyFonts(CharacterFormat& cf, Cursor32& c, Cursor32 end) {
  // Slots 0 to 3 are ascii, eastAsia, hAnsi and cs, in the fonts, the theme fonts and both arrays
  // here.
  bool font[4] = {}, theme[4] = {}, closed = false, known = true;
  std::uint32_t token = 0, value = 0;
  while (known && NextPair(c, end, token, value, closed)) {
    switch (Local(token)) {
      case kAttr_ascii: cf.fonts[0] = value; font[0] = true; break;
      case kAttr_eastAsia: cf.fonts[1] = value; font[1] = true; break;
      case kAttr_hAnsi: cf.fonts[2] = value; font[2] = true; break;
      case kAttr_cs: cf.fonts[3] = value; font[3] = true; break;
      case kAttr_asciiTheme: cf.themeFonts[0] = static_cast<std::int32_t>(value); theme[0] = true; break;
      case kAttr_eastAsiaTheme: cf.themeFonts[1] = static_cast<std::int32_t>(value); theme[1] = true; break;
      case kAttr_hAnsiTheme: cf.themeFonts[2] = static_cast<std::int32_t>(value); theme[2] = true; break;
      case kAttr_cstheme: cf.themeFonts[3] = static_cast<std::int32_t>(value); theme[3] = true; break;
      case kAttr_hint: cf.fontHint = value < 3 ? value : 1; break;
      default: known = false; break;
    }
  }
  if (!known) return false;
  // A plain font without a theme font for the same slot removes the inherited theme font. If the
  // format has a theme font in slot 0 and the group gives ascii alone, themeFonts[0] becomes -1;
  // if it gives asciiTheme too, the theme value stays.
  for (int k = 0; k < 4; ++k)
    if (font[k] && !theme[k]) cf.themeFonts[k] = -1;
  return true;
}

}  // namespace

// One forward pass in which the group appliers advance the same cursor. Nothing is rolled back:
// entries applied before a stop remain in pf.
void ApplyParagraphProperties(ParagraphFormat& pf, const PropertyTokenList& list) {
  Cursor32 c = list.data();
  const Cursor32 end = c + list.size();
  while (c < end) {
    const std::uint32_t token = *c++;
    const std::int32_t local = Local(token);
    const auto value = [&]() -> std::uint32_t { return c < end ? *c++ : 0; };
    bool ok = true;
    if (const std::uint32_t bit = ParagraphFlagOf(local)) {
      // Ends before the flag is touched; otherwise the fallback 0 of value() would switch the
      // property off.
      if (c >= end) return;
      SetBit(pf.flags, bit, value() != 0);
      continue;
    }
    switch (local) {
      case kEl_numId: case kEl_ilvl: case kEl_outlineLvl: case kEl_jc: case kEl_textDirection:
      case kEl_textAlignment: case kEl_textboxTightWrap: case kEl_divId: case kEl_cnfStyle: {
        if (c >= end) return;
        const std::uint32_t v = value();
        // Out-of-range values are treated in two ways. An outline level of 10 or more, a text
        // direction of 12 or more, a text alignment of 5 or more and a negative tight wrap are
        // ignored, keeping the former value; a jc of 12 or more is replaced by 5. The other four
        // are stored unchecked.
        if (local == kEl_numId) pf.numId = v;
        else if (local == kEl_ilvl) pf.ilvl = v;
        else if (local == kEl_outlineLvl) { if (v < 10) pf.outlineLevel = v; }
        else if (local == kEl_jc) pf.jc = v < 12 ? v : 5;
        else if (local == kEl_textDirection) { if (v < 12) pf.textDirection = static_cast<std::int32_t>(v); }
        else if (local == kEl_textAlignment) { if (v < 5) pf.textAlignment = v; }
        else if (local == kEl_textboxTightWrap) { if (static_cast<std::int32_t>(v) >= 0) pf.textboxTightWrap = v; }
        else if (local == kEl_divId) pf.divId = v;
        else pf.cnfStyle = v;
        break;
      }
      // On success the group applier leaves the cursor behind its terminator, or at the list end,
      // so the next turn starts at an element token.
      case kEl_ind: ok = ApplyIndent(pf, c, end); break;
      case kEl_spacing: ok = ApplySpacing(pf, c, end); break;
      case kEl_pBdr: ok = ApplyBorders(pf, c, end); break;
      case kEl_shd: ok = ApplyShadingTokens(pf.shading, c, end); break;
      case kEl_tabs: ok = ApplyTabs(pf, c, end); break;
      // The length of an unknown entry cannot be told, since it may be a single value or a group,
      // so there is no way to skip it and go on.
      default: return;
    }
    if (!ok) return;
  }
}

void ApplyRunProperties(CharacterFormat& cf, const PropertyTokenList& list, bool toggle) {
  Cursor32 c = list.data();
  const Cursor32 end = c + list.size();
  while (c < end) {
    const std::int32_t local = Local(*c++);
    bool toggles = false;
    if (const std::uint32_t bit = CharacterFlagOf(local, &toggles)) {
      if (c >= end) return;
      const std::uint32_t v = *c++;
      // Zero clears the bit in both modes. In toggle mode a set toggle property flips it: bold on
      // a format that is already bold turns bold off. Other properties, and calls with toggle
      // false, just set the bit.
      if (v == 0) cf.flags &= ~bit;
      else if (toggles && toggle) cf.flags ^= bit;
      else cf.flags |= bit;
      continue;
    }
    bool ok = true;
    switch (local) {
      case kEl_highlight: case kEl_position: case kEl_spacing: case kEl_sz: case kEl_szCs: case kEl_w:
      case kEl_vertAlign: {
        if (c >= end) return;
        const std::uint32_t v = *c++;
        // These are stored as recorded, except that a vertAlign above 2 becomes 0.
        if (local == kEl_highlight) cf.highlight = v;
        else if (local == kEl_position) cf.position = static_cast<std::int32_t>(v);
        else if (local == kEl_spacing) cf.spacing = static_cast<std::int32_t>(v);
        else if (local == kEl_sz) cf.size = v;
        else if (local == kEl_szCs) cf.sizeCs = v;
        else if (local == kEl_w) cf.scale = v;
        else cf.vertAlign = v <= 2 ? v : 0;
        break;
      }
      case kEl_u: {
        bool closed = false;
        std::uint32_t token = 0, value = 0;
        while (NextPair(c, end, token, value, closed)) {
          // Returns from the whole replay, not just from this group: val is the one attribute
          // accepted here.
          if (Local(token) != kAttr_val) return;
          // Styles 0 to 17 are kept; a larger value becomes 12.
          cf.underline = value < 18 ? value : 12;
        }
        break;
      }
      case kEl_color: ok = ApplyColor(cf, c, end); break;
      case kEl_lang: {
        bool closed = false;
        std::uint32_t token = 0, value = 0;
        while (NextPair(c, end, token, value, closed)) {
          const std::int32_t a = Local(token);
          // Slots 0, 1 and 2 hold the val, eastAsia and bidi languages; a slot the group does not
          // name keeps its inherited value.
          if (a == kAttr_val) cf.languages[0] = value;
          else if (a == kAttr_eastAsia) cf.languages[1] = value;
          else if (a == kAttr_bidi) cf.languages[2] = value;
          else return;
        }
        break;
      }
      case kEl_rFonts: ok = ApplyFonts(cf, c, end); break;
      case kEl_shd: ok = ApplyShadingTokens(cf.shading, c, end); break;
      default: return;
    }
    if (!ok) return;
  }
}

bool ApplyShadingTokens(ShadingRecord& sh, const std::uint32_t*& c, const std::uint32_t* end) {
  // Shading is replaced as a whole: an attribute missing from the group returns to its default
  // instead of being inherited.
  sh = ShadingRecord{};
  bool closed = false;
  std::uint32_t token = 0, value = 0;
  while (NextPair(c, end, token, value, closed)) {
    switch (Local(token)) {
      case kAttr_val: sh.pattern = value < 38 ? value : 0xFFFFFFFFu; break;
      case kAttr_color: sh.color = value; break;
      case kAttr_fill: sh.fill = value; break;
      case kAttr_themeColor: sh.themeColor.color = value < 17 ? value : kNoThemeColor; break;
      case kAttr_themeFill: sh.themeFill.color = value < 17 ? value : kNoThemeColor; break;
      case kAttr_themeShade: sh.themeColor.shade = static_cast<std::int32_t>(value); break;
      case kAttr_themeTint: sh.themeColor.tint = static_cast<std::int32_t>(value); break;
      case kAttr_themeFillShade: sh.themeFill.shade = static_cast<std::int32_t>(value); break;
      case kAttr_themeFillTint: sh.themeFill.tint = static_cast<std::int32_t>(value); break;
      default: --c; return false;  // the cursor stays after the unknown token
    }
  }
  return true;
}

bool ApplyBorderTokens(Border& b, const std::uint32_t*& c, const std::uint32_t* end) {
  b = Border{};
  bool closed = false;
  std::uint32_t token = 0, value = 0;
  while (NextPair(c, end, token, value, closed)) {
    switch (Local(token)) {
      case kAttr_val: b.style = value < 199 ? value : kBorderStyleNone; break;
      case kAttr_sz: b.size = value; break;
      // Scaled here from points to twentieths of a point: a recorded 4 becomes 80. The size is
      // stored unscaled.
      case kAttr_space: b.space = value * 20; break;
      case kAttr_color: b.color = value; break;
      case kAttr_themeColor: b.themeColor.color = value < 17 ? value : kNoThemeColor; break;
      case kAttr_themeShade: b.themeColor.shade = static_cast<std::int32_t>(value); break;
      case kAttr_themeTint: b.themeColor.tint = static_cast<std::int32_t>(value); break;
      // The record was reset above, so a zero has nothing to clear.
      case kAttr_shadow: if (value != 0) b.flags |= Border::kShadow; break;
      case kAttr_frame: if (value != 0) b.flags |= Border::kFrame; break;
      // NextPair has already taken the value too; one step back leaves the cursor on it, directly
      // after the unknown token.
      default: --c; return false;
    }
  }
  return true;
}

}  // namespace ql
