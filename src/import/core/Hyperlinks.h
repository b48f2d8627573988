// Hyperlinks.h - w:hyperlink elements and HYPERLINK instructions into host hyperlink
// records over the link's text: to an address (resolved against the document's base path)
// or to a bookmark, with an optional tooltip; or carried by a rebuilt instruction.
#pragma once

#include <string>
#include <string_view>

namespace ql {

class CWpxImporter;

void ReadHyperlink(CWpxImporter& importer);
// The HYPERLINK analysis: true when it made the record.
bool BeginHyperlinkFromInstruction(CWpxImporter& importer, std::u16string_view arguments);
void EscapeBackslashes(std::u16string& text);

}  // namespace ql
