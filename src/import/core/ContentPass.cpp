// ContentPass.cpp - paragraphs and their text into the story.
#include "import/core/ContentPass.h"

#include <algorithm>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

constexpr std::uint32_t kSectionJustOpened = 0x800;

CStory& Story(CWpxImporter& importer) { return *importer.m_story; }

void BlockContent(CWpxImporter& importer);

// The story's single character format: the first font at 10 points.
StoryCharFormat DefaultCharFormat(CWpxImporter& importer) {
  StoryCharFormat f{};
  le::PutU16(f, 0, static_cast<std::uint16_t>(-200));
  le::PutU16(f, 8, 400);
  const std::u16string face = importer.m_fontFaces.empty() ? std::u16string(u"Times New Roman") : importer.m_fontFaces[0];
  const std::size_t n = std::min<std::size_t>(face.size(), 31);
  for (std::size_t i = 0; i < n; ++i) {
    f[18 + i] = face[i] < 0x80 ? static_cast<std::uint8_t>(face[i]) : '?';
    le::PutU16(f, 66 + 2 * i, face[i]);
  }
  return f;
}

void TextCallback(CWpxImporter& importer, const char16_t* text, std::uint32_t count) {
  AppendText(importer, text, count);
}

void EndRunText(CWpxImporter& importer) { ClearTextHandler(importer); }
void PassOverChild(CWpxImporter&) {}

void RunContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_t)) {
    PushHandler(importer, PassOverChild, EndRunText);
    WalkState(importer).textCallback = TextCallback;
  } else if (IsW(importer, kEl_tab)) {
    MarkHandled(importer);
    const char16_t tab = u'\t';
    AppendText(importer, &tab, 1);
  }
}

void InlineContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_r)) {
    PushHandler(importer, RunContent, RestoreHandler);
  } else if (IsW(importer, kEl_hyperlink) || IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo) ||
             IsW(importer, kEl_smartTag) || IsW(importer, kEl_customXml) || IsW(importer, kEl_fldSimple) ||
             IsW(importer, kEl_bdo) || IsW(importer, kEl_dir) || IsW(importer, kEl_sdt) ||
             IsW(importer, kEl_sdtContent)) {
    PushHandler(importer, InlineContent, RestoreHandler);
  }
}

void EndParagraph(CWpxImporter& importer) {
  AppendParagraphEnd(importer, false);
  importer.m_stateFlags &= ~kSectionJustOpened;
  // The body's sections end at the block element the structure pass noted for them.
  if (importer.m_storyKind == 0 && importer.m_currentImportSection + 1 < importer.m_importSections.size() &&
      importer.m_importSections[importer.m_currentImportSection].endElement == WalkState(importer).currentElement)
    EndSection(importer, false);
}

void ParagraphContent(CWpxImporter& importer) {
  if (!IsW(importer, kEl_pPr)) InlineContent(importer);
}

// Rows, cells and their containers pass their paragraphs on.
void TableContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_tr) || IsW(importer, kEl_customXml) || IsW(importer, kEl_sdt) ||
      IsW(importer, kEl_sdtContent)) {
    PushHandler(importer, TableContent, RestoreHandler);
  } else if (IsW(importer, kEl_tc)) {
    PushHandler(importer, BlockContent, RestoreHandler);
  }
}

void BlockContent(CWpxImporter& importer) {
  if (IsW(importer, kEl_p)) {
    PushHandler(importer, ParagraphContent, EndParagraph);
  } else if (IsW(importer, kEl_tbl)) {
    PushHandler(importer, TableContent, RestoreHandler);
  } else if (IsW(importer, kEl_sdt) || IsW(importer, kEl_sdtContent) || IsW(importer, kEl_customXml) ||
             IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo)) {
    PushHandler(importer, BlockContent, RestoreHandler);
  }
}

}  // namespace

void BodyContentChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_sectPr)) BlockContent(importer);
}

void StoryBlockChildHandler(CWpxImporter& importer) { BlockContent(importer); }

void AppendText(CWpxImporter& importer, const char16_t* text, std::uint32_t length) {
  if (length == 0 || (importer.m_stateFlags & kStoryEnded)) return;
  std::u16string& out = Story(importer).m_text;
  for (std::uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char16_t low = text[++i];
      // A plane's last two code points are noncharacters.
      if ((c & 0x3F) == 0x3F && low >= 0xDFFE) {
        out.push_back(u' ');
      } else {
        out.push_back(c);
        out.push_back(low);
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(u' ');
      if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    } else if (c < 0x20) {
      if (c == u'\t') out.push_back(c);
    } else if ((c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE) {
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  FlushRunFormat(importer, 0);
}

void FlushRunFormat(CWpxImporter& importer, std::uint32_t mode) {
  CStory& story = Story(importer);
  if (story.TextLength() == story.m_runEnd && !(mode == 2 && story.m_charRuns.empty())) return;
  if (importer.m_stateFlags & kStoryEnded) return;
  story.m_runEnd = story.TextLength();
  const StoryCharFormat format = DefaultCharFormat(importer);
  auto found = std::find(story.m_charFormats.begin(), story.m_charFormats.end(), format);
  if (found == story.m_charFormats.end()) {
    story.m_charFormats.push_back(format);
    found = story.m_charFormats.end() - 1;
  }
  CharacterRun run;
  run.SetFormat(static_cast<std::uint16_t>(found - story.m_charFormats.begin() + 1));
  run.SetColour(CharacterRun::kAutoColour);
  le::PutU32(run.tail, CharacterRun::kHighlight, CharacterRun::kNoHighlight);
  le::PutU16(run.tail, CharacterRun::kExt + 13, 100);  // scale
  story.AppendCharRun(run);
}

void ResetHostParagraph(CWpxImporter& importer) {
  StoryParaFormat& p = importer.m_hostParagraph;
  p.fill(0);
  le::PutU16(p, 12, 100);     // line spacing
  le::PutU16(p, 14, 0x220);   // border flags
  le::PutU16(p, 16, 15);      // border width
  ResetParagraphFormatExt(p);
  for (std::size_t k = 0; k < 14; ++k) {
    p[52 + 4 * k + 1] = 1;
    le::PutU16(p, 52 + 4 * k + 2, 32767);
  }
}

void RecordParagraph(CWpxImporter& importer) {
  Story(importer).AppendParagraph(ParagraphRun{}, importer.m_hostParagraph);
}

void AppendParagraphEnd(CWpxImporter& importer, bool storyEnd) {
  if (importer.m_stateFlags & kStoryEnded) return;
  CStory& story = Story(importer);
  if (storyEnd) {
    FlushRunFormat(importer, 2);
    story.m_text.push_back(u'\0');
    RecordParagraph(importer);
    importer.m_stateFlags |= kStoryEnded;
  } else {
    story.m_text.push_back(u'\n');
    FlushRunFormat(importer, 0);
    RecordParagraph(importer);
  }
  importer.m_stateFlags &= ~0xE0u;
  ResetHostParagraph(importer);
}

void EndSection(CWpxImporter& importer, bool last) {
  CStory& story = Story(importer);
  importer.m_stateFlags &= ~kSectionJustOpened;
  const std::uint32_t end = story.TextLength();
  importer.m_importSections[importer.m_currentImportSection].endPosition = end;
  story.m_sectionEnd = end;
  if (!story.m_sectionRanges.empty()) story.m_sectionRanges.back().last = end;
  if (last || importer.m_currentImportSection + 1 >= importer.m_importSections.size()) return;
  ImportSection& next = importer.m_importSections[++importer.m_currentImportSection];
  next.firstPosition = end + 1;
  story.m_sectionRanges.push_back({next.number, end + 1, 0});
}

}  // namespace ql
