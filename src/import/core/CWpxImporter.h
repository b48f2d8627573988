// CWpxImporter.h - the importer object of one QM_Import call. Every import handler and the
// package-input and host-document code that serves the import works on it.
// Its fields are public for the handlers; the constructor and the driver are in CWpxImporter.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/CByteArray.h"
#include "frame/CGlobalMem.h"
#include "frame/CSharedBuffer.h"
#include "frame/W3cdtf.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/CStory.h"
#include "hostdoc/CustomPropertyBlock.h"
#include "hostdoc/HeaderFooterLayout.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/TBlock.h"
#include "import/core/FieldStack.h"
#include "import/core/FieldTypes.h"
#include "import/core/FontSelection.h"
#include "import/core/HostParameters.h"
#include "import/core/ImportFormats.h"
#include "import/core/ImportSection.h"
#include "import/core/RevisionMarks.h"
#include "import/core/NoteRecord.h"
#include "import/core/Stories.h"
#include "import/core/TocFields.h"
#include "import/core/StructurePass.h"
#include "import/parts/DocumentParts.h"
#include "ooxml/PartWalkState.h"
#include "package/ContentTypeEntry.h"
#include "package/KnownPart.h"
#include "package/Relationship.h"
#include "package/ZipPackage.h"
#include "platform/SysColor.h"
#include "platform/Types.h"
#include "protection/DocumentProtection.h"

namespace ql {

class CFIShape;
class CObject;
class COleObject;
namespace ooxml {
struct CT_BlipFillProperties;
struct CT_NonVisualDrawingProps;
struct CT_GradientFillProperties;
struct CT_PatternFillProperties;
struct CT_LineProperties;
struct CT_ShapeStyle;
struct EG_FillProperties;
struct CT_ShapeProperties;
struct CT_GroupShapeProperties;
struct CT_PresetGeometry2D;
struct CT_CustomGeometry2D;
struct CT_GeomGuideList;
struct CT_Path2D;
struct CT_AdjPoint2D;
struct CT_NonVisualDrawingShapeProps;
struct CT_NonVisualConnectorProperties;
struct CT_GroupLocking;
struct CT_TextBodyProperties;
}  // namespace ooxml

class CWpxImporter {
  static constexpr std::int32_t kWindowTextColor = 8;
  static constexpr std::array<std::uint32_t, kThemeFontSlots> MakeNoThemeFonts() {
    std::array<std::uint32_t, kThemeFontSlots> slots{};
    slots.fill(0xFFFFFFFFu);
    return slots;
  }

public:
  // Package input: the host's arguments as QM_Import received them, the settled version
  // and size limit, the bytes the package is read from and the opened package with its
  // content types, relationships and known parts. OpenInput fills most of it.
  QM_HGLOBAL m_packageHandle = nullptr;  // the host's block; never freed here
  QM_HANDLE m_file = QM_INVALID_HANDLE_VALUE;
  const void* m_packageBytes = nullptr;
  std::uint64_t* m_resultSlot = nullptr;  // brings the host version, receives the stream
  void* m_params = nullptr;               // the host parameter block, may be null
  std::uint32_t m_hostVersion = 0;
  std::uint32_t m_inputSizeLimit = 0;     // 0: no limit
  CGlobalMem m_input;                     // the host's block (not owned), or a file's bytes or a memory copy
  CByteArray m_compoundPackage;           // the "Package" stream of a compound file
  ZipPackage m_zip;
  std::vector<ContentTypeEntry> m_defaultTypes;
  std::vector<ContentTypeEntry> m_overrideTypes;
  std::vector<Relationship> m_packageRelationships;
  std::vector<Relationship> m_partRelationships;
  std::u16string m_partName;
  std::u16string m_partFolder;     // empty until the first part relationships are read
  std::uint32_t m_ownerKind = 0;   // 0 main document, 1 notes part, 2 header or footer part
  std::u16string m_relsExtension = u".rels";
  std::array<KnownPart, KnownPart::kSlots> m_knownParts;
  std::shared_ptr<CDocData> m_docData = std::make_shared<CDocData>();
  // The import's own steps that OpenInput runs in their place: the parameter block is read
  // before the version is checked, and the first story starts once the input is open.
  // Package input is built below the import, so the six-argument constructor hands them
  // over; while one is null OpenInput leaves that step out.
  void (*m_readImportParameters)(CWpxImporter&) = nullptr;
  void (*m_newStory)(CWpxImporter&) = nullptr;
  // Relationship lookups: the position of the first relationship of each Id in
  // m_partRelationships, and the list length the index was made for (a list of another
  // length has it rebuilt).
  std::unordered_map<std::u16string, std::size_t> m_partRelationshipIndex;
  std::size_t m_partRelationshipIndexed = 0;

  // Host document model: the host style records, which every nested document record
  // (MakeDocData) shares with the main one.
  std::uint16_t m_styleRecordCount = 0;
  CSharedBuffer m_styleRecords;
  Atoms m_styleNames;

  // Story building: what the story under construction, its edits, its end-of-story passes
  // and the block writer read and write of the importer.
  std::int32_t m_storyKind = -2;   // copied into each new story; -2 none
  std::uint32_t m_fieldState = 0;  // bit 1: a complex field is open
  std::uint32_t m_fieldStart = 0;  // field positions, which deletions move while bit 1 is set
  std::uint32_t m_fieldSeparator = 0;
  std::vector<std::uint32_t> m_fieldPositions;
  Atoms m_bookmarkNames;           // as met in the markup; named ranges hold 1-based indexes
  Atoms m_permissionEditors;       // their code-unit order gives the editor ids
  // The tables blocks re-intern their strings from.
  Atoms m_objectNames;
  Atoms m_objectDescriptions;
  Atoms m_objectTitles;            // also mark (tooltip, formula), paragraph-format and table-cell strings
  std::u16string m_collectedText;  // the text of the element being collected (CollectElementText)
  // The document's number separators (0 until given or settled, FormulaSeparators.h), and
  // whether formula cells have theirs rewritten to the host's fixed "." and ",".
  char16_t m_decimalSymbol = 0;
  char16_t m_thousandsSeparator = 0;
  char16_t m_listSeparator = 0;
  bool m_normalizeSeparators = false;
  std::uint32_t m_cellConditions = 0;  // the table-style condition bits of the current cell
  Atoms m_authors;                 // of revisions and comments
  Atoms m_commentTexts;
  CommentImportState m_comments;   // while the comment parts are read (import/parts/CommentsPart.h)
  std::uint32_t m_blockFlags = 0x0008801D;  // flags1 and flags2 every written block starts from
  std::uint32_t m_codePageWord = 0;         // of a block's code-page record
  std::vector<NoteRecord> m_notes;
  std::uint32_t m_referencedNotes = 0;  // notes still to import
  static constexpr std::size_t kNoNote = static_cast<std::size_t>(-1);
  std::size_t m_currentNote = kNoNote;  // index into m_notes
  std::unordered_map<std::uint32_t, std::size_t> m_noteIndex;  // by id, of the notes not removed

  // Host document stream: the body's blocks and anchored object records, the sections with
  // their headers and footers, and the host window that measures them (hostdoc/HostStream.h,
  // SectionRecords.h, HeaderFooterLayout.h). WriteHostStream assembles them into m_output.
  QM_HWND m_hostWindow = nullptr;      // null: nothing is measured
  std::uint32_t m_stateFlags = 0;      // bit 19: the document's even-and-odd-headers setting
  std::vector<std::shared_ptr<TBlock>> m_bodyBlocks;
  std::vector<CSharedBuffer> m_objectRecords;  // anchored (version-2) records, one each
  CGlobalMem m_output;
  bool m_inlineNoteData = false;       // each referenced note's block goes into the body
  std::vector<std::shared_ptr<COleObject>> m_pendingOleObjects;
  std::vector<SectionRecord> m_sections;
  SectionRecord* m_currentSection = nullptr;  // the section whose headers and footers are finished
  std::uint32_t m_sectionNumber = 0;          // its 0-based number
  HeaderFooterLayoutState m_headerFooterLayout;
  // The height in twips of the block laid out by the host at the current section's text
  // width; 0 when it cannot be measured.
  std::int32_t MeasureBlockHeight(const TBlock* block);

  // Import road: the host's options and the values derived from the parameter block
  // (import/core/HostParameters.h), the formats being collected (ImportFormats.h), the
  // sections as read (ImportSection.h; m_sections holds their host records, same index) and
  // the structure pass's records (StructurePass.h). m_stateFlags is the importer's state word.
  CWpxImporter() = default;
  // The importer of one QM_Import call over the host's six arguments.
  CWpxImporter(std::uint64_t block, std::uint64_t file, std::uint64_t memory, std::uint64_t resultSlot,
               std::uint64_t parameters, std::uint64_t sixth);
  CWpxImporter(const CWpxImporter&) = delete;
  CWpxImporter& operator=(const CWpxImporter&) = delete;
  // Reads the package and hands the host its document stream.
  void Run();
  CWpxImporter* m_self = nullptr;
  std::uint64_t m_sixth = 0;  // kept, never read
  std::uint32_t m_options = 0;
  std::uint64_t m_hostDc = 0;
  std::u16string m_documentLocation;
  std::u16string m_basePathCandidate1;
  std::u16string m_basePathCandidate3;
  std::u16string m_hyperlinkBase;  // of the extended properties
  std::int32_t m_dpiX = 96, m_dpiY = 96;
  std::int32_t m_twoPixelTwips = 30;
  std::uint32_t m_defaultTabInterval = 720;
  HostTabStops m_leftTabStops{};   // left-to-right paragraphs
  HostTabStops m_rightTabStops{};  // right-to-left paragraphs
  ParagraphFormat m_paragraphFormat;
  ParagraphFormat m_defaultParagraphFormat;
  CharacterFormat m_characterFormat;
  CharacterFormat m_defaultCharacterFormat;
  CharacterFormat m_paragraphBaseFormat;
  CharacterFormat m_paragraphMarkFormat;
  CharacterFormat m_workCharacterFormat;
  BorderSet m_borderScratch{kBorderStyleNone};
  std::array<std::int32_t, 4> m_marginScratch{};
  ShadingRecord m_backgroundShading = [] {
    ShadingRecord s;
    s.pattern = 30;  // "solid"
    s.color = 0x80000000;
    return s;
  }();
  std::vector<ImportSection> m_importSections;
  std::size_t m_currentImportSection = 0;
  std::uint32_t m_pageBorderOptions = 6;  // 0x2, 0x4: page borders surround the header, the footer
  FootnoteProperties m_footnoteProperties;  // document-wide, from the settings
  StructureState m_structure;
  std::int32_t m_headerFooterSlot = -1;
  std::unique_ptr<CStory> m_story;  // the story under construction
  KeptPart m_mainPart;               // the main document, between its two walks
  StoryParaFormat m_hostParagraph{};  // the host format of the paragraph being ended
  // Fonts (import/parts/FontTablePart.h): the font list, the record the font table and the
  // theme fill before it is listed, the default font (0-based) and the check-box font.
  FontList m_fontFaces;
  FontRecord m_currentFont;
  std::uint32_t m_defaultFont = 0;
  std::uint32_t m_checkBoxFont = 0;     // 1-based, 0 none
  std::uint8_t m_checkBoxCharset = 0;
  // Theme (import/parts/ThemePart.h): the theme colours by theme colour index with their
  // resolution cache, the record a colour choice fills, the font of each theme font slot
  // (0xFFFFFFFF until the theme is read) and the colour of fills that set none.
  std::array<ColorRecord, kThemeColorCount> m_themeColors{};
  std::array<ColorMapEntry, kThemeColorCount> m_colorMap{};
  ColorRecord* m_currentColor = nullptr;
  std::array<std::uint32_t, kThemeFontSlots> m_themeFonts = MakeNoThemeFonts();
  std::uint32_t m_defaultDrawingColor = platform::GetSysColor(kWindowTextColor);
  // The theme's fill, background-fill and line styles, in document order
  // (import/drawing/ThemeStyles.h); shapes' style references take copies of them.
  std::vector<std::shared_ptr<ooxml::EG_FillProperties>> m_themeFillStyles;
  std::vector<std::shared_ptr<ooxml::EG_FillProperties>> m_themeBackgroundFillStyles;
  std::vector<std::shared_ptr<ooxml::CT_LineProperties>> m_themeLineStyles;
  // Styles (import/parts/StylesPart.h, StyleResolution.h): the records by 1-based index (a
  // reserve record may follow the m_styleCount counted ones), the w:style elements accepted so
  // far, the four special styles (0 none), which style holds each built-in index and each host
  // style name, the name, id and reference atoms, the property token list the property-list
  // readers fill, and the built-in index of the current paragraph's style (-1 none).
  std::vector<StyleRecord> m_styles;
  std::uint32_t m_styleCount = 0;
  std::uint32_t m_acceptedStyles = 0;
  std::uint32_t m_defaultParagraphStyle = 0;
  std::uint32_t m_normalStyle = 0;
  std::uint32_t m_defaultCharacterStyle = 0;
  std::uint32_t m_defaultParagraphFontStyle = 0;
  std::vector<std::uint32_t> m_builtinSlots;  // kBuiltinStyleCount entries while styles exist
  std::array<std::uint32_t, 14> m_hostNameSlots{};
  Atoms m_styleNameAtoms;
  Atoms m_styleIdAtoms;
  Atoms m_styleReferenceAtoms;
  std::vector<std::uint32_t> m_firstStyleOfId;  // by style-id atom: the first record with it
  PropertyTokenList m_propertyTokens;
  std::int32_t m_paragraphBuiltinIndex = -1;
  // Paragraph compatibility: bit 0x1 the hanging indent gets its tab stop; 0x4, 0x8 and 0x10
  // come from the producer version.
  std::uint32_t m_compatibilityOptions = 0x5;
  // The font, charset and language the characters being appended use (import/core/FontSelection.h).
  FontSelection m_fontSelection;
  std::vector<CodePageCacheEntry> m_codePageCache;  // per charset met, the symbol charset first
  std::int32_t m_macCodePage = -1;                  // 10000 when the system has it; -1 not asked
  std::int32_t m_availableWidth = 0;   // twips between the margins of the current section
  std::uint32_t m_paragraphState = 0;  // import/core/ParagraphProperties.h
  // Revision marks (import/core/RevisionMarks.h): the insertion and deletion open over the
  // runs being written, and the paragraph mark's, held until the paragraph ends.
  RevisionRange m_insertion{.reserved = kNoRevisionId};
  RevisionRange m_deletion{.reserved = kNoRevisionId};
  RevisionRange m_markInsertion{.reserved = kNoRevisionId};
  RevisionRange m_markDeletion{.reserved = kNoRevisionId};
  std::vector<RevisionRange> m_outerRevisions;  // the marks a nested one replaced, innermost last
  Parsers::Element* m_paragraphElement = nullptr;  // the w:p being read
  std::uint32_t m_listNumberFormat = 0;  // of the numbered paragraph's list level
  // Lists (import/parts/ListLevels.h, NumberingPart.h): the numbering part's tables, the
  // counting state and the list part of the paragraph being numbered.
  NumberingState m_numbering;
  // Fields (import/core/FieldTypes.h, FieldStack.h): the types the host takes by
  // instruction and the fields open in the story.
  HostFieldFilter m_fieldFilter{};
  FieldStack m_fields;
  // The host field record being built (import/core/FieldRecords.h), the instruction buffer
  // the carried fields are parsed into (FieldInstructions.h) and the last formula field's id.
  FieldRecordState m_fieldRecord;
  std::u16string m_instructionBuffer;
  std::uint32_t m_lastFormulaField = 0;
  // Tables of contents (TocFields.h): how many began, the entry paragraph within the open one
  // and the main story's previous and current paragraph.
  std::uint16_t m_tocCounter = 0;
  std::uint32_t m_tocParagraph = 0;
  TocParagraphRecord m_previousParagraph;
  TocParagraphRecord m_currentParagraph;
  // The footnotes part, kept from its pre-scan until its notes are imported.
  KeptPart m_footnotesPart;
  // Drawing state (import/drawing/DrawingLifecycle.h): the frame being read, the text frame
  // whose story is being imported, the top-level frame being read (owned), the current
  // frame's parent and payload, and the w:object size waiting for the next payload.
  CFIShape* m_drawingFrame = nullptr;
  CFIShape* m_textFrame = nullptr;
  std::shared_ptr<CFIShape> m_drawingTopFrame;
  CFIShape* m_drawingParent = nullptr;
  CObject* m_drawingPayload = nullptr;
  std::uint32_t m_pendingObjectSize[2] = {0, 0};
  std::uint32_t m_oleItemCounter = 0;  // advanced before each OLE record is written
  // The records the drawing reader's child handlers fill (import/drawing/DrawingReader.h).
  ooxml::CT_NonVisualDrawingProps* m_drawingNvProps = nullptr;
  ooxml::CT_BlipFillProperties* m_drawingBlipFill = nullptr;
  // The gradient, pattern and line the fill readers' child handlers fill, and the shape style
  // whose references are being resolved (import/drawing/FillReaders.h, ThemeStyles.h).
  ooxml::CT_GradientFillProperties* m_drawingGradient = nullptr;
  ooxml::CT_PatternFillProperties* m_drawingPattern = nullptr;
  ooxml::CT_LineProperties* m_drawingLine = nullptr;
  ooxml::CT_ShapeStyle* m_drawingStyle = nullptr;
  // The shape records the geometry and shape-property readers' child handlers fill, and the
  // shape style being read, owned (import/drawing/GeometryReaders.h, ShapePropertyReaders.h).
  ooxml::CT_ShapeProperties* m_drawingShapeProps = nullptr;
  ooxml::CT_GroupShapeProperties* m_drawingGroupProps = nullptr;
  ooxml::CT_PresetGeometry2D* m_drawingPresetGeometry = nullptr;
  ooxml::CT_CustomGeometry2D* m_drawingCustomGeometry = nullptr;
  ooxml::CT_GeomGuideList* m_drawingGuideList = nullptr;
  ooxml::CT_Path2D* m_drawingPath = nullptr;
  ooxml::CT_AdjPoint2D* m_drawingAdjPoint = nullptr;
  ooxml::CT_NonVisualDrawingShapeProps* m_drawingShapeNvProps = nullptr;
  ooxml::CT_NonVisualConnectorProperties* m_drawingConnectorProps = nullptr;
  std::shared_ptr<ooxml::CT_GroupLocking>* m_drawingGroupLocks = nullptr;  // the slot a:grpSpLocks fills
  ooxml::CT_TextBodyProperties* m_drawingBodyProps = nullptr;
  std::shared_ptr<ooxml::CT_ShapeStyle> m_shapeStyle;
  // Document properties (the property readers fill them) and the protection record (the
  // settings reader fills it), which the optional outputs hand to the host.
  std::uint32_t m_propertyFlags = 0;
  W3cdtfDate m_createdDate;
  W3cdtfDate m_modifiedDate;
  std::array<std::u16string, 6> m_propertyStrings;  // created, modified, creator, subject, application, keywords
  std::vector<CustomProperty> m_customProperties;
  CustomProperty m_customProperty;  // the one being read
  std::u16string m_titleText;       // the title being read, for the document record
  // Settings (import/parts/SettingsPart.cpp) and the producer version
  // (DocumentPropertiesPart.h): the revision switches (0x1 tracking, 0x2 formatting not
  // tracked, 0x4 moves not tracked) and the version numbers of the producer when it is this
  // filter. The settings' decimal symbol and list separator are the number separators above.
  std::uint32_t m_revisionFlags = 0;
  std::array<std::uint32_t, 4> m_producerVersion{};
  DocumentProtection m_protection;
  std::uint32_t m_protectionFlags = 0x3FF;
  bool m_noProtection = false;

  // Part walk: the element and handler stacks, the attribute cursor, the namespace scopes,
  // the part kind, the walk flags and the current and remembered elements of the walk over
  // each parsed part (see ooxml/PartWalkState.h; handlers reach it through
  // ooxml/ImporterWalk.h). Scopes record the story kind above.
  PartWalkState m_partWalk{this, &m_storyKind};
  // The note with that id that has not been removed, or null. The pre-scan indexes the notes
  // by id (a part may hold very many); a list made without the index is searched.
  NoteRecord* FindNote(std::uint32_t id) {
    const auto usable = [id](const NoteRecord& n) {
      return static_cast<std::uint32_t>(n.m_id) == id && !(n.m_flags & NoteRecord::kRemoved);
    };
    if (!m_noteIndex.empty()) {
      const auto it = m_noteIndex.find(id);
      return it != m_noteIndex.end() && it->second < m_notes.size() && usable(m_notes[it->second]) ? &m_notes[it->second]
                                                                                                 : nullptr;
    }
    for (NoteRecord& n : m_notes)
      if (usable(n)) return &n;
    return nullptr;
  }
};

}  // namespace ql
