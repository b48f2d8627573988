// FieldStack.h - the fields open at the current point of a story, whatever their kind:
// entries indexed by nesting depth (entry 0 holds no field) with a pointer to the innermost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql {

struct FieldEntry {
  // Values of state.
  static constexpr std::uint8_t kInstruction = 19;
  static constexpr std::uint8_t kResult = 20;
  static constexpr std::uint8_t kEnded = 21;

  std::uint8_t state = 0;
  std::uint32_t code = 0;         // the field-type code once the instruction is analysed
  std::uint32_t flags = 0;
  std::uint32_t resultStart = 0;  // story text length when the field opened, then at its separator
  std::u16string instruction;
};

struct FieldStack {
  // Room for this many entries is made when an import starts; the stack grows beyond it.
  static constexpr std::size_t kInitialEntries = 21;

  std::vector<FieldEntry> entries;
  std::uint32_t depth = 0;  // 0: no field open
  FieldEntry* top = nullptr;

  // A story ends with its fields dropped, unfinished.
  void Drop() noexcept {
    depth = 0;
    top = nullptr;
  }
};

}  // namespace ql
