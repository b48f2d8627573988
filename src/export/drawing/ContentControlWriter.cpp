// ContentControlWriter.cpp - the content controls of a block: the next control among its
// field records, encoded; the characters it covers and the level (run, paragraphs, table,
// row or cell) it stands at; its w:sdt opened where the writers reach its start and closed
// at its end, across a block boundary for a block control that continues.
#include <algorithm>
#include <limits>

#include "export/core/CWpxExporter.h"
#include "export/drawing/BlockParagraphs.h"
#include "export/drawing/ContentControls.h"
#include "hostdoc/FieldTypeNames.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"

namespace ql::exp {
namespace {

using State = ContentControlState;

// Byte offsets inside a character run record; each field is read as a 16-bit little-endian number.
constexpr std::size_t kRunStart = 2, kRunLength = 4, kRunFieldId = 12;
constexpr std::uint32_t kFixedRange = 8, kShowsPlaceholder = 32;
// Table nesting the walk follows at most; deeper trees are not built by the table model.
constexpr std::uint32_t kMaxWalk = 1024;

bool IsControlRecord(const ExportFieldRecord& r) {
  // NextContentControl stores the type unchanged as the level, so these field types and the kSdt
  // level constants must keep the same numbers.
  return r.kind == fieldkind::kTyped && r.type >= kFieldSDTCELL && r.type <= kFieldSDTROW;
}

bool Encode(State& state, const ExportFieldRecord& r) {
  // Markup already on the record is preferred; the field's data is encoded only when there is
  // none.
  if (!r.controlMarkup.empty()) return EncodeSdtXml(state, r.controlMarkup, 0);
  return EncodeSdtXml(state, MarkUnits(r.data), r.nameLength);
}

// The row of t holding position: the first whose cells end at or after it.
bool FindCell(const CETable& t, std::uint32_t position, std::uint32_t* row, std::uint32_t* column) {
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    std::uint32_t rowLast = 0;
    for (std::uint32_t c = 0; c < t.columns; ++c) rowLast = std::max(rowLast, t.Cell(r, c).last);
    // Rows ending before the position are passed: with rows ending at 20 and 40, position 25 is
    // looked up in the second. If no cell of that row covers it, the search fails without trying
    // later rows.
    if (rowLast < position) continue;
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      const ExportCell& cell = t.Cell(r, c);
      if (cell.first <= position && position <= cell.last) {
        *row = r;
        *column = c;
        return true;
      }
    }
    return false;
  }
  return false;
}

// Step through the table tree from the root (the range is in state.start/end, the level
// in state.level).
void WalkTables(State& s, const CETable& root) {
  const CETable* t = &root;
  for (std::uint32_t guard = 0; guard < kMaxWalk; ++guard) {
    const CETable* inside = nullptr;
    bool beforeOrBetween = false, afterLast = false;
    if (t->firstChild != nullptr) {
      afterLast = true;
      // The siblings are taken in order of position, so the first one starting after the control
      // shows that the start lies in text before or between tables.
      for (const CETable* c = t->firstChild; c != nullptr; c = c->next) {
        if (s.start < c->first) {
          beforeOrBetween = true;
          afterLast = false;
          break;
        }
        if (s.start <= c->last) {
          inside = c;
          afterLast = false;
          break;
        }
      }
    }
    if (inside == nullptr) {
      s.level = kSdtBlock;
      if (beforeOrBetween) {
        // A control starting in text may hold a table whole but not in part. From 5 with a table
        // at 20 to 40, an end of 30 is cut to 19, while an end of 40 keeps the table inside.
        for (const CETable* d = t->firstChild; d != nullptr; d = d->next)
          if (d->first <= s.end && s.end < d->last) {
            s.end = d->first - 1;
            break;
          }
      } else if (afterLast && s.depth != 0) {
        s.end = std::min(s.end, t->last);
      }
      // Cutting can leave nothing of the range; 0 then stands for no range, as positions count
      // from 1.
      if ((beforeOrBetween || afterLast) && s.start > s.end) s.start = s.end = 0;
      return;
    }
    const CETable& c = *inside;
    ++s.depth;
    if (c.rows == 0 || c.columns == 0 || c.cells.size() < std::size_t{c.rows} * c.columns || s.start < c.first ||
        s.start > c.last)
      return;
    std::uint32_t row = 0, column = 0;
    if (!FindCell(c, s.start, &row, &column)) return;
    const ExportCell& cell = c.Cell(row, column);
    switch (s.level) {
      case kSdtCell:
        s.end = std::min(s.end, cell.last);
        // An exact fit keeps the cell level. Otherwise the walk goes down, and the control becomes
        // a block control in the cell or is fitted to a table nested there.
        if (s.start == cell.first && s.end == cell.last) return;
        break;
      case kSdtBlock:
        if (s.start <= c.first && s.end >= c.last) {
          // The control stands outside the table, so the level just entered is taken back.
          // AdvanceTableCell closes it at that same outer depth.
          --s.depth;  // the control holds the whole table
          return;
        }
        if (cell.first < s.start && s.start < cell.last && s.end > cell.last) s.end = cell.last;
        break;
      case kSdtRow: {
        const ExportCell& firstCell = c.Cell(row, 0);
        const ExportCell& lastCell = c.Cell(row, c.columns - 1);
        s.end = std::min(s.end, lastCell.last);
        if (s.start == firstCell.first && s.end == lastCell.last) return;
        // A part of a row cannot be a row control. With cells at 10 to 19 and 20 to 30, a range 10
        // to 25 is cut to 19 and, with no nested table, ends as a block control in the first cell.
        if (s.end > cell.last) s.end = cell.last;
        break;
      }
      default: return;
    }
    t = &c;
  }
}

void Forget(CWpxExporter& e) {
  State& s = e.m_sdt;
  s.sdt = s.content = nullptr;
  s.level = 0;
  s.typeElement = State::kNoType;
  s.stream.clear();
  s.cursor = 0;
  s.fieldId = 0;
  e.m_flags &= ~State::kAllBits;
}

// A control the writers went past without opening it.
void PassOver(CWpxExporter& e) {
  State& s = e.m_sdt;
  e.m_flags &= ~State::kOpen;
  s.sdt = s.content = nullptr;
  s.depth = 0;
  s.end = 0;
  NextContentControl(e, false);
}

// Opens the current control under parent (start 0, the open bit) and returns its content.
CWpxDomNode* Open(CWpxExporter& e, CWpxDomNode* parent) {
  State& s = e.m_sdt;
  // A start of 0 marks the control as opened, and the rewound cursor makes the token stream be
  // written from its beginning.
  s.start = 0;
  e.m_flags |= State::kOpen;
  s.cursor = 0;
  CWpxDomNode* sdt = nullptr;
  WriteTokenStreamElements(s, parent, &sdt);
  s.sdt = sdt;
  s.content = sdt != nullptr ? sdt->AddChild(static_cast<std::uint32_t>(kEl_sdtContent), static_cast<std::uint32_t>(kNs_w), false)
                             : nullptr;
  return s.content;
}

}  // namespace

// Makes the next control current, with its range, level and depth. With restart the search begins
// at the block's first field, keeping a control that continues from the previous block; without it
// the current control is dropped and the search goes on behind it. Returns false only when a
// continuing control does not fit the new block.
bool NextContentControl(CWpxExporter& e, bool restart) {
  State& s = e.m_sdt;
  s.depth = s.start = s.end = 0;
  if (restart) {
    if (s.fieldId != 0 && !(e.m_flags & State::kContinues)) Forget(e);
    s.searchIndex = 0;
    e.m_flags &= ~State::kToBlockEnd;
    if (e.m_fields.empty()) return true;
  } else {
    s.stream.clear();
    s.cursor = 0;
    s.level = 0;
    s.typeElement = State::kNoType;
    s.fieldId = 0;
    // The control just dropped ran to the end of the block, so no later one is looked for.
    if (e.m_flags & State::kToBlockEnd) {
      s.searchIndex = 0;
      return true;
    }
    if (s.searchIndex == 0) return true;
  }
  const TextBlockView* view = e.m_fieldView;
  bool placeholder = false;
  bool fixed = false;
  bool current = false;
  if (e.m_flags & State::kContinues) {
    // The continuing control is already encoded and open and stands for the first field record, so
    // the next search starts at the second.
    s.searchIndex = 1;
    current = s.fieldId != 0;
  } else {
    for (std::size_t i = s.searchIndex; i < e.m_fields.size(); ++i) {
      const ExportFieldRecord& r = e.m_fields[i];
      if (!IsControlRecord(r)) continue;
      // Markup that does not encode leaves its text without a control; later ones keep theirs.
      if (!Encode(s, r)) continue;
      s.level = r.type;
      s.searchIndex = i + 1;
      s.fieldId = r.id;
      current = true;
      // A record with a fixed range brings its own positions and depth, so neither the runs nor
      // the table walk below adjust it.
      if (r.controlFlags & kFixedRange) {
        fixed = true;
        s.start = r.controlStart;
        s.end = r.controlEnd;
        s.depth = r.controlDepth;
        placeholder = (r.controlFlags & kShowsPlaceholder) != 0;
      }
      break;
    }
  }
  bool reachesEnd = false;
  bool result = true;
  if (current && !fixed && view != nullptr) {
    // The range from the runs carrying the control's field id.
    const auto runs = view->Records(BlockSection::kCharRuns);
    const std::size_t count = runs.size() / blk::kCharRunSize;
    auto id = [&](std::size_t i) { return le::U16(runs, i * blk::kCharRunSize + kRunFieldId); };
    std::size_t i = 0;
    while (i < count && id(i) != s.fieldId) ++i;
    if (i < count) {
      s.start = le::U16(runs, i * blk::kCharRunSize + kRunStart);
      std::size_t last = i;
      while (last + 1 < count && id(last + 1) == s.fieldId) ++last;
      reachesEnd = last + 1 == count;
      const std::uint32_t lastStart = le::U16(runs, last * blk::kCharRunSize + kRunStart);
      const std::uint32_t lastLength = le::U16(runs, last * blk::kCharRunSize + kRunLength);
      // The end is inclusive: a last run at 10 with length 5 ends at 14. A run of length 0 would
      // otherwise end before its start.
      s.end = lastLength == 0 ? lastStart : lastStart + lastLength - 1;
      const bool tables = e.m_tables.root != nullptr && e.m_tables.root->firstChild != nullptr;
      std::size_t p = FindParagraph(*view, 0, s.start);
      const std::size_t paragraphs = ParagraphCount(*view);
      if (p < paragraphs) {
        BlockParagraph P = ParagraphAt(*view, p);
        bool done = false;
        if (s.level == kSdtRun) {
          s.end = std::min(s.end, P.last);
          done = true;
        }
        if (!done && !tables) s.level = kSdtBlock;
        if (!done && s.start != P.first) {
          if (s.end <= P.last) {
            s.level = kSdtRun;
            done = true;
          } else if (p + 1 == paragraphs) {
            s.end = P.last;
            s.level = kSdtRun;
            // The control starts inside a paragraph but covers the whole next one, so it begins
            // there. With paragraphs 1 to 10, 11 to 20 and 21 to 30, a range 5 to 25 first becomes
            // 11 to 25, and the cut at the end below leaves 11 to 20.
            done = true;
          } else if (s.end >= ParagraphAt(*view, p + 1).last) {
            ++p;
            P = ParagraphAt(*view, p);
            s.start = P.first;
          }
        }
        if (!done) {
          const std::size_t q = FindParagraph(*view, p, s.end);
          if (q >= paragraphs) {
            done = true;
          } else {
            const BlockParagraph E = ParagraphAt(*view, q);
            if (E.last != s.end) {
              // When the control's runs are the block's last and stop one position short of the
              // paragraph's end, that final position is taken in, so the paragraph counts as
              // whole.
              if (reachesEnd && s.end + 1 == E.last) {
                s.end = E.last;
              } else if (q == p) {
                s.level = kSdtRun;
                done = true;
              } else {
                s.end = ParagraphAt(*view, q - 1).last;
              }
            }
          }
        }
        if (!done && tables) WalkTables(s, *e.m_tables.root);
      }
    }
  }
  // Finish.
  if (e.m_flags & State::kContinues) {
    s.start = 0;  // open already
    // An open control can only go on as a block control outside all tables. Otherwise it is put
    // back to that form without an end, and the caller is told by the false result.
    if (s.level != kSdtBlock || s.depth != 0) {
      s.level = kSdtBlock;
      s.depth = s.end = 0;
      result = false;
    }
  }
  e.m_flags &= ~(State::kToBlockEnd | State::kContinues | State::kPlaceholder);
  if (placeholder) e.m_flags |= State::kPlaceholder;
  // reachesEnd is set only for ranges found from runs, so a control with a fixed range does not
  // continue into the next block.
  if (result && reachesEnd && s.level == kSdtBlock && s.depth == 0) {
    e.m_flags |= State::kToBlockEnd;
    const TextBlockView* next = s.nextBlock;
    if (view != nullptr && !view->m_isLast && next != nullptr) {
      const auto nextRuns = next->Records(BlockSection::kCharRuns);
      // The control goes on if the next block's first run carries the same field id. Its end then
      // lies beyond any position here, which keeps it open at the block's end.
      if (nextRuns.size() >= blk::kCharRunSize && le::U16(nextRuns, kRunFieldId) == s.fieldId) {
        e.m_flags |= State::kContinues;
        s.end = State::kToNextBlock;
      }
    }
  }
  return result;
}

CWpxDomNode* OpenSdtContent(CWpxExporter& e, CWpxDomNode* parent) { return Open(e, parent); }

void OpenBlockContentControl(CWpxExporter& e) {
  State& s = e.m_sdt;
  if (e.m_flags & State::kOpen) return;
  // Each pass opens the control, waits for it or drops one whose start was missed or lies at
  // another table depth. The bound allows one pass more than there are fields. The caller must
  // have set position first.
  for (std::uint32_t guard = 0; guard <= e.m_fields.size(); ++guard) {
    if (s.level != kSdtBlock || s.position < s.start) return;
    if (s.position == s.start && s.depth == e.m_tables.depth) {
      CWpxDomNode* content = Open(e, e.m_container);
      if (content != nullptr) e.m_container = content;
      return;
    }
    PassOver(e);
  }
}

// Only answers whether a run control starts at the current position, dropping those already
// passed; the caller opens it.
bool IsRunContentControlDue(CWpxExporter& e) {
  State& s = e.m_sdt;
  if (e.m_flags & State::kOpen) return false;
  for (std::uint32_t guard = 0; guard <= e.m_fields.size(); ++guard) {
    if (s.level != kSdtRun || s.position < s.start) return false;
    if (s.position == s.start) return true;
    PassOver(e);
  }
  return false;
}

bool IsControlOpenAt(const CWpxExporter& e, std::uint32_t level, std::uint32_t depth) {
  const State& s = e.m_sdt;
  return (e.m_flags & State::kOpen) && s.level == level && s.depth == depth && s.content != nullptr;
}

CWpxDomNode* OpenStructuralControl(CWpxExporter& e, CWpxDomNode* parent, std::uint32_t level, std::uint32_t position,
                                   std::uint32_t depth) {
  State& s = e.m_sdt;
  // Needs an exact match and, unlike the block and run checks, drops nothing on a miss. Position 0
  // is refused because a start of 0 means no control is waiting.
  if ((e.m_flags & State::kOpen) || parent == nullptr || s.level != level || s.start != position || position == 0 ||
      s.depth != depth)
    return nullptr;
  return Open(e, parent);
}

CWpxDomNode* CloseContentControl(CWpxExporter& e) {
  State& s = e.m_sdt;
  if (!(e.m_flags & State::kOpen)) return nullptr;
  // The parent has to be read before the nodes are cleared and the next control takes over the
  // state. It is null when no w:sdt was written, and callers then keep their container.
  CWpxDomNode* holder = s.sdt != nullptr ? s.sdt->Parent() : nullptr;
  e.m_flags &= ~State::kOpen;
  s.sdt = s.content = nullptr;
  s.depth = 0;
  s.end = 0;
  NextContentControl(e, false);
  return holder;
}

void ResetContentControls(CWpxExporter& e) {
  State& s = e.m_sdt;
  // Forget leaves the search index, range and depth alone because NextContentControl sets those
  // itself; a full reset clears them here as well.
  Forget(e);
  s.searchIndex = 0;
  s.depth = s.start = s.end = 0;
  s.position = 0;
  s.nextBlock = nullptr;
}

}  // namespace ql::exp
