// FormulaSeparators.cpp - the document's number separators against the locale's.
#include "import/core/FormulaSeparators.h"

#include "import/core/CWpxImporter.h"
#include "platform/NumberSeparators.h"

namespace ql {

// Values the document gave win and the locale only fills zeros; the thousands separator is derived
// afresh from the other two, so the decimal and list characters must be settled first.
void ReadLocaleSeparators(CWpxImporter& importer) {
  platform::NumberSeparators locale{0, 0, 0};
  platform::ThreadNumberSeparators(locale);
  char16_t& decimal = importer.m_decimalSymbol;
  char16_t& thousands = importer.m_thousandsSeparator;
  char16_t& list = importer.m_listSeparator;
  if (decimal == 0) decimal = locale.decimal;
  if (list == 0) list = locale.list;
  if (decimal == locale.decimal && list == locale.list) thousands = locale.thousands;
  else if (decimal == u'.' && list == u',') thousands = u',';
  else if (decimal == u',' && list == u';') thousands = u'.';
  else thousands = locale.thousands;
  // A locale may supply no character either; after these fallbacks none of the three is 0.
  if (decimal == 0) decimal = u'.';
  if (thousands == 0) thousands = u',';
  if (list == 0) list = u',';
  importer.m_normalizeSeparators = !(decimal == u'.' && thousands == u',' && list == u',');
}

void NormalizeFormulaSeparators(const CWpxImporter& importer, std::u16string& text) {
  if (!importer.m_normalizeSeparators) return;
  // Through private-use marks, so that a separator rewritten into another's character is not
  // rewritten again.
  for (char16_t& c : text) if (c == importer.m_decimalSymbol) c = 0xFDD0;
  // Where two separators share a character the earlier pass takes it, so the decimal symbol wins.
  for (char16_t& c : text) if (c == importer.m_thousandsSeparator) c = 0xFDD1;
  for (char16_t& c : text) if (c == importer.m_listSeparator) c = 0xFDD2;
  // With decimal ",", thousands "." and list ";", the text "1.234,5;2" becomes "1,234.5,2".
  for (char16_t& c : text) {
    if (c == 0xFDD0) c = u'.';
    else if (c == 0xFDD1 || c == 0xFDD2) c = u',';
  }
}

}  // namespace ql
