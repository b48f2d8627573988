// ColorValues.cpp - hexadecimal, VML and system colours.
#include "ooxml/ColorValues.h"

#include "frame/NumberParsing.h"
#include "ooxml/generated/OoxmlValues.h"
#include "platform/SysColor.h"

namespace ql {
namespace {

// Three channels of digits / 3 hexadecimal digits each; one digit stands for itself twice.
bool ReadHexChannels(std::u16string_view text, std::size_t digits, std::uint32_t (&rgb)[3]) {
  // The caller must pass at least `digits` characters, since the reads below have no length check
  // of their own.
  const std::size_t per = digits / 3;
  for (std::size_t c = 0; c < 3; ++c) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < per; ++k) {
      const int d = HexDigitValue(text[c * per + k]);
      if (d < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    // A single digit d becomes d * 16 + d, so A gives 10 * 17 = 170, the same as AA.
    rgb[c] = per == 1 ? v * 17 : v;
  }
  return true;
}

}  // namespace

// `out` is written only on success, so a caller's default survives a failed parse.
bool ParseHexColor(std::u16string_view text, std::uint32_t& out) {
  if (text.size() <= 1) return false;
  if (text[0] == u'#') text.remove_prefix(1);
  std::uint32_t rgb[3];
  // Length picks the form: eight characters use the first six, while "12345" is read as 112233.
  if (text.size() >= 6) {
    if (!ReadHexChannels(text, 6, rgb)) return false;
  } else if (text.size() >= 3) {
    if (!ReadHexChannels(text, 3, rgb)) return false;
  } else {
    return false;
  }
  // Red goes in the low byte: "FF8000" gives 0x000080FF.
  out = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
  return true;
}

bool ParseHexColorOrAuto(std::u16string_view text, std::uint32_t& out) {
  if (text.empty()) return false;
  if (text == u"auto") {
    out = kAutoColor;
    return true;
  }
  return ParseHexColor(text, out);
}

bool ParseVmlColor(std::u16string_view text, std::uint32_t& out) {
  if (text.empty()) return false;
  // "red [10]" is looked up as "red"; a bare "[10]" leaves no name and fails.
  if (const std::size_t bracket = text.find(u'['); bracket != std::u16string_view::npos) {
    text = text.substr(0, bracket);
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    if (text.empty()) return false;
  }
  if (text[0] == u'#') return ParseHexColor(text, out);
  // VML names are tried first, so a name in both tables takes its VML value.
  if (const std::int32_t row = FindNameRow(text, kVmlColorNames, kVmlColorNamesCount); row >= 0) {
    out = kVmlColorNames[row].value;
    return true;
  }
  const std::int32_t row = FindNameRow(text, kSystemColorNames, kSystemColorNamesCount);
  if (row < 0) return false;
  // The table holds an index, not a colour; the platform supplies the colour at parse time.
  out = platform::GetSysColor(SystemColorId(static_cast<std::uint32_t>(row)));
  return true;
}

std::int32_t SystemColorId(std::uint32_t row) noexcept {
  return row < kSystemColorNamesCount ? static_cast<std::int32_t>(kSystemColorNames[row].value) : -1;
}

}  // namespace ql
