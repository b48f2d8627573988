// FormFieldSdt.cpp - a form field (check box, drop-down list, text or date) whose range fits
// a content-control level (run, paragraphs, cell or row) becomes a content control: its
// w:sdt markup is built as text, the field record turns into a control record of that level
// with its range fixed, and its runs are no longer written as a form field.
#include <algorithm>
#include <array>
#include <cstdio>

#include "export/core/CWpxExporter.h"
#include "export/drawing/BlockParagraphs.h"
#include "export/drawing/ContentControls.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/FieldTypeNames.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/NameTables.h"
#include "platform/Time.h"

namespace ql::exp {
namespace {

// Record flags (ExportFieldRecord::controlFlags).
constexpr std::uint32_t kNotConverted = 4, kFixedRange = 8, kEndMayGrow = 16, kShowsPlaceholder = 32, kDeclaresW14 = 64;
// The field flag of a form field that the import made from a content control.
constexpr std::uint8_t kFromControl = 0x10;

// kStart and kEnd write complete tags and kEmpty an element that closes itself. kOpen stops after
// the name, so the caller can add attributes and must close the tag.
enum class Tag { kStart, kOpen, kEmpty, kEnd };

void AppendAscii(std::u16string& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
}

void AppendTag(std::u16string& out, const char16_t* prefix, std::int32_t element, Tag mode) {
  out += mode == Tag::kEnd ? u"</" : u"<";
  out += prefix;
  out += ElementName(static_cast<std::uint32_t>(element));
  if (mode == Tag::kStart || mode == Tag::kEnd) out += u'>';
  if (mode == Tag::kEmpty) out += u"/>";
}

// Leaves the opening quote in place; the caller appends the value and the closing quote.
void AppendAttributeName(std::u16string& out, const char16_t* prefix, std::int32_t attribute) {
  out += u' ';
  out += prefix;
  out += AttributeName(static_cast<std::uint32_t>(attribute));
  out += u"=\"";
}

// Stops inside the quotes of the val attribute, for values appended in pieces. AppendValElement is
// the complete form.
void AppendValElementStart(std::u16string& out, const char16_t* prefix, std::int32_t element) {
  AppendTag(out, prefix, element, Tag::kOpen);
  AppendAttributeName(out, prefix, kAttr_val);
}

// Text that comes from the document must go through here, or a quote or an ampersand in it would
// break the markup.
void AppendEscapedText(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) AppendEscaped(c, &out);
}

// A value attribute closed with an empty-element end.
void AppendValElement(std::u16string& out, const char16_t* prefix, std::int32_t element, std::u16string_view value) {
  AppendValElementStart(out, prefix, element);
  AppendEscapedText(out, value);
  out += u"\"/>";
}

std::u16string NamespaceUri(std::int32_t ns) {
  return std::u16string(kNamespaces[ns].uri, kNamespaces[ns].length);
}

// Leaves w:sdtPr open for the properties of the particular control, and EndSdtMarkup closes it.
// The flags are read here, so kDeclaresW14 must be set before the call if w14 elements follow.
void BeginSdtMarkup(CWpxExporter& e, std::u16string& out, std::uint8_t lock, std::uint32_t flags) {
  out.clear();
  AppendTag(out, u"w:", kEl_sdt, Tag::kOpen);
  out += u" xmlns:w=\"" + NamespaceUri(kNs_w) + u"\"";
  if (flags & kDeclaresW14) out += u" xmlns:w14=\"" + NamespaceUri(kNs_w14) + u"\"";
  out += u'>';
  AppendTag(out, u"w:", kEl_sdtPr, Tag::kStart);
  char id[16];
  // The number is raised before use and kept on the root exporter, so exporters with the same root
  // draw on one sequence.
  std::snprintf(id, sizeof id, "%d", static_cast<int>(++e.m_root->m_runningId));
  AppendValElementStart(out, u"w:", kEl_id);
  AppendAscii(out, id);
  out += u"\"/>";
  // The lock value is the index: 1 locks the control, 2 its content, 3 both. Zero has no entry and
  // writes no lock element.
  static constexpr std::array<const char16_t*, 4> kLocks = {nullptr, u"sdtLocked", u"contentLocked", u"sdtContentLocked"};
  if (lock != 0 && lock < kLocks.size()) AppendValElement(out, u"w:", kEl_lock, kLocks[lock]);
  if (flags & kShowsPlaceholder) AppendTag(out, u"w:", kEl_showingPlcHdr, Tag::kEmpty);
}

void EndSdtMarkup(std::u16string& out) {
  AppendTag(out, u"w:", kEl_sdtPr, Tag::kEnd);
  AppendTag(out, u"w:", kEl_sdt, Tag::kEnd);
  // EncodeSdtXml reads markup that begins one unit after its leading index, so the text gets a
  // unit in front of it. The closing U+0000 is added by FormFieldToSdtXml.
  out.insert(out.begin(), u'\0');
}

// The face name of a run's character format: its extension's UTF-16 name.
std::u16string RunFaceName(const TextBlockView& view, std::uint32_t runIndex) {
  const auto runs = view.Records(BlockSection::kCharRuns);
  // Run indexes count from 1, and 0 means no run. The test makes sure the whole record lies inside
  // the section: the record of run n ends at byte n times the record size.
  if (runIndex == 0 || std::size_t{runIndex} * blk::kCharRunSize > runs.size()) return {};
  const std::uint32_t format = le::U16(runs, (runIndex - 1) * blk::kCharRunSize);
  // Format numbers also count from 1, which is why 1 is taken off for the expansion below.
  if (format == 0 || format > view.Count(1)) return {};
  std::array<std::uint8_t, blk::kStoryCharFormatSize> expanded{};
  ExpandCharFormat(expanded, view.Records(BlockSection::kCharFormats), view.Records(BlockSection::kCharFormatExt),
                   format - 1);
  std::u16string face;
  // The name starts at byte 66 of the expanded format and ends at a zero unit or at the end of the
  // record, whichever comes first.
  for (std::size_t at = 66; at + 1 < expanded.size(); at += 2) {
    const char16_t c = le::U16(expanded, at);
    if (c == 0) break;
    face.push_back(c);
  }
  return face;
}

void AppendHex4(std::u16string& out, std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
  AppendAscii(out, text);
}

void BuildCheckBoxSdt(CWpxExporter& e, ExportFieldRecord& r, std::uint8_t lockBits, std::u16string& out) {
  // Must come before BeginSdtMarkup, which declares the w14 prefix that the checkbox elements use.
  r.controlFlags |= kDeclaresW14;
  BeginSdtMarkup(e, out, lockBits & 3, r.controlFlags);
  const std::u16string_view text = e.m_fieldView->Text();
  const std::u16string font = RunFaceName(*e.m_fieldView, r.firstRun);
  // Both symbols are packed in one number, the checked one in the low half. The value 0x26102612
  // gives U+2612 for checked and U+2610 for unchecked.
  const char16_t checkedSymbol = static_cast<char16_t>(r.value & 0xFFFF);
  const char16_t uncheckedSymbol = static_cast<char16_t>(r.value >> 16);
  // The box shows the checked symbol as the field's own character.
  const bool checked = !r.mark.empty() && r.first >= 1 && r.first <= text.size() && text[r.first - 1] == checkedSymbol;
  AppendTag(out, u"w14:", kEl_checkbox, Tag::kStart);
  AppendValElement(out, u"w14:", kEl_checked, checked ? u"1" : u"0");
  // A state with neither symbol nor font is left out entirely. Otherwise each attribute is written
  // if its value is there, so a font may stand without a symbol.
  auto state = [&](std::int32_t element, char16_t symbol) {
    if (symbol == 0 && font.empty()) return;
    AppendTag(out, u"w14:", element, Tag::kOpen);
    if (symbol != 0) {
      AppendAttributeName(out, u"w14:", kAttr_val);
      AppendHex4(out, symbol);
      out += u'"';
    }
    if (!font.empty()) {
      AppendAttributeName(out, u"w14:", kAttr_font);
      AppendEscapedText(out, font);
      out += u'"';
    }
    out += u"/>";
  };
  state(kEl_checkedState, checkedSymbol);
  state(kEl_uncheckedState, uncheckedSymbol);
  AppendTag(out, u"w14:", kEl_checkbox, Tag::kEnd);
  EndSdtMarkup(out);
}

void BuildListSdt(CWpxExporter& e, ExportFieldRecord& r, std::uint8_t lockBits, std::u16string& out) {
  // In a list the second lock bit chooses the element below instead of locking the content, so
  // just the first bit is passed on as a lock.
  BeginSdtMarkup(e, out, (lockBits & 1) ? 1 : 0, r.controlFlags);
  const std::int32_t element = (lockBits & 2) ? kEl_dropDownList : kEl_comboBox;
  AppendTag(out, u"w:", element, Tag::kStart);
  const std::u16string units = MarkUnits(r.data);
  std::size_t at = 0;
  // Entries are separated by U+0000. The loop ends at an empty entry, at one without a terminator,
  // or with fewer than two units left. For Yes, 0, No, 0, 0 it takes Yes at 0 and No at 4, then
  // stops at 7 with one unit left. As length is below remaining, at can't pass the size and the
  // subtraction can't wrap.
  while (units.size() - at >= 2) {
    const std::size_t remaining = units.size() - at;
    const std::size_t length = std::min(units.find(u'\0', at), units.size()) - at;
    if (length == 0 || length >= remaining) break;
    const std::u16string_view entry = std::u16string_view(units).substr(at, length);
    AppendTag(out, u"w:", kEl_listItem, Tag::kOpen);
    // A stored entry has a single text, so it serves as both the shown text and the value.
    AppendAttributeName(out, u"w:", kAttr_displayText);
    AppendEscapedText(out, entry);
    out += u'"';
    AppendAttributeName(out, u"w:", kAttr_value);
    AppendEscapedText(out, entry);
    out += u"\"/>";
    at += length + 1;
  }
  AppendTag(out, u"w:", element, Tag::kEnd);
  EndSdtMarkup(out);
}

void BuildRichTextSdt(CWpxExporter& e, ExportFieldRecord& r, std::uint8_t lockBits, std::u16string& out) {
  BeginSdtMarkup(e, out, lockBits & 3, r.controlFlags);
  AppendTag(out, u"w:", kEl_richText, Tag::kEmpty);
  EndSdtMarkup(out);
}

void BuildDateSdt(CWpxExporter& e, ExportFieldRecord& r, std::uint8_t lockBits, std::u16string& out) {
  BeginSdtMarkup(e, out, lockBits & 3, r.controlFlags);
  const std::size_t size = r.data.size();
  std::u16string date;
  if (size >= 8) {
    // The first eight bytes are a FILETIME, low half first.
    const platform::FileTime time = std::uint64_t{le::U32(r.data, 0)} | std::uint64_t{le::U32(r.data, 4)} << 32;
    platform::SystemTime st;
    platform::FileTime back = 0;
    // A zero time or one that fails either conversion leaves date empty, and the control is
    // written without fullDate. The value converted back is not used; that step serves as a test
    // of the fields.
    if (time != 0 && platform::FileTimeToSystemTime(time, st) && platform::SystemTimeToFileTime(st, back)) {
      char text[40];
      std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{st.wYear}, unsigned{st.wMonth},
                    unsigned{st.wDay}, unsigned{st.wHour}, unsigned{st.wMinute}, unsigned{st.wSecond});
      AppendAscii(date, text);
    }
  }
  // The format: the units after the FILETIME up to a U+0000, never past the data.
  std::u16string format;
  if (size > 10) {
    const std::u16string units = MarkUnits(r.data.subspan(8));
    format = units.substr(0, std::min(units.find(u'\0'), units.size()));
    // The format must end before the data does. With 20 bytes, five units reach byte 18 and are
    // kept, while six units reach byte 20 without a terminator and are dropped.
    if (format.empty() || 2 * format.size() + 8 >= size) format.clear();
  }
  // Without a date the start tag is complete at once. With one it stays open for the attribute,
  // and the bracket is written after the value.
  AppendTag(out, u"w:", kEl_date, date.empty() ? Tag::kStart : Tag::kOpen);
  if (!date.empty()) {
    AppendAttributeName(out, u"w:", kAttr_fullDate);
    out += date;
    out += u"\">";
  }
  if (!format.empty()) AppendValElement(out, u"w:", kEl_dateFormat, format);
  AppendTag(out, u"w:", kEl_date, Tag::kEnd);
  EndSdtMarkup(out);
}

struct Fit {
  // Zero means the range fits no level, and the field then stays a form field.
  std::uint32_t level = 0;
  // The number of nested tables that hold both ends of the range.
  std::uint32_t depth = 0;
  // The range is one position short of the cell or table it should fill, so the caller must add
  // one to its end.
  bool grow = false;
};

// The cell of t holding position: the first row whose cells end at or after it.
const ExportCell* CellAt(const CETable& t, std::uint32_t position, std::uint32_t* row, std::uint32_t* column) {
  // The cell array has to hold the full grid before it is indexed. The product is taken in size_t
  // so that large counts can't wrap in 32 bits.
  if (t.rows == 0 || t.columns == 0 || t.cells.size() < std::size_t{t.rows} * t.columns) return nullptr;
  if (position < t.first || position > t.last) return nullptr;
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    std::uint32_t rowLast = 0;
    for (std::uint32_t c = 0; c < t.columns; ++c) rowLast = std::max(rowLast, t.Cell(r, c).last);
    if (rowLast < position) continue;
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      const ExportCell& cell = t.Cell(r, c);
      if (cell.first <= position && position <= cell.last) {
        *row = r;
        *column = c;
        return &cell;
      }
    }
    // The first row that reaches the position decides. If none of its cells holds the position,
    // later rows are not tried.
    return nullptr;
  }
  return nullptr;
}

// The child table of t holding position, or null.
const CETable* ChildHolding(const CETable& t, std::uint32_t position) {
  for (const CETable* c = t.firstChild; c != nullptr; c = c->next)
    if (c->first <= position && position <= c->last) return c;
  return nullptr;
}

// Which level the range s..e fits; level 0 when none.
Fit FindLevel(const CWpxExporter& e, const TextBlockView& view, std::uint32_t s, std::uint32_t end,
              std::uint32_t flags) {
  // The range is first measured against its paragraphs. When the block has tables, it is then
  // followed down through them until a table, row, cell or run of paragraphs matches its ends.
  Fit fit;
  const std::size_t paragraphs = ParagraphCount(view);
  const std::size_t p = FindParagraph(view, 0, s);
  if (p >= paragraphs) return fit;
  const std::size_t q = FindParagraph(view, p, end);
  if (q >= paragraphs) return fit;
  const BlockParagraph P = ParagraphAt(view, p), E = ParagraphAt(view, q);
  const bool tables = e.m_tables.root != nullptr && e.m_tables.root->firstChild != nullptr;
  const bool grows = (flags & kEndMayGrow) != 0;
  std::uint32_t fallback = 0;
  if (p == q) {
    // Within one paragraph, a range that stops before the paragraph's last position is a run
    // control, even if it starts at the paragraph's first.
    if (end != P.last) {
      fit.level = kSdtRun;
      return fit;
    }
    if (s != P.first || s == end) return fit;
    // One whole paragraph is a block control whatever the table search finds, so it becomes the
    // fallback. For a range over several paragraphs the fallback stays 0.
    fallback = kSdtBlock;
    if (!tables) {
      fit.level = kSdtBlock;
      return fit;
    }
  } else {
    if (s != P.first) return fit;
    if (!tables) {
      if (end == E.last) fit.level = kSdtBlock;
      return fit;
    }
  }
  const CETable* t = e.m_tables.root;
  const ExportCell* previous = nullptr;
  auto useFallback = [&] {
    fit.level = fallback;
    return fit;
  };
  // Each round looks at the child tables of t and goes one table deeper. The limit ends the search
  // if the nesting doesn't.
  for (std::uint32_t guard = 0; guard < 1024 && t != nullptr; ++guard) {
    const CETable* cs = ChildHolding(*t, s);
    const CETable* ce = ChildHolding(*t, end);
    // Neither end lies in a deeper table, so the range covers text directly in t, or in the cell
    // found in the round before. It is a block if it ends with its paragraph, or one position
    // before the end of that cell when it may grow.
    if (cs == nullptr && ce == nullptr) {
      if (end == E.last) {
        fit.level = kSdtBlock;
      } else if (grows && fit.depth != 0 && previous != nullptr && end + 1 == previous->last) {
        fit.level = kSdtBlock;
        fit.grow = true;
      } else {
        fit.level = fallback;
      }
      return fit;
    }
    std::uint32_t sr = 0, sc = 0, er = 0, ec = 0;
    const ExportCell* sCell = cs ? CellAt(*cs, s, &sr, &sc) : nullptr;
    const ExportCell* eCell = ce ? CellAt(*ce, end, &er, &ec) : nullptr;
    const bool atFirst = cs != nullptr && s == cs->first;
    const bool atLast = ce != nullptr && end == ce->last;
    const bool growsToLast = grows && ce != nullptr && end + 1 == ce->last;
    // The range starts with a table and ends outside any table or with the end of one, so it takes
    // in whole tables and is a block.
    if (sCell != nullptr && atFirst && (eCell == nullptr || atLast || growsToLast)) {
      fit.level = kSdtBlock;
      fit.grow = !atLast && growsToLast && eCell != nullptr;
      return fit;
    }
    // The same case with the start in ordinary text before the table.
    if (sCell == nullptr && (atLast || growsToLast)) {
      fit.level = kSdtBlock;
      fit.grow = !atLast;
      return fit;
    }
    // The ends lie in different tables, or one of them in none, so no row or cell can match.
    if (sCell == nullptr || eCell == nullptr || cs != ce) return useFallback();
    ++fit.depth;
    previous = eCell;
    if (sr != er || sc != ec) {
      // From the start of a first-column cell to the end of a last-column cell is row level. The
      // row numbers may differ, so a control can span several rows. With three columns, sc must be
      // 0 and ec 2.
      if (s == sCell->first && sc == 0 && ec + 1 == cs->columns) {
        if (end == eCell->last) {
          fit.level = kSdtRow;
          return fit;
        }
        if (grows && end + 1 == eCell->last) {
          fit.level = kSdtRow;
          fit.grow = true;
          return fit;
        }
      }
      return useFallback();
    }
    // For a cell at 10 to 20, the range 10 to 20 is cell level, and 10 to 19 is too when it may
    // grow. Other ranges inside the cell go on to the tables nested in it.
    if (s == sCell->first) {
      if (end == sCell->last) {
        fit.level = kSdtCell;
        return fit;
      }
      if (grows && end + 1 == sCell->last) {
        fit.level = kSdtCell;
        fit.grow = true;
        return fit;
      }
    }
    t = cs;
  }
  return useFallback();
}

}  // namespace

void FormFieldToSdtXml(CWpxExporter& e, ExportFieldRecord& r) {
  const TextBlockView* view = e.m_fieldView;
  // Needs the block's field view, and handles the four form field kinds alone. On this and the
  // other early returns the kind, type and runs stay as they were.
  if (view == nullptr || r.kind < fieldkind::kCheckBox || r.kind > fieldkind::kDate) return;
  // The field flags of its first run: the lock, and whether a content control made it.
  std::uint8_t fieldFlags = 0;
  for (const ExportRun& run : e.m_runs)
    if (run.fieldId == r.id) {
      fieldFlags = run.fieldFlags;
      break;
    }
  // A form field read as one stays one.
  if (!(fieldFlags & kFromControl)) r.controlFlags |= kNotConverted;
  if (r.controlFlags & kNotConverted) return;
  const std::uint32_t s = r.first;
  std::uint32_t end = r.last;
  const std::u16string_view text = view->Text();
  // Positions count from 1, and the end may lie one past the text.
  if (s == 0 || end < s || end > text.size() + 1) return;
  // An inline object inside the range rules out a check box, list or date; a text field may hold
  // one, as it becomes a rich text control.
  if (r.kind != fieldkind::kText)
    for (std::uint32_t pos = s; pos <= end && pos <= text.size(); ++pos)
      if (text[pos - 1] == blk::kInlineObject) return;
  const Fit fit = FindLevel(e, *view, s, end, r.controlFlags);
  if (fit.level == 0) return;
  r.controlDepth = fit.depth;
  r.controlFlags |= kFixedRange;
  // Takes in the closing position that FindLevel found missing. The flag is cleared so that the
  // end isn't extended a second time.
  if (fit.grow) {
    ++end;
    r.controlFlags &= ~kEndMayGrow;
  }
  r.controlStart = s;
  r.controlEnd = end;
  const std::uint8_t lockBits = fieldFlags & 3;
  std::u16string markup;
  // The builders read kind, value, data and range from the record, so the record is turned into a
  // control after the markup is finished.
  switch (r.kind) {
    case fieldkind::kCheckBox: BuildCheckBoxSdt(e, r, lockBits, markup); break;
    case fieldkind::kDropDown: BuildListSdt(e, r, lockBits, markup); break;
    case fieldkind::kText: BuildRichTextSdt(e, r, lockBits, markup); break;
    default: BuildDateSdt(e, r, lockBits, markup); break;
  }
  // EncodeSdtXml needs the markup to end in U+0000 within the text it is given.
  markup.push_back(u'\0');
  r.controlMarkup = std::move(markup);
  r.kind = fieldkind::kTyped;
  // For a control record the type holds the level: run, block, cell or row.
  r.type = fit.level;
  r.nameLength = 0;
  // Its runs are the control's content now, not a form field's.
  bool seen = false;
  for (ExportRun& run : e.m_runs) {
    if (run.fieldId == r.id) {
      run.fieldKind = fieldkind::kTyped;
      seen = true;
    } else if (seen) {
      // The runs of one field are taken to be consecutive, so the first foreign run after them
      // ends the search.
      break;
    }
  }
}

}  // namespace ql::exp
