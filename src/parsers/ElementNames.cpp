// ElementNames.cpp - lookups in the generated element-name table.
#include "parsers/ElementNames.h"

namespace Parsers {

extern const std::uint32_t kElementNameHashSeed;
extern const std::int16_t kElementNameSlots[1u << kElementNameSlotBits];

const ElementNameRecord* lookupElement(const char16_t* name, std::uint32_t length) noexcept {
  if (length - 1 >= kElementNameMaxLength) return nullptr;  // 0 wraps round
  std::uint32_t h = kElementNameHashSeed;
  // An FNV-1a style hash that takes a whole UTF-16 unit per step. Seed, multiplier and shift must
  // match those the slots were generated with.
  for (std::uint32_t i = 0; i < length; ++i) h = (h ^ name[i]) * 16777619u;
  // The top kElementNameSlotBits bits of the hash form the index, which therefore stays inside the
  // array.
  const std::int16_t slot = kElementNameSlots[h >> (32 - kElementNameSlotBits)];
  if (slot < 0) return nullptr;
  const ElementNameRecord& row = kElementNames[slot];
  // A name outside the table can land on a used slot, so the row is compared in full.
  if (row.length != length || std::u16string_view(row.name, length) != std::u16string_view(name, length))
    return nullptr;
  return &row;
}

std::u16string_view tagName(ElementId id) noexcept {
  if (id >= kElementNameCount) return {};
  return {kElementNames[id].name, kElementNames[id].length};
}

}  // namespace Parsers
