// CellFieldSteps.cpp - the field import's steps at a cell end: a formula field that is the
// whole content of a cell becomes the cell's formula (the host evaluates it), and the cell
// end is recorded for a form-field result being collected.
#include "import/core/CellFieldSteps.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/FieldTypes.h"
#include "import/core/FormFieldResults.h"
#include "import/core/FormulaSeparators.h"

namespace ql {
namespace {

// The cell record's string slots for the formula and its number picture.
constexpr std::size_t kFormulaSlot = 1, kPictureSlot = 2;
constexpr std::uint8_t kValueNumber = 1;

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

bool IsCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }

// The instruction items of the field's data, trimmed, empty ones left out.
std::vector<std::u16string> InstructionItems(const CStory& story, std::uint32_t id) {
  std::vector<std::u16string> items;
  const std::uint32_t index = story.m_fieldData.Find(id, 0);
  if (index == 0) return items;
  const DataItem& item = *story.m_fieldData.Items()[index - 1];
  const auto bytes = item.Bytes();
  const std::size_t length = std::min<std::size_t>(item.DataLength(), bytes.size() - DataItem::kHeaderSize);
  if (length / 2 < 3) return items;
  std::u16string text(length / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[DataItem::kHeaderSize + 2 * i] | bytes[DataItem::kHeaderSize + 2 * i + 1] << 8);
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(u'\0', at);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view s = Trim(std::u16string_view(text).substr(at, end - at));
    if (!s.empty()) items.emplace_back(s);
    at = end + 1;
  }
  return items;
}

// The number picture of the first "\#" switch with an argument, quotation marks taken off.
std::u16string Picture(const std::vector<std::u16string>& items, std::size_t firstSwitch) {
  std::vector<std::u16string> switches;
  for (std::size_t i = firstSwitch; i < items.size(); ++i) {
    if (items[i][0] == u'\\' || switches.empty()) switches.push_back(items[i]);
    else switches.back() += u' ' + items[i];
  }
  for (const std::u16string& s : switches) {
    if (s.size() <= 2 || s[1] != u'#') continue;
    std::u16string_view picture = Trim(std::u16string_view(s).substr(2));
    if (picture.size() >= 3 && picture.front() == u'"' && picture.back() == u'"') picture = picture.substr(1, picture.size() - 2);
    return std::u16string(picture);
  }
  return {};
}

// Whether the direction word at `at` is the only argument of one of the functions.
bool IsFunctionArgument(std::u16string_view formula, std::size_t at, std::size_t length) {
  static constexpr std::array<std::u16string_view, 6> kFunctions{u"AVERAGE", u"COUNT", u"MAX", u"MIN", u"PRODUCT", u"SUM"};
  std::size_t k = at + length;
  while (k < formula.size() && formula[k] <= u' ') ++k;
  if (k == formula.size() || formula[k] != u')') return false;
  std::size_t p = at;
  while (p > 0 && formula[p - 1] <= u' ') --p;
  if (p == 0 || formula[p - 1] != u'(') return false;
  --p;
  while (p > 0 && formula[p - 1] <= u' ') --p;
  const std::size_t nameEnd = p;
  while (p > 0 && IsCapital(formula[p - 1])) --p;
  const std::u16string_view name = formula.substr(p, nameEnd - p);
  for (const std::u16string_view f : kFunctions)
    if (name == f) return true;
  return false;
}

}  // namespace

std::uint32_t FormulaDirections(std::u16string_view formula) {
  static constexpr std::pair<std::u16string_view, std::uint32_t> kDirections[] = {
      {u"ABOVE", 0x100000}, {u"BELOW", 0x200000}, {u"LEFT", 0x400000}, {u"RIGHT", 0x800000}};
  std::u16string capitals(formula);
  for (char16_t& c : capitals)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  std::uint32_t bits = 0;
  for (const auto& [word, bit] : kDirections) {
    for (std::size_t at = capitals.find(word); at != std::u16string::npos; at = capitals.find(word, at + 2)) {
      if (at != 0 && IsFunctionArgument(formula, at, word.size())) {
        bits |= bit;
        break;
      }
    }
  }
  return bits;
}

void CompleteCellFormula(CWpxImporter& importer, CTable& table, TableCell& cell) {
  const std::uint32_t id = std::exchange(importer.m_lastFormulaField, 0);
  if (id == 0 || !importer.m_story) return;
  CStory& story = *importer.m_story;
  std::uint32_t lastRun = 0, start = 0, end = 0;
  const std::uint32_t firstRun = story.FindFieldRunRange(id, &lastRun, &start, &end);
  // The cell holds the field and its paragraph end, nothing else.
  if (firstRun == 0 || start != cell.First() || end + 1 != story.TextLength()) return;
  const std::vector<std::u16string> items = InstructionItems(story, id);
  if (items.size() < 2 || LookupFieldCode(items[0]) != kFieldEquals || items[1][0] == u'\\') return;
  std::u16string formula = items[1];
  std::size_t i = 2;
  for (; i < items.size() && items[i][0] != u'\\'; ++i) formula += u' ' + items[i];
  std::uint64_t characters = 0;
  for (std::uint32_t r = firstRun; r <= lastRun; ++r) characters += story.m_charRuns[r - 1].length;

  const std::uint32_t directions = FormulaDirections(formula);
  cell.flags |= directions;
  if (TableRow* row = table.CurrentRow()) row->flags |= directions;
  table.m_flags |= directions;
  std::u16string picture = Picture(items, i);
  if (!picture.empty()) {
    NormalizeFormulaSeparators(importer, picture);
    cell.record.SetImporterString(kPictureSlot, importer.m_objectTitles.Add(picture));
  }
  NormalizeFormulaSeparators(importer, formula);
  cell.record.SetImporterString(kFormulaSlot, importer.m_objectTitles.Add(formula));
  cell.record.bytes[CellRecord::kFlag] = kValueNumber;

  // The result text goes with the field: the host shows the value it computes.
  DropFieldRecord(importer, id, true);
  if (characters != 0) story.DeleteRange(start, std::min<std::uint64_t>(end, start + characters - 1), 0, 0);
}

void HandCellEndToFields(CWpxImporter& importer, std::uint32_t cellEnd) {
  if (importer.m_fieldState & FieldRecordState::kCollecting) {
    std::vector<std::uint32_t>& cellEnds = importer.m_fieldPositions;
    if (cellEnds.empty() || cellEnd > cellEnds.back()) cellEnds.push_back(cellEnd);
  } else {
    EndPendingPlaceholderAtCellEnd(importer, cellEnd);
  }
}

}  // namespace ql
