// TextValues.cpp - control characters, ST_Xstring escapes, PANOSE text, line borders.
#include "ooxml/TextValues.h"

#include <algorithm>

#include "frame/NumberParsing.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Searched linearly by IsLineBorderStyle, so the order of the rows carries no meaning.
constexpr std::int32_t kLineBorderStyles[] = {
    kBorder_dashDotStroked,        kBorder_dashSmallGap,           kBorder_dashed,
    kBorder_dotDash,               kBorder_dotDotDash,             kBorder_dotted,
    kBorder_double,                kBorder_doubleWave,             kBorder_inset,
    kBorder_outset,                kBorder_single,                 kBorder_thick,
    kBorder_thickThinLargeGap,     kBorder_thickThinMediumGap,     kBorder_thickThinSmallGap,
    kBorder_thinThickLargeGap,     kBorder_thinThickMediumGap,     kBorder_thinThickSmallGap,
    kBorder_thinThickThinLargeGap, kBorder_thinThickThinMediumGap, kBorder_thinThickThinSmallGap,
    kBorder_threeDEmboss,          kBorder_threeDEngrave,          kBorder_triple,
    kBorder_wave,
};

}  // namespace

void DecodeXmlEscapes(std::u16string& s) {
  // One pass into a new string: decoding in place would move the tail once per escape.
  if (s.find(u"_x") == std::u16string::npos) return;
  std::u16string out;
  // Seven units become one and everything else is copied, so the result never outgrows the input.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == u'_' && i + 1 < s.size() && s[i + 1] == u'x') {
      std::uint32_t unit = 0;
      // The closing underscore is checked first; its bound also covers the four digits read below.
      bool escape = i + 6 < s.size() && s[i + 6] == u'_';
      for (std::size_t k = 2; escape && k < 6; ++k) {
        const int d = HexDigitValue(s[i + k]);
        escape = d >= 0;
        // A bad digit leaves a meaningless unit here, but escape is then false and the unit is
        // dropped.
        unit = unit * 16 + static_cast<std::uint32_t>(d);
      }
      if (escape) {
        out.push_back(static_cast<char16_t>(unit));
        // The closing underscore is consumed too, so it cannot open another escape.
        i += 7;
      } else {
        // Only two units are passed, so an escape starting right after is still found: "_x_x0041_"
        // becomes "_xA".
        out.append(u"_x");
        i += 2;
      }
      continue;
    }
    out.push_back(s[i++]);
  }
  s.swap(out);
}

std::uint32_t FormatPanose(char16_t (&out)[21], const std::uint8_t (&bytes)[10]) noexcept {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (std::size_t i = 0; i < 10; ++i) {
    // Byte i fills places 2i and 2i+1: 0x2F gives '2' then 'F', and the last byte ends at 19,
    // leaving 20 for the NUL.
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  out[20] = 0;
  return 20;
}

bool IsLineBorderStyle(std::int32_t row) noexcept {
  return std::find(std::begin(kLineBorderStyles), std::end(kLineBorderStyles), row) != std::end(kLineBorderStyles);
}

}  // namespace ql
