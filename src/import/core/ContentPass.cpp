// ContentPass.cpp - paragraphs, runs and their formats into the story.
#include "import/core/ContentPass.h"

#include <utility>

#include "frame/NumberParsing.h"
#include "hostdoc/CRangePermission.h"
#include "hostdoc/CStory.h"
#include "import/core/BookmarkMarks.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/FieldReaders.h"
#include "import/core/Hyperlinks.h"
#include "import/core/ParagraphProperties.h"
#include "import/core/TocFields.h"
#include "import/core/RevisionMarks.h"
#include "import/core/RunProperties.h"
#include "import/core/TableBuild.h"
#include "import/core/TableReaders.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/EmbeddedObjects.h"
#include "import/drawing/VmlShapes.h"
#include "import/parts/DocumentParts.h"

namespace ql {
namespace {

constexpr std::uint32_t kSectionJustOpened = 0x800;
constexpr std::uint32_t kInRun = 0x80;  // paragraph state: a run was met
constexpr std::uint32_t kParagraphHasInlineDrawing = 0x200;  // paragraph state: w:drawing or w:pict met

// A comment's content is being read: nothing goes into the story.
bool InComment(const CWpxImporter& importer) { return (importer.m_stateFlags & kCommentMode) != 0; }

// A directional mark goes into the story, or into the comment being read.
void InsertDirectionalMark(CWpxImporter& importer, char16_t mark) {
  if (InComment(importer)) AppendCommentChar(importer, mark);
  else InsertCharacter(importer, mark);
}

void BlockContent(CWpxImporter& importer);
void UnbuiltCellContent(CWpxImporter& importer) { BlockContent(importer); }
void ParagraphContent(CWpxImporter& importer);

void RunTextCallback(CWpxImporter& importer, const char16_t* text, std::uint32_t count) {
  AppendText(importer, text, count);
}

void EndRunText(CWpxImporter& importer) { ClearTextHandler(importer); }
void PassOverChild(CWpxImporter&) {}

void EndRunProperties(CWpxImporter& importer) {
  SelectFontForChar(importer, u'a');
  RestoreHandler(importer);
}

void ReadBreak(CWpxImporter& importer) {
  char16_t ch = 0x000B;
  if (FindAttribute(importer, kAttr_type)) {
    const std::u16string& v = Cursor(importer).Value();
    ch = v == u"textWrapping" ? 0x000B : v == u"page" ? 0x000C : v == u"column" ? 0x000E : 0;
  }
  if (ch == 0) return;
  InsertCharacter(importer, ch);
  if (ch != 0x000B) UpdateAvailableTextWidth(importer);
}

void EndDirectionalRun(CWpxImporter& importer) {
  InsertDirectionalMark(importer, 0x202C);
  RestoreHandler(importer);
}

// w:bdo and w:dir: the override or embedding mark, the content, then PDF.
void BeginDirectionalRun(CWpxImporter& importer, bool overrideRun) {
  bool rtl = false;
  if (FindAttribute(importer, kAttr_val)) {
    const std::u16string& v = Cursor(importer).Value();
    if (v == u"rtl") rtl = true;
    else if (v != u"ltr") {
      PushHandler(importer, ParagraphContent, RestoreHandler);
      return;
    }
  }
  if (!IsTextAccepted(importer)) {
    PushHandler(importer, ParagraphContent, RestoreHandler);
    return;
  }
  InsertDirectionalMark(importer, overrideRun ? (rtl ? 0x202E : 0x202D) : (rtl ? 0x202B : 0x202A));
  PushHandler(importer, ParagraphContent, EndDirectionalRun);
}

void EndRun(CWpxImporter& importer) { RestoreHandler(importer); }

void InlineContent(CWpxImporter& importer);

// A permission range ends: the story's latest range with the id.
void ReadPermissionEnd(CWpxImporter& importer) {
  std::int32_t id = 0;
  if (!FindAttribute(importer, kAttr_id) || !ParseInt32(Cursor(importer).Value(), &id)) return;
  CStory& story = *importer.m_story;
  for (auto it = story.m_permissions.rbegin(); it != story.m_permissions.rend(); ++it) {
    CRangePermission& r = **it;
    if (r.m_id != static_cast<std::uint32_t>(id)) continue;
    // Only a range in use and open ends here; one still waiting for its cells, or closed,
    // is given up.
    if (r.m_editor != 0 && r.m_state == 0) {
      if (r.m_end == 0) r.m_end = story.TextLength();
      if (r.m_end <= r.m_start) r.m_editor = 0;
    } else {
      r.m_editor = 0;
    }
    r.m_state |= CRangePermission::kClosed;
    return;
  }
}

// w:bookmarkEnd closes the story's open bookmark of that id at the text end.
void ReadBookmarkEnd(CWpxImporter& importer) {
  std::int32_t id = 0;
  if (!FindAttribute(importer, kAttr_id) || !ParseInt32(Cursor(importer).Value(), &id)) return;
  CStory& story = *importer.m_story;
  NamedRange* range = story.FindNamedRange(static_cast<std::uint32_t>(id));
  if (!range || !(range->flags & NamedRange::kOpen)) return;
  range->flags &= ~NamedRange::kOpen;
  range->end = story.TextLength();
  if (range->end <= range->start) range->flags |= NamedRange::kPoint;
}

// w:commentRangeStart: the main story's first comment of that id that has not begun starts here.
void ReadCommentRangeStart(CWpxImporter& importer) {
  std::int32_t id = 0;
  if (importer.m_storyKind != 0 || !FindAttribute(importer, kAttr_id) || !ParseInt32(Cursor(importer).Value(), &id))
    return;
  FlushRunFormat(importer, 0);
  CStory& story = *importer.m_story;
  CommentRange* c = story.FindCommentRange(CommentKey(id));
  if (c && !(c->flags & (CommentRange::kStartMet | CommentRange::kEndMet))) {
    c->start = story.TextLength();
    c->flags |= CommentRange::kStartMet;
  }
}

// w:commentRangeEnd closes the main story's first comment of that id that is still open. An
// end that is not after the start leaves a point range, which the comment keeps.
void CommentRangeEndHandler(CWpxImporter& importer) {
  std::int32_t id = 0;
  if (importer.m_storyKind != 0 || !FindAttribute(importer, kAttr_id) || !ParseInt32(Cursor(importer).Value(), &id))
    return;
  FlushRunFormat(importer, 0);
  CStory& story = *importer.m_story;
  CommentRange* c = story.FindCommentRange(CommentKey(id));
  if (c && !(c->flags & CommentRange::kEndMet)) {
    c->end = story.TextLength();
    c->flags |= CommentRange::kEndMet;
  }
}

// Range marks; those of the later readers pass over.
void RangeMark(CWpxImporter& importer) {
  if (InComment(importer)) {
    MarkHandled(importer);
  } else if (IsW(importer, kEl_bookmarkStart)) {
    MarkHandled(importer);
    BookmarkStartHandler(importer);
  } else if (IsW(importer, kEl_bookmarkEnd)) {
    MarkHandled(importer);
    ReadBookmarkEnd(importer);
  } else if (IsW(importer, kEl_commentRangeStart)) {
    MarkHandled(importer);
    ReadCommentRangeStart(importer);
  } else if (IsW(importer, kEl_commentRangeEnd)) {
    MarkHandled(importer);
    CommentRangeEndHandler(importer);
  }
}

// Markers between runs and blocks.
void InlineMarker(CWpxImporter& importer) {
  if (InComment(importer) && (IsW(importer, kEl_permStart) || IsW(importer, kEl_permEnd))) {
    MarkHandled(importer);
  } else if (IsW(importer, kEl_permStart)) {
    MarkHandled(importer);
    ReadPermissionStart(importer);
  } else if (IsW(importer, kEl_permEnd)) {
    MarkHandled(importer);
    ReadPermissionEnd(importer);
  } else if (IsW(importer, kEl_proofErr)) {
    MarkHandled(importer);
  } else {
    RangeMark(importer);
  }
}

void SmartTagContent(CWpxImporter& importer) {
  if (!IsW(importer, kEl_smartTagPr)) ParagraphContent(importer);
}
void InlineCustomXmlContent(CWpxImporter& importer) {
  if (!IsW(importer, kEl_customXmlPr)) ParagraphContent(importer);
}

void InlineContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_r) && InComment(importer)) {
    PushHandler(importer, CommentRunContentHandler, RestoreHandler);
  } else if (IsW(importer, kEl_r)) {
    ApplyParagraphPropertiesOnce(importer);
    importer.m_characterFormat = importer.m_paragraphBaseFormat;
    importer.m_paragraphState |= kInRun;
    PushHandler(importer, RunContentHandler, EndRun);
  } else if (IsW(importer, kEl_bdo) || IsW(importer, kEl_dir)) {
    BeginDirectionalRun(importer, IsW(importer, kEl_bdo));
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, InlineCustomXmlContent, RestoreHandler);
  } else if (IsW(importer, kEl_smartTag)) {
    PushHandler(importer, SmartTagContent, RestoreHandler);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, ParagraphContent);
  } else if (!InComment(importer) &&
             (IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo) || IsW(importer, kEl_del) || IsW(importer, kEl_moveFrom))) {
    BeginRevision(importer, InlineContent);
  } else if (IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo)) {
    // A comment's inserted text is part of its text; its deleted text is not.
    PushHandler(importer, InlineContent, RestoreHandler);
  } else {
    InlineMarker(importer);
  }
}

void ParagraphContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_fldSimple)) {
    ReadSimpleField(importer);
  } else if (IsW(importer, kEl_hyperlink)) {
    ReadHyperlink(importer);
  } else if (IsW(importer, kEl_subDoc)) {
    MarkHandled(importer);
  } else {
    InlineContent(importer);
  }
}

void EndParagraphProperties(CWpxImporter& importer) {
  ApplyParagraphPropertiesOnce(importer);
  RestoreHandler(importer);
}

void ParagraphChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_pPr)) {
    if (!InComment(importer)) PushHandler(importer, ParagraphPropertiesHandler, EndParagraphProperties);
    return;
  }
  ApplyParagraphPropertiesOnce(importer);
  ParagraphContent(importer);
}

bool EndsSection(CWpxImporter& importer) {
  return importer.m_storyKind == 0 && importer.m_currentImportSection + 1 < importer.m_importSections.size() &&
         importer.m_importSections[importer.m_currentImportSection].endElement == WalkState(importer).Top().element;
}

// The paragraph being read is the last block of the current table cell: the structure pass
// recorded every cell's last block, in the order the cells begin.
bool ClosesCell(const CWpxImporter& importer) {
  const CTable* t = importer.m_story ? importer.m_story->m_tables.current : nullptr;
  if (!t || t->m_cellsBegun == 0 || t->m_cellsBegun > t->m_info.cellEnds.size()) return false;
  return t->m_info.cellEnds[t->m_cellsBegun - 1] == importer.m_paragraphElement;
}

// No character reached the section that is ending: the previous one ends at the text end.
bool SectionHasNoText(const CStory& story) {
  const auto& ranges = story.m_sectionRanges;
  return ranges.size() >= 2 && ranges[ranges.size() - 2].last == story.TextLength();
}

void EndParagraph(CWpxImporter& importer) {
  ApplyParagraphPropertiesOnce(importer);
  // The paragraph mark carries its own run properties, or the paragraph's base format.
  importer.m_characterFormat =
      (importer.m_paragraphState & pstate::kMarkFormat) ? importer.m_paragraphMarkFormat : importer.m_paragraphBaseFormat;
  const bool endsSection = EndsSection(importer);
  // An empty paragraph with a hidden mark is no paragraph: the next one continues the host
  // paragraph. A cell keeps its closing paragraph's mark, whatever it is.
  const CStory& story = *importer.m_story;
  const bool added = story.TextLength() != story.m_paragraphEnd;
  if (!endsSection && !IsTextAccepted(importer) && !added && !(InTable(importer) && ClosesCell(importer))) {
    importer.m_paragraphState = 0;
    RestoreHandler(importer);
    return;
  }
  SelectFontForChar(importer, u'\n');
  const std::uint32_t markState = importer.m_paragraphState;
  BeginMarkRevision(importer);
  const bool markRevision = (importer.m_paragraphState & pstate::kMarkRevision) != 0;
  if (endsSection) {
    // An empty paragraph that only closes a section with text of its own leaves no mark.
    if (story.TextLength() == 0 || markRevision || added || SectionHasNoText(story))
      AppendParagraphEnd(importer, false);
    importer.m_stateFlags &= ~0xE0u;
    ResetHostParagraph(importer);
    EndSection(importer, false);
  } else {
    // The story's last paragraph ends the story, in the main story only when it is empty.
    const std::int32_t kind = importer.m_storyKind;
    const bool last = importer.m_paragraphElement != nullptr &&
                      importer.m_paragraphElement == importer.m_structure.storyLastBlock;
    bool fieldOpen = false;
    const FieldStack& fields = importer.m_fields;
    for (std::uint32_t d = 1; d <= fields.depth && d < fields.entries.size(); ++d)
      fieldOpen = fieldOpen || (fields.entries[d].flags & kFieldKeepsParagraphOpen);
    const bool storyEnd = last && !markRevision && !fieldOpen && !InTable(importer) &&
                          (kind == 1 || kind == 2 || kind == 6 || kind == 7 || (kind == 0 && !added));
    AppendParagraphEnd(importer, storyEnd);
  }
  EndMarkRevision(importer, markState);
  importer.m_paragraphState = 0;
  importer.m_stateFlags &= ~kSectionJustOpened;
  RestoreHandler(importer);
}

void BeginParagraph(CWpxImporter& importer) {
  NoteParagraphStart(importer);
  importer.m_paragraphState = 0;
  if (InComment(importer)) {
    // A comment's paragraph gives its text and its paragraph id; no formats are applied.
    importer.m_paragraphState = pstate::kApplied;
    ReadCommentParagraphId(importer);
    PushHandler(importer, ParagraphChildHandler, AppendCommentParagraphBreak);
    return;
  }
  importer.m_paragraphElement = WalkState(importer).Top().element;
  ParagraphFormat& pf = importer.m_paragraphFormat;
  CharacterFormat& cf = importer.m_characterFormat;
  const std::uint32_t defaultStyle = importer.m_defaultParagraphStyle;
  if (InTable(importer)) {
    // The paragraph style is replayed on top of the table's formats once it is known.
    const CTable& table = *importer.m_story->m_tables.current;
    if (table.m_style && (table.m_flags & tbl::kCellOpen)) {
      // A styled table's cell has its formats prepared for its conditions.
      pf = table.m_cellParagraphFormat;
      cf = table.m_cellCharacterFormat;
    } else {
      pf = table.m_formatsSaved ? table.m_tableParagraphFormat : importer.m_defaultParagraphFormat;
      cf = table.m_formatsSaved ? table.m_tableCharacterFormat : importer.m_defaultCharacterFormat;
    }
    pf.style = cf.style = defaultStyle;
    pf.extraFlags |= para::kFromTable;
  } else {
    if (defaultStyle != 0 && ApplyStyleByIndex(importer, defaultStyle)) {
      pf.style = cf.style = defaultStyle;
    } else {
      pf = importer.m_defaultParagraphFormat;
      cf = importer.m_defaultCharacterFormat;
    }
    importer.m_paragraphBaseFormat = cf;
    importer.m_paragraphState |= pstate::kStyleApplied;
  }
  SelectFontForChar(importer, u'a');
  PushHandler(importer, ParagraphChildHandler, EndParagraph);
}

void EndTableContent(CWpxImporter& importer) {
  TableContext& context = importer.m_story->m_tables;
  context.afterTable = importer.m_story->TextLength();
  EndTable(context, context.afterTable);
  // A form field that ended a cell's last line kept its placeholder for the cell; with the
  // outermost table done it goes when the field has more than it.
  if (!context.current) {
    if (const std::uint32_t pending = std::exchange(importer.m_fieldRecord.pendingPlaceholder, 0)) {
      CStory& story = *importer.m_story;
      std::uint32_t lastRun = 0, start = 0, end = 0;
      if (story.FindFieldRunRange(pending, &lastRun, &start, &end) && end > start && start >= 1 &&
          start <= story.TextLength() && story.m_text[start - 1] == 0x0002)
        story.DeleteRange(start, start, 0, 0);
    }
  }
  RestoreHandler(importer);
}

void EndRowContent(CWpxImporter& importer) {
  if (CTable* t = importer.m_story->m_tables.current) EndRow(*t);
  RestoreHandler(importer);
}

// A table that is not built: its rows and cells pass their paragraphs on as ordinary text.
void UnbuiltCellLevel(CWpxImporter& importer);
void UnbuiltRowLevel(CWpxImporter& importer) {
  if (IsW(importer, kEl_tblPr) || IsW(importer, kEl_tblGrid)) {
    MarkHandled(importer);
  } else if (IsW(importer, kEl_tr)) {
    PushHandler(importer, UnbuiltCellLevel, RestoreHandler);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, UnbuiltRowLevel);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, UnbuiltRowLevel, RestoreHandler);
  } else {
    InlineMarker(importer);
  }
}
void UnbuiltCellLevel(CWpxImporter& importer) {
  if (IsW(importer, kEl_trPr) || IsW(importer, kEl_tblPrEx)) {
    MarkHandled(importer);
  } else if (IsW(importer, kEl_tc)) {
    PushHandler(importer, UnbuiltCellContent, RestoreHandler);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, UnbuiltCellLevel);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, UnbuiltCellLevel, RestoreHandler);
  } else {
    InlineMarker(importer);
  }
}

void BeginTableContent(CWpxImporter& importer) {
  CStory& story = *importer.m_story;
  story.m_tables.afterTable = 0;
  if (BeginTable(story.m_tables, story.TextLength())) {
    PushHandler(importer, TableChildHandler, EndTableContent);
  } else {
    // Its rows and cells are walked without building, so that its text is kept.
    PushHandler(importer, UnbuiltRowLevel, RestoreHandler);
  }
}

void BlockCustomXmlContent(CWpxImporter& importer) {
  if (!IsW(importer, kEl_customXmlPr)) BlockContent(importer);
}

void BlockContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_p)) {
    BeginParagraph(importer);
  } else if (IsW(importer, kEl_tbl) && InComment(importer)) {
    PushHandler(importer, UnbuiltRowLevel, RestoreHandler);
  } else if (IsW(importer, kEl_tbl)) {
    BeginTableContent(importer);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, BlockCustomXmlContent, RestoreHandler);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, BlockContent);
  } else if (IsW(importer, kEl_sdtContent) || IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo)) {
    PushHandler(importer, BlockContent, RestoreHandler);
  } else if (IsW(importer, kEl_altChunk)) {
    MarkHandled(importer);
  } else {
    InlineMarker(importer);
  }
}

}  // namespace

void ParagraphContentHandler(CWpxImporter& importer) { ParagraphContent(importer); }

void BodyContentChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_sectPr)) BlockContent(importer);
}

void StoryBlockChildHandler(CWpxImporter& importer) { BlockContent(importer); }

void RowLevelContentHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tr)) {
    CStory& story = *importer.m_story;
    if (CTable* t = story.m_tables.current) BeginRow(*t, story.TextLength());
    PushHandler(importer, RowChildHandler, EndRowContent);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, RowLevelContentHandler);
  } else if (IsW(importer, kEl_customXml)) {
    // Row-level custom markup passes its rows on.
    PushHandler(importer, RowLevelContentHandler, RestoreHandler);
  } else {
    InlineMarker(importer);
  }
}

void CellLevelContentHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tc)) {
    CStory& story = *importer.m_story;
    if (CTable* t = story.m_tables.current) BeginCell(*t, story.TextLength());
    PushHandler(importer, CellChildHandler, EndCell);
  } else if (IsW(importer, kEl_sdt)) {
    BeginContentControl(importer, CellLevelContentHandler);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, CellLevelContentHandler, RestoreHandler);
  } else {
    InlineMarker(importer);
  }
}

void RunContentHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_t:
    case kEl_delText:
      if (!IsTextAccepted(importer)) return;
      PushHandler(importer, PassOverChild, EndRunText);
      WalkState(importer).textCallback = RunTextCallback;
      break;
    case kEl_tab: MarkHandled(importer); InsertCharacter(importer, u'\t'); break;
    case kEl_cr: MarkHandled(importer); InsertCharacter(importer, 0x000B); break;
    case kEl_br: MarkHandled(importer); ReadBreak(importer); break;
    case kEl_noBreakHyphen: {
      MarkHandled(importer);
      const char16_t hyphen = u'-';
      AppendText(importer, &hyphen, 1);
      break;
    }
    case kEl_softHyphen: MarkHandled(importer); InsertCharacter(importer, 0x001F); break;
    case kEl_sym: MarkHandled(importer); ReadSymbol(importer); break;
    case kEl_symEx: MarkHandled(importer); ReadExtendedSymbol(importer); break;
    case kEl_rPr: PushHandler(importer, RunPropertiesHandler, EndRunProperties); break;
    case kEl_footnoteReference: ReadFootnoteReference(importer); break;
    case kEl_footnoteRef: {
      // Where a note's own mark stands: the text before it goes at the note's end.
      MarkHandled(importer);
      CStory& story = *importer.m_story;
      if (importer.m_storyKind == 1 && story.m_noteMark == 0) story.m_noteMark = story.TextLength() + 1;
      break;
    }
    case kEl_fldChar: ReadFieldChar(importer); break;
    case kEl_instrText:
    case kEl_delInstrText: ReadInstrText(importer); break;
    case kEl_pgNum: ReadPageNumberElement(importer); break;
    case kEl_drawing:
      if (IsTextAccepted(importer)) PushHandler(importer, DrawingChildHandler, EndDrawingElement);
      break;
    case kEl_pict:
      if (!InComment(importer) && IsTextAccepted(importer)) {
        BeginPictOrObject(importer);
        importer.m_paragraphState |= kParagraphHasInlineDrawing;
        PushHandler(importer, ReadVmlChild, EndPictOrObject);
      }
      break;
    case kEl_object:
      if (!InComment(importer) && IsTextAccepted(importer)) {
        importer.m_paragraphState |= kParagraphHasInlineDrawing;
        BeginEmbeddedObject(importer);
      }
      break;
    default: break;
  }
}

namespace {

// One character, or a surrogate pair kept together, in the symbol's font (1-based, 0 keeps
// the run's fonts).
void InsertSymbolUnits(CWpxImporter& importer, char16_t* units, std::uint32_t count, std::uint32_t fontIndex,
                       std::uint32_t size, bool probe) {
  FlushRunFormat(importer, 0);
  const CharacterFormat saved = importer.m_characterFormat;
  CharacterFormat& cf = importer.m_characterFormat;
  cf.flags &= ~chr::kCaps;
  // Symbol fonts' private-use codes stand for their single-byte glyphs.
  const bool privateUse = count == 1 && units[0] >= 0xF020 && units[0] <= 0xF0FF;
  if (privateUse) {
    units[0] = static_cast<char16_t>(units[0] - 0xF000);
    cf.flags |= chr::kNoProof;
  }
  if (fontIndex != 0) {
    cf.fonts.fill(fontIndex - 1);
    cf.themeFonts.fill(-1);
    // A symbol-charset font has glyphs for single bytes only.
    const auto& fonts = importer.m_fontFaces;
    if (fontIndex <= fonts.size() && fonts[fontIndex - 1].Charset() == 2 && !privateUse &&
        (count != 1 || units[0] == 0 || units[0] > 0xFF)) {
      units[0] = u' ';
      count = 1;
      cf.flags |= chr::kNoProof;
    }
  } else if (probe) {
    cf.flags |= kProbeGlyphs;
  }
  if (size != 0) cf.size = cf.sizeCs = size;
  AppendText(importer, units, count);
  FlushRunFormat(importer, 0);
  importer.m_characterFormat = saved;
}

}  // namespace

void InsertSymbolChar(CWpxImporter& importer, char16_t ch, std::uint32_t fontIndex, std::uint32_t size, bool probe) {
  InsertSymbolUnits(importer, &ch, 1, fontIndex, size, probe);
}

namespace {

// The "char" and "font" of w:sym or w:symEx; false without a face name.
bool ReadSymbolAttributes(CWpxImporter& importer, std::uint32_t digits, std::uint32_t& code, std::u16string& face) {
  code = 0;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    if (AttributeIs(importer, kAttr_char)) {
      if (!ParseHexDigits(Cursor(importer).Value(), &code, digits)) code = 0;
    } else if (AttributeIs(importer, kAttr_font)) {
      face = Cursor(importer).Value();
    }
  }
  return !face.empty();
}

}  // namespace

void ReadPermissionStart(CWpxImporter& importer) {
  std::int32_t id = 0, first = -1, last = -1, n = 0;
  bool haveId = false;
  std::uint32_t editor = 0;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_id: haveId = ParseInt32(v, &id); break;
      case kAttr_ed: editor = importer.m_permissionEditors.Add(v); break;
      case kAttr_colFirst: if (ParseInt32(v, &n)) first = n; break;
      case kAttr_colLast: if (ParseInt32(v, &n)) last = n; break;
      default: break;
    }
  }
  if (!haveId) return;
  const bool sameColumns = (first < 0 && last < 0) || first == last;
  if (sameColumns && editor != 0) {
    importer.m_story->BeginPermissionRange(static_cast<std::uint32_t>(id), static_cast<std::int32_t>(editor), first,
                                           static_cast<std::uint32_t>(last));
  } else {
    importer.m_story->BeginPermissionRange(static_cast<std::uint32_t>(id), 0, -1, 0xFFFFFFFFu);
  }
}

void ReadSymbol(CWpxImporter& importer) {
  std::uint32_t code = 0;
  std::u16string face;
  if (!ReadSymbolAttributes(importer, 4, code, face)) return;
  InsertSymbolChar(importer, static_cast<char16_t>(code), AddFont(importer, face), 0, false);
}

void ReadExtendedSymbol(CWpxImporter& importer) {
  std::uint32_t c = 0;
  std::u16string face;
  if (!ReadSymbolAttributes(importer, 8, c, face)) return;
  const std::uint32_t font = AddFont(importer, face);
  if (c == 0 || c > 0x10FFFF || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) c = 0xFFFD;
  if (c < 0x10000) {
    InsertSymbolChar(importer, static_cast<char16_t>(c), font, 0, false);
    return;
  }
  // The two units go in together: one at a time, each would be a lone surrogate.
  c -= 0x10000;
  char16_t pair[2] = {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
  InsertSymbolUnits(importer, pair, 2, font, 0, false);
}

}  // namespace ql
