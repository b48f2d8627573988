// NotesPart.cpp - "/word/footnotes.xml": the separator and continuation separator that the
// settings name, then every host note in note order, its own block (or, without data, a
// block holding only its reference mark) written by the story writer as a note story.
#include "export/core/CWpxExporter.h"
#include "export/drawing/Objects.h"
#include "export/core/DocumentParts.h"
#include "export/core/StoryRoot.h"

#include <algorithm>
#include <cstring>

#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;

// Offsets in the empty block once the one reference character stands in it.
constexpr std::size_t kTextAt = 4;
constexpr std::size_t kCharRunLengthAt = 28 + 2 + 4;
constexpr std::size_t kCharFormatAt = 48 + 2;
constexpr std::size_t kParaRunLastAt = 102 + 2;
constexpr std::size_t kCharFormatExtAt = 166 + 2;

CWpxDomNode* Note(CWpxDomNode* root, std::int32_t id, const char16_t* type) {
  CWpxDomNode* footnote = Add(root, kEl_footnote);
  if (type) Set(footnote, kAttr_type, type);
  if (footnote && footnote->Element())
    SetAttributeInt(*footnote->Element(), static_cast<std::uint32_t>(kAttr_id), id, u"w", 1);
  return footnote;
}

void Separator(CWpxDomNode* root, std::int32_t id, const char16_t* type, std::int32_t mark) {
  CWpxDomNode* p = Add(Note(root, id, type), kEl_p);
  CWpxDomNode* spacing = Add(Add(p, kEl_pPr), kEl_spacing);
  Set(spacing, kAttr_after, u"0");
  Set(spacing, kAttr_line, u"240");
  Set(spacing, kAttr_lineRule, u"auto");
  Add(Add(p, kEl_r), mark);
}

}  // namespace

std::int16_t StepNoteNumberHeight(std::int16_t height) {
  if (height < -240) return -240;
  if (height <= -201) return -200;
  if (height <= -181) return -180;
  return -160;
}

std::vector<std::uint8_t> CWpxExporter::PrepareNoteBlock(std::span<const std::uint8_t> block) {
  return std::vector<std::uint8_t>(block.begin(), block.end());
}

std::vector<std::uint8_t> CWpxExporter::MakeNoteReferenceBlock() {
  std::vector<std::uint8_t> b(blk::kEmptyBlock.begin(), blk::kEmptyBlock.end());
  b.insert(b.begin() + kTextAt, {static_cast<std::uint8_t>(blk::kNoteReference), static_cast<std::uint8_t>(blk::kNoteReference >> 8)});
  const std::span<std::uint8_t> bytes(b);
  le::PutU32(bytes, 0, blk::kHeadUtf16 | 1);
  le::PutU16(bytes, kCharRunLengthAt, 1);
  le::PutU16(bytes, kParaRunLastAt, 2);
  // The mark takes the note text's character format, or the note number's one size smaller.
  const ExportStyleRecord* style = StyleRecord(m_root->m_fnTextStyle);
  const bool fallback = style == nullptr;
  if (fallback) style = StyleRecord(m_root->m_fnNumberStyle);
  if (style != nullptr && style->host.size() >= hoststyle::kFont + blk::kCharFormatSize + blk::kCharFormatExtSize) {
    std::memcpy(b.data() + kCharFormatAt, style->host.data() + hoststyle::kFont, blk::kCharFormatSize);
    std::memcpy(b.data() + kCharFormatExtAt, style->host.data() + hoststyle::kFont + blk::kCharFormatSize,
                blk::kCharFormatExtSize);
    if (fallback)
      le::PutU16(bytes, kCharFormatAt,
                 static_cast<std::uint16_t>(StepNoteNumberHeight(static_cast<std::int16_t>(le::U16(bytes, kCharFormatAt)))));
  }
  return b;
}

void CWpxExporter::WriteFootnotes() {
  if (m_notes.empty()) return;
  if (!m_package) ThrowInternalError();
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = AddPartWithRelationship(u"/word/footnotes.xml", kCt_footnotesXml, &rel);
  if (tree == nullptr) ThrowInternalError();
  CreateStoryRoot(*tree, kEl_footnotes);
  Separator(tree, -1, u"separator", kEl_separator);
  Separator(tree, 0, u"continuationSeparator", kEl_continuationSeparator);
  m_storyKind = kNoteStory;
  m_tree = tree;
  for (std::size_t i = 0; i < m_notes.size(); ++i) {
    CWpxDomNode* footnote = Note(tree, static_cast<std::int32_t>(i + 1), nullptr);
    std::vector<std::uint8_t> copy = m_notes[i].data.empty() ? MakeNoteReferenceBlock() : PrepareNoteBlock(m_notes[i].data);
    TextBlockView view;
    view.Parse(copy, TextBlockView::kSanitize);
    view.m_number = 1;
    view.m_isLast = true;
    // Reading the block turned its own U+FDD1 into U+FDD0: the mark comes from here.
    m_noteMarkPending = true;
    exp::BeginObjectStory(*this, m_notes[i].data.data());
    WriteStory(footnote, {&view}, 1, 0, 0);
    m_noteMarkPending = false;
  }
  m_tree = nullptr;
  m_storyKind = kMainStory;
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
