// FootnotesPart.h - footnotes: the pre-scan of the footnotes part (one note record per
// w:footnote, the part kept), the references of the main story and, after the body, the
// referenced notes walked as stories of their own.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Root handler of the pre-scan: w:footnotes hands its w:footnote children to FootnoteHandler.
void FootnotesRootHandler(CWpxImporter& importer);
// w:footnote, by part kind: the pre-scan makes its record; the structure and content passes
// of ImportPendingFootnotes read its content as the current note's story.
void FootnoteHandler(CWpxImporter& importer);
// w:footnoteReference in a run of the main story: "1" with a note-reference range.
void ReadFootnoteReference(CWpxImporter& importer);
// After the body: every referenced note becomes a note story; the kept part is released.
void ImportPendingFootnotes(CWpxImporter& importer);

}  // namespace ql
