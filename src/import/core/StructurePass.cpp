// StructurePass.cpp - the handlers of the first walk over a story.
#include "import/core/StructurePass.h"

#include "frame/Errors.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/ImportSection.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// Set while the paragraph that follows or holds a section's opening is still being walked. This
// walk only tests and clears it: w:r children are entered while it is set, and the end of a
// paragraph or of the story body drops it, so run text is inspected for one paragraph at most per
// setting.
constexpr std::uint32_t kSectionJustOpened = 0x800;

StructureState& State(CWpxImporter& importer) { return importer.m_structure; }
bool IsMainStory(CWpxImporter& importer) { return importer.m_storyKind == 0; }

void InlineStructureHandler(CWpxImporter& importer);
void InlineContainerStructureHandler(CWpxImporter& importer);
void RowLevelStructureHandler(CWpxImporter& importer);
void CellLevelStructureHandler(CWpxImporter& importer);

void OpenSdt(CWpxImporter& importer, std::uint32_t level, ChildHandler child);

// Closes the innermost control and makes its parent current again. A w:sdt that had no
// w:sdtContent reaches this point with its properties unfinished, so they are finished here. The
// record itself stays in st.sdts; only the depth slot is emptied, and that must happen before
// sdtDepth drops, or the parent's slot would be cleared instead.
void EndSdtStructure(CWpxImporter& importer) {
  StructureState& st = State(importer);
  SdtRecord* record = st.currentSdt;
  if (!record) return;
  if (!record->propertiesFinished) FinishSdtProperties(importer);
  record->closed = true;
  if (st.sdtDepth < st.sdtByDepth.size()) st.sdtByDepth[st.sdtDepth] = nullptr;
  --st.sdtDepth;
  st.currentSdt = record->parent;
}

template <std::uint32_t Level>
void SdtStructureHandler(CWpxImporter& importer) {
  StructureState& st = State(importer);
  if (IsW(importer, kEl_sdtPr)) {
    PushHandler(importer, SdtPropertiesHandler, EndSdtProperties);
  } else if (IsW(importer, kEl_sdtContent)) {
    // Properties are finished before any content child is walked. propertiesFinished keeps
    // EndSdtStructure from finishing them a second time.
    if (st.currentSdt && !st.currentSdt->propertiesFinished) FinishSdtProperties(importer);
    if (st.currentSdt) st.currentSdt->contentElement = WalkState(importer).currentElement;
    // Level is the index into this array, so its order must match the numeric values of the
    // SdtRecord levels: cell, run, block, row. Changing one without the other sends the content to
    // a handler of the wrong level.
    constexpr ChildHandler kContent[] = {CellLevelStructureHandler, InlineStructureHandler, BlockStructureHandler,
                                         RowLevelStructureHandler};
    PushHandler(importer, kContent[Level], RestoreHandler);
  }
}

// Registers a new control under the current one and walks its children with the given handler.
// EndSdtStructure undoes the depth and current-control changes when the element ends.
void OpenSdt(CWpxImporter& importer, std::uint32_t level, ChildHandler child) {
  StructureState& st = State(importer);
  auto record = std::make_unique<SdtRecord>();
  record->parent = st.currentSdt;
  record->element = WalkState(importer).currentElement;
  record->level = level;
  record->hostType = 100 + level;
  record->depth = st.sdtDepth + 1;
  record->listIndex = static_cast<std::uint32_t>(st.sdts.size());
  // Eligibility is inherited: one ineligible ancestor makes every control nested in it start as
  // ineligible.
  record->eligible = !st.currentSdt || st.currentSdt->eligible;
  // The raw pointer is taken before the move. It stays valid because the record lives on the heap
  // and only its owner moves, even when st.sdts grows.
  st.controls.byElement[record->element] = record.get();
  st.sdts.push_back(std::move(record));
  ++st.sdtDepth;
  st.currentSdt = st.sdts.back().get();
  // Slots are indexed by depth counted from 1, so the first control needs a size of 2 and slot 0
  // stays null.
  if (st.sdtByDepth.size() <= st.sdtDepth) st.sdtByDepth.resize(st.sdtDepth + 1, nullptr);
  st.sdtByDepth[st.sdtDepth] = st.currentSdt;
  PushHandler(importer, child, EndSdtStructure);
}

// Neither the text nor its length is looked at: being called is enough to mark the current
// section, which is why the tab and hyphen case can pass null and 0.
void SectionRunTextCallback(CWpxImporter& importer, const char16_t*, std::uint32_t) {
  if (!importer.m_importSections.empty())
    importer.m_importSections[importer.m_currentImportSection].flags |= ImportSection::kClosingParagraphHasText;
}

void EndSectionRunText(CWpxImporter& importer) { ClearTextHandler(importer); }

// Keeps the walk going through a w:t's children without taking them.
void PassOverChild(CWpxImporter&) {}

void SectionRunHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_t)) {
    PushHandler(importer, PassOverChild, EndSectionRunText);
    WalkState(importer).textCallback = SectionRunTextCallback;
  } else if (IsW(importer, kEl_tab) || IsW(importer, kEl_cr) || IsW(importer, kEl_noBreakHyphen) ||
             IsW(importer, kEl_softHyphen)) {
    // These elements carry no character data that would trigger the text callback, so they count
    // as text directly.
    MarkHandled(importer);
    SectionRunTextCallback(importer, nullptr, 0);
  }
}

void ParagraphPropertiesStructureHandler(CWpxImporter& importer) {
  // A w:sectPr opens a section only from a main-story paragraph outside tables; inside a cell or
  // in another story it is ignored.
  if (IsW(importer, kEl_sectPr) && IsMainStory(importer) && State(importer).tableDepth == 0) BeginSection(importer);
}

void EndParagraphStructure(CWpxImporter& importer) { importer.m_stateFlags &= ~kSectionJustOpened; }

void ParagraphStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_pPr)) {
    PushHandler(importer, ParagraphPropertiesStructureHandler, RestoreHandler);
  } else if (IsW(importer, kEl_r)) {
    if (importer.m_stateFlags & kSectionJustOpened) PushHandler(importer, SectionRunHandler, RestoreHandler);
  } else {
    InlineStructureHandler(importer);
  }
}

void SimpleFieldStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_fldData)) MarkHandled(importer);
  else InlineStructureHandler(importer);
}

void InlineCustomXmlStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_customXmlPr)) MarkHandled(importer);
  else InlineStructureHandler(importer);
}

void SmartTagStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_smartTagPr) || IsW(importer, kEl_subDoc)) MarkHandled(importer);
  else if (IsW(importer, kEl_fldSimple)) PushHandler(importer, SimpleFieldStructureHandler, RestoreHandler);
  else if (IsW(importer, kEl_hyperlink)) PushHandler(importer, InlineStructureHandler, RestoreHandler);
  else InlineContainerStructureHandler(importer);
}

void InlineStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_fldSimple)) PushHandler(importer, SimpleFieldStructureHandler, RestoreHandler);
  else if (IsW(importer, kEl_hyperlink)) PushHandler(importer, InlineStructureHandler, RestoreHandler);
  else if (IsW(importer, kEl_subDoc)) MarkHandled(importer);
  else InlineContainerStructureHandler(importer);
}

void InlineContainerStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_bdo) || IsW(importer, kEl_dir)) {
    PushHandler(importer, InlineStructureHandler, RestoreHandler);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, InlineCustomXmlStructureHandler, RestoreHandler);
  } else if (IsW(importer, kEl_smartTag)) {
    PushHandler(importer, SmartTagStructureHandler, RestoreHandler);
  } else if (IsW(importer, kEl_ins) || IsW(importer, kEl_del) || IsW(importer, kEl_moveFrom) ||
             IsW(importer, kEl_moveTo)) {
    // Children of a tracked change go to the container handler, not the full inline one, so a
    // w:hyperlink, w:fldSimple or w:subDoc directly inside is not entered here.
    PushHandler(importer, InlineContainerStructureHandler, RestoreHandler);
  } else if (IsW(importer, kEl_sdt)) {
    OpenSdt(importer, SdtRecord::kRun, SdtStructureHandler<SdtRecord::kRun>);
  } else if (IsW(importer, kEl_r) || IsW(importer, kEl_permStart) || IsW(importer, kEl_permEnd) ||
             IsW(importer, kEl_proofErr)) {
    MarkHandled(importer);
  }
}

// The reference points into st.tables and is invalidated when a nested table is pushed, so don't
// hold it across a walk of cell content. Row or cell markup met with no table open is rejected as
// bad data.
TableInfo& Innermost(CWpxImporter& importer) {
  StructureState& st = State(importer);
  if (st.tableDepth == 0) ThrowBadData();
  return st.tables[st.innermostTable];
}

void EndTableStructure(CWpxImporter& importer) {
  StructureState& st = State(importer);
  if (st.tableDepth == 0) ThrowBadData();
  Parsers::Element* parent = st.tables[st.innermostTable].parentTable;
  if (--st.tableDepth == 0) return;
  // Closed tables stay in the list, so the parent need not be the previous entry. With A at 0,
  // closed B at 1 and C at 2, both nested in A, ending C skips B and restores index 0.
  for (std::size_t i = st.innermostTable; i-- > 0;) {
    if (st.tables[i].table == parent) {
      st.innermostTable = i;
      return;
    }
  }
  ThrowInternalError();
}

// Merges consecutive rows with equal cell counts into one group. Rows of 3, 3 and 2 cells give a
// group for rows 1 to 2 with 3 cells, then one for row 3 with 2.
void EndRowStructure(CWpxImporter& importer) {
  TableInfo& t = Innermost(importer);
  if (!t.rowGroups.empty() && t.rowGroups.back().cellsPerRow == t.cellCount) t.rowGroups.back().lastRow = t.rowCount;
  else t.rowGroups.push_back({t.rowCount, t.rowCount, t.cellCount});
}

void EndCellStructure(CWpxImporter& importer) {
  // The last w:p opened in the cell, including one in a nested table.
  Parsers::Element* end = WalkState(importer).rememberedElement;
  Innermost(importer).cellEnds.push_back(end);
}

void CellStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tcPr) || IsW(importer, kEl_altChunk)) return;
  BlockStructureHandler(importer);
}

template <int Level>
void CustomXmlStructureHandler(CWpxImporter& importer);

void CellLevelStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tc)) {
    // Cells wrapped in w:sdt or w:customXml arrive here too, so they count towards the same row.
    ++Innermost(importer).cellCount;
    PushHandler(importer, CellStructureHandler, EndCellStructure);
  } else if (IsW(importer, kEl_sdt)) {
    OpenSdt(importer, SdtRecord::kCell, SdtStructureHandler<SdtRecord::kCell>);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, CustomXmlStructureHandler<2>, RestoreHandler);
  }
}

void RowStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_trPr) || IsW(importer, kEl_tblPrEx)) return;
  CellLevelStructureHandler(importer);
}

void RowLevelStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tr)) {
    TableInfo& t = Innermost(importer);
    ++t.rowCount;
    // The count is per row, and EndRowStructure reads it. Nested tables count in their own
    // TableInfo and leave this one alone.
    t.cellCount = 0;
    PushHandler(importer, RowStructureHandler, EndRowStructure);
  } else if (IsW(importer, kEl_sdt)) {
    OpenSdt(importer, SdtRecord::kRow, SdtStructureHandler<SdtRecord::kRow>);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, CustomXmlStructureHandler<1>, RestoreHandler);
  }
}

void TableStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tblPr) || IsW(importer, kEl_tblGrid)) return;
  RowLevelStructureHandler(importer);
}

// Level 0 block, 1 row, 2 cell: w:customXml passes its children to the handler of its level.
template <int Level>
void CustomXmlStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_customXmlPr)) return;
  if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, CustomXmlStructureHandler<Level>, RestoreHandler);
  } else if (Level == 0) {
    BlockStructureHandler(importer);
  } else if (Level == 1) {
    RowLevelStructureHandler(importer);
  } else {
    CellLevelStructureHandler(importer);
  }
}

}  // namespace

void BodyStructureHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_sectPr)) {
    if (IsMainStory(importer)) BeginSection(importer);
  } else if (!IsW(importer, kEl_altChunk)) {
    BlockStructureHandler(importer);
  }
}

void BlockContentChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_altChunk)) BlockStructureHandler(importer);
}

void BlockStructureHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  StructureState& st = State(importer);
  if (IsW(importer, kEl_p)) {
    walk.rememberedElement = walk.currentElement;
    PushHandler(importer, ParagraphStructureHandler, EndParagraphStructure);
  } else if (IsW(importer, kEl_tbl)) {
    TableInfo t;
    t.table = walk.currentElement;
    // Read before the depth and index change below, while innermostTable still names the enclosing
    // table. An outermost table gets a null parent and level 1.
    t.parentTable = st.tableDepth > 0 ? st.tables[st.innermostTable].table : nullptr;
    t.level = ++st.tableDepth;
    st.tables.push_back(std::move(t));
    st.innermostTable = st.tables.size() - 1;
    PushHandler(importer, TableStructureHandler, EndTableStructure);
  } else if (IsW(importer, kEl_sdt)) {
    OpenSdt(importer, SdtRecord::kBlock, SdtStructureHandler<SdtRecord::kBlock>);
  } else if (IsW(importer, kEl_customXml)) {
    PushHandler(importer, CustomXmlStructureHandler<0>, RestoreHandler);
  }
}

void FinishStoryBody(CWpxImporter& importer) {
  StructureState& st = State(importer);
  st.storyLastBlock = WalkState(importer).rememberedElement;
  importer.m_stateFlags &= ~kSectionJustOpened;
  if (IsMainStory(importer)) {
    CloseSectionList(importer);
    // Kept apart from storyLastBlock, which later stories overwrite.
    st.mainStoryEnd = st.storyLastBlock;
  }
}

}  // namespace ql
