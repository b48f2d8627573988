// FieldCollection.cpp - the fields of a text block: the runs that carry one field id are
// gathered into one record, which finds its mark record by id and kind and is checked for
// whether the export writes it.
#include "export/core/FieldCollection.h"

#include "export/core/CWpxExporter.h"
#include "export/drawing/ContentControls.h"
#include "hostdoc/FieldTypeNames.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql {
namespace {

// The field id and kind of a host character run record.
constexpr std::size_t kRunStart = 2, kRunLength = 4, kRunFieldId = 12, kRunFieldKind = 15;

// The mark record of id and kind, looked for from *cursor to the section's end and then once
// from its start; the cursor stays on the record found.
std::span<const std::uint8_t> FindMark(std::span<const std::uint8_t> marks, std::size_t* cursor, std::uint16_t id,
                                       std::uint8_t kind) {
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t at = pass == 0 ? *cursor : 0;
    while (at + blk::kMarkHeaderSize <= marks.size()) {
      const std::uint64_t length = le::U32(marks, at + blk::kMarkDataLength);
      if (length > marks.size() - at - blk::kMarkHeaderSize) break;  // a record that runs past the section
      if (le::U16(marks, at) == id && marks[at + 2] == kind) {
        *cursor = at;
        return marks.subspan(at, blk::kMarkHeaderSize + length);
      }
      at += blk::kMarkHeaderSize + length;
    }
  }
  return {};
}

}  // namespace

bool MarkText(std::span<const std::uint8_t> data, std::u16string* out) {
  out->clear();
  for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
    const char16_t c = le::U16(data, at);
    if (c == 0) return !out->empty();
    out->push_back(c);
  }
  out->clear();
  return false;
}

std::u16string MarkUnits(std::span<const std::uint8_t> data) {
  std::u16string units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = le::U16(data, 2 * i);
  return units;
}

bool CWpxExporter::CheckTypedField(ExportFieldRecord& record) {
  const std::u16string data = MarkUnits(record.data);
  if (data.size() <= 2) return false;
  const std::size_t end = data.find(u'\0');
  if (end == 0 || end == std::u16string::npos) return false;
  std::size_t from = 0, to = end;
  while (from < to && data[from] >= 0x01 && data[from] <= 0x20) ++from;
  while (to > from && data[to - 1] >= 0x01 && data[to - 1] <= 0x20) --to;
  if (from == to) return false;
  record.dataUnits = static_cast<std::uint32_t>(data.size());
  record.nameLength = static_cast<std::uint32_t>(end);
  record.type = LookupFieldCode(std::u16string_view(data).substr(from, to - from));
  if (record.type == kFieldEMBED || record.type == kFieldSHAPE) return false;
  // Inside a content control only another content control is carried.
  const bool control = record.type >= kFieldSDTCELL && record.type <= kFieldSDTROW;
  return control || m_fieldType < kFieldSDTCELL;
}

void CWpxExporter::CollectFields(const TextBlockView& view) {
  m_fieldView = &view;
  m_fields.clear();
  m_nextField = 0;
  const auto runs = view.Records(BlockSection::kCharRuns);
  const auto marks = view.Records(BlockSection::kMarks);
  const std::u16string_view text = view.Text();
  const std::size_t count = runs.size() / blk::kCharRunSize;
  auto idOf = [&](std::size_t i) { return le::U16(runs, i * blk::kCharRunSize + kRunFieldId); };
  auto kindOf = [&](std::size_t i) { return runs[i * blk::kCharRunSize + kRunFieldKind]; };
  auto startOf = [&](std::size_t i) { return le::U16(runs, i * blk::kCharRunSize + kRunStart); };
  auto lengthOf = [&](std::size_t i) { return le::U16(runs, i * blk::kCharRunSize + kRunLength); };
  std::size_t cursor = 0;
  std::size_t i = 0;
  while (i < count) {
    if (idOf(i) == 0 || kindOf(i) == 0) {
      ++i;
      continue;
    }
    ExportFieldRecord r;
    r.id = idOf(i);
    r.kind = kindOf(i);
    r.firstRun = r.lastRun = static_cast<std::uint32_t>(i + 1);
    r.first = startOf(i);
    if (lengthOf(i) != 0) r.last = r.first + lengthOf(i) - 1;
    else {
      r.last = r.first;
      r.flags |= ExportFieldRecord::kEmptyRun;
    }
    std::size_t j = i + 1;
    for (; j < count && idOf(j) == r.id; ++j) {
      r.flags &= ~ExportFieldRecord::kEmptyRun;
      r.lastRun = static_cast<std::uint32_t>(j + 1);
      r.last = lengthOf(j) != 0 ? startOf(j) + lengthOf(j) - 1u : startOf(j);
    }
    if (j < count) {
      if (idOf(j) == 0 && lengthOf(j) != 0) r.flags |= ExportFieldRecord::kTextFollows;
    } else {
      r.flags |= ExportFieldRecord::kReachesBlockEnd;
    }
    if (fieldkind::HasMark(r.kind)) {
      r.mark = FindMark(marks, &cursor, r.id, r.kind);
      if (r.mark.empty()) {
        r.kind = 0;
      } else {
        r.data = r.mark.subspan(blk::kMarkHeaderSize);
        r.tooltipString = le::U16(r.mark, 3);
        r.value = le::U32(r.mark, 6);
        std::u16string tip;
        if (r.tooltipString != 0 && view.GetString(r.tooltipString, &tip) && !tip.empty())
          r.tooltip = m_root->m_tooltips.Add(tip);
      }
    }
    switch (r.kind) {
      case fieldkind::kAddress:
      case fieldkind::kBookmarkLink:
      case fieldkind::kPage:
      case fieldkind::kBookmarkRun:
      case fieldkind::kInstruction:
      case fieldkind::kPageCount:
      case fieldkind::kCheckBox:
        break;
      case fieldkind::kTyped:
        if (!CheckTypedField(r)) {
          r.kind = 0;
          r.type = 0;
        }
        break;
      case fieldkind::kDropDown:
      case fieldkind::kText:
      case fieldkind::kDate:
        if (r.first == r.last && r.first >= 1 && r.first <= text.size() && text[r.first - 1] == blk::kFieldMark)
          r.flags |= ExportFieldRecord::kSingleFieldMark;
        break;
      default:
        r.kind = 0;
        r.type = 0;
        break;
    }
    // A form field that fits a content-control level is written as a control.
    if (r.kind >= fieldkind::kCheckBox && r.kind <= fieldkind::kDate) exp::FormFieldToSdtXml(*this, r);
    m_fields.push_back(r);
    i = j;
  }
}

}  // namespace ql
