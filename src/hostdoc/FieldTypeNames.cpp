// FieldTypeNames.cpp - field-name lookup over the generated name index.
#include "hostdoc/FieldTypeNames.h"

#include <algorithm>

#include "frame/TextServices.h"

namespace ql {
namespace {

// Finds a field code by bisecting kFieldNameIndex, whose entries are codes that lead to the names
// in kFieldTypeNames.
int CompareFolded(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = FoldAsciiLower(a[i]), y = FoldAsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::uint32_t LookupFieldCode(std::u16string_view name) {
  // The span low..high excludes high. The index must be in the order CompareFolded defines, with a
  // prefix before the longer name, or the bisection misses names.
  std::size_t low = 0, high = kFieldNameIndexCount;
  while (!name.empty() && low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const std::uint32_t code = kFieldNameIndex[mid];
    const int c = CompareFolded(name, kFieldTypeNames[code]);
    if (c == 0) return code;
    if (c < 0) high = mid;
    else low = mid + 1;
  }
  return kNoSuchField;
}

}  // namespace ql
