// FontTable.h - the fonts an export names: one record per font with what the font table part
// writes (charset, pitch and family, PANOSE, signature, an alternate name), filled from the
// system's fonts when the host gives a device context; and the reader of the family names
// of an OpenType 'name' table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Fonts.h"

namespace ql {

struct ExportFontRecord {
  static constexpr std::uint32_t kCharsetSuffix = 0x1;  // the name ends with a charset suffix

  std::u16string name;
  std::u16string charsetSuffix;
  std::vector<std::u16string> altNames;  // at most one
  std::uint32_t weight = 400;
  std::uint8_t charset = 0, pitchAndFamily = 0;
  std::uint32_t codePage = 0;
  platform::FontSignature signature;
  std::array<std::uint8_t, 10> panose{};
  std::uint32_t flags = 0;
  std::int32_t row = -1;                 // of the charset table, -1 none
  std::array<std::uint32_t, 18> rows{};  // font index per charset-table row
};

// One family name of a font, as the 'name' table gives it.
struct FontFamilyName {
  std::u16string name;
  std::u16string tag;  // the language tag of a format-1 table, when the entry names one
  std::uint32_t language = 0;
  std::int32_t rank = 0;
};

// Adds the Windows family names (name id 1; encodings 0, 1, 10) of the table to names, whose
// first entry (the face the system reported) stays first; the rest is ordered by rank:
// 4 the preferred language, 3 English (US), 2 the East Asian languages, 1 any other. False,
// with only the first entry kept, for a table that does not hold together.
bool ReadFontFamilyNames(std::span<const std::uint8_t> table, std::vector<FontFamilyName>* names,
                         std::uint32_t preferredLanguage);

// "roman", "swiss", ... from the family bits; "default", "fixed", "variable" from the pitch.
const char16_t* FontFamilyValue(std::uint8_t pitchAndFamily) noexcept;
const char16_t* FontPitchValue(std::uint8_t pitchAndFamily) noexcept;

}  // namespace ql
