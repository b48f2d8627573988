// VmlValues.cpp - VML booleans, coordinate pairs, insets and the style attribute.
#include "import/drawing/VmlValues.h"

#include <limits>

#include "frame/Measures.h"
#include "import/drawing/CFIShape.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Turns the text of VML attributes into numbers and frame fields. The style parser cuts its text
// into name:value declarations, looks each name and keyword up in the generated name tables, and
// lets a switch on the property row write the result into the caller's CFIShape. Keywords pass
// through small row-to-code tables, while lengths go through ParseLength with the resolution of
// their axis. Declarations take effect in text order, so a later one overrides an earlier one that
// writes the same field. The boolean, coordinate-pair and inset parsers are separate entry points;
// the last two share the list splitter.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);
// Added to a negative z-index so that frames behind the text get a non-negative order that still
// ranks them among themselves.
constexpr std::int64_t kBehindTextBase = 0x1E000000;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A signed decimal held to 32 bits; false without a digit. Characters after the digits end it.
bool ParseClampedDecimal(std::u16string_view s, std::int32_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  std::int64_t v = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    digits = true;
    // Accumulation stops once v passes 2^32, which keeps the 64-bit value from overflowing however
    // many digits follow. "99999999999" stops at 9999999999 and is then clamped to 2147483647.
    if (v <= std::int64_t{1} << 32) v = v * 10 + (s[i] - u'0');
  }
  if (!digits) return false;
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
  out = static_cast<std::int32_t>(v);
  return true;
}

// The next item of a list separated by commas or spaces; false at the end of the text.
bool NextItem(std::u16string_view& rest, std::u16string_view& item) {
  if (rest.empty()) return false;
  std::size_t i = 0;
  while (i < rest.size() && rest[i] != u',' && rest[i] != u' ') ++i;
  item = rest.substr(0, i);
  rest = i < rest.size() ? rest.substr(i + 1) : std::u16string_view();
  return true;
}

// Folds every negative lookup result into -1, the one value the switch and the code tables treat
// as unknown.
std::int32_t Row(const NameRow* table, std::uint32_t count, std::u16string_view name) {
  const std::int32_t row = FindNameRow(name, table, count);
  return row < 0 ? -1 : row;
}

std::int32_t PropertyRow(std::u16string_view name) {
  return Row(kVmlStylePropertyNames, kVmlStylePropertyNamesCount, name);
}
std::int32_t ValueRow(std::u16string_view value) { return Row(kVmlStyleValueNames, kVmlStyleValueNamesCount, value); }

// The code of the value's row in a list of (row, code) pairs, or -1.
struct Code {
  std::int32_t row;
  std::int32_t code;
};
template <std::size_t N>
std::int32_t CodeOf(const Code (&codes)[N], std::int32_t row) {
  // A row of -1, from an unknown keyword, matches no pair and comes back as -1, which callers take
  // as "leave the field alone".
  for (const Code& c : codes)
    if (c.row == row) return c.code;
  return -1;
}

// Several keywords may share a code: left and from-left both give 1, as top and from-top do in the
// vertical table.
constexpr Code kAlignH[] = {{kVmlVal_absolute, 0}, {kVmlVal_left, 1},   {kVmlVal_from_left, 1}, {kVmlVal_center, 2},
                            {kVmlVal_right, 3},    {kVmlVal_inside, 4}, {kVmlVal_outside, 5}};
constexpr Code kAlignV[] = {{kVmlVal_absolute, 0}, {kVmlVal_top, 1},    {kVmlVal_from_top, 1}, {kVmlVal_center, 2},
                            {kVmlVal_bottom, 3},   {kVmlVal_inside, 4}, {kVmlVal_outside, 5}};
// Horizontal bases with the codes DrawingML's positionH gives (inside margin 7, outside 6).
constexpr Code kRelativeH[] = {{kVmlVal_margin, 0},           {kVmlVal_page, 1},
                               {kVmlVal_text, 2},             {kVmlVal_char, 3},
                               {kVmlVal_left_margin_area, 4}, {kVmlVal_right_margin_area, 5},
                               {kVmlVal_outer_margin_area, 6}, {kVmlVal_inner_margin_area, 7}};
// Not interchangeable with the horizontal table: here the inner margin area is 6 and the outer 7,
// the reverse of kRelativeH. Char and line share code 3.
constexpr Code kRelativeV[] = {{kVmlVal_margin, 0},           {kVmlVal_page, 1},
                               {kVmlVal_text, 2},             {kVmlVal_char, 3},
                               {kVmlVal_line, 3},             {kVmlVal_top_margin_area, 4},
                               {kVmlVal_bottom_margin_area, 5}, {kVmlVal_inner_margin_area, 6},
                               {kVmlVal_outer_margin_area, 7}};
// Size bases have their own numbering. The left margin area is 2 here but 4 in kRelativeH, so a
// code must not be carried from a position field to a size field.
constexpr Code kSizeRelativeH[] = {{kVmlVal_margin, 0},           {kVmlVal_page, 1},
                                   {kVmlVal_left_margin_area, 2}, {kVmlVal_right_margin_area, 3},
                                   {kVmlVal_inner_margin_area, 4}, {kVmlVal_outer_margin_area, 5}};
constexpr Code kSizeRelativeV[] = {{kVmlVal_margin, 0},            {kVmlVal_page, 1},
                                   {kVmlVal_top_margin_area, 2},   {kVmlVal_bottom_margin_area, 3},
                                   {kVmlVal_inner_margin_area, 4}, {kVmlVal_outer_margin_area, 5}};

// Either sign of nesting is enough: a frame flagged kChild counts as nested even while its parent
// pointer is null.
bool IsTopLevel(const CFIShape& f) { return f.parent == nullptr && !(f.flags & CFIShape::kChild); }

// mso-left-percent and the like: -10001 unsets, -10000..10000 sets p x 100; true when set.
bool ApplyPercent(std::u16string_view value, std::int32_t& target) {
  // The value is read as a plain number, so 500 is stored as 50000. Anything outside the range
  // leaves target as it was. kUnset lies far below the smallest storable value, -1000000, and so
  // can't be mistaken for a percentage.
  const std::int32_t p = ParseLength(value, 96, 0, kUnitPlain);
  if (p == -10001) {
    target = kUnset;
    return false;
  }
  if (p < -10000 || p > 10000) return false;
  target = p * 100;
  return true;
}

// Lives for one style attribute and refers to the caller's frame, so each declaration changes that
// frame directly.
struct StyleContext {
  CFIShape& f;
  std::int32_t dpiX, dpiY;
  std::uint32_t unit;  // the unit of a plain number
};

std::int32_t LengthH(const StyleContext& c, std::u16string_view v) {
  return ParseLength(v, static_cast<std::uint32_t>(c.dpiX), 0, c.unit);
}
std::int32_t LengthV(const StyleContext& c, std::u16string_view v) {
  return ParseLength(v, static_cast<std::uint32_t>(c.dpiY), 0, c.unit);
}
// A plain number counts as EMU here, whatever unit the context holds. Negative results become 0
// because the wrap distances are unsigned.
std::uint32_t Distance(std::int32_t dpi, std::u16string_view v) {
  const std::int32_t d = ParseLength(v, static_cast<std::uint32_t>(dpi), 0, kUnitEmu);
  return d < 0 ? 0 : static_cast<std::uint32_t>(d);
}

void ApplyDeclaration(const StyleContext& c, std::int32_t property, std::u16string_view value) {
  CFIShape& f = c.f;
  // The keyword row is looked up once for every property; for a length or a number it is normally
  // -1, and the raw value text is used instead.
  const std::int32_t v = ValueRow(value);
  const bool autoValue = v == kVmlVal_auto;
  switch (property) {
    // right and bottom receive the width and height themselves, not an edge computed from left or
    // top, so the order of the declarations doesn't matter. "auto" keeps the current size.
    case kVmlProp_width: if (!autoValue) f.rect.right = LengthH(c, value); break;
    case kVmlProp_height: if (!autoValue) f.rect.bottom = LengthV(c, value); break;
    case kVmlProp_left:
    // left and margin-left write the same field, as top and margin-top do below, so whichever
    // comes last in the style wins.
    case kVmlProp_margin_left: if (!autoValue) f.rect.left = LengthH(c, value); break;
    case kVmlProp_top:
    case kVmlProp_margin_top: if (!autoValue) f.rect.top = LengthV(c, value); break;
    case kVmlProp_position:
      if (v == kVmlVal_absolute || v == kVmlVal_static) {
        // A top-level frame leaves the text flow and becomes anchored for static as well as
        // absolute. A nested frame reacts to absolute alone and is merely marked as a child.
        if (IsTopLevel(f)) {
          f.flags &= ~(CFIShape::kDirectGraphic | CFIShape::kStandsInText | CFIShape::kInline);
          f.flags |= CFIShape::kAnchored;
        } else if (v == kVmlVal_absolute) {
          f.flags |= CFIShape::kChild;
        }
      }
      break;
    case kVmlProp_z_index: {
      std::int32_t z = 0;
      if (!ParseClampedDecimal(value, z)) break;
      std::int64_t order = z;
      if (z < 0) {
        f.flags |= CFIShape::kBehindText;
        // With z-index -1 the order becomes 0x1DFFFFFF and with -2 0x1DFFFFFE, so the lower
        // z-index stays further back.
        if (order >= -kBehindTextBase) order += kBehindTextBase;
      }
      f.zOrder = static_cast<std::uint32_t>(order);
      break;
    }
    case kVmlProp_mso_position_horizontal: {
      const std::int32_t code = CodeOf(kAlignH, v);
      if (code >= 0) {
        f.posAlignH = code;
        // Alignment and percentage exclude each other: a keyword clears the percentage here, and a
        // percentage that is set resets the alignment to -1 below.
        f.posPctH = kUnset;
      }
      break;
    }
    case kVmlProp_mso_position_vertical: {
      const std::int32_t code = CodeOf(kAlignV, v);
      if (code >= 0) {
        f.posAlignV = code;
        f.posPctV = kUnset;
      }
      break;
    }
    case kVmlProp_mso_position_horizontal_relative: {
      const std::int32_t code = CodeOf(kRelativeH, v);
      if (code >= 0) f.posRelFromH = code;
      break;
    }
    case kVmlProp_mso_position_vertical_relative: {
      const std::int32_t code = CodeOf(kRelativeV, v);
      if (code < 0) break;
      f.posRelFromV = code;
      if (!IsTopLevel(f)) break;
      // Text (2) and char or line (3) tie the frame to the text, so it doesn't float; the other
      // bases make it float. SetFloating is called just when that differs from the current flag,
      // and never for nested frames.
      const bool floating = code != 2 && code != 3;
      const bool isFloating = (f.flags & CFIShape::kFloating) != 0;
      if (floating != isFloating) CFIShape::SetFloating(&f, floating);
      break;
    }
    // ApplyPercent returns false for the unsetting value too, so the alignment is replaced solely
    // when a real percentage was stored.
    case kVmlProp_mso_left_percent: if (ApplyPercent(value, f.posPctH)) f.posAlignH = -1; break;
    case kVmlProp_mso_top_percent: if (ApplyPercent(value, f.posPctV)) f.posAlignV = -1; break;
    case kVmlProp_mso_width_percent: ApplyPercent(value, f.pctWidth); break;
    case kVmlProp_mso_height_percent: ApplyPercent(value, f.pctHeight); break;
    case kVmlProp_mso_width_relative: {
      const std::int32_t code = CodeOf(kSizeRelativeH, v);
      if (code >= 0) f.sizeRelFromH = static_cast<std::uint32_t>(code);
      break;
    }
    case kVmlProp_mso_height_relative: {
      const std::int32_t code = CodeOf(kSizeRelativeV, v);
      if (code >= 0) f.sizeRelFromV = static_cast<std::uint32_t>(code);
      break;
    }
    case kVmlProp_mso_wrap_distance_left: f.wrapDistance.left = Distance(c.dpiX, value); break;
    case kVmlProp_mso_wrap_distance_right: f.wrapDistance.right = Distance(c.dpiX, value); break;
    case kVmlProp_mso_wrap_distance_top: f.wrapDistance.top = Distance(c.dpiY, value); break;
    case kVmlProp_mso_wrap_distance_bottom: f.wrapDistance.bottom = Distance(c.dpiY, value); break;
    default: break;  // margin-bottom, margin-right, mso-wrap-style, visibility and unknown names
  }
}

}  // namespace

// The match is exact and case-sensitive; "1", "True" or an empty text gives defaultValue. A caller
// can pass something other than 0 or 1 to tell an unrecognised text from a real answer.
std::uint8_t ParseVmlBoolean(std::u16string_view text, std::uint8_t defaultValue) noexcept {
  if (text == u"t" || text == u"true") return 1;
  if (text == u"f" || text == u"false") return 0;
  return defaultValue;
}

void ParseVmlCoordPair(std::u16string_view text, std::int32_t out[2]) noexcept {
  // Both numbers are zeroed first, so a missing or unreadable one stays 0: "21600" gives {21600,
  // 0}.
  out[0] = out[1] = 0;
  std::u16string_view item;
  for (int i = 0; i < 2 && NextItem(text, item); ++i) {
    std::int32_t v = 0;
    out[i] = ParseClampedDecimal(item, v) ? v : 0;
  }
}

void ParseTextboxInset(CFIShape& frame, std::u16string_view text, std::int32_t dpiY) noexcept {
  // The defaults go in first, and sides the text doesn't reach keep them.
  frame.insets = {144, 72, 144, 72};
  std::uint32_t* sides[4] = {&frame.insets.left, &frame.insets.top, &frame.insets.right, &frame.insets.bottom};
  std::u16string_view item;
  for (std::uint32_t* side : sides) {
    if (!NextItem(text, item)) break;
    item = Trim(item);
    // An empty item skips its side but still uses up its place: ",10mm" keeps the default left
    // inset and sets the top one.
    if (item.empty()) continue;
    const std::int32_t v = ParseLength(item, static_cast<std::uint32_t>(dpiY), 0, kUnitRequired);
    *side = v < 0 ? 0 : static_cast<std::uint32_t>(v);
  }
}

void ParseVmlStyle(CFIShape& frame, std::u16string_view text, std::int32_t dpiX, std::int32_t dpiY) {
  // The unit for plain numbers is fixed from the frame's kChild flag before the first declaration
  // is applied, so a position declaration inside this style doesn't change how its lengths are
  // read.
  const StyleContext context{frame, dpiX, dpiY, (frame.flags & CFIShape::kChild) ? kUnitPlain : kUnitRequired};
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && IsSpace(text[i])) ++i;
    if (i >= n) break;
    const std::size_t colon = text.find(u':', i);
    // Without another colon there is no declaration left; those already applied stay in force.
    if (colon == std::u16string_view::npos) break;
    const std::u16string_view name = Trim(text.substr(i, colon - i));
    if (name.empty()) break;
    std::size_t j = colon + 1;
    while (j < n && IsSpace(text[j])) ++j;
    std::u16string_view value;
    if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
      // A quoted value ends at its quote, or at the end of the text when the quote is missing.
      const std::size_t close = text.find(text[j], j + 1);
      const std::size_t end = close == std::u16string_view::npos ? n : close;
      value = text.substr(j + 1, end - j - 1);
      // The search for the semicolon starts at the closing quote, so semicolons inside the quotes
      // belong to the value, and anything between the quote and the next semicolon is dropped.
      const std::size_t semicolon = end < n ? text.find(u';', end) : std::u16string_view::npos;
      i = semicolon == std::u16string_view::npos ? n : semicolon + 1;
    } else {
      const std::size_t semicolon = text.find(u';', j);
      const std::size_t end = semicolon == std::u16string_view::npos ? n : semicolon;
      value = text.substr(j, end - j);
      i = semicolon == std::u16string_view::npos ? n : semicolon + 1;
    }
    value = Trim(value);
    // An empty value ends the whole parse, not just this declaration.
    if (value.empty()) break;
    // An unknown name arrives as row -1 and falls to the default case, so parsing carries on with
    // the next declaration.
    ApplyDeclaration(context, PropertyRow(name), value);
  }
}

}  // namespace ql
