// SymbolFields.cpp - SYMBOL fields into text.
#include "import/core/SymbolFields.h"

#include <string>

#include "frame/CByteArray.h"
#include "frame/CodePages.h"
#include "hostdoc/CStory.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldInstructions.h"
#include "import/parts/FontTablePart.h"
#include "platform/Charsets.h"

namespace ql {
namespace {

// Turns the arguments of a SYMBOL field into one character of text. ReadSymbolField reads the
// number first, then lets the switches set code page, font and size, and takes the charset from
// the chosen font. SymbolCharacter maps number, charset and code page to a character, with a space
// standing in for what cannot be mapped. The result goes in through InsertSymbolChar; a false
// return comes before that call and before a font is added.
constexpr std::uint8_t kSymbolCharset = 2;

// A decimal or "0x" hexadecimal number, modulo 2 to the 32nd; false without a leading digit.
bool ParseSymbolNumber(const std::u16string& s, std::uint32_t& number) {
  number = 0;
  if (s.empty() || s[0] < u'0' || s[0] > u'9') return false;
  // "0x41" gives 65. A bare "0x" is too short for this branch and reads as the decimal 0, which
  // ReadSymbolField rejects.
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char16_t c = s[i];
      const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      // The first character that is no hex digit ends the number and keeps what was read: "0x41g"
      // is 65.
      if (d < 0) break;
      number = number * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  }
  for (std::size_t i = 0; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) number = number * 10 + (s[i] - u'0');
  return true;
}

}  // namespace

char16_t SymbolCharacter(std::uint32_t number, std::uint8_t charset, std::uint32_t codePage) {
  if (charset == kSymbolCharset) {
    // Numbers outside both ranges keep their low byte: 0x141 becomes 0x41, while 0xF041 stays as
    // it is. 0x100 becomes 0 and so a space.
    if (!(number >= 0xF020 && number <= 0xF0FF) && !(number >= 32 && number <= 255)) number &= 0xFF;
    return number < 32 ? u' ' : static_cast<char16_t>(number);
  }
  // Code page 1200 is UTF-16, so the number is already the code unit and must fit in 16 bits.
  if (codePage == 1200) return number < 32 || number > 0xFFFF ? u' ' : static_cast<char16_t>(number);
  if (codePage == 0) {
    std::uint32_t fromCharset = 0;
    codePage = charset != 0 && platform::CharsetCodePage(charset, fromCharset) ? fromCharset : 1252;
  }
  if (number < 33 || number > 255) return u' ';
  CByteArray scratch;
  std::u16string out;
  const std::uint8_t byte = static_cast<std::uint8_t>(number);
  if (!ConvertCharFromCodePage(scratch, &out, &byte, 0, codePage) || out.size() != 1 || out[0] < 32) return u' ';
  return out[0];
}

bool ReadSymbolField(CWpxImporter& importer, std::u16string_view text) {
  const FieldEntry* entry = importer.m_fields.depth != 0 ? importer.m_fields.top : nullptr;
  // The character replaces the field's result, so it may go in only while the story still ends
  // where that result starts.
  if (!entry || importer.m_story->TextLength() != entry->resultStart) return false;
  std::size_t pos = 0;
  std::u16string arg;
  std::uint32_t number = 0;
  if (!ReadArgument(text, pos, arg) || !ParseSymbolNumber(arg, number) || number == 0) return false;
  std::uint32_t codePage = 0, font = 0, size = 0;
  std::u16string name;
  for (bool scanning = true; scanning && ReadSwitchName(text, pos, name) == 1;) {
    switch (name[0]) {
      case u'a': case u'A': codePage = 1252; break;
      case u'j': case u'J': codePage = 932; break;
      case u'u': case u'U': codePage = 1200; break;
      case u'h': case u'H': break;
      case u'f': case u'F':
        if (ReadArgument(text, pos, arg)) font = AddFont(importer, arg);
        break;
      case u's': case u'S': {
        ReadArgument(text, pos, arg);
        std::uint32_t points = 0;
        // The bound stops the digits before the product can overflow; the value ends below 655360,
        // so doubling it below is in range too.
        for (std::size_t i = 0; i < arg.size() && arg[i] >= u'0' && arg[i] <= u'9' && points < 0x10000; ++i)
          points = points * 10 + (arg[i] - u'0');
        // A size of 0, or none, ends the switches.
        if (points == 0) scanning = false;
        else size = points * 2;
        break;
      }
      default: ReadArgument(text, pos, arg); break;
    }
  }
  // Without a font switch the character takes the run's font.
  const auto& fonts = importer.m_fontFaces;
  // A font from the switch is counted from 1, with 0 for none, while the run's font is an index
  // already. An index outside the list gives charset 0.
  const std::uint32_t index = font != 0 ? font - 1 : importer.m_fontSelection.font;
  const std::uint8_t charset = index < fonts.size() ? fonts[index].Charset() : 0;
  InsertSymbolChar(importer, SymbolCharacter(number, charset, codePage), font, size, false);
  return true;
}

}  // namespace ql
