// SymbolFields.h - a SYMBOL field's character, inserted as text in its font in place of
// the field's result.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CWpxImporter;

// The arguments after the name; true when a character was inserted.
bool ReadSymbolField(CWpxImporter& importer, std::u16string_view arguments);
// The character a symbol number gives in a font of the charset under the code page (0:
// none given, then the font's own).
char16_t SymbolCharacter(std::uint32_t number, std::uint8_t charset, std::uint32_t codePage);

}  // namespace ql
