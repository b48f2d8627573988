// Stories.cpp - the passes over the main document, headers and footers, and the commit.
#include "import/core/Stories.h"

#include "frame/Errors.h"
#include "frame/NumberParsing.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/CStory.h"
#include "hostdoc/SectionRecords.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/FieldRecords.h"
#include "import/core/FormFieldResults.h"
#include "import/core/ContentPass.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/parts/DocumentParts.h"
#include "ooxml/ColorValues.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace ql {
namespace {

// Imports the body, headers, footers and text boxes of a document, each in two walks over one
// parsed tree: the first gathers structure, the second builds a CStory that EndStory commits as
// host blocks. The root handlers read partKind to choose the handlers of the walk, and m_storyKind
// tells StoreBlocks where the blocks go. ImportStoryPass keeps the main tree between its two
// calls, so the first pass has to come before the second. Text boxes are imported after the story
// that holds them, while its tree still lives. Walk state, current section and current frame are
// shared through the importer.
constexpr std::uint32_t kWalkRootMet = 0x2;
constexpr std::uint32_t kWalkBodyMet = 0x4;
constexpr std::uint32_t kOwnerMain = 0, kOwnerHeaderFooter = 2;
constexpr std::int32_t kStoryBody = 0, kStoryFootnote = 1, kStoryHeaderFooter = 2, kStoryNone = -2;
constexpr std::int32_t kStoryBodyFrame = 6, kStoryHeaderFooterFrame = 7;
constexpr std::uint32_t kTitlePage = 0x1;

void RequireIdle(CWpxImporter& importer) {
  // There is a single walk state, so a new pass must not begin while another walk is using it.
  if (WalkState(importer).partKind != kPartIdle) ThrowInternalError();
}

// The importer holds the relationships of one part at a time. They are read again if another
// part's, such as a header's, have taken the place of the main document's.
void MainRelationships(CWpxImporter& importer) {
  const std::u16string& main = importer.m_knownParts[0].partName;
  if (importer.m_ownerKind != kOwnerMain || importer.m_partName != main)
    ReadPartRelationships(importer, main, kOwnerMain);
}

// The walk of a kept tree again, with the root handler pushed at depth 0.
void WalkAgain(CWpxImporter& importer, Parsers::Node* node, ChildHandler root, bool popAtEnd) {
  PartWalkState& walk = WalkState(importer);
  walk.partKind = kPartStorySecondPass;
  walk.childHandler = root;
  ClearSkipMarks(importer, *node);
  WalkDocument(importer, node, 0, popAtEnd);
}

// A drawing fill inside w:background is not a page colour.
void BackgroundChildHandler(CWpxImporter& importer) { importer.m_backgroundShading.pattern = 0xFFFFFFFFu; }

void EndBackground(CWpxImporter& importer) {
  const ShadingRecord& s = importer.m_backgroundShading;
  // An automatic page colour is no page colour, not the text colour.
  const bool automatic = s.color == kColorAuto && ResolveThemeColor(importer, s.themeColor) == kColorAuto;
  const std::uint32_t c = automatic ? 0x80000000 : ShadingColor(importer, s, 0x80000000);
  // 0x80000000 stands for no page colour, and whatever does not fit in 24 bits becomes that too:
  // 0x00FFFFFF is kept, while 0xFF000000 is replaced.
  importer.m_docData->m_pageColor = c >= 0x1000000 ? 0x80000000 : c;
  RestoreHandler(importer);
}

void ReadBackground(CWpxImporter& importer) {
  ShadingRecord& s = importer.m_backgroundShading;
  bool color = false, theme = false;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    std::uint32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_color: color = true; ParseHexColorOrAuto(v, s.color); break;
      case kAttr_themeColor: {
        theme = true;
        const std::uint32_t i = FindValueIndex(ValueList::kThemeColor, v);
        s.themeColor.color = i == 0xFFFFFFFFu ? kNoThemeColor : i;
        break;
      }
      case kAttr_themeShade: s.themeColor.shade = ParseHexDigits(v, &n, 2) ? static_cast<std::int32_t>(n) : -1; break;
      case kAttr_themeTint: s.themeColor.tint = ParseHexDigits(v, &n, 2) ? static_cast<std::int32_t>(n) : -1; break;
      default: break;
    }
  }
  if (theme) {
    s.color = kColorAuto;
  } else if (color) {
    s.themeColor = ThemeColorRef{};
  } else {
    // Without a colour no handler is pushed, so EndBackground does not run for this element and
    // the page colour stays as it was.
    s.pattern = 0xFFFFFFFFu;
    return;
  }
  PushHandler(importer, BackgroundChildHandler, EndBackground);
}

void BodyHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  if (IsW(importer, kEl_background) && walk.partKind == kPartStorySecondPass) {
    ReadBackground(importer);
    return;
  }
  if (!IsW(importer, kEl_body) || (walk.walkFlags & kWalkBodyMet)) return;
  // Marking the body makes a second w:body do nothing, and lets ImportStoryPass tell that one was
  // found.
  walk.walkFlags |= kWalkBodyMet;
  if (walk.partKind == kPartStoryFirstPass) PushHandler(importer, BodyStructureHandler, FinishStoryBody);
  else PushHandler(importer, BodyContentChildHandler, EndStoryContent);
}

// An empty text-box story gives its frame no block, unless the frame is of a shape that is
// a text box as such (a rectangle, kind 24, the VML text box).
bool KeepsEmptyStory(const CFIShape& frame) {
  return !frame.textBlocks.empty() || frame.vmlShapeType == 1 || frame.vmlShapeType == 24 || frame.vmlShapeType == 202;
}

// storyLength: the story's characters, its terminator included, before it was written;
// holdsFields: it wrote a field-mark run or a mark record. A page number in a margin box has
// no text of its own, yet the box is all there is of it.
void StoreFrameBlocks(CWpxImporter& importer, std::uint32_t storyLength, bool holdsFields,
                      std::vector<std::shared_ptr<TBlock>>& blocks) {
  CFIShape* frame = importer.m_textFrame;
  // Length 1 is the terminator alone. Such a story is dropped unless it holds fields or the frame
  // keeps empty stories; one letter makes the length 2 and is stored.
  if (!frame || (storyLength <= 1 && !holdsFields && !KeepsEmptyStory(*frame))) return;
  if (frame->flags & CFIShape::kReplaceBlocks) {
    frame->flags &= ~CFIShape::kReplaceBlocks;
    frame->textBlocks.clear();
  }
  frame->kind = CFIShape::kKindTextFrame;
  if (importer.m_story && importer.m_story->m_hasFieldMark) frame->layoutFlags |= CFIShape::kLayoutHasFields;
  for (auto& b : blocks) frame->textBlocks.push_back(std::move(b));
}

void StoreBlocks(CWpxImporter& importer, std::uint32_t storyLength, bool holdsFields,
                 std::vector<std::shared_ptr<TBlock>>& blocks) {
  switch (importer.m_storyKind) {
    case kStoryBody:
      for (auto& b : blocks) importer.m_bodyBlocks.push_back(std::move(b));
      break;
    case kStoryHeaderFooter: {
      // Section and slot are taken from the importer, so both must still be those of the part
      // being imported when the story is committed.
      auto& slot = importer.m_sections[importer.m_currentImportSection].slotBlocks[importer.m_headerFooterSlot];
      for (auto& b : blocks) slot.push_back(std::move(b));
      break;
    }
    case kStoryBodyFrame:
    case kStoryHeaderFooterFrame: StoreFrameBlocks(importer, storyLength, holdsFields, blocks); break;
    case kStoryFootnote:
      // The note keeps its one block; the host stream puts it behind the note's references.
      if (importer.m_currentNote < importer.m_notes.size() && !blocks.empty() && blocks.front())
        importer.m_notes[importer.m_currentNote].m_block = blocks.front()->m_bytes;
      break;
    default: break;  // other stories keep their own blocks
  }
}

// Runs of length 0 go, except those a field still needs and a story's last one.
void RemoveEmptyRuns(CStory& story) {
  auto& runs = story.m_charRuns;
  for (std::size_t i = 0; i < runs.size();) {
    const CharacterRun& r = runs[i];
    bool keep = r.length != 0;
    // An empty run with a field stays when it is the last of several or stands before a run with
    // text, unless the run before it is an empty field run too. For lengths 5, 0, 3 with a field
    // on the middle run, that run is kept; for 5, 0, 0 with the field on the second, it goes.
    if (!keep && r.FieldId() != 0) {
      const bool last = i + 1 == runs.size();
      keep = last ? runs.size() > 1 : runs[i + 1].length != 0;
      if (i > 0 && runs[i - 1].length == 0 && runs[i - 1].FieldId() != 0) keep = false;
    }
    // A block needs a run: the last one stays even when empty (an empty story's only run).
    if (keep || runs.size() == 1) {
      ++i;
      continue;
    }
    // Copied out because erasing the run makes the reference r invalid. The index is not advanced
    // afterwards, since the next run has moved into this place.
    const std::uint16_t format = r.Format();
    const std::uint16_t field = r.FieldId();
    // The field's mark goes with the run unless a neighbour belongs to the same field. This is
    // checked before the erase, while i - 1 and i + 1 are still its neighbours.
    const bool neighbourHasField = field != 0 && ((i > 0 && runs[i - 1].FieldId() == field) ||
                                                  (i + 1 < runs.size() && runs[i + 1].FieldId() == field));
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
    story.RemoveCharFormat(format);
    if (field != 0 && !neighbourHasField) story.RemoveMark(field);
  }
}


// The slot's link word: the 1-based number of the earlier section whose part it reuses.
std::uint16_t LinkOf(const SectionRecord& host, std::size_t slot) {
  // A result of 0 means no link. Even-page slots have fields of their own, the others a word in
  // the record found by table; SetLink must choose the same place.
  if (slot == kEvenHeader) return host.evenHeaderSource;
  if (slot == kEvenFooter) return host.evenFooterSource;
  return host.HeaderWord(sec::kSourceWordAt[slot]);
}

void SetLink(SectionRecord& host, std::size_t slot, std::uint16_t link) {
  if (slot == kEvenHeader) host.evenHeaderSource = link;
  else if (slot == kEvenFooter) host.evenFooterSource = link;
  else host.SetHeaderWord(sec::kSourceWordAt[slot], link);
}

// An earlier section names the same part for the slot: this one inherits it from the
// nearest or links to a farther one, and imports nothing.
bool ShareEarlierPart(CWpxImporter& importer, std::size_t si, std::size_t slot) {
  const auto& sections = importer.m_importSections;
  SectionRecord& host = importer.m_sections[si];
  const std::u16string& name = sections[si].partNames[slot];
  // Goes backwards from the section just before, so the nearest match is tried first. For si = 0
  // the loop does not run.
  for (std::size_t j = si; j-- > 0;) {
    if (sections[j].partNames[slot] != name) continue;
    const SectionRecord& earlier = importer.m_sections[j];
    const bool nearest = j + 1 == si;
    // The link is copied on and not pointed at section j, so it leads straight to the section that
    // owns the blocks.
    if (const std::uint16_t link = LinkOf(earlier, slot)) {
      SetLink(host, slot, link);
      return true;
    }
    if (nearest && (earlier.Bits() & sec::kInherited[slot])) {
      host.SetBits(host.Bits() | sec::kInherited[slot]);
      return true;
    }
    // The section names the part but has no blocks of its own, as when it inherits them from
    // farther back or the import gave none, so the search goes on.
    if (!(earlier.Flags() & sec::kBlockFlag[slot])) continue;
    // Section numbers in links start at 1. If sections 0 and 2 name the same part and section 1
    // another, section 2 gets link 1.
    if (nearest) host.SetBits(host.Bits() | sec::kInherited[slot]);
    else SetLink(host, slot, static_cast<std::uint16_t>(j + 1));
    return true;
  }
  return false;
}

void ImportHeaderFooterPart(CWpxImporter& importer, std::size_t si, std::size_t slot) {
  const std::u16string name = importer.m_importSections[si].partNames[slot];
  ResetParagraphState(importer);
  ReadPartRelationships(importer, name, kOwnerHeaderFooter);
  Part entry;
  if (!LoadPartBytes(importer, name, entry)) return;
  PartWalkState& walk = WalkState(importer);
  walk.partKind = kPartStoryFirstPass;
  walk.childHandler = HeaderFooterRootHandler;
  // The part's namespace scopes go with its tree.
  struct ScopesCut {
    // This object is declared before part, so it is destroyed after it on each way out from here,
    // and the store shrinks to its size from before the parse.
    ScopeStore& store;
    std::size_t size;
    ~ScopesCut() { store.CutBack(size); }
  } scopesCut{walk.scopes, walk.scopes.Size()};
  KeptPart part;
  part.release = ReleaseKeptPart;
  if (!ParseOptionalPart(importer, entry, &part.parser, &part.document, false)) return;
  // No root met means the root element did not suit the slot, so the part is left out without an
  // error.
  if (!(walk.walkFlags & kWalkRootMet) || !part.document) return;
  NewStory(importer);
  ResetHostParagraph(importer);
  WalkAgain(importer, part.document, HeaderFooterRootHandler, false);
  SectionRecord& host = importer.m_sections[si];
  if (EndStory(importer) && !host.slotBlocks[slot].empty()) {
    host.SetFlags(host.Flags() | sec::kBlockFlag[slot]);
    host.slotMask |= sec::kBlockFlag[slot];
    // The frames still point into the tree that part holds, so their text is imported before part
    // goes out of scope.
    ImportTextFrameStories(importer, kStoryHeaderFooterFrame, host.slotBlocks[slot]);
    // ImportTextFrameStory may have switched to the section of a frame.
    importer.m_currentImportSection = si;
  }
}
}  // namespace

void ReleaseKeptPart(KeptPart& part) noexcept {
  if (part.parser) Parsers::Parser::destroy(part.parser);
  part.parser = nullptr;
  part.document = nullptr;
  part.release = nullptr;
}

void NewStory(CWpxImporter& importer) {
  importer.m_story = std::make_unique<CStory>(&importer);
}

void DocumentRootHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  if (!IsW(importer, kEl_document)) ThrowBadInput();
  if (walk.walkFlags & kWalkRootMet) return;
  walk.walkFlags |= kWalkRootMet;
  PushHandler(importer, BodyHandler, RestoreHandler);
}

void HeaderFooterRootHandler(CWpxImporter& importer) {
  PartWalkState& walk = WalkState(importer);
  if ((walk.walkFlags & kWalkRootMet) || importer.m_storyKind != kStoryHeaderFooter) return;
  const std::int32_t slot = importer.m_headerFooterSlot;
  const bool headerSlot = slot == kEvenHeader || slot == kDefaultHeader || slot == kFirstHeader;
  // A w:hdr counts in a header slot and a w:ftr in a footer slot. Otherwise the root stays
  // unmarked and ImportHeaderFooterPart stops after the first walk.
  if (!(IsW(importer, kEl_hdr) && headerSlot) && !(IsW(importer, kEl_ftr) && !headerSlot)) return;
  walk.walkFlags |= kWalkRootMet;
  if (walk.partKind == kPartStoryFirstPass) PushHandler(importer, BlockContentChildHandler, FinishStoryBody);
  else PushHandler(importer, StoryBlockChildHandler, EndStoryContent);
}

void TextBoxRootHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  // The drawing import keeps a w:txbxContent of either WordprocessingML namespace or of the
  // 2006 drawing and extension namespaces.
  const std::int32_t ns = top.namespaceIndex;
  if (top.localIndex != kEl_txbxContent || !(IsWNamespace(ns) || ns == kNs_wp || ns == kNs_wne)) ThrowBadData();
  PartWalkState& walk = WalkState(importer);
  walk.walkFlags |= kWalkRootMet;
  if (walk.partKind == kPartStoryFirstPass) PushHandler(importer, BlockContentChildHandler, FinishStoryBody);
  else PushHandler(importer, StoryBlockChildHandler, EndStoryContent);
}

void ImportTextFrameStory(CWpxImporter& importer, CFIShape& frame) {
  // StoreFrameBlocks puts the blocks into this frame, so it has to stay set until EndStory has
  // returned.
  importer.m_textFrame = &frame;
  if (!frame.docData) MakeDocData(&importer, &frame);
  CFIShape::ComputeTextArea(&frame, importer.m_dpiX);
  if (frame.sectionIndex < importer.m_importSections.size()) importer.m_currentImportSection = frame.sectionIndex;
  UpdateAvailableTextWidth(importer);
  Parsers::Element* root = frame.textBoxContent;
  PartWalkState& walk = WalkState(importer);
  walk.partKind = kPartStoryFirstPass;
  walk.childHandler = TextBoxRootHandler;
  ClearSkipMarks(importer, *root);
  WalkDocument(importer, root, 0, true);
  UpdateAvailableTextWidth(importer);
  NewStory(importer);
  ResetHostParagraph(importer);
  WalkAgain(importer, root, TextBoxRootHandler, true);
  // Both walks are done and the tree will be released, so the frame must not keep a pointer into
  // it.
  frame.textBoxContent = nullptr;
  EndStory(importer);
  importer.m_textFrame = nullptr;
}

void ImportTextFrameStories(CWpxImporter& importer, std::int32_t storyKind,
                            const std::vector<std::shared_ptr<TBlock>>& blocks) {
  const std::int32_t savedKind = importer.m_storyKind;
  importer.m_storyKind = storyKind;
  importer.m_drawingFrame = importer.m_textFrame = nullptr;
  // Groups nest as deep as the document makes them: an explicit stack, in document order.
  std::vector<CFIShape*> frames;
  for (const auto& block : blocks) {
    if (!block) continue;
    // Pushed in reverse, so that the stack gives them back in document order: a, b, c go on as c,
    // b, a and a comes off first. Children of a group are handled alike.
    for (auto it = block->m_objects.rbegin(); it != block->m_objects.rend(); ++it) frames.push_back(it->get());
    while (!frames.empty()) {
      CFIShape* f = frames.back();
      frames.pop_back();
      if (!f) continue;
      // A group's own content is not imported, and a finished frame must not be imported twice; an
      // unfinished group is opened for its children.
      if (f->flags & (CFIShape::kStoryDone | CFIShape::kGroup)) {
        f->textBoxContent = nullptr;
        if (!(f->flags & CFIShape::kStoryDone))
          for (auto child = f->children.rbegin(); child != f->children.rend(); ++child) frames.push_back(child->get());
      } else if (f->textBoxContent) {
        ImportTextFrameStory(importer, *f);
      }
    }
  }
  importer.m_drawingFrame = importer.m_textFrame = nullptr;
  importer.m_storyKind = savedKind;
}

void ImportStoryPass(CWpxImporter& importer, std::uint32_t pass) {
  RequireIdle(importer);
  importer.m_storyKind = kStoryBody;
  MainRelationships(importer);
  PartWalkState& walk = WalkState(importer);
  if (pass == kPartStoryFirstPass) {
    Part entry;
    // A package whose main document is named but not there is a malformed file.
    if (!LoadPartBytes(importer, importer.m_knownParts[0].partName, entry)) ThrowBadInput();
    walk.partKind = kPartStoryFirstPass;
    walk.childHandler = DocumentRootHandler;
    // Kept in the importer, because the second pass comes in a later call and walks the same tree.
    KeptPart& kept = importer.m_mainPart;
    kept.release = ReleaseKeptPart;
    ParsePart(importer, entry, &kept.parser, &kept.document, false);
    // Both flags are needed: a w:document without a w:body is malformed too.
    if ((walk.walkFlags & (kWalkRootMet | kWalkBodyMet)) != (kWalkRootMet | kWalkBodyMet)) ThrowBadInput();
    return;
  }
  if (!importer.m_mainPart.document) ThrowInternalError();
  importer.m_currentImportSection = 0;
  // Positions count from 1 here, and the first section range starts there as well; EndStoryContent
  // fills in its end.
  importer.m_importSections[0].firstPosition = 1;
  UpdateAvailableTextWidth(importer);
  ResetHostParagraph(importer);
  importer.m_story->m_sectionRanges.push_back({1, 1, 0});
  importer.m_fields.Drop();
  WalkAgain(importer, importer.m_mainPart.document, DocumentRootHandler, false);
  importer.m_currentNote = CWpxImporter::kNoNote;
  EndStory(importer);
  ImportTextFrameStories(importer, kStoryBodyFrame, importer.m_bodyBlocks);
  // Released last, since text frames in the body blocks refer to elements of this tree until their
  // stories are imported.
  importer.m_mainPart.Release();
}

void EndStoryContent(CWpxImporter& importer) {
  importer.m_fields.Drop();
  // If the story is not yet ended, its last paragraph is closed first, so the end position taken
  // below covers it.
  if (!(importer.m_stateFlags & kStoryEnded)) {
    ResetHostParagraph(importer);
    AppendParagraphEnd(importer, true);
  }
  if (importer.m_storyKind == kStoryBody && !importer.m_importSections.empty()) {
    importer.m_stateFlags &= ~0x800u;
    const std::uint32_t end = importer.m_story->TextLength();
    importer.m_importSections[importer.m_currentImportSection].endPosition = end;
    importer.m_story->m_sectionEnd = end;
    if (!importer.m_story->m_sectionRanges.empty()) importer.m_story->m_sectionRanges.back().last = end;
  } else if (importer.m_storyKind == kStoryFootnote && importer.m_currentNote < importer.m_notes.size()) {
    // A note is committed here, from within its walk; the body, header, footer and text box
    // stories are ended by the function that started the walk.
    EndStory(importer);
  }
}

bool EndStory(CWpxImporter& importer) {
  // Taken before the commit, because the story is gone by the time the result is returned.
  const bool hadText = importer.m_story && importer.m_story->TextLength() != 0;
  if (hadText) CommitStory(importer);
  importer.m_stateFlags &= ~(kStoryEnded | 0x7000u);
  ResetFieldRecords(importer);
  // The story's content controls name elements of a tree that may go with it.
  StructureState& st = importer.m_structure;
  ResetContentControls(importer);
  st.sdts.clear();
  st.sdtByDepth.clear();
  st.currentSdt = nullptr;
  st.sdtDepth = 0;
  st.tables.clear();
  st.nextTable = 0;
  importer.m_story.reset();
  return hadText;
}

void CommitStory(CWpxImporter& importer) {
  CStory& story = *importer.m_story;
  story.ResolveNameRefs();
  story.m_nameRefs.clear();
  story.ConvertBookmarks();
  story.FinishPermissionRanges();
  if (!story.m_revisions.empty()) {
    story.FinishRevisionRanges(0, 0xFFFFFFFFu, 0, 0, 0);
    if (story.m_importerFlag) story.MergeRevisionRanges();
    // Equal dates would make distinct revisions one for the host. The ranges are ordered by
    // start, so none after the first that starts beyond a range's end lies within it.
    auto& revs = story.m_revisions;
    // Within an enclosing range an equal date is moved on by one. With 10 to 50, 20 to 30 and 25
    // to 28 all at date d, the first round makes the inner two d + 1, and the next makes the third
    // d + 2.
    for (std::size_t i = 0; i < revs.size(); ++i)
      for (std::size_t j = i + 1; j < revs.size() && revs[j].start <= revs[i].end; ++j)
        if (revs[j].end <= revs[i].end && revs[j].date == revs[i].date) ++revs[j].date;
  }
  story.ResolveCommentNesting();
  // Body ranges go to the main document data and text box ranges to the frame's own; notes,
  // headers and footers keep theirs in the story.
  if (importer.m_storyKind == kStoryBody) {
    if (!story.m_rangeRecords.empty()) importer.m_docData->SetRangeRecords(story.m_rangeRecords, story.m_bookmarkNames->Strings());
    story.m_rangeRecords.clear();
  } else if (importer.m_storyKind != kStoryFootnote && importer.m_storyKind != kStoryHeaderFooter) {
    const bool textBox = importer.m_storyKind == kStoryBodyFrame || importer.m_storyKind == kStoryHeaderFooterFrame;
    if (textBox && importer.m_textFrame && importer.m_textFrame->docData && !story.m_rangeRecords.empty())
      importer.m_textFrame->docData->SetRangeRecords(story.m_rangeRecords, story.m_bookmarkNames->Strings());
    story.m_rangeRecords.clear();
  }
  if (!(importer.m_stateFlags & kStoryEnded)) {
    // Text after the last paragraph end belongs to an open paragraph, which is closed before the
    // terminator is added.
    if (story.TextLength() > story.m_paragraphEnd) {
      story.m_text.push_back(u'\n');
      RecordParagraph(importer);
    }
    FlushRunFormat(importer, 2);
    story.AppendTerminator();
  }
  if (story.m_charRuns.empty() || story.m_charFormats.empty() || story.m_paraRuns.empty() ||
      story.m_paraFormats.empty())
    ThrowInternalError();
  RemoveEmptyRuns(story);
  // Measured after the terminator is in place and before Truncate or writing can alter the story,
  // as StoreFrameBlocks expects.
  const std::uint32_t storyLength = story.TextLength();
  const bool holdsFields = story.m_hasFieldMark || !story.m_fieldData.Items().empty();

  std::vector<std::shared_ptr<TBlock>> blocks;
  if (importer.m_storyKind == kStoryFootnote || importer.m_storyKind == kStoryHeaderFooter) {
    story.Truncate();
    story.WriteBlock(&blocks);
  } else {
    // The body carries its notes' data only when it still refers to one of them.
    if (importer.m_storyKind == kStoryBody && importer.m_referencedNotes != 0) {
      if (story.m_noteRefs.empty()) {
        importer.m_referencedNotes = 0;
      } else {
        story.m_noteDataInline = true;
        importer.m_inlineNoteData = true;
      }
    }
    story.WriteBlocks(&blocks);
  }
  // Field placeholders may not be wider than the space their paragraphs leave them.
  if (story.m_hasFieldMark) {
    for (const auto& b : blocks)
      if (b) ClampFieldWidths(importer, {b->m_bytes.Data(), static_cast<std::size_t>(b->m_bytes.Size())}, 1, 0x7FFFFFFF);
  }
  StoreBlocks(importer, storyLength, holdsFields, blocks);
}

void ResetParagraphState(CWpxImporter& importer) {
  importer.m_fontSelection = FontSelection{};
  importer.m_stateFlags &= ~0xE0u;
  UpdateAvailableTextWidth(importer);
  ResetHostParagraph(importer);
  ResetNumberingRuns(importer);
  // Reading styles must not restart the list numbering.
  if (!(importer.m_stateFlags & kReadingStyles)) ResetListCounters(importer);
}

void ImportHeadersAndFooters(CWpxImporter& importer) {
  RequireIdle(importer);
  importer.m_storyKind = kStoryHeaderFooter;
  auto& sections = importer.m_importSections;
  for (std::size_t si = 0; si < sections.size(); ++si) {
    importer.m_currentImportSection = si;
    SectionRecord& host = importer.m_sections[si];
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(SectionRecord::kSlots); ++slot) {
      importer.m_headerFooterSlot = slot;
      std::u16string& name = sections[si].partNames[slot];
      if (name.empty()) continue;
      if ((slot == kFirstHeader || slot == kFirstFooter) && !(sections[si].flags & kTitlePage)) {
        // A first-page part of a section without a title page is handed to the next section if
        // that names none. It can travel over several sections this way until one shows it.
        if (si + 1 < sections.size() && sections[si + 1].partNames[slot].empty())
          sections[si + 1].partNames[slot] = name;
        // Emptied so that ShareEarlierPart does not find a match in a section that imported
        // nothing for the slot.
        name.clear();
        continue;
      }
      if (si > 0 && ShareEarlierPart(importer, si, static_cast<std::size_t>(slot))) {
        host.slotMask |= sec::kBlockFlag[slot];
        continue;
      }
      ImportHeaderFooterPart(importer, si, static_cast<std::size_t>(slot));
    }
  }
  importer.m_storyKind = kStoryNone;
}

}  // namespace ql
