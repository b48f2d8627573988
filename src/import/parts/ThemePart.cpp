// ThemePart.cpp - a:theme into the theme colour records, font slots and style lists, the
// colour choices and transforms of DrawingML, and theme colour resolution.
#include "import/parts/ThemePart.h"

#include <algorithm>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/ThemeStyles.h"
#include "import/parts/FontTablePart.h"
#include "import/parts/PartReading.h"
#include "ooxml/ColorValues.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"
#include "platform/MulDiv.h"
#include "platform/SysColor.h"

namespace ql {
namespace {

// Reads a:theme into the importer's theme colour rows and font slots, and turns DrawingML colour
// elements into colour records. The colour handlers share m_currentColor: a caller points it at
// the record to fill, ReadColorChoice sets the base colour, and ReadColorTransform then changes it
// child by child. ReadThemePart runs the walk and afterwards copies the light and dark rows to the
// background and text rows, which ResolveThemeColor needs before it can answer for them.
// ResolveThemeColor remembers one shade and tint result per row in m_colorMap.
constexpr std::size_t kThemeSlot = 5;
constexpr std::uint32_t kNoneColor = 14;  // "none", and the row of "phClr"
constexpr std::uint32_t kBackground1 = 6, kBackground2 = 7, kDark1 = 8, kDark2 = 9, kLight1 = 12, kLight2 = 13,
                        kText1 = 15, kText2 = 16;
// Marks a font slot the theme did not fill; ReadThemePart replaces what is left of these with the
// default font.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

bool IsDrawingNamespace(std::int32_t ns) { return ns == kNs_a || ns == kNs_aStrict; }

bool IsA(CWpxImporter& importer, std::int32_t local) {
  const ElementRecord& top = WalkState(importer).Top();
  return top.localIndex == local && IsDrawingNamespace(top.namespaceIndex);
}

// Dereferences without a check, so callers first test m_currentColor for null.
ColorRecord& CurrentColor(CWpxImporter& importer) { return *importer.m_currentColor; }

// The value of the first attribute of that local name, in any namespace.
const std::u16string* FindValue(CWpxImporter& importer, std::int32_t local) {
  AttributeCursor& cursor = Cursor(importer);
  // The cursor only moves forward, so without the rewind an attribute standing before the last one
  // read would be missed.
  cursor.Rewind();
  return FindAttribute(cursor, local) ? &cursor.Value() : nullptr;
}

// The value of that attribute in the element's own namespace.
const std::u16string* FindOwnValue(CWpxImporter& importer, std::int32_t local) {
  AttributeCursor& cursor = Cursor(importer);
  const std::int32_t ns = WalkState(importer).Top().namespaceIndex;
  cursor.Rewind();
  // Passes over attributes of the same name in other namespaces, where FindValue would take the
  // first.
  while (FindAttribute(cursor, local))
    if (cursor.currentNamespaceIndex == ns) return &cursor.Value();
  return nullptr;
}

// ---- transforms ----

enum class Parser { kFixedPercentage, kPositivePercentage, kPercentage, kFixedAngle, kInt32, kNone };

// The range a parsed value must lie in, both ends included. The bounds are 64-bit so that unsigned
// 32-bit results and the negative limits compare without wrapping.
struct TransformRule {
  std::int32_t element;
  Parser parser;
  std::int64_t low, high;
};

// The largest signed 32-bit value, so -kAny - 1 is the smallest. As an upper bound it still
// rejects unsigned results that would not fit the signed field.
constexpr std::int64_t kAny = 0x7FFFFFFF;
constexpr TransformRule kTransformRules[] = {
    {kEl_alpha, Parser::kFixedPercentage, 0, 100000},     {kEl_shade, Parser::kFixedPercentage, 0, 100000},
    {kEl_tint, Parser::kFixedPercentage, 0, 100000},      {kEl_alphaMod, Parser::kPositivePercentage, 0, kAny},
    {kEl_hueMod, Parser::kPositivePercentage, 0, kAny},   {kEl_alphaOff, Parser::kPercentage, -100000, 100000},
    {kEl_red, Parser::kPercentage, 0, 100000},            {kEl_green, Parser::kPercentage, 0, 100000},
    {kEl_blue, Parser::kPercentage, 0, 100000},           {kEl_sat, Parser::kPercentage, 0, 100000},
    {kEl_lum, Parser::kPercentage, 0, 100000},            {kEl_redMod, Parser::kPercentage, 0, kAny},
    {kEl_greenMod, Parser::kPercentage, 0, kAny},         {kEl_blueMod, Parser::kPercentage, 0, kAny},
    {kEl_redOff, Parser::kPercentage, -kAny - 1, kAny},   {kEl_greenOff, Parser::kPercentage, -kAny - 1, kAny},
    {kEl_blueOff, Parser::kPercentage, -kAny - 1, kAny},  {kEl_satMod, Parser::kPercentage, -kAny - 1, kAny},
    {kEl_satOff, Parser::kPercentage, -kAny - 1, kAny},   {kEl_lumMod, Parser::kPercentage, -kAny - 1, kAny},
    {kEl_lumOff, Parser::kPercentage, -kAny - 1, kAny},   {kEl_hue, Parser::kFixedAngle, 0, 21600000},
    {kEl_hueOff, Parser::kInt32, -kAny - 1, kAny},        {kEl_comp, Parser::kNone, 0, 0},
    {kEl_gray, Parser::kNone, 0, 0},                      {kEl_inv, Parser::kNone, 0, 0},
};

// Parses, widens to 64 bits, checks the range and only then narrows. A shade parsed as 100001 is
// refused while a hueMod of 200000 passes. On failure value is left as it was.
bool ReadTransformValue(const TransformRule& rule, const std::u16string& text, std::int32_t& value) {
  std::int64_t v = 0;
  switch (rule.parser) {
    case Parser::kFixedPercentage: case Parser::kPositivePercentage: case Parser::kFixedAngle: {
      std::uint32_t u = 0;
      const bool ok = rule.parser == Parser::kFixedPercentage    ? ParsePositiveFixedPercentage(text, u)
                      : rule.parser == Parser::kPositivePercentage ? ParsePositivePercentage(text, u)
                                                                   : ParsePositiveFixedAngle(text, u);
      if (!ok) return false;
      v = u;
      break;
    }
    case Parser::kPercentage: {
      std::int32_t i = 0;
      if (!ParsePercentage(text, i)) return false;
      v = i;
      break;
    }
    case Parser::kInt32: {
      std::int32_t i = 0;
      if (!ParseInt32(text, &i)) return false;
      v = i;
      break;
    }
    // Elements such as a:gray take no value, so they succeed with 0 and skip the range check.
    case Parser::kNone: value = 0; return true;
  }
  if (v < rule.low || v > rule.high) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

void ReadColorTransform(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsDrawingNamespace(top.namespaceIndex)) return;
  const TransformRule* rule = nullptr;
  for (const TransformRule& r : kTransformRules)
    if (r.element == top.localIndex) rule = &r;
  if (!rule) return;
  // A known transform counts as handled even if its value turns out to be unusable.
  MarkHandled(importer);
  ColorTransform t;
  t.kind = static_cast<std::uint32_t>(top.localIndex);
  if (rule->parser != Parser::kNone) {
    const std::u16string* v = FindValue(importer, kAttr_val);
    // A missing or bad val drops the transform altogether: it is neither applied nor listed.
    if (!v || !ReadTransformValue(*rule, *v, t.value)) return;
  }
  if (!importer.m_currentColor) return;
  ColorRecord& c = CurrentColor(importer);
  // Transforms take effect in document order, each on the result of the one before. The list keeps
  // them as well, so the record holds both the final colour and how it came about.
  ApplyColorTransforms(c, t);
  c.transforms.push_back(t);
}

// ---- colour choices ----

bool ReadPercent(const std::u16string* text, std::uint32_t& out) {
  // Accepts 0 to 100000, that is 0 to 100 percent. On failure out is untouched, so the caller's
  // field keeps its earlier value.
  std::int32_t v = 0;
  if (!text || !ParsePercentage(*text, v) || v < 0 || v > 100000) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

void ReadScRgb(CWpxImporter& importer, ColorRecord& c) {
  const std::pair<std::int32_t, std::uint32_t*> parts[] = {{kAttr_r, &c.scRed}, {kAttr_g, &c.scGreen}, {kAttr_b, &c.scBlue}};
  int shift = 0;
  for (const auto& [attribute, field] : parts) {
    std::uint32_t v = 0;
    if (ReadPercent(FindOwnValue(importer, attribute), v)) {
      *field = v;
      // Scales the percentage to a byte: 40000 gives 102, or 0x66, and for green that lands in the
      // colour as 0x6600.
      const auto byte = static_cast<std::uint32_t>(std::min(platform::MulDiv(255, static_cast<std::int32_t>(v), 100000), 255));
      // Replaces one byte and clears the top one, leaving a plain 24-bit colour. A component that
      // could not be read keeps the byte it had.
      c.color = (c.color & ~(0xFFu << shift) & 0x00FFFFFF) | byte << shift;
    }
    // Advances for a missing component too, so that blue always goes to bits 16 to 23.
    shift += 8;
  }
}

void ReadHsl(CWpxImporter& importer, ColorRecord& c) {
  std::int32_t hue = 0;
  // A full turn is 21600000, so a hue of 7200000 becomes one third. A hue outside the turn leaves
  // both fields alone.
  if (const std::u16string* v = FindOwnValue(importer, kAttr_hue); v && ParseInt32(*v, &hue) && hue >= 0 &&
                                                                     hue <= 21600000) {
    c.hue = static_cast<std::uint32_t>(hue);
    c.h = hue / 21600000.0;
  }
  if (ReadPercent(FindOwnValue(importer, kAttr_sat), c.saturation)) c.s = c.saturation / 100000.0;
  if (ReadPercent(FindOwnValue(importer, kAttr_lum), c.luminance)) c.l = c.luminance / 100000.0;
  // hsl 0/0/0 is how a producer writes "no colour".
  c.color = c.h == 0 && c.s == 0 && c.l == 0 ? kColorUnset : HslToRgb(c.h, c.s, c.l);
}

void ReadSystem(CWpxImporter& importer, ColorRecord& c) {
  AttributeCursor& cursor = Cursor(importer);
  cursor.Rewind();
  while (FindAttribute(cursor, kAttr_val)) {
    if (!IsDrawingNamespace(cursor.currentNamespaceIndex)) continue;
    const std::int32_t row = FindNameRow(cursor.Value(), kSystemColorNames, kSystemColorNamesCount);
    // The colour is whatever the platform reports for that name during the import. An unknown name
    // leaves the colour unchanged, and no further val is tried.
    if (row >= 0) c.system = c.color = platform::GetSysColor(SystemColorId(static_cast<std::uint32_t>(row)));
    return;
  }
}

void ReadScheme(CWpxImporter& importer, ColorRecord& c) {
  const std::u16string* v = FindValue(importer, kAttr_val);
  if (!v) return;
  const std::int32_t row = FindNameRow(*v, kSchemeColorNames, kSchemeColorNamesCount);
  if (row < 0) return;
  // Saved because the copy below overwrites the whole record, its kind included.
  const std::int32_t kind = c.kind;
  // The reference takes on the row's record, transforms and all, as if the colour had been written
  // here. The copy is skipped when the record being filled is that row itself.
  if (&c != &importer.m_themeColors[static_cast<std::size_t>(row)]) c = importer.m_themeColors[static_cast<std::size_t>(row)];
  // If the row has no colour choice yet, or is the placeholder row, the record stays a scheme
  // reference and remembers which row it named.
  if (c.kind == -1 || static_cast<std::uint32_t>(row) == kNoneColor) {
    c.kind = kind;
    c.schemeIndex = row;
  }
}

}  // namespace

// A reference counts only if its row lies in the table and is not the "none" row.
// ResolveThemeColor relies on this before indexing its arrays.
bool IsThemeColorSet(const ThemeColorRef& ref) { return ref.color < kThemeColorCount && ref.color != kNoneColor; }

std::uint32_t ResolveThemeColor(CWpxImporter& importer, const ThemeColorRef& ref) {
  if (!IsThemeColorSet(ref)) return kColorUnset;
  ColorMapEntry& entry = importer.m_colorMap[ref.color];
  // The row's last result is reused for the same shade and tint. Another pair recomputes it and
  // takes over the entry.
  if (entry.shade == ref.shade && entry.tint == ref.tint) return entry.color;
  const ColorRecord& record = importer.m_themeColors[ref.color];
  std::uint32_t result = record.color;
  if (result == kColorUnset) {
    entry.shade = ref.shade;
    entry.tint = ref.tint;
    return kColorUnset;
  }
  // A negative shade or tint means it is absent; with neither, the row's colour is returned as
  // stored.
  if (ref.shade >= 0 || ref.tint >= 0) {
    // Tint wins if both are given. With a lightness of 0.4, tint 51 is a factor of 0.2 and gives
    // 0.4 * 0.2 + 0.8 = 0.88, while shade 51 gives 0.08. A value of 255 changes nothing in either
    // case.
    double l = ref.tint >= 0 ? record.l * ref.tint / 255.0 + (1 - ref.tint / 255.0) : record.l * ref.shade / 255.0;
    // Factors above 255 could push the lightness out of the range 0 to 1.
    l = std::clamp(l, 0.0, 1.0);
    result = HslToRgb(record.h, record.s, l);
  }
  entry = ColorMapEntry{result, ref.shade, ref.tint};
  return result;
}

void ReadColorChoice(CWpxImporter& importer) {
  if (!importer.m_currentColor) return;
  const ElementRecord& top = WalkState(importer).Top();
  ColorRecord& c = CurrentColor(importer);
  // An element from another namespace is treated like an unknown one, even if its local name
  // matches a colour.
  const std::int32_t element = IsDrawingNamespace(top.namespaceIndex) ? top.localIndex : kNoName;
  // True for choices that yield only an RGB value, whose hue, saturation and lightness must then
  // be derived. The hsl choice sets these itself, and a scheme colour brings them along from its
  // row.
  bool fromRgb = true;
  switch (element) {
    case kEl_srgbClr: {
      c.kind = element;
      std::uint32_t rgb = 0;
      const std::u16string* v = FindValue(importer, kAttr_val);
      // The text has red first, the stored colour has red in the low byte: 112233 is kept as
      // 0x332211.
      if (v && ParseHexDigits(*v, &rgb, 6)) c.srgb = c.color = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
      break;
    }
    case kEl_scrgbClr:
      c.kind = element;
      ReadScRgb(importer, c);
      break;
    case kEl_hslClr:
      c.kind = element;
      ReadHsl(importer, c);
      fromRgb = false;
      break;
    case kEl_sysClr:
      c.kind = element;
      ReadSystem(importer, c);
      break;
    case kEl_schemeClr:
      c.kind = element;
      ReadScheme(importer, c);
      fromRgb = false;
      break;
    case kEl_prstClr: {
      c.kind = element;
      const std::u16string* v = FindOwnValue(importer, kAttr_val);
      const std::int32_t row = v ? FindNameRow(*v, kPresetColorNames, kPresetColorNamesCount) : -1;
      if (row >= 0) c.preset = c.color = kPresetColorNames[row].value;
      break;
    }
    default:
      // Marks the record as having no colour choice, the state ReadScheme tests for, and leaves
      // the children without a transform handler.
      c.kind = -1;
      return;
  }
  // Has to come before the children are read, so that the transforms start from components
  // matching the base colour.
  if (fromRgb) c.UpdateHsl();
  importer.m_currentColor = &c;
  PushHandler(importer, ReadColorTransform, RestoreHandler);
}

namespace {

// ---- the theme part ----

std::int32_t ThemeColorOf(std::int32_t element) {
  // The rows do not follow the order of the scheme: folHlink is 10 and hlink 11. The background
  // and text rows are not named here because ReadThemePart fills them by copying.
  switch (element) {
    case kEl_dk1: return static_cast<std::int32_t>(kDark1);
    case kEl_lt1: return static_cast<std::int32_t>(kLight1);
    case kEl_dk2: return static_cast<std::int32_t>(kDark2);
    case kEl_lt2: return static_cast<std::int32_t>(kLight2);
    case kEl_accent1: return 0;
    case kEl_accent2: return 1;
    case kEl_accent3: return 2;
    case kEl_accent4: return 3;
    case kEl_accent5: return 4;
    case kEl_accent6: return 5;
    case kEl_hlink: return 11;
    case kEl_folHlink: return 10;
    default: return -1;
  }
}

void ColorSchemeHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsDrawingNamespace(top.namespaceIndex)) return;
  const std::int32_t index = ThemeColorOf(top.localIndex);
  if (index < 0) return;
  // ReadColorChoice writes through this pointer, so it must be set to the row before the handler
  // for the colour element is pushed.
  importer.m_currentColor = &importer.m_themeColors[static_cast<std::size_t>(index)];
  PushHandler(importer, ReadColorChoice, RestoreHandler);
}

// The element that holds the one being dispatched, markup-compatibility wrappers passed over.
std::int32_t ParentElement(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  // Starts one below the element being dispatched and goes down to record 1: at depth 5 it looks
  // at records 4, 3, 2 and 1.
  for (std::uint32_t d = walk.depth; d-- > 1;) {
    const ElementRecord& r = walk.records[d];
    const bool wrapper = r.namespaceIndex == kNs_mc &&
                         (r.localIndex == kEl_AlternateContent || r.localIndex == kEl_Choice || r.localIndex == kEl_Fallback);
    if (!wrapper) return IsDrawingNamespace(r.namespaceIndex) ? r.localIndex : kNoName;
  }
  return kNoName;
}

void ThemeFontHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsDrawingNamespace(top.namespaceIndex)) return;
  std::uint32_t slot;
  // Major fonts use slots 0 to 2 and minor fonts 4 to 6. Slots 3 and 7 are left for ReadThemePart.
  switch (top.localIndex) {
    case kEl_latin: slot = 0; break;
    case kEl_cs: slot = 1; break;
    case kEl_ea: slot = 2; break;
    default: return;
  }
  MarkHandled(importer);
  // The handler is the same for both font groups, so the parent tells them apart: a:cs gives slot
  // 1 under a:majorFont and 5 under a:minorFont.
  if (ParentElement(importer) != kEl_majorFont) slot += 4;
  FontRecord& font = importer.m_currentFont;
  // The current font record is shared and is started anew, so that charset and pitch do not carry
  // over from the font before.
  font = FreshFontRecord(importer);
  std::int32_t v = 0;
  if (const std::u16string* s = FindOwnValue(importer, kAttr_charset); s && ParseInt8(*s, &v))
    font.SetCharset(static_cast<std::uint8_t>(v));
  if (const std::u16string* s = FindOwnValue(importer, kAttr_pitchFamily); s && ParseInt8(*s, &v))
    font.SetPitchFamily(static_cast<std::uint8_t>(v));
  const std::u16string* face = FindOwnValue(importer, kAttr_typeface);
  // A theme may leave a typeface empty, so a missing or empty name falls back to a fixed face and
  // the slot still gets a font.
  SetCurrentFontFace(font, face && !face->empty() ? std::u16string_view(*face) : std::u16string_view(u"Times New Roman"));
  const std::uint32_t index = AddCurrentFont(importer);
  importer.m_themeFonts[slot] = index;
  // The font is marked with the first slot of the scheme that names it.
  FontRecord& listed = importer.m_fontFaces[index];
  // A negative marker means unmarked. A font entry shared by slots 0 and 5 keeps whichever was
  // read first.
  if (listed.themeMarker < 0) listed.themeMarker = static_cast<std::int32_t>(slot);
}

void FontSchemeHandler(CWpxImporter& importer) {
  if (IsA(importer, kEl_majorFont) || IsA(importer, kEl_minorFont)) PushHandler(importer, ThemeFontHandler, RestoreHandler);
}

void ThemeElementsHandler(CWpxImporter& importer) {
  if (IsA(importer, kEl_clrScheme)) PushHandler(importer, ColorSchemeHandler, RestoreHandler);
  else if (IsA(importer, kEl_fontScheme)) PushHandler(importer, FontSchemeHandler, RestoreHandler);
  else if (IsA(importer, kEl_fmtScheme)) PushHandler(importer, FormatSchemeHandler, RestoreHandler);
}

void ThemeHandler(CWpxImporter& importer) {
  if (IsA(importer, kEl_themeElements)) PushHandler(importer, ThemeElementsHandler, RestoreHandler);
}

void ThemeRootHandler(CWpxImporter& importer) {
  // The depth test accepts a:theme only as the root of the part, not when it is nested in
  // something else.
  if (IsA(importer, kEl_theme) && WalkState(importer).depth == 1) PushHandler(importer, ThemeHandler, RestoreHandler);
}

}  // namespace

void ReadThemePart(CWpxImporter& importer) {
  if (importer.m_partWalk.partKind != kPartIdle) ThrowInternalError();
  // Filled before the part is read, so that slots the theme does not set can be recognised at the
  // end.
  importer.m_themeFonts.fill(kNoSlot);
  if (ReadKnownPart(importer, kThemeSlot, kPartTheme, ThemeRootHandler)) {
    // The fourth slot of each group repeats its latin font. If that is missing, the marker is
    // copied and later replaced as well.
    importer.m_themeFonts[3] = importer.m_themeFonts[0];
    importer.m_themeFonts[7] = importer.m_themeFonts[4];
    auto& colors = importer.m_themeColors;
    // Done after the walk, when the light and dark rows are complete with their transforms.
    // References inside the theme are resolved earlier and do not see these copies.
    colors[kBackground1] = colors[kLight1];
    colors[kBackground2] = colors[kLight2];
    colors[kText1] = colors[kDark1];
    colors[kText2] = colors[kDark2];
    // With shade and tint both absent this asks for the plain background colour. If it is unset,
    // the default drawing colour stays as it was.
    const std::uint32_t background = ResolveThemeColor(importer, ThemeColorRef{kBackground1, -1, -1});
    if (background != kColorUnset) importer.m_defaultDrawingColor = background;
  }
  // Runs with or without a theme part, so later code finds a usable font index in every slot.
  for (std::uint32_t& slot : importer.m_themeFonts)
    if (slot == kNoSlot) slot = importer.m_defaultFont;
}

}  // namespace ql
