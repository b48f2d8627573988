// RunWriter.cpp - the runs of a block with the tracked changes laid over them, and every
// run the story writers make: w:r with its properties, inside w:ins and w:del when the run
// lies in an insertion or a deletion, whose authors are interned once per export.
#include "export/core/CWpxExporter.h"

#include <algorithm>

#include "export/core/BlockStrings.h"
#include "export/core/PropertyWriters.h"
#include "export/core/WNodes.h"
#include "frame/TextServices.h"
#include "frame/W3cdtf.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;

constexpr std::size_t kRevisionAuthorAt = 17, kRevisionDateAt = 19, kRevisionFlagsAt = 27;
constexpr std::uint16_t kInsertion = 0x1000, kDeletion = 0x2000;
constexpr std::size_t kMaxAuthorLength = 255;
constexpr std::size_t kRunFieldIdAt = 12, kRunFieldKindAt = 15;
// The field flags in the run's extension (2: a form field that is disabled).
constexpr std::size_t kRunExtFieldFlagsAt = 2;

// A tracked change of the block: characters first to last (block positions, 1-based).
struct Change {
  std::uint32_t first = 0, last = 0;
  std::uint32_t author = 0;
  std::uint64_t date = 0;
  bool insertion = false;
};

// Gives the runs that lie in the change its data; a deletion right after an insertion
// that covers it too is a deleted insertion.
void ApplyChange(ExportRun& run, const Change& c, const Change* insertion) {
  if (c.insertion) {
    run.revision |= ExportRun::kInserted;
    run.insertAuthor = c.author;
    run.insertDate = c.date;
    return;
  }
  run.revision |= ExportRun::kDeleted;
  run.deleteAuthor = c.author;
  run.deleteDate = c.date;
  if (insertion != nullptr && !(run.revision & ExportRun::kInserted)) {
    run.revision |= ExportRun::kInserted;
    run.insertAuthor = insertion->author;
    run.insertDate = insertion->date;
  }
}

// Splits the run holding position pos so that a run begins there.
void SplitAt(std::vector<ExportRun>& runs, std::uint32_t pos) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].first < pos && pos < runs[i].end) {
      ExportRun tail = runs[i];
      tail.first = pos;
      runs[i].end = pos;
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
      return;
    }
}

}  // namespace

void CWpxExporter::BuildCharRuns(const TextBlockView& view) {
  m_runs.clear();
  m_currentRun = nullptr;
  const auto records = view.Records(BlockSection::kCharRuns);
  const auto extensions = view.Records(BlockSection::kCharRunExt);
  for (std::size_t at = 0; at + blk::kCharRunSize <= records.size(); at += blk::kCharRunSize) {
    const std::uint32_t first = le::U16(records, at + 2), length = le::U16(records, at + 4);
    if (length == 0) continue;
    ExportRun run;
    run.first = first;
    run.end = first + length;
    run.record = static_cast<std::uint32_t>(at / blk::kCharRunSize);
    run.fieldId = le::U16(records, at + kRunFieldIdAt);
    run.fieldKind = records[at + kRunFieldKindAt];
    const std::size_t flagsAt = std::size_t{run.record} * blk::kCharRunExtSize + kRunExtFieldFlagsAt;
    if (flagsAt < extensions.size()) run.fieldFlags = extensions[flagsAt];
    m_runs.push_back(run);
  }
  if (m_runs.empty()) return;

  // The changes, within the block's text: one that reaches past it ends at its end.
  std::vector<Change> changes;
  const auto ranges = view.Records(BlockSection::kRevisions);
  const std::uint32_t n = view.N() + 1;  // the terminator is the last paragraph's end
  for (std::size_t at = 0; at + blk::kRevisionRangeSize <= ranges.size(); at += blk::kRevisionRangeSize) {
    const std::uint16_t flags = le::U16(ranges, at + kRevisionFlagsAt);
    if (!(flags & (kInsertion | kDeletion))) continue;
    m_root->m_flags |= kHasRevisions;
    // A range holds the characters after its start up to its end.
    const std::uint32_t start = le::U32(ranges, at), end = std::min(le::U32(ranges, at + 4), n);
    if (start >= end) continue;
    Change c;
    c.first = start + 1;
    c.last = end;
    c.author = AuthorId(view, le::U16(ranges, at + kRevisionAuthorAt));
    c.date = le::U32(ranges, at + kRevisionDateAt) | std::uint64_t{le::U32(ranges, at + kRevisionDateAt + 4)} << 32;
    c.insertion = (flags & kInsertion) != 0;
    changes.push_back(c);
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    SplitAt(m_runs, c.first);
    SplitAt(m_runs, c.last + 1);
    const Change* insertion = !c.insertion && i > 0 && changes[i - 1].insertion && changes[i - 1].first <= c.first &&
                                      changes[i - 1].last >= c.last
                                  ? &changes[i - 1]
                                  : nullptr;
    for (ExportRun& run : m_runs)
      if (run.first >= c.first && run.end <= c.last + 1) ApplyChange(run, c, insertion);
  }
}

std::uint32_t CWpxExporter::AuthorId(const TextBlockView& view, std::uint32_t index) {
  if (index == 0) return 0;
  std::u16string name;
  if (!m_root->m_blockStrings.Get(view, index, &name) || name.empty() || IsUnknownAuthor(name)) return 0;
  if (name.size() > kMaxAuthorLength) {
    name.resize(kMaxAuthorLength);
    TrimSpaces(name);
  }
  return m_root->m_revisionAuthors.Add(name);
}

CWpxDomNode* CWpxExporter::WriteRevisionMark(CWpxDomNode* parent, std::int32_t element, std::uint32_t author,
                                             std::uint64_t date) {
  if (parent == nullptr) return nullptr;
  // The root declares w; the mark names its prefix explicitly.
  CWpxDomNode* mark = parent->AddChildQualified(static_cast<std::uint32_t>(element), u"w", 1, nullptr, 0);
  if (mark == nullptr || mark->Element() == nullptr) return nullptr;
  Parsers::Element& e = *mark->Element();
  SetAttributeInt(e, static_cast<std::uint32_t>(kAttr_id), static_cast<std::int32_t>(++m_root->m_runningId), u"w", 1);
  std::u16string name;
  if (author == 0 || !AtomById(m_root->m_revisionAuthors.Strings(), author, &name)) name = u"Unknown";
  SetAttribute(e, static_cast<std::uint32_t>(kAttr_author), name, u"w", 1);
  if (date != 0) {
    W3cdtfDate d;
    const platform::FileTime ft = date;
    std::u16string text;
    if (DateFromFileTime(&d, &ft)) {
      if (FormatW3cdtf(d, &text, kW3cdtfLocalTime)) SetAttribute(e, static_cast<std::uint32_t>(kAttr_date), text, u"w", 1);
      if (FormatW3cdtf(d, &text, 0)) SetAttribute(e, static_cast<std::uint32_t>(kAttr_dateUtc), text, u"w16du", 5);
    }
  }
  return mark;
}

CWpxDomNode* CWpxExporter::NewRun(CWpxDomNode* parent) {
  CWpxDomNode* container = parent;
  if (m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kInserted))
    container = WriteRevisionMark(container, kEl_ins, m_currentRun->insertAuthor, m_currentRun->insertDate);
  if (m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kDeleted))
    container = WriteRevisionMark(container, kEl_del, m_currentRun->deleteAuthor, m_currentRun->deleteDate);
  CWpxDomNode* run = Add(container, kEl_r);
  if (run == nullptr || !m_runFormatValid) return run;
  CWpxDomNode* rPr = Add(run, kEl_rPr);
  WriteRunProperties(*this, rPr, m_runFormat, nullptr, nullptr);
  // A run whose properties all equal its style's keeps no empty w:rPr.
  if (rPr != nullptr && rPr->FirstChild() == nullptr) delete rPr;
  return run;
}

}  // namespace ql
