// StoryWriter.cpp - one story (the blocks of the main document, a header or a footer) as
// WordprocessingML paragraphs: w:p with w:pPr, one run per host run with its text, breaks,
// soft hyphens and note references, and in the main story the section breaks.
#include "export/core/CWpxExporter.h"

#include <algorithm>
#include <limits>

#include "export/core/BlockChecks.h"
#include "export/core/PropertyWriters.h"
#include "export/core/StoryMarkers.h"
#include "export/core/TableOfContents.h"
#include "export/core/StyleNames.h"
#include "export/core/WNodes.h"
#include "export/drawing/ContentControls.h"
#include "export/drawing/Objects.h"
#include "frame/Errors.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CRIdOwner.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;

constexpr std::size_t kTextReserve = 65536;
constexpr std::size_t kNoRecord = std::numeric_limits<std::size_t>::max();

void SetW(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, u"w", 1);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The face name of an expanded character format: the UTF-16 name of its extension.
std::u16string FaceName(std::span<const std::uint8_t, blk::kStoryCharFormatSize> format) {
  std::u16string face;
  for (std::size_t at = 66; at + 1 < format.size(); at += 2) {
    const char16_t c = le::U16(format, at);
    if (c == 0) break;
    face.push_back(c);
  }
  return face;
}

}  // namespace

void CWpxExporter::BeginParagraph(const TextBlockView& view, std::uint32_t index) {
  const auto paras = view.Records(BlockSection::kParaRuns);
  // Format numbers are 1-based; 0 names none.
  const std::uint32_t formatNumber = le::U16(paras, index * blk::kParaRunSize);
  const std::uint32_t formatIndex = formatNumber == 0 ? 0xFFFF : formatNumber - 1;
  const auto formats = view.Records(BlockSection::kParaFormats);
  static constexpr std::array<std::uint8_t, 7> kNoLeaders{};
  if ((formatIndex + 1) * std::size_t{blk::kParaFormatSize} <= formats.size()) {
    const auto exts = view.Records(BlockSection::kParaFormatExt);
    std::span<const std::uint8_t> ext;
    if ((formatIndex + 1) * std::size_t{blk::kParaFormatExtSize} <= exts.size())
      ext = exts.subspan(formatIndex * blk::kParaFormatExtSize, blk::kParaFormatExtSize);
    ExpandParagraphFormat(m_paragraphFormat, formats.subspan(formatIndex * blk::kParaFormatSize, blk::kParaFormatSize),
                          ext, kNoLeaders, 0);
  } else {
    m_paragraphFormat = DefaultParagraphFormat();
  }
  m_numId = m_ilvl = 0;
  m_borderColor = m_shadingColor = 0xFF000000;
  if (le::U16(m_paragraphFormat, 14) & 0x200) {
    auto colour = [](std::uint32_t c) { return c & 0xFF000000 ? 0xFF000000u : c; };
    m_borderColor = colour(le::U32(m_paragraphFormat, 44));
    m_shadingColor = colour(le::U32(m_paragraphFormat, 48));
  }
  const auto records = view.Records(BlockSection::kParaRunExt);
  std::uint32_t hostStyle = 0;
  if ((index + 1) * std::size_t{blk::kParaRunExtSize} <= records.size())
    hostStyle = le::U16(records, index * blk::kParaRunExtSize);
  std::uint32_t style = MapStyleIndex(hostStyle);
  // A note's paragraph without a style of its own is note text.
  if (hostStyle == 0 && m_storyKind == kNoteStory && m_root->m_fnTextStyle != 0) style = m_root->m_fnTextStyle;
  if (style == 0) style = MapStyleIndex(1);
  m_paragraphStyle = StyleRecord(style);
  m_characterStyle = nullptr;
  NumberParagraph(view, index);
}

const ExportStyleRecord* CWpxExporter::StyleRecord(std::uint32_t index) const {
  if (index == 0 || index > m_styles.size()) return nullptr;
  const ExportStyleRecord& r = m_styles[index - 1];
  if (r.mergedInto != 0 && r.mergedInto <= m_styles.size()) return &m_styles[r.mergedInto - 1];
  return &r;
}

void CWpxExporter::BeginRun(const TextBlockView& view, std::uint32_t index) {
  m_runFormatValid = false;
  m_characterStyle = nullptr;
  m_run = RunValues{};
  const auto records = view.Records(BlockSection::kCharRuns);
  if ((index + 1) * std::size_t{blk::kCharRunSize} > records.size()) return;
  const auto r = records.subspan(index * blk::kCharRunSize, blk::kCharRunSize);
  const std::uint32_t format = le::U16(r, 0);
  if (format == 0 || format > view.Count(1)) return;
  ExpandCharFormat(m_runFormat, view.Records(BlockSection::kCharFormats), view.Records(BlockSection::kCharFormatExt),
                   format - 1);
  m_run.position = static_cast<std::int16_t>(le::U16(r, 6));
  m_run.color = le::U32(r, 8);
  m_run.background = le::U32(r, 16);
  const auto exts = view.Records(BlockSection::kCharRunExt);
  if ((index + 1) * std::size_t{blk::kCharRunExtSize} <= exts.size()) {
    const auto e = exts.subspan(index * blk::kCharRunExtSize, blk::kCharRunExtSize);
    const ExportStyleRecord* style = StyleRecord(MapStyleIndex(le::U16(e, 0)));
    if (style && le::U16(style->host, hoststyle::kKind) == hoststyle::kCharacterKind) m_characterStyle = style;
    m_run.language = le::U16(e, 4);
    const std::uint16_t scale = le::U16(e, 13);
    m_run.scale = scale == 0 ? 100 : scale;
    m_run.spacing = static_cast<std::int16_t>(le::U16(e, 15));
    m_run.effects = e[17];
  }
  m_runFormatValid = true;
}

bool CWpxExporter::FlushTextRun(CWpxDomNode* paragraph, std::u16string& text, CWpxDomNode** out) {
  if (out) *out = nullptr;
  if (text.empty()) return true;
  if (paragraph == nullptr) return false;
  CWpxDomNode* run = NewRun(paragraph);
  const bool deleted = m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kDeleted);
  CWpxDomNode* t = Add(run, deleted ? kEl_delText : kEl_t);
  if (t == nullptr || t->Element() == nullptr) return false;
  SetAttribute(*t->Element(), static_cast<std::uint32_t>(kAttr_space), u"preserve", u"xml", 3);
  t->AppendText(text);
  text.clear();
  if (out) *out = run;
  return true;
}

void CWpxExporter::WriteStory(CWpxDomNode* container, const std::vector<TextBlockView*>& blocks,
                              std::uint32_t storySlot, std::uint32_t sectionNumber, std::uint32_t headerFooterSlot) {
  const bool main = m_storyKind == kMainStory && storySlot == 0;
  const bool notesAllowed = m_storyKind == kMainStory || m_storyKind == kNoteStory;
  const bool sections = main && !(m_flags & kNoHostSections);
  std::u16string text;
  text.reserve(kTextReserve);
  std::size_t record = kNoRecord;
  // Records still written, in story order: the section breaks go between them.
  std::vector<std::uint32_t> written;
  for (std::uint32_t i = 0; i < m_sections.size(); ++i)
    if (!(m_sections[i].flags & ExportSectionRecord::kSwallowed)) written.push_back(i + 1);
  // The ranges of the story; the main document also has the document's own bookmarks.
  StoryMarkerSet markers(*this);
  if (!main)
    for (TextBlockView* view : blocks) CheckBlockRecords(*view, 0);
  PrepareStoryMarkers(*this, markers, blocks, main && m_parent == nullptr);
  TocBuilder tables(*this, markers);
  // holdControl: a table of contents' control due now opens in the container the next
  // paragraph goes into (a cell the table writers open), not here.
  auto writeDue = [&](CWpxDomNode* parent, bool betweenParagraphs, bool holdControl = false) {
    // A table of contents' control, opened or closed by a marker, moves the container.
    const bool inContainer = parent == m_container;
    if (inContainer && markers.m_tocEndPending && m_container == markers.m_tocContent) CloseTocControl(*this, markers);
    while (betweenParagraphs ? markers.IsDueEnd() : markers.IsDueStart()) {
      if (holdControl && markers.IsControlStartNext()) break;
      markers.WriteMarker(0, inContainer ? m_container : parent);
    }
  };
  std::uint32_t offset = 0;  // characters of the story before the block
  // Paragraphs go into the current container, which the table writers move.
  CWpxDomNode* const savedContainer = m_container;
  m_container = container;
  // A section that ends inside a table breaks after it.
  std::uint32_t pendingBreak = 0;
  // The object lists of the story.
  const std::uint32_t objectSlot = m_storyKind == kNoteStory ? exp::kNoteObjects
                                   : m_storyKind == kHeaderFooterStory ? exp::kHeaderFooterObjects
                                                                       : exp::kMainObjects;
  if (m_storyKind == kHeaderFooterStory && sectionNumber >= 1 && sectionNumber <= m_sections.size() &&
      headerFooterSlot < ExportSectionRecord::kSlots)
    exp::BeginObjectStory(*this, m_sections[sectionNumber - 1].slots[headerFooterSlot].block);
  exp::ResetContentControls(*this);

  for (std::size_t blockIndex = 0; blockIndex < blocks.size(); ++blockIndex) {
    TextBlockView* const view = blocks[blockIndex];
    markers.m_position = offset;
    writeDue(m_container, true);
    if (m_storyKind == kMainStory || m_storyKind == kBodyTextBox || m_storyKind == kHeaderFooterTextBox)
      exp::BeginObjectStory(*this, view->Block().data());
    // Fonts of the block's character formats, registered by face.
    const auto formats = view->Records(BlockSection::kCharFormats);
    const auto extensions = view->Records(BlockSection::kCharFormatExt);
    for (std::uint32_t i = 0; i < view->Count(1); ++i) {
      std::array<std::uint8_t, blk::kStoryCharFormatSize> expanded{};
      ExpandCharFormat(expanded, formats, extensions, i);
      const std::u16string face = FaceName(expanded);
      if (!face.empty()) RegisterFont(face, 0, 0);
    }
    BuildBlockTables(*view, sections);
    if (sections) {
      // Sections a table swallowed are no longer written; all of them lie ahead.
      written.clear();
      for (std::uint32_t i = 0; i < m_sections.size(); ++i)
        if (!(m_sections[i].flags & ExportSectionRecord::kSwallowed)) written.push_back(i + 1);
    }
    BuildCharRuns(*view);
    CollectFields(*view);
    // Content controls of the block; one continuing from the block before closes unless it
    // stays a block control outside tables.
    m_sdt.nextBlock = blockIndex + 1 < blocks.size() ? blocks[blockIndex + 1] : nullptr;
    if (!exp::NextContentControl(*this, true)) {
      if (CWpxDomNode* holder = exp::CloseContentControl(*this)) m_container = holder;
    }
    if (main && m_headingNames) {
      // The table of contents reads the block's fields; what it opens here goes first.
      tables.AddBlock(*view, offset);
      markers.m_position = offset;
      writeDue(m_container, true);
    }
    const std::vector<ExportRun>& runs = m_runs;
    std::vector<SectionRange> ranges;
    if (sections) {
      ranges = view->SectionRanges();
      if (ranges.empty()) ranges.push_back({1, 1, static_cast<std::uint16_t>(std::min<std::uint32_t>(view->N() + 1, 0xFFFF))});
    }
    std::size_t nextRange = 0;
    const SectionRange* range = nullptr;
    const std::u16string_view chars = view->Text();
    const std::uint32_t n = view->N();
    const auto paras = view->Records(BlockSection::kParaRuns);
    std::uint32_t paraCount = static_cast<std::uint32_t>(paras.size() / blk::kParaRunSize);
    if (!view->m_isLast && paraCount > 0) --paraCount;
    std::size_t runIndex = 0;
    std::uint32_t runEnd = 1;
    // The paragraph whose field is still open, and the container it lies in.
    CWpxDomNode* carried = nullptr;
    CWpxDomNode* carriedIn = nullptr;
    // The field id of the run holding position pos (0 for none).
    auto runFieldAt = [&](std::uint32_t pos) -> std::uint16_t {
      for (std::size_t k = runIndex > 0 ? runIndex - 1 : 0; k < runs.size() && runs[k].first <= pos; ++k)
        if (runs[k].end > pos) return runs[k].fieldId;
      return 0;
    };

    for (std::uint32_t p = 0; p < paraCount; ++p) {
      const std::uint32_t first = le::U16(paras, p * blk::kParaRunSize + 2);
      const std::uint32_t last = le::U16(paras, p * blk::kParaRunSize + 4);
      while (sections && nextRange < ranges.size() && first >= ranges[nextRange].first) {
        range = &ranges[nextRange++];
        record = record == kNoRecord ? 0 : record + 1;
        if (record >= written.size()) ThrowInternalError();
        m_currentSection = written[record];
      }
      text.clear();
      // A control holding a whole table opens before the table.
      while (true) {
        if (m_tables.nextTableStart == first)
          if (CWpxDomNode* content = exp::OpenStructuralControl(*this, m_container, exp::kSdtBlock, first, m_tables.depth))
            m_container = content;
        if (!EnterTableAt(first)) break;
      }
      // What was held for the paragraph's container.
      markers.m_position = offset + first - 1;
      writeDue(m_container, true);
      m_sdt.position = first;
      exp::OpenBlockContentControl(*this);
      // A field left open in the paragraph before goes on only in the same container.
      if (carried != nullptr && m_container != carriedIn) EndField(carried);
      carried = nullptr;
      CWpxDomNode* para = Add(m_container, kEl_p);
      BeginParagraph(*view, p);
      CWpxDomNode* pPr = Add(para, kEl_pPr);
      if (m_paragraphStyle != nullptr) {
        Set(Add(pPr, kEl_pStyle), kAttr_val, StyleIdText(*this, m_paragraphStyle->styleIdId));
        WriteParagraphProperties(*this, pPr, nullptr);
      }
      markers.m_position = offset + first - 1;
      writeDue(para, false);
      // Anchors count in the view's own measure of the story: the block's position plus its own.
      exp::WriteAnchoredObjects(*this, para, objectSlot, view->m_charsBefore + last);
      if (main && m_parent == nullptr) exp::WritePageFrame(*this, para);
      CWpxDomNode* flushed = nullptr;
      // Runs go into the paragraph, or into the content of a run-level control.
      CWpxDomNode* runParent = para;
      auto flush = [&] { FlushTextRun(runParent, text, &flushed); };
      // A break or hyphen goes into the run a flush made, or into a new one.
      auto breakRun = [&]() -> CWpxDomNode* {
        flush();
        return flushed ? flushed : NewRun(runParent);
      };
      auto closeRunControl = [&] {
        if ((m_flags & exp::ContentControlState::kOpen) && m_sdt.level == exp::kSdtRun) {
          flush();
          exp::CloseContentControl(*this);
          runParent = para;
        }
      };
      for (std::uint32_t pos = first; pos <= last; ++pos) {
        if (pos >= runEnd) {
          // One written run per host run: the text so far closes at each boundary.
          flush();
          while (runIndex < runs.size() && runs[runIndex].end <= pos) ++runIndex;
          if (runIndex == runs.size()) runEnd = std::numeric_limits<std::uint32_t>::max();
          else runEnd = runs[runIndex].first > pos ? runs[runIndex].first : runs[runIndex].end;
          if (runIndex < runs.size() && runs[runIndex].first <= pos) {
            BeginRun(*view, runs[runIndex].record);
            m_currentRun = &runs[runIndex];
          } else {
            m_runFormatValid = false;
            m_currentRun = nullptr;
          }
        }
        // A run-level control closes past its last character.
        if (m_sdt.end < pos) closeRunControl();
        markers.m_position = offset + pos - 1;
        if (markers.IsDueStart()) {
          flush();
          writeDue(runParent, false);
        }
        // Fields without text of their own stand before the character.
        if (EmptyFieldAt(pos)) {
          flush();
          WriteEmptyFieldsAt(runParent, pos);
        }
        // A change of field id ends the field that was open and begins the run's own.
        const std::uint16_t fieldId = m_currentRun != nullptr ? m_currentRun->fieldId : 0;
        if (fieldId != m_fieldId) {
          flush();
          if (m_fieldId != 0) EndField(runParent);
          m_sdt.position = pos;
          if (exp::IsRunContentControlDue(*this)) {
            if (CWpxDomNode* content = exp::OpenSdtContent(*this, para)) runParent = content;
          }
          if (fieldId != 0) {
            m_fieldId = fieldId;
            m_fieldKind = m_currentRun->fieldKind;
            m_fieldFlags = m_currentRun->fieldFlags;
            WriteField(runParent, pos <= n && chars[pos - 1] == blk::kFieldMark);
          }
        }
        if (m_noteMarkPending) {
          // A note opens with its reference mark, in the format of its first run.
          Add(NewRun(runParent), kEl_footnoteRef);
          m_noteMarkPending = false;
        }
        if (pos > n) continue;  // the terminator closes the last paragraph
        if (m_flags & kResultSuppressed) continue;  // a check box's or list's shown result
        const char16_t c = chars[pos - 1];
        switch (c) {
          case 0x0009: text.push_back(c); break;
          case 0x000B: SetW(Add(breakRun(), kEl_br), kAttr_type, u"textWrapping"); break;
          case 0x000C: SetW(Add(breakRun(), kEl_br), kAttr_type, u"page"); break;
          case 0x000E: SetW(Add(breakRun(), kEl_br), kAttr_type, u"column"); break;
          case 0x001E:
          case 0x001F: Add(breakRun(), kEl_softHyphen); break;
          case blk::kAnchorFirst: break;
          case blk::kInlineObject:
            flush();
            exp::WriteObjectRun(*this, runParent, objectSlot, false);
            break;
          case blk::kNoteReference: {
            if (!notesAllowed) break;
            flush();
            if (m_storyKind == kNoteStory) break;  // the mark opened the note
            for (std::size_t k = 0; k < m_notes.size(); ++k)
              if (m_notes[k].block == view->m_number && m_notes[k].start == pos) {
                CWpxDomNode* ref = Add(NewRun(runParent), kEl_footnoteReference);
                if (ref && ref->Element())
                  SetAttributeUInt(*ref->Element(), static_cast<std::uint32_t>(kAttr_id), static_cast<std::uint32_t>(k + 1), u"w", 1);
                break;
              }
            break;
          }
          default:
            if (c >= 0x202A && c <= 0x202E) break;
            if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
              // A pair split by a run boundary becomes a space.
              if (pos + 1 >= runEnd || pos + 1 > n) {
                if (pos + 1 <= n) text.push_back(u' ');
              } else {
                text.push_back(c);
                text.push_back(chars[pos]);
              }
              ++pos;
              break;
            }
            if (c >= 0x20) text.push_back(c);
            break;
        }
      }
      // A field ends with its paragraph unless the mark is part of it; it then stays open
      // into the next paragraph of the block, and ends there where its runs end. One inside a
      // run-level control ends with it.
      flush();
      if (m_fieldId != 0) {
        if (runParent == para && p + 1 < paraCount && FieldCanSpanParagraphs() && runFieldAt(last) == m_fieldId) {
          carried = para;
          carriedIn = m_container;
        } else {
          EndField(runParent);
        }
      }
      closeRunControl();
      // The paragraph mark carries the change it lies in and the properties of its run. The
      // block's last mark lies past every run: it takes the format of the run ending at it.
      const bool markFormatOnly = !m_runFormatValid && runIndex > 0 && runIndex <= runs.size() &&
                                  runs[runIndex - 1].end == last && runs[runIndex - 1].first < last;
      if (markFormatOnly) BeginRun(*view, runs[runIndex - 1].record);
      if ((m_currentRun != nullptr && m_currentRun->revision != 0) || m_runFormatValid) {
        CWpxDomNode* markPr = Add(pPr, kEl_rPr);
        if (m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kInserted))
          WriteRevisionMark(markPr, kEl_ins, m_currentRun->insertAuthor, m_currentRun->insertDate);
        if (m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kDeleted))
          WriteRevisionMark(markPr, kEl_del, m_currentRun->deleteAuthor, m_currentRun->deleteDate);
        if (m_runFormatValid) WriteRunProperties(*this, markPr, m_runFormat, nullptr, nullptr);
        if (markPr != nullptr && markPr->FirstChild() == nullptr) delete markPr;
      }
      if (markFormatOnly) m_runFormatValid = false;
      markers.m_position = offset + last;
      if (markers.IsDueBefore()) {
        flush();
        while (markers.IsDueBefore()) markers.WriteMarker(0, para);
      }
      flush();
      // A block control closes after its last paragraph, at its own table depth.
      // The control closed here, when it ends the cell: a cell may end with it.
      CWpxDomNode* closedControl = nullptr;
      if ((m_flags & exp::ContentControlState::kOpen) && m_sdt.level == exp::kSdtBlock && m_sdt.end <= last &&
          m_sdt.depth == m_tables.depth) {
        closedControl = m_sdt.sdt;
        if (CWpxDomNode* holder = exp::CloseContentControl(*this)) m_container = holder;
      }
      if (m_tables.depth > 0 && last >= m_tables.currentCellEnd) {
        // Ranges ending with the cell's last paragraph stay inside the cell; a control
        // opened in the cell ends with it.
        writeDue(m_container, true, true);
        if (markers.m_tocContent != nullptr && m_container == markers.m_tocContent) CloseTocControl(*this, markers);
        // A cell ends with a paragraph, also after a table of contents' control. A content
        // control whose content ends with a paragraph may end the cell: another paragraph
        // there would be one more on every round trip.
        CWpxDomNode* lastChild = m_container != nullptr ? m_container->LastChild() : nullptr;
        const bool endsWithParagraph = lastChild != nullptr && lastChild == closedControl &&
                                       lastChild->LastChild() != nullptr && lastChild->LastChild()->LastChild() != nullptr &&
                                       lastChild->LastChild()->LastChild()->ElementIndex() == static_cast<std::uint32_t>(kEl_p);
        if (lastChild != nullptr && lastChild->ElementIndex() == static_cast<std::uint32_t>(kEl_sdt) && !endsWithParagraph)
          WriteEmptyParagraph(m_container);
        m_paragraphLast = last;
        AdvanceTableCell();
      }
      if (sections && range && last == range->last && record + 1 < written.size()) pendingBreak = written[record];
      if (pendingBreak != 0 && m_tables.depth == 0) {
        if (carried != nullptr) EndField(carried);  // a field does not run over a section break
        carried = nullptr;
        CWpxDomNode* breakPara = Add(m_container, kEl_p);  // inside a table of contents' control too
        WriteSectPr(Add(breakPara, kEl_pPr), pendingBreak);
        pendingBreak = 0;
      }
      const bool tableNext = p + 1 < paraCount && m_tables.nextTableStart != 0 &&
                             le::U16(paras, (p + 1) * blk::kParaRunSize + 2) == m_tables.nextTableStart;
      writeDue(m_container, true, tableNext);
    }
    if (carried != nullptr) EndField(carried);
    carried = nullptr;
    CloseOpenTables();
    writeDue(m_container, true);
    offset += view->N() + 1;
  }
  exp::CloseContentControl(*this);
  exp::ResetContentControls(*this);
  m_container = savedContainer;
  // Anchors beyond the story's text still keep their objects: in its last paragraph.
  exp::WriteAnchoredObjects(*this, container->FindLastParagraph(), objectSlot, std::numeric_limits<std::uint32_t>::max());
  m_currentRun = nullptr;
  // What is left (ranges reaching the story's end) follows the last paragraph.
  markers.WriteAll(container);
  if (main) WriteSectPr(container, written.empty() ? 1 : written.back());
}

}  // namespace ql
