// NumberingPart.h - the numbering part's handlers: abstract lists, list instances, their
// levels and overrides, and the completion of the tables once the part is read.
#pragma once

namespace ql {

class CWpxImporter;

// Root handler of the numbering part: w:numbering; any other root is skipped.
void NumberingRootHandler(CWpxImporter& importer);
// The end of w:numbering: shared templates, level-text separators, instance links.
void EndNumberingPart(CWpxImporter& importer);
// A w:lvl of an abstract list, or with inOverride one inside w:lvlOverride.
void ReadListLevel(CWpxImporter& importer, bool inOverride);

}  // namespace ql
