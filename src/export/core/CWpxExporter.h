// CWpxExporter.h - the state of one export: the host's arguments, the locked host document
// stream and what was read from it, the package being built, the section records and the
// cursor of the story writer. Every export writer takes the exporter first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "export/core/BlockStrings.h"
#include "export/core/FieldCollection.h"
#include "export/core/FontTable.h"
#include "export/core/Numbering.h"
#include "export/core/TableModel.h"
#include "export/drawing/ContentControlState.h"
#include "frame/CGlobalMem.h"
#include "frame/W3cdtf.h"
#include "frame/Uri.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/CustomPropertyBlock.h"
#include "hostdoc/FormFieldData.h"
#include "hostdoc/HostStream.h"
#include "platform/Types.h"
#include "protection/DocumentProtection.h"

namespace ql {

namespace exp {
struct ObjectState;
}  // namespace exp
class CWpxDomNode;
class CWpxDomTree;
class CWpxPackage;
class CWpxPackagePart;
class CWpxPackageRelation;

// One section range of the main story, with its header and footer references resolved.
struct ExportSectionRecord {
  // Resolved slots, in this order.
  enum : std::uint32_t { kEvenHeader, kDefaultHeader, kEvenFooter, kDefaultFooter, kFirstHeader, kFirstFooter };
  static constexpr std::size_t kSlots = 6;

  // Record flags.
  static constexpr std::uint32_t kHasFirstPage = 0x1;
  static constexpr std::uint32_t kRestartsNumbering = 0x2;
  static constexpr std::uint32_t kScanned = 0x4;
  static constexpr std::uint32_t kSwallowed = 0x8;

  struct Slot {
    // Null: no reference; the built-in empty template: an explicitly empty part.
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    std::uint32_t relId = 0;
    bool operator==(const Slot& o) const noexcept { return block == o.block; }
  };

  SectionView host;
  std::array<Slot, kSlots> slots{};
  std::uint32_t slotCount = 0;
  std::uint32_t hostSection = 0;  // 1-based
  std::uint32_t blockNumber = 0;  // 1-based
  std::uint32_t ordinal = 0;      // of the range within its block, 1-based
  std::int32_t pageWidth = 0, pageHeight = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t textWidth = 0, textHeight = 0;
  std::int32_t headerDistance = 0, footerDistance = 0;
  std::uint32_t pageNumberStart = 0;
  std::uint8_t pageNumberFormat = 0;
  std::uint32_t flags = 0;
};

// One host style record as the export names and writes it.
struct ExportStyleRecord {
  // flags
  static constexpr std::uint32_t kTocLevel = 0x1;    // sti 19 to 27
  static constexpr std::uint32_t kTocHeading = 0x2;  // sti 266

  std::span<const std::uint8_t> host;           // the whole record, name included
  std::array<std::uint8_t, 109> paragraph{};    // expanded paragraph format (paragraph styles)
  std::int32_t hostStyleId = -1;                // reserved-name id 0 to 13
  std::int32_t sti = -1;                        // the built-in style it stands for
  std::uint32_t mergedInto = 0;                 // 1-based, 0 none
  std::uint32_t nameId = 0, styleIdId = 0;      // in the root's style-name and styleId tables
  std::uint32_t claim = 0;                      // strength with which it won its built-in name
  std::uint32_t flags = 0;
  std::uint32_t numId = 0, ilvl = 0;
  std::uint32_t fontId = 0;
  std::uint32_t borderColor = 0, shadingColor = 0;

  void SetSti(std::int32_t value) noexcept {
    sti = value;
    flags &= ~(kTocLevel | kTocHeading);
    if (sti >= 19 && sti <= 27) flags |= kTocLevel;
    if (sti == 266) flags |= kTocHeading;
  }
};

// One run of a block as the story writer writes it: a host character run, or the part of
// one that lies inside or outside a tracked change.
struct ExportRun {
  // Revision kinds.
  static constexpr std::uint32_t kInserted = 1, kDeleted = 2;

  std::uint32_t first = 0, end = 0;  // block positions, 1-based, end exclusive
  std::uint32_t record = 0;          // its host character run record
  std::uint32_t insertAuthor = 0, deleteAuthor = 0;  // atoms of the root's author table
  std::uint64_t insertDate = 0, deleteDate = 0;      // FILETIME, 0 none
  std::uint32_t revision = 0;  // 0 none, 1 inserted, 2 deleted, 3 inserted and then deleted
  std::uint16_t fieldId = 0;   // of its host record; 0 outside every field
  std::uint8_t fieldKind = 0;
  std::uint8_t fieldFlags = 0;  // 2: a form field that is disabled
};

class CWpxExporter {
public:
  // Exporter flags.
  static constexpr std::uint32_t kFileOutput = 0x8;
  static constexpr std::uint32_t kEvenHeaders = 0x400;
  static constexpr std::uint32_t kPermissionWritten = 0x1000;  // root
  static constexpr std::uint32_t kHasRevisions = 0x2000;
  static constexpr std::uint32_t kNoHostSections = 0x8000;
  static constexpr std::uint32_t kInCell = 0x40000;
  static constexpr std::uint32_t kResultSuppressed = 0x4000;
  static constexpr std::uint32_t kFieldOpen = 0x10000;

  // Story kinds.
  static constexpr std::uint32_t kMainStory = 0;
  static constexpr std::uint32_t kNoteStory = 1;
  static constexpr std::uint32_t kHeaderFooterStory = 2;
  static constexpr std::uint32_t kBodyTextBox = 6;
  static constexpr std::uint32_t kHeaderFooterTextBox = 7;
  // The flags a nested exporter inherits.
  static constexpr std::uint32_t kInheritedFlags = 0x20200;

  // Page colour without a colour.
  static constexpr std::uint32_t kNoColor = 0x80000000;

  CWpxExporter() = default;
  // A nested exporter for the content of a text box the host keeps as a host document of
  // its own: it writes only that story, through its parent's package and root tables. A
  // missing parent fails with code 9, a missing or short stream with 1, a version above
  // 1800 with 10, one below 1800, no blocks or a first block inside the header with 1.
  CWpxExporter(CWpxExporter* parent, std::span<std::uint8_t> nestedStream, std::uint32_t slot);
  ~CWpxExporter();
  CWpxExporter(const CWpxExporter&) = delete;
  CWpxExporter& operator=(const CWpxExporter&) = delete;

  // The whole export; fails by exception.
  void Run();
  void Setup();
  void CreatePackage();
  void ReadHostDocument();
  void BuildSections();
  void WriteHeadersAndFooters();
  // The main document with a null parent.
  void WriteDocumentBody(CWpxDomNode* parent, std::uint32_t slot);
  // "/word/footnotes.xml": the two separators, then one note per host note in note order,
  // each written by the story writer as a note story.
  void WriteFootnotes();
  // A copy of a note's block ready for the story writer, parsed into view; a note without
  // data gets a one-character block holding only its reference mark.
  std::vector<std::uint8_t> PrepareNoteBlock(std::span<const std::uint8_t> block);
  std::vector<std::uint8_t> MakeNoteReferenceBlock();
  // "/word/settings.xml", the last part written.
  void WriteSettings();
  void Deliver();

  // The story of the given blocks under container: paragraphs, runs and text, and in the
  // main story its section breaks and final section properties. storySlot 0 is the main
  // story, 1 a header or footer.
  void WriteStory(CWpxDomNode* container, const std::vector<TextBlockView*>& blocks, std::uint32_t storySlot,
                  std::uint32_t sectionNumber, std::uint32_t headerFooterSlot);
  // A run under parent for the current run's text; null when it cannot be made.
  CWpxDomNode* NewRun(CWpxDomNode* parent);
  // The buffered text as one run (w:t, spaces preserved), the buffer emptied; true and no
  // run for an empty buffer, false without a paragraph or when the run cannot be made.
  bool FlushTextRun(CWpxDomNode* paragraph, std::u16string& text, CWpxDomNode** out);
  // The section properties of record sectionNumber (1-based) under parent; false and
  // nothing written for a null parent or a number outside the records.
  bool WriteSectPr(CWpxDomNode* parent, std::uint32_t sectionNumber);

  // 0 without styles or a map.
  std::uint32_t MapStyleIndex(std::uint32_t hostStyleIndex) const;
  // Height in twips of one block laid out by the host at width; 0 when it cannot be measured.
  std::int32_t MeasureBlockHeight(std::span<const std::uint8_t> block, std::int32_t width);
  void SwallowSectionRanges(TextBlockView& view, std::uint32_t rangeIndex, std::uint32_t lastCharacter);
  // A part with its relationship (package- or document-owned by content type): the part's
  // tree, or null for a content type the table does not pair with a relationship.
  CWpxDomTree* AddPartWithRelationship(const std::u16string& name, std::uint32_t contentType,
                                       CWpxPackageRelation** relationship);
  // The font id of a face, registered on first use (a host record holding only these).
  std::uint32_t RegisterFont(const std::u16string& face, std::uint8_t pitchAndFamily, std::uint8_t charset);
  // The font of an expanded 130-byte host character format; 0 when it names none. Unless
  // keepPitchFamily, the record's pitch and family bits fill the font's missing ones.
  std::uint32_t AddFontFromHostRecord(std::span<const std::uint8_t, 130> record, bool keepPitchFamily);
  // Exact alias first, then one equal ignoring ASCII case (flagged); 0 none.
  std::uint32_t FindFontIndex(const std::u16string& name, bool* foundIgnoringCase) const;
  void RegisterFontAlias(const std::u16string& name, std::uint32_t index);
  // A new font record, with the system's metrics when the host gave a device context; the
  // index of an existing font when the system's family name is one already known.
  std::uint32_t AddFontWithMetrics(const std::u16string& name, std::span<const std::uint8_t, 130> record);
  // "/word/fontTable.xml", one w:font per font.
  void WriteFontTablePart();

  // Host arguments.
  CWpxExporter* m_root = this;
  CWpxExporter* m_parent = nullptr;
  CGlobalMem m_hostMemory;
  QM_HANDLE m_file = reinterpret_cast<QM_HANDLE>(~std::uintptr_t(0));
  QM_HGLOBAL* m_outBlock = nullptr;
  const void* m_params = nullptr;
  std::uint32_t* m_outSize = nullptr;
  std::uint32_t m_flags = 0;
  std::uint32_t m_windowColor = 0;
  std::uint32_t m_windowTextColor = 0;
  CGlobalMem m_output;
  std::uint32_t m_packageSize = 0;
  std::shared_ptr<CWpxPackage> m_package;
  CWpxPackagePart* m_documentPart = nullptr;
  CWpxDomTree* m_tree = nullptr;
  CWpxDomNode* m_container = nullptr;

  // The host stream.
  std::span<std::uint8_t> m_stream;
  HostStreamHeader m_header;
  HostStreamView m_view;
  QM_HWND m_hostWindow = nullptr;
  std::uint64_t m_deviceContext = 0;
  std::uint32_t m_fontOptions = 0;
  // The host's protection option: its flags and the record the settings part is written from.
  std::uint32_t m_protectionFlags = 0;
  DocumentProtection m_protection;

  std::uint32_t m_storyKind = kMainStory;

  // Sections.
  std::vector<ExportSectionRecord> m_sections;
  std::uint32_t m_sectionsWritten = 0;
  std::uint32_t m_headerFooterParts = 0;
  std::uint32_t m_currentSection = 0;  // 1-based

  // The document record.
  std::span<const std::uint8_t> m_docRecord;
  DocRecordView m_docView;
  bool m_docValid = false;
  std::uint16_t m_styleCount = 0;
  std::uint32_t m_pageWidth = 0, m_pageHeight = 0;
  std::int32_t m_left = -1, m_top = -1, m_right = -1, m_bottom = -1;
  std::uint32_t m_pageColor = kNoColor;
  std::vector<std::u16string> m_docStrings;
  std::uint32_t m_defaultTab = 1134;
  Atoms m_strings;

  std::u16string m_title;
  std::u16string m_basePath;
  UriParts m_basePathParts;
  std::u16string m_hyperlinkBase;
  std::uint32_t m_propertyFlags = 0;
  static constexpr std::uint32_t kTitleSet = 0x40;
  static constexpr std::uint32_t kHyperlinkBaseSet = 0x80;
  static constexpr std::uint32_t kCustomPropertiesSet = 0x400;
  // The host's property strings by index; bit 1 << index of m_propertyFlags marks each.
  enum : std::uint32_t { kCreated, kModified, kCreator, kSubject, kApplication, kKeywords };
  std::array<std::u16string, 6> m_propertyStrings;
  W3cdtfDate m_created, m_modified;
  std::vector<CustomProperty> m_customProperties;

  // Notes, in block and record order: that order numbers them.
  struct NoteRef {
    std::uint32_t block = 0;  // 1-based
    std::uint32_t start = 0;  // position of its U+FDD1 in the block
    std::span<const std::uint8_t> data;  // the note's own text block, in the host's stream
  };
  std::vector<NoteRef> m_notes;
  // Comments (root only), in the order the story writer met them; authors and texts are
  // addressed 1-based (author 0: none).
  struct ExportComment {
    std::uint32_t parent = 0;        // 1-based in m_comments, for a reply; 0 none
    std::uint64_t date = 0;          // FILETIME in UTC; 0 none
    std::uint32_t author = 0, text = 0;
    std::uint32_t id = 0;
    std::uint32_t lastParagraph = 0;  // the paraId of its last paragraph, filled when written
  };
  std::vector<ExportComment> m_comments;
  std::vector<std::u16string> m_commentAuthors, m_commentTexts;
  std::uint32_t m_commentParagraphId = 0;
  // The four comment parts; nothing without comments. The lists are emptied after.
  void WriteCommentParts();
  // Lists (root only) and instances, in creation order; numIds are 1-based positions.
  std::vector<ExportList> m_lists;
  std::vector<ExportNum> m_nums;
  // This exporter's hand-over area, the lists before m_firstReusableList (style-linked ones)
  // that paragraphs do not share, and the ordinary and cumulative counters.
  ListSource m_listSource;
  std::uint32_t m_firstReusableList = 0;
  std::array<ListCounterSet, 2> m_listCounters{};
  // The list level of m_listSource: sets m_numId and m_ilvl (0 and 0 for none).
  void BuildNumbering();
  // A list paragraph's source from the current paragraph format and its block, numbered.
  void NumberParagraph(const TextBlockView& view, std::uint32_t index);
  // "/word/numbering.xml" from the lists and instances; nothing without them.
  void WriteNumberingPart();
  // The note being written still lacks its reference mark.
  bool m_noteMarkPending = false;

  // Fonts (root only): records by 1-based index, and every name a font was asked for.
  std::vector<ExportFontRecord> m_fonts;
  std::map<std::u16string, std::uint32_t> m_fontAliases;
  std::uint32_t m_symbolFont = 0;

  std::uint32_t m_userLcid = 0;
  std::uint16_t m_userLanguage = 0;
  // Styles: records in host order; indexes are 1-based, 0 none.
  std::vector<ExportStyleRecord> m_styles;
  std::uint32_t m_defaultStyle = 0;
  std::uint32_t m_normalStyle = 0, m_fnTextStyle = 0, m_fnNumberStyle = 0;
  std::vector<std::uint32_t> m_hostIndexMap;  // host style number -> record index
  const ExportStyleRecord* m_paragraphStyle = nullptr;
  const ExportStyleRecord* m_characterStyle = nullptr;
  // The root's tables of style names and styleIds.
  Atoms m_styleNames, m_styleIds;
  // Current paragraph: its expanded format, numbering ids and colours.
  std::array<std::uint8_t, 109> m_paragraphFormat{};
  std::uint32_t m_numId = 0, m_ilvl = 0;
  std::uint32_t m_borderColor = 0xFF000000, m_shadingColor = 0xFF000000;
  // Current run: what the run writer reads beside its character format.
  struct RunValues {
    std::int32_t position = 0;
    std::uint32_t color = 0x40000000, background = 0x50000000;
    std::uint16_t language = 0;
    std::uint32_t flags = 0;  // bit 0 no proofing
    std::uint16_t scale = 100;
    std::int16_t spacing = 0;
    std::uint8_t effects = 0;
  } m_run;
  // Language tags by LCID (root only); failed conversions are kept with an empty tag.
  std::vector<std::pair<std::u16string, std::uint16_t>> m_languageTags;
  std::uint32_t m_lastLanguageTag = 0;

  // The styles part: the naming pass, then one w:style per record.
  void WriteStylesPart();
  // Paragraph `index` of the view: its expanded format, colours and style.
  void BeginParagraph(const TextBlockView& view, std::uint32_t index);
  // Character run record `index`: the format and values the runs written for it carry.
  void BeginRun(const TextBlockView& view, std::uint32_t index);
  // The style record of a 1-based index (a merged one gives its target); null for none.
  const ExportStyleRecord* StyleRecord(std::uint32_t index) const;
  std::array<std::uint8_t, 130> m_runFormat{};
  bool m_runFormatValid = false;

  // Tables of the current block and the writers' cursor in them.
  exp::TableState m_tables;
  // The last character of the paragraph being written (the cell advance compares with it).
  std::uint32_t m_paragraphLast = 0;
  // The string list of the block whose tables are being written (cell names, formulas).
  const std::vector<std::u16string>* m_cellStrings = nullptr;
  // The block whose tables are written: its revision ranges give the rows' changes.
  const TextBlockView* m_tableView = nullptr;
  bool FindRowRevision();
  // Reads the block's tables (before its text is written).
  // With splitAtSections, sections of the block that end inside a table end behind it.
  void BuildBlockTables(TextBlockView& view, bool splitAtSections);
  // The current table's start, with its first row and cell; the story writer has entered it.
  void WriteTableStart();
  // Enters the next table when it starts at position (the first character of the paragraph
  // about to be written), writing its start and the empty cells before the first with text.
  bool EnterTableAt(std::uint32_t position);
  // Closes every table still open, the rest of their cells empty.
  void CloseOpenTables();
  void SetNextNestedStart();
  void WriteTableRowStart();
  void WriteTableCellStart();
  // Closes the current cell and moves to the next one that is written, closing rows and
  // tables on the way; true when a table ended.
  bool AdvanceTableCell();
  // One paragraph without text in the default paragraph style under container.
  void WriteEmptyParagraph(CWpxDomNode* container);

  // Ids of revision marks, bookmarks and permission ranges (root only).
  std::uint32_t m_runningId = 0;

  // The runs of the current block and the one being written (null: outside every run).
  std::vector<ExportRun> m_runs;
  const ExportRun* m_currentRun = nullptr;
  // Revision authors, bookmark names and permission editors (root only).
  Atoms m_revisionAuthors, m_bookmarkNames, m_editors;
  std::uint32_t m_bookmarkCounter = 0;
  // The strings of the block last asked (root only).
  BlockStrings m_blockStrings;
  // The runs of the block: one per host character run, split where a tracked change
  // starts or ends, each carrying the change it lies in.
  void BuildCharRuns(const TextBlockView& view);
  // The atom of the block's author string `index` (1-based) in the root's table; 0 for
  // none, an empty name or the unknown author.
  std::uint32_t AuthorId(const TextBlockView& view, std::uint32_t index);
  // A w:ins or w:del under parent with the next id, the author and, for a non-zero date,
  // the local and UTC times; null when it cannot be made.
  CWpxDomNode* WriteRevisionMark(CWpxDomNode* parent, std::int32_t element, std::uint32_t author,
                                 std::uint64_t date);

  // Fields of the current block, the index of the next record to look at, and the field
  // being written (id 0: none).
  std::vector<ExportFieldRecord> m_fields;
  std::size_t m_nextField = 0;
  std::uint16_t m_fieldId = 0;
  std::uint8_t m_fieldKind = 0;
  std::uint32_t m_fieldType = 0;
  std::uint32_t m_fieldBookmark = 0;
  // The story keeps its headings' bookmarks (under "_Toc" names): links to them follow.
  bool m_headingNames = false;
  std::uint8_t m_fieldFlags = 0;
  // Tooltips of hyperlinks (root only).
  Atoms m_tooltips;
  // The block the field list was collected from (its runs give the fields' result texts).
  const TextBlockView* m_fieldView = nullptr;
  // The settings of the form field being written; null outside one.
  std::unique_ptr<FormFieldData> m_formField;
  // Drop-down lists without entries named so far (root only).
  std::uint32_t m_emptyListCounter = 0;
  // Whether a typed field's data names a type the export writes; sets its type.
  bool CheckTypedField(ExportFieldRecord& record);
  // A typed field: the type's name and its arguments as the instruction.
  void WriteTypedField(CWpxDomNode* parent, const ExportFieldRecord& record);
  // The bookmark a kind-4 run opens (closed by EndField).
  void WriteBookmarkRun(CWpxDomNode* parent, const ExportFieldRecord& record);
  // The text of the field's runs in the current block into *out; the 1-based index of its
  // first run, 0 when no run carries the id.
  std::uint32_t GetFieldResultText(std::uint16_t fieldId, std::u16string* out) const;
  void WriteCheckBoxField(CWpxDomNode* parent, const ExportFieldRecord& record);
  void WriteDropDownField(CWpxDomNode* parent, const ExportFieldRecord& record, bool startsAtFieldMark);
  void WriteDateField(CWpxDomNode* parent, const ExportFieldRecord& record, bool startsAtFieldMark);
  void WriteTextFormField(CWpxDomNode* parent, bool startsAtFieldMark);
  void WriteHostCheckBoxField(CWpxDomNode* parent, const ExportFieldRecord& record);
  void WriteHostDropDownField(CWpxDomNode* parent, const ExportFieldRecord& record);
  // A new current form-field record for the type, disabled when the field's runs say so.
  FormFieldData& NewFormField(std::uint32_t type);
  // Clears the current form field's enabled flag when its runs' flags hold 2.
  void DisableFormFieldIfAsked();
  // Begin with w:ffData, the instruction, and the separator (text) or the result
  // suppressed (check box, drop-down list); true when the instruction was written.
  bool WriteFormFieldBegin(CWpxDomNode* parent);
  void WriteFfData(CWpxDomNode* fldChar);
  // Five runs of U+2002 as the shown text of a form field that has none.
  void WriteDefaultTextResult(CWpxDomNode* parent);
  // The field list of the block (before its paragraphs are written).
  void CollectFields(const TextBlockView& view);
  // The begin of the field the current run opens; startsAtFieldMark: its first character is
  // U+0002.
  void WriteField(CWpxDomNode* parent, bool startsAtFieldMark);
  // The end of the current field, which is then cleared.
  void EndField(CWpxDomNode* parent);
  // The current field may stay open over a paragraph mark (its result goes on there).
  bool FieldCanSpanParagraphs() const;
  // Whether a field whose only run is empty is still to be written at the block position;
  // writing them ends the field that is open.
  bool EmptyFieldAt(std::uint32_t position) const;
  void WriteEmptyFieldsAt(CWpxDomNode* parent, std::uint32_t position);
  // A run with one w:fldChar of kind (0 begin, 1 end, 2 separate); null and nothing written
  // for a null parent, another kind, or an end while no field is open.
  CWpxDomNode* WriteFieldChar(CWpxDomNode* parent, std::int32_t kind);
  void WriteFieldSeparate(CWpxDomNode* parent);
  // A run holding the instruction between blanks; false for a null parent or an empty text.
  bool WriteInstrTextRun(CWpxDomNode* parent, const std::u16string& instruction);
  void WritePageField(CWpxDomNode* parent, const ExportFieldRecord& record, const char16_t* name);
  void WriteInstructionField(CWpxDomNode* parent, const ExportFieldRecord& record);
  void WriteHyperlinkField(CWpxDomNode* parent, const ExportFieldRecord& record);
  // Rewrites an address for the instruction (Windows separators, file URIs as paths);
  // returns its length, 0 (the target emptied) when it is neither a path nor a URI.
  std::uint32_t MakeRelativeTarget(std::u16string& target, const std::uint32_t* splitterFlags);

  // Page-border options (root only), from the first section with a border record: where
  // the borders are measured from and whether they surround the header and the footer.
  static constexpr std::uint32_t kBorderOffsetText = 0x10;
  static constexpr std::uint32_t kBorderOffsetPage = 0x20;
  static constexpr std::uint32_t kBorderSurroundsHeader = 0x40;
  static constexpr std::uint32_t kBorderNotFooter = 0x80;
  std::uint32_t m_pageBorderOptions = 0;

  // The host's objects, their lists by story and their writing state (export/drawing).
  std::shared_ptr<exp::ObjectState> m_objects;

  // The content control being found, opened and closed in the current block (export/drawing).
  exp::ContentControlState m_sdt;
};

}  // namespace ql
