// PropertyTokens.h - the property token list: formatting recorded as element and attribute
// tokens with converted values, replayed in order onto paragraph and character formats.
// Shapes: {element, value}; a group {head, {attribute, value}..., kGroupEnd}; a group of
// such groups (borders, margins, tabs). A later entry overrides an earlier one, and replay
// stops at the first token the applier does not know.
#pragma once

#include <cstdint>
#include <vector>

#include "import/core/ImportFormats.h"

namespace ql {

using PropertyTokenList = std::vector<std::uint32_t>;

inline constexpr std::uint32_t kGroupEnd = 0xFFFFFFFFu;

void ApplyParagraphProperties(ParagraphFormat& pf, const PropertyTokenList& list);
// In toggle mode a set toggle property ("b", "i", "caps"...) flips the inherited value.
void ApplyRunProperties(CharacterFormat& cf, const PropertyTokenList& list, bool toggle);
// Called with the cursor after a group head; reset the record, consume pairs through the
// terminator and return true (also when the list ends inside the group); false, with the
// cursor after it, at a token they do not know.
bool ApplyShadingTokens(ShadingRecord& sh, const std::uint32_t*& cursor, const std::uint32_t* end);
bool ApplyBorderTokens(Border& b, const std::uint32_t*& cursor, const std::uint32_t* end);

}  // namespace ql
