// CellExtension.cpp - name, formula, number format and value type of a cell, as this filter's
// export writes them.
#include "import/core/CellExtension.h"

#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// The cell record's three string slots: name, formula, number format.
constexpr std::size_t kName = 0, kFormula = 1, kNumberFormat = 2;

// Null when there is no story, no table is open in it or the table has no current cell; callers
// then drop the value they read.
TableCell* CurrentCell(CWpxImporter& importer) {
  CTable* t = importer.m_story ? importer.m_story->m_tables.current : nullptr;
  return t ? t->CurrentCell() : nullptr;
}

// Shared end step of the three text elements. The text is interned in the importer's title atoms
// and the cell record's slot takes what Add returns; an empty element leaves the slot as it was.
void EndText(CWpxImporter& importer, std::size_t slot) {
  std::u16string& text = importer.m_collectedText;
  if (!text.empty()) {
    if (TableCell* cell = CurrentCell(importer)) cell->record.SetImporterString(slot, importer.m_objectTitles.Add(text));
  }
  text.clear();
  ClearTextHandler(importer);
}
void EndCellName(CWpxImporter& importer) { EndText(importer, kName); }
void EndCellFormula(CWpxImporter& importer) { EndText(importer, kFormula); }
void EndCellNumberFormat(CWpxImporter& importer) { EndText(importer, kNumberFormat); }

// Starts collecting from an empty buffer and leaves storing to the end handler, which runs once
// the element's text is complete.
void BeginText(CWpxImporter& importer, EndHandler end) {
  importer.m_collectedText.clear();
  PushHandler(importer, nullptr, end);
  PartWalkState& walk = WalkState(importer);
  walk.textTarget = &importer.m_collectedText;
  walk.textCallback = CollectElementText;
}

// An optional sign and decimal digits, 0 to 255.
void ReadValueType(CWpxImporter& importer) {
  AttributeCursor& cursor = Cursor(importer);
  bool found = false;
  // A val attribute of another namespace is passed over; on a match the cursor stays on it for the
  // Value call below.
  while (FindAttribute(importer, kAttr_val))
    if (cursor.currentNamespaceIndex == kNs_qm26) {
      found = true;
      break;
    }
  if (!found) return;
  std::u16string_view v = cursor.Value();
  bool negative = false;
  if (!v.empty() && (v.front() == u'+' || v.front() == u'-')) {
    negative = v.front() == u'-';
    v.remove_prefix(1);
  }
  // Nine digits give at most 999999999, so the 32-bit sum cannot wrap. Leading zeros count towards
  // the nine.
  if (v.empty() || v.size() > 9) return;
  std::uint32_t n = 0;
  for (char16_t c : v) {
    if (c < u'0' || c > u'9') return;
    n = n * 10 + (c - u'0');
  }
  // "-0" passes as 0, while "-1" and "256" leave the cell's flag byte unchanged.
  if ((negative && n != 0) || n > 255) return;
  if (TableCell* cell = CurrentCell(importer)) cell->record.bytes[CellRecord::kFlag] = static_cast<std::uint8_t>(n);
}

}  // namespace

void CollectElementText(CWpxImporter& importer, const char16_t* text, std::uint32_t count) {
  // Appends, so text delivered in several pieces is joined; with another target set, nothing is
  // taken.
  if (WalkState(importer).textTarget == &importer.m_collectedText) importer.m_collectedText.append(text, count);
}

void CellExtensionHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_qm26) return;
  switch (top.localIndex) {
    case kEl_name: BeginText(importer, EndCellName); break;
    case kEl_f: BeginText(importer, EndCellFormula); break;
    case kEl_numFmt: BeginText(importer, EndCellNumberFormat); break;
    case kEl_t: MarkHandled(importer); ReadValueType(importer); break;
    default: break;
  }
}

}  // namespace ql
