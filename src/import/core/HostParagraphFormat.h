// HostParagraphFormat.h - the current paragraph format in the host's compact paragraph
// record: alignment, switches, indents, spacing, one border, shading, outline level and
// the 14 host tab stops with the default tabs and the right-margin tab.
#pragma once

namespace ql {

class CWpxImporter;

void BuildHostParagraphFormat(CWpxImporter& importer);

}  // namespace ql
