// TableOfContents.cpp - the markers of a main story's table of contents and their writers:
// the content control around the table, the TOC field over its paragraphs, and a PAGEREF
// field around the page number that ends each linked entry.
#include "export/core/TableOfContents.h"

#include <algorithm>
#include <cstdio>

#include "export/core/BlockStrings.h"
#include "export/core/FieldCollection.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetInt;

// The table-of-contents record: range, table id, levels, options, title string.
constexpr std::size_t kTocFirstAt = 0, kTocLastAt = 4, kTocIdAt = 21, kTocFirstLevelAt = 23, kTocLastLevelAt = 24,
                      kTocOptionsAt = 25, kTocTitleAt = 27;
constexpr std::uint32_t kOptionLinks = 0x1, kOptionPageNumbers = 0x2, kOptionNoBlank = 0x4;
constexpr std::int32_t kTocTitleStyle = 11;

// Markers between paragraphs (the content control) and only inside one (the fields).
constexpr std::int32_t kInsideOnly = 0, kBetweenOnly = 2;

StoryMarker Marker(std::uint32_t kind, std::uint32_t position, std::int32_t placement, std::uint32_t key,
                   std::uint32_t id, std::uint32_t nameId) {
  StoryMarker m;
  m.kind = kind;
  m.position = position;
  m.placement = placement;
  m.key = key;
  m.id = id;
  m.nameId = nameId;
  return m;
}

struct Paragraph {
  std::uint32_t first = 0, last = 0;  // 1-based block positions; last is the mark
  std::uint32_t index = 0;
};

// The paragraphs the story writer writes for the block.
std::vector<Paragraph> Paragraphs(const TextBlockView& view) {
  const auto paras = view.Records(BlockSection::kParaRuns);
  std::uint32_t count = static_cast<std::uint32_t>(paras.size() / blk::kParaRunSize);
  if (!view.m_isLast && count > 0) --count;
  std::vector<Paragraph> out;
  out.reserve(count);
  for (std::uint32_t p = 0; p < count; ++p)
    out.push_back({le::U16(paras, p * blk::kParaRunSize + 2), le::U16(paras, p * blk::kParaRunSize + 4), p});
  return out;
}

// The paragraph holding story position `at` of the block (the characters before it), or the
// last one when it lies past them all.
const Paragraph* HoldingParagraph(const std::vector<Paragraph>& paras, std::uint32_t at) {
  for (const Paragraph& p : paras)
    if (p.first >= 1 && at >= p.first - 1 && at < p.last) return &p;
  return paras.empty() ? nullptr : &paras.back();
}

// The "_Toc" name of a bookmark link to a heading, 0 for a link of another target.
std::uint32_t HeadingLinkName(CWpxExporter& exporter, const ExportFieldRecord& field) {
  if (field.kind != fieldkind::kBookmarkLink || field.data.size() < 6) return 0;
  std::u16string target;
  for (std::size_t at = 0; at + 1 < field.data.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(field.data[at] | field.data[at + 1] << 8);
    if (c == 0) break;
    target.push_back(c);
  }
  if (!target.empty() && target.front() == u'#') target.erase(0, 1);
  std::u16string name;
  if (TocBookmarkName(target, &name) == 0) return 0;
  CWpxExporter& root = *exporter.m_root;
  return RegisterBookmarkName(name, root.m_bookmarkNames, root.m_bookmarkCounter, false, false);
}

// A field character run written for the table's own fields: they nest around the entries'
// run fields, so they leave the run fields' open state alone.
void FieldCharRun(CWpxExporter& exporter, CWpxDomNode* parent, const char16_t* type) {
  CWpxDomNode* fldChar = Add(exporter.NewRun(parent), kEl_fldChar);
  if (fldChar && fldChar->Element())
    SetAttribute(*fldChar->Element(), static_cast<std::uint32_t>(kAttr_fldCharType), type, u"w", 1);
}

void WriteTableField(CWpxExporter& exporter, CWpxDomNode* parent, const std::u16string& instruction) {
  FieldCharRun(exporter, parent, u"begin");
  if (!exporter.WriteInstrTextRun(parent, instruction)) ThrowInternalError();
  FieldCharRun(exporter, parent, u"separate");
}

// A run field still open where a table field begins or ends would cross it: it ends first.
void EndCrossingField(CWpxExporter& exporter, CWpxDomNode* parent, bool always) {
  if (exporter.m_fieldId == 0) return;
  if (always || exporter.m_currentRun == nullptr || exporter.m_currentRun->fieldId != exporter.m_fieldId)
    exporter.EndField(parent);
}

}  // namespace

bool BuildTocSwitches(std::uint32_t firstLevel, std::uint32_t lastLevel, std::uint32_t options, std::u16string* out) {
  out->clear();
  if (firstLevel == 0 || firstLevel > lastLevel) return false;
  const std::uint32_t to = std::min<std::uint32_t>(lastLevel, 9), from = std::min(firstLevel, to);
  char levels[32];
  std::snprintf(levels, sizeof levels, "\\o \"%u-%u\"", from, to);
  for (const char* c = levels; *c != 0; ++c) out->push_back(static_cast<char16_t>(*c));
  if (options & kOptionLinks) *out += u" \\h";
  if (!(options & kOptionPageNumbers)) *out += u" \\n";
  else if (!(options & kOptionNoBlank)) *out += u" \\p \" \"";
  else *out += u" \\z";
  *out += u" \\u";
  return true;
}

void TocBuilder::AddBlock(const TextBlockView& view, std::uint32_t offset) {
  const auto records = view.Records(BlockSection::kTocRanges);
  const std::uint32_t length = view.N();
  Open previous = m_last;
  m_last = Open{};
  // The ends of a table that reached the previous block's end: made again where it goes on.
  std::vector<StoryMarker> pending = std::move(m_pending);
  m_pending.clear();
  for (std::size_t at = 0; at + blk::kTocRangeSize <= records.size(); at += blk::kTocRangeSize) {
    const std::uint32_t first = le::U32(records, at + kTocFirstAt), last = le::U32(records, at + kTocLastAt);
    // A range that runs backwards or past the block is dropped like one without levels.
    const bool sound = first <= last && last <= length;
    const std::uint16_t tableId = le::U16(records, at + kTocIdAt);
    const std::uint32_t options = le::U16(records, at + kTocOptionsAt);
    Open current;
    current.tableId = tableId;
    current.reachesEnd = sound && last == length;
    if (sound && at == 0 && first == 0 && previous.reachesEnd && previous.tableId == tableId) {
      // The previous block's table goes on here.
      current.control = previous.control;
      m_last = current;
      if (current.control != 0) {
        // A field that began empty was written as a whole: it keeps its range.
        m_fieldEndMoves = std::any_of(pending.begin(), pending.end(),
                                      [](const StoryMarker& m) { return m.kind == StoryMarker::kTocFieldEnd; });
        pending.clear();
        Extend(view, offset, first, last, options, false);
      }
      continue;
    }
    std::u16string switches;
    // A title names one of the block's strings; one beyond them rejects the table.
    const std::uint32_t title = le::U16(records, at + kTocTitleAt);
    std::u16string titleText;
    if (sound && BuildTocSwitches(records[at + kTocFirstLevelAt], records[at + kTocLastLevelAt], options, &switches) &&
        (title == 0 || m_exporter.m_root->m_blockStrings.Get(view, title, &titleText))) {
      current.control = ++m_exporter.m_root->m_runningId;
      m_set.m_tocSwitches.push_back(std::move(switches));
    }
    m_last = current;
    if (current.control != 0) Extend(view, offset, first, last, options, true);
  }
  // Not continued: the table ends where its block did.
  if (!pending.empty()) m_set.InsertAll(std::move(pending));
}

void TocBuilder::Extend(const TextBlockView& view, std::uint32_t offset, std::uint32_t first, std::uint32_t last,
                        std::uint32_t options, bool startsTable) {
  const std::vector<Paragraph> paras = Paragraphs(view);
  const std::uint32_t control = m_last.control;
  std::vector<StoryMarker> markers;
  if (startsTable) {
    m_fieldEndMoves = false;
    // The control holds whole paragraphs; the field starts where the table does, or after
    // its title when the title is written as one of its paragraphs.
    const Paragraph* opening = HoldingParagraph(paras, first);
    if (opening == nullptr) {
      m_set.m_tocSwitches.pop_back();
      m_last.control = 0;
      return;
    }
    std::uint32_t fieldStart = first;
    std::uint32_t entries = 0;
    bool titleSkipped = false;
    for (const Paragraph& p : paras) {
      if (p.first != first + 1 && entries == 0) continue;
      if (entries > 0 && p.first - 1 > last) break;
      ++entries;
      const ExportStyleRecord* style = nullptr;
      const auto exts = view.Records(BlockSection::kParaRunExt);
      if ((p.index + 1) * std::size_t{blk::kParaRunExtSize} <= exts.size())
        style = m_exporter.StyleRecord(m_exporter.MapStyleIndex(le::U16(exts, p.index * blk::kParaRunExtSize)));
      if (entries == 1 && style && style->hostStyleId == kTocTitleStyle) {
        titleSkipped = true;
        continue;
      }
      if (titleSkipped) {
        fieldStart = p.first - 1;
        titleSkipped = false;
      }
    }
    markers.push_back(Marker(StoryMarker::kTocControlStart, offset + opening->first - 1, kBetweenOnly, 0, control, 0));
    markers.push_back(Marker(StoryMarker::kTocField, offset + fieldStart, kInsideOnly, 0, control,
                             static_cast<std::uint32_t>(m_set.m_tocSwitches.size())));
  }
  // Page numbers: the digits that end a linked entry of a table level.
  if (options & kOptionPageNumbers) {
    const auto exts = view.Records(BlockSection::kParaRunExt);
    const std::u16string_view chars = view.Text();
    for (const Paragraph& p : paras) {
      if (p.first < first + 1 || p.first - 1 >= last || p.last <= p.first || p.last > chars.size() + 1) continue;
      const ExportStyleRecord* style = nullptr;
      if ((p.index + 1) * std::size_t{blk::kParaRunExtSize} <= exts.size())
        style = m_exporter.StyleRecord(m_exporter.MapStyleIndex(le::U16(exts, p.index * blk::kParaRunExtSize)));
      if (style == nullptr || style->hostStyleId < 1 || style->hostStyleId > 10) continue;
      std::uint32_t name = 0;
      for (const ExportFieldRecord& f : m_exporter.m_fields)
        if (f.first >= p.first && f.first < p.last && (name = HeadingLinkName(m_exporter, f)) != 0) break;
      if (name == 0) continue;
      std::uint32_t page = p.last;
      while (page > p.first && chars[page - 2] >= u'0' && chars[page - 2] <= u'9') --page;
      markers.push_back(Marker(StoryMarker::kPageRefField, offset + page - 1, kInsideOnly, offset + p.last - 1,
                               ++m_exporter.m_root->m_runningId, name));
      // Without digits the field stands empty before the mark, begun and ended by one marker:
      // an end at the position of its start would sort before it.
      if (page == p.last) markers.back().point = true;
      else
        markers.push_back(Marker(StoryMarker::kPageRefEnd, offset + p.last - 1, kInsideOnly, offset + page - 1,
                                 markers.back().id, 0));
    }
  }
  // The field ends where the table does, inside its paragraph; the control after it.
  const Paragraph* closing = HoldingParagraph(paras, last);
  if (closing != nullptr) {
    const std::uint32_t end = offset + std::min(last, closing->last - 1);
    StoryMarker* field = nullptr;
    for (StoryMarker& m : markers)
      if (m.kind == StoryMarker::kTocField) field = &m;
    if (field != nullptr && end <= field->position) field->point = true;
    else if (field != nullptr || m_fieldEndMoves)
      markers.push_back(Marker(StoryMarker::kTocFieldEnd, end, kInsideOnly, 0, control, 0));
    markers.push_back(Marker(StoryMarker::kTocControlEnd, offset + closing->last, kBetweenOnly, 0, control, 0));
    // A table reaching the end of a block that is not the story's last may go on in the next.
    if (last == view.N() && !view.m_isLast) {
      while (!markers.empty() &&
             (markers.back().kind == StoryMarker::kTocFieldEnd || markers.back().kind == StoryMarker::kTocControlEnd)) {
        m_pending.push_back(markers.back());
        markers.pop_back();
      }
    }
  }
  // Starts open before everything else at their position, ends close after it.
  for (StoryMarker& m : markers) {
    if (m.kind == StoryMarker::kTocControlStart || m.kind == StoryMarker::kTocField) m.key = 0xFFFFFFFF;
  }
  m_set.InsertAll(std::move(markers));
}

bool CloseTocControl(CWpxExporter& exporter, StoryMarkerSet& set) {
  CWpxDomNode* c = set.m_tocContent;
  set.m_tocContent = nullptr;
  set.m_tocEndPending = false;
  if (c == nullptr || c->Parent() == nullptr || c->Parent()->Parent() == nullptr) return false;
  exporter.m_container = c->Parent()->Parent();
  return true;
}

bool WriteTocMarker(CWpxExporter& exporter, StoryMarkerSet& set, const StoryMarker& marker, CWpxDomNode* parent) {
  if (parent == nullptr) return false;
  switch (marker.kind) {
    case StoryMarker::kTocControlStart: {
      CWpxDomNode* sdt = Add(parent, kEl_sdt);
      CWpxDomNode* sdtPr = Add(sdt, kEl_sdtPr);
      SetInt(Add(sdtPr, kEl_id), kAttr_val, static_cast<std::int32_t>(marker.id));
      CWpxDomNode* part = Add(sdtPr, kEl_docPartObj);
      Set(Add(part, kEl_docPartGallery), kAttr_val, u"Table of Contents");
      Add(part, kEl_docPartUnique);
      CWpxDomNode* content = Add(sdt, kEl_sdtContent);
      if (content == nullptr) return false;
      exporter.m_container = content;
      set.m_tocContent = content;
      set.m_tocEndPending = false;
      return true;
    }
    case StoryMarker::kTocControlEnd: {
      CWpxDomNode* c = exporter.m_container;
      if (set.m_tocContent == nullptr || c == nullptr) return false;
      if (c != set.m_tocContent) {
        // Inside a table the control holds: it closes where that table has ended.
        for (CWpxDomNode* up = c->Parent(); up != nullptr; up = up->Parent())
          if (up == set.m_tocContent) {
            set.m_tocEndPending = true;
            return true;
          }
        return false;
      }
      return CloseTocControl(exporter, set);
    }
    case StoryMarker::kTocField: {
      if (marker.nameId == 0 || marker.nameId > set.m_tocSwitches.size()) return false;
      EndCrossingField(exporter, parent, false);
      WriteTableField(exporter, parent, u"TOC " + set.m_tocSwitches[marker.nameId - 1] + u" ");
      if (marker.point) FieldCharRun(exporter, parent, u"end");
      return true;
    }
    case StoryMarker::kPageRefField: {
      std::u16string name;
      if (!AtomById(exporter.m_root->m_bookmarkNames.Strings(), marker.nameId, &name)) return false;
      EndCrossingField(exporter, parent, false);
      WriteTableField(exporter, parent, u" PAGEREF " + name + u" \\h ");
      if (marker.point) FieldCharRun(exporter, parent, u"end");
      return true;
    }
    case StoryMarker::kPageRefEnd:
      // The entry's link began before the page number and ends after it.
      FieldCharRun(exporter, parent, u"end");
      return true;
    case StoryMarker::kTocFieldEnd:
      EndCrossingField(exporter, parent, true);
      FieldCharRun(exporter, parent, u"end");
      return true;
    default: return false;
  }
}

}  // namespace ql
