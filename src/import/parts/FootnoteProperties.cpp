// FootnoteProperties.cpp - w:footnotePr and the document record's note numbering.
#include "import/parts/FootnoteProperties.h"

#include <string_view>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/core/generated/SectionNumberFormats.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// The value's position among the names, exactly as written; the field keeps its value when
// the name is not among them.
template <std::size_t N>
void ReadNamedValue(CWpxImporter& importer, const std::u16string_view (&names)[N], std::uint32_t& field) {
  // Without a w:val the field keeps the value it had, so a default or an earlier setting survives.
  if (!FindWVal(importer)) return;
  const std::u16string& v = Cursor(importer).Value();
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == v) field = static_cast<std::uint32_t>(i);
}

// The order is the stored value: a restart of 0 is "continuous", which is also the field's
// default, so reordering the names changes what the records mean.
constexpr std::u16string_view kRestartNames[] = {u"continuous"sv, u"eachPage"sv, u"eachSect"sv};
// The default position of 2 is "pageBottom" in this order.
constexpr std::u16string_view kPositionNames[] = {u"beneathText"sv, u"docEnd"sv, u"pageBottom"sv, u"sectEnd"sv};

}  // namespace

// The record's address travels through the walk state to FootnotePropertiesHandler, so target must
// stay alive and in place until the element's children have been walked.
void ReadFootnoteProperties(CWpxImporter& importer, FootnoteProperties& target) {
  PartWalkState& walk = WalkState(importer);
  walk.userValue = reinterpret_cast<std::uintptr_t>(&target);
  walk.Top().userValue = walk.userValue;
  PushHandler(importer, FootnotePropertiesHandler, RestoreHandler);
}

// The record is taken from the top walk entry; with none there the child is left unmarked.
void FootnotePropertiesHandler(CWpxImporter& importer) {
  auto* target = reinterpret_cast<FootnoteProperties*>(static_cast<std::uintptr_t>(WalkState(importer).Top().userValue));
  if (!target) return;
  if (IsW(importer, kEl_numFmt)) {
    MarkHandled(importer);
    const std::int32_t format = ReadNumberFormat(importer);
    // A negative result means no usable format, and the earlier one stays.
    if (format >= 0) target->format = static_cast<std::uint32_t>(format);
  } else if (IsW(importer, kEl_numRestart)) {
    MarkHandled(importer);
    ReadNamedValue(importer, kRestartNames, target->restart);
  } else if (IsW(importer, kEl_numStart)) {
    MarkHandled(importer);
    std::int32_t n = 0;
    // A negative start keeps its bits in the unsigned field: -5 is stored as 4294967291, and
    // ApplyFootnoteNumbering casts it back and replaces it with 1.
    if (FindWVal(importer) && ParseInt32(Cursor(importer).Value(), &n)) target->start = static_cast<std::uint32_t>(n);
  } else if (IsW(importer, kEl_pos)) {
    MarkHandled(importer);
    ReadNamedValue(importer, kPositionNames, target->position);
  }
}

// The argument is a position in kSectionNumberFormats; one past the end becomes 0 and so ends in
// the default case, 3.
std::uint8_t HostNoteNumberFormat(std::uint32_t format) {
  // The host numbers notes in five styles; every other format counts as decimal.
  const std::uint8_t nfc = format < kSectionNumberFormatCount ? kSectionNumberFormats[format].hostFormat : 0;
  switch (nfc) {
    case 4: return 4;  // lower-case letter
    case 3: return 5;  // upper-case letter
    case 1: return 6;  // upper-case Roman
    case 2: return 7;  // lower-case Roman
    default: return 3;
  }
}

void ApplyFootnoteNumbering(CWpxImporter& importer, const FootnoteProperties& properties) {
  DocRecordTail& tail = importer.m_docData->m_tail;
  const auto start = static_cast<std::int32_t>(properties.start);
  // 0, 65535 and negative starts all become 1, so the narrowing to 16 bits never cuts a value.
  tail.footnoteStart = start >= 1 && start <= 65534 ? static_cast<std::uint16_t>(start) : 1;
  tail.footnoteFormat = HostNoteNumberFormat(properties.format);
}

}  // namespace ql
