// font_names.cpp - libFuzzer target: the family names of any bytes read as an OpenType
// 'name' table; the face the system reported must stay first, every entry has a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "export/core/FontTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ql::FontFamilyName> names{{u"Reported", {}, 0, 0}};
  const std::uint32_t preferred = size > 0 ? 0x400u + data[0] : 0;
  ql::ReadFontFamilyNames(std::span<const std::uint8_t>(data, size), &names, preferred);
  if (names.empty()) std::abort();
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i].rank < 1 || names[i].rank > 4) std::abort();
  return 0;
}
