// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {

void ImportComments(CWpxImporter&) {}
void FootnotesRootHandler(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter& importer) { importer.m_footnotesPart.Release(); }
void ReadFootnoteReference(CWpxImporter& importer) { MarkHandled(importer); }

}  // namespace ql
