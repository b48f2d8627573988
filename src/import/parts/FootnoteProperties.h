// FootnoteProperties.h - the numbering of footnotes: the document's (from the settings) and
// each section's (from its w:footnotePr), read by one child handler, and the record that
// gives the document record its note numbering.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

struct FootnoteProperties {
  std::uint32_t start = 1;     // w:numStart as read (an i32)
  std::uint32_t restart = 0;   // "continuous", "eachPage", "eachSect"
  std::uint32_t position = 2;  // "beneathText", "docEnd", "pageBottom", "sectEnd"
  std::uint32_t format = 13;   // index in the ST_NumberFormat table: "decimal"
  bool operator==(const FootnoteProperties&) const = default;
};

// Takes the element being dispatched (a w:footnotePr): its children fill target.
void ReadFootnoteProperties(CWpxImporter& importer, FootnoteProperties& target);
// Child handler of w:footnotePr; the record it fills is the element context.
void FootnotePropertiesHandler(CWpxImporter& importer);
// The document record's footnote start (1 to 65534, else 1) and number format.
void ApplyFootnoteNumbering(CWpxImporter& importer, const FootnoteProperties& properties);
// The host's note number format for an ST_NumberFormat index.
std::uint8_t HostNoteNumberFormat(std::uint32_t format);

}  // namespace ql
