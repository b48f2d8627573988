// TextFlow.cpp - characters, runs, paragraph ends and sections into the story.
#include "import/core/TextFlow.h"

#include <algorithm>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/FontSelection.h"
#include "import/core/RevisionMarks.h"
#include "import/drawing/CFIShape.h"
#include "import/parts/DocumentParts.h"

namespace ql {
namespace {

constexpr std::uint32_t kSectionJustOpened = 0x800;
constexpr std::uint32_t kUnequalColumns = 0x2000000;
constexpr std::uint32_t kMarkRevision = 0x200;  // paragraph state

CStory& Story(CWpxImporter& importer) { return *importer.m_story; }

// Underline kinds: "double" 10, "single" 12, "thick" 13, "words" 17.
std::uint8_t HostUnderline(std::uint32_t kind) {
  switch (kind) {
    case 10: return 2;
    case 12: case 13: return 1;
    case 17: return 5;
    default: return 0;
  }
}

// Per mille of colour in the percentage patterns, by pattern index (0: not one).
std::uint32_t PatternPerMille(std::uint32_t pattern) {
  static constexpr std::uint16_t kMix[] = {0,   0,   0,   0,   0,   0,   100, 125, 150, 200, 250, 300, 350, 375, 400,
                                           450, 50,  500, 550, 600, 625, 650, 700, 750, 800, 850, 875, 900, 950};
  return pattern < std::size(kMix) ? kMix[pattern] : 0;
}

void PushCleaned(CWpxImporter& importer, std::u16string& out, char16_t c) {
  SelectFontForChar(importer, c);
  out.push_back(c);
}

// Characters below U+0080 that need no cleaning: they all take the ascii slot (or the
// complex-script one in a right-to-left run) and no script, code page or glyph rule looks
// at which one it is, so the font selection treats them all alike.
bool IsPlainAscii(char16_t c) { return (c >= 0x20 && c < 0x80) || c == u'\t'; }

// What of a selection a later choice and the runs depend on: all but the slots the last
// character took, which no later choice reads.
bool SameChoice(const FontSelection& a, const FontSelection& b) {
  return a.font == b.font && a.codePage == b.codePage && a.signature == b.signature && a.language == b.language &&
         a.charset == b.charset && a.fontCharset == b.fontCharset;
}

// The font selection of one text, made for a plain ASCII character once for a stretch of
// them. It is settled when a plain ASCII character's choice changed nothing and no one-off
// glyph probe took part: with the format untouched every further plain ASCII character would
// make the same choice from the same state, the settled one, and change nothing either.
struct TextChoice {
  bool settled = false;
  FontSelection ascii;  // what a plain ASCII character chooses while settled

  void PushPlainAscii(CWpxImporter& importer, std::u16string& out, char16_t c) {
    const bool probe = (importer.m_characterFormat.flags & kProbeGlyphs) != 0;
    const FontSelection before = importer.m_fontSelection;
    PushCleaned(importer, out, c);
    settled = !probe && SameChoice(importer.m_fontSelection, before);
    ascii = importer.m_fontSelection;
  }
  // Any other character. The choice stays settled when this one's changed nothing either: no
  // run was closed and the state is what it was (a settled choice has no probe pending), so a
  // plain ASCII character would still choose as before.
  void PushOther(CWpxImporter& importer, std::u16string& out, char16_t c) {
    const FontSelection before = importer.m_fontSelection;
    PushCleaned(importer, out, c);
    settled = settled && SameChoice(importer.m_fontSelection, before);
  }
  // Plain ASCII characters once settled: they only take the slots a choice for them gives.
  void AppendSettled(CWpxImporter& importer, std::u16string& out, const char16_t* text, std::uint32_t n) const {
    out.append(text, n);
    importer.m_fontSelection = ascii;
  }
};

// Written into f in place: the format is made at every run, and a copy of it would read its
// bytes back at once through wide loads that wait for the narrow stores just made.
void HostCharFormat(CWpxImporter& importer, StoryCharFormat& f) {
  const CharacterFormat& cf = importer.m_characterFormat;
  const FontSelection& sel = importer.m_fontSelection;
  const bool complex = (cf.flags & (chr::kRtl | chr::kCs)) != 0;
  // A height the host's 16-bit field cannot hold is limited to it.
  const std::uint32_t size = std::min<std::uint32_t>(complex ? cf.sizeCs : cf.size, 3276);
  const bool bold = (cf.flags & (complex ? chr::kBoldCs : chr::kBold)) != 0;
  const bool italic = (cf.flags & (complex ? chr::kItalicCs : chr::kItalic)) != 0;
  const auto& fonts = importer.m_fontFaces;
  const FontRecord* font = sel.font < fonts.size() ? &fonts[sel.font] : fonts.empty() ? nullptr : &fonts[0];
  // The run starts from its font's host entry: face, charset, pitch and family.
  if (font)
    f = font->head;
  else
    f = FontRecord(u"Times New Roman").head;
  // A font without a charset of its own takes the one chosen for its characters; the Mac
  // charset is not one the host knows.
  std::uint8_t charset = f[FontRecord::kCharset];
  if (charset == 0 && sel.charset < 254) charset = sel.charset;
  if (charset == 77) charset = 0;
  f[FontRecord::kCharset] = charset;
  le::PutU16(f, FontRecord::kHeight, static_cast<std::uint16_t>(-static_cast<std::int32_t>(size * 10)));
  le::PutU16(f, FontRecord::kWeight, bold ? 700 : 400);
  f[FontRecord::kItalic] = italic ? 1 : 0;
  f[FontRecord::kUnderline] = HostUnderline(cf.underline);
  f[FontRecord::kStrikeOut] = (cf.flags & (chr::kStrike | chr::kDoubleStrike)) ? 1 : 0;
}

// The host number of a 1-based style; 0 for none.
std::uint16_t HostStyleNumber(const CWpxImporter& importer, std::uint32_t style) {
  return style >= 1 && style <= importer.m_styles.size() ? static_cast<std::uint16_t>(importer.m_styles[style - 1].hostNumber) : 0;
}

std::uint32_t Luminance(std::uint32_t c) {
  const std::uint64_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return static_cast<std::uint32_t>((5036060 * r + 9886846 * g + 1920103 * b) >> 24);
}

// A page field's record was complete at once; text after it that is still the field's
// continues the last run's record, so that its runs stay one.
void ResumeLastRunField(CWpxImporter& importer) {
  CStory& story = Story(importer);
  FieldRecordState& record = importer.m_fieldRecord;
  if (record.id != 0 || story.m_charRuns.empty()) return;
  const CharacterRun& last = story.m_charRuns.back();
  if (last.FieldId() == 0 || last.start + last.length != story.TextLength() + 1) return;
  record.id = last.FieldId();
  record.subkind = last.tail[CharacterRun::kFieldByte];
  record.kind = last.tail[CharacterRun::kFieldKind];
  record.runFlags = last.tail[CharacterRun::kExt + 2];
  record.runData = le::U32(last.tail, CharacterRun::kExt + 6);
  record.runField = last.tail[CharacterRun::kExt + 10];
  const std::size_t before = story.m_charRuns.size();
  FlushRunFormat(importer, 2);
  record.ClearCurrent();
  importer.m_fieldState = 0;
  auto& runs = story.m_charRuns;
  if (runs.size() != before && runs.size() >= 2 && runs.back().FieldId() != 0 &&
      runs[runs.size() - 2].FieldId() == runs.back().FieldId()) {
    CharacterRun& first = runs[runs.size() - 2];
    const CharacterRun second = runs.back();
    const std::uint16_t released = first.Format();
    first.length += second.length;
    first.tail = second.tail;
    runs.pop_back();
    if (released != second.Format()) {
      bool used = false;
      for (const CharacterRun& r : runs) used = used || r.Format() == released;
      if (!used) story.RemoveCharFormat(released);
    }
  }
}

}  // namespace

bool IsTextAccepted(CWpxImporter& importer) {
  if (importer.m_characterFormat.flags & chr::kVanish) return false;
  FieldEntry* field = importer.m_fields.depth != 0 ? importer.m_fields.top : nullptr;
  if (!field) return true;
  // Field instructions never reach the story, nor the result of a field whose result is
  // suppressed.
  if (field->state < FieldEntry::kResult) return false;
  if (field->flags & FieldEntry::kPageField) {
    field->flags &= ~FieldEntry::kPageField;
    ResumeLastRunField(importer);
  }
  return !(field->flags & kFieldResultSuppressed);
}

void AppendText(CWpxImporter& importer, const char16_t* text, std::uint32_t length) {
  if (length == 0 || (importer.m_stateFlags & kStoryEnded) || !IsTextAccepted(importer)) return;
  EmitPendingFieldMark(importer);
  std::u16string& out = Story(importer).m_text;
  TextChoice choice;
  for (std::uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (IsPlainAscii(c)) {
      if (!choice.settled) {
        choice.PushPlainAscii(importer, out, c);
        continue;
      }
      std::uint32_t end = i + 1;
      while (end < length && IsPlainAscii(text[end])) ++end;
      choice.AppendSettled(importer, out, text + i, end - i);
      i = end - 1;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char16_t low = text[++i];
      // A plane's last two code points are noncharacters.
      if ((c & 0x3F) == 0x3F && low >= 0xDFFE) {
        choice.PushOther(importer, out, u' ');
      } else {
        choice.PushOther(importer, out, c);
        out.push_back(low);
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      choice.PushOther(importer, out, u' ');
      if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    } else if ((c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE) {
      choice.PushOther(importer, out, u' ');
    } else if (c >= 0x20) {  // controls other than TAB are dropped
      choice.PushOther(importer, out, c);
    }
  }
  FlushRunFormat(importer, 0);
}

void InsertCharacter(CWpxImporter& importer, char16_t ch) {
  if ((importer.m_stateFlags & kStoryEnded) || !IsTextAccepted(importer)) return;
  EmitPendingFieldMark(importer);
  Story(importer).m_text.push_back(ch);
  FlushRunFormat(importer, 0);
}

bool AppendObjectAnchor(CWpxImporter& importer) {
  if ((importer.m_stateFlags & kStoryEnded) || !IsTextAccepted(importer)) return false;
  EmitPendingFieldMark(importer);
  CStory& story = Story(importer);
  story.m_text.push_back(blk::kAnchorFirst);
  ++story.m_anchorCount;
  FlushRunFormat(importer, 0);
  return true;
}

std::uint32_t ShadingColor(CWpxImporter& importer, const ShadingRecord& s, std::uint32_t fallback) {
  std::uint32_t fill = ResolveThemeColor(importer, s.themeFill);
  if (fill == kColorAuto) fill = s.fill;
  std::uint32_t color = ResolveThemeColor(importer, s.themeColor);
  if (color == kColorAuto) color = s.color;
  if (color == kColorAuto) color = 0;  // the default text colour, black
  const bool fillSet = fill != kColorAuto;
  constexpr std::uint32_t kSolid = 30;  // "clear", "nil" and the stripes show the fill
  if (s.pattern == 0xFFFFFFFFu) return fallback;
  if (s.pattern == kSolid) return color;
  if (const std::uint32_t p = PatternPerMille(s.pattern)) {
    const std::uint32_t base = fillSet ? fill : 0x00FFFFFF;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const std::uint32_t a = (base >> shift) & 0xFF, b = (color >> shift) & 0xFF;
      out |= ((a * (1000 - p) + b * p) / 1000) << shift;
    }
    return out;
  }
  return fillSet ? fill : fallback;
}

void BuildHostRun(CWpxImporter& importer, StoryCharFormat& font, CharacterRun& run) {
  const CharacterFormat& cf = importer.m_characterFormat;
  const bool readingStyles = (importer.m_stateFlags & kReadingStyles) != 0;
  run = CharacterRun{};
  HostCharFormat(importer, font);
  const std::uint32_t language = importer.m_fontSelection.language;
  if (language != 0 && language != kLanguageNotSet && language <= 65534)
    le::PutU16(run.tail, CharacterRun::kExt + 4, static_cast<std::uint16_t>(language));
  if (cf.position != 0) {
    const std::int64_t twips = std::clamp<std::int64_t>(std::int64_t(cf.position) * 10, -960, 960);
    le::PutU16(run.tail, CharacterRun::kPosition, static_cast<std::uint16_t>(twips));
  }
  std::uint32_t color = cf.color;
  if (color == kColorAuto) color = ResolveThemeColor(importer, cf.themeColor);
  if (color == kColorAuto) color = kHostAutoColor;
  std::uint32_t background = cf.highlight;
  if (background == kColorAuto) {
    background = ShadingColor(importer, cf.shading, kHostNoBackground);
    // Automatic text on a dark background is written white, to stay readable.
    if (background != kHostNoBackground && color == kHostAutoColor && !readingStyles && Luminance(background) <= 60)
      color = 0x00FFFFFF;
  }
  run.SetColour(color);
  le::PutU32(run.tail, CharacterRun::kHighlight, background);
  le::PutU16(run.tail, CharacterRun::kExt + 13, static_cast<std::uint16_t>(std::min<std::uint32_t>(cf.scale, 600)));
  le::PutU16(run.tail, CharacterRun::kExt + 15, static_cast<std::uint16_t>(cf.spacing));
  std::uint8_t flags = 0;
  if (cf.vertAlign == 1) flags |= 0x2;
  if (cf.vertAlign == 2) flags |= 0x1;
  if (cf.flags & chr::kCaps) flags |= 0x10;
  else if (cf.flags & chr::kSmallCaps) flags |= 0x20;
  run.tail[CharacterRun::kExt + 17] = flags;
  if (!(importer.m_stateFlags & kStylesUnavailable)) {
    std::uint16_t style = HostStyleNumber(importer, cf.style);
    if (cf.style == 0) style = HostStyleNumber(importer, CurrentParagraphStyle(importer));
    le::PutU16(run.tail, CharacterRun::kExt, style);
  }
}

void FlushRunFormat(CWpxImporter& importer, std::uint32_t mode) {
  CStory& story = Story(importer);
  const FieldRecordState& record = importer.m_fieldRecord;
  if (story.TextLength() == story.m_runEnd &&
      !(mode == 2 && (record.id != 0 || (story.TextLength() == 0 && story.m_charRuns.empty()))))
    return;
  if (importer.m_stateFlags & kStoryEnded) return;
  const std::uint32_t runStart = story.m_runEnd;
  story.m_runEnd = story.TextLength();
  const bool readingStyles = (importer.m_stateFlags & kReadingStyles) != 0;
  CharacterRun run;
  StoryCharFormat format;
  BuildHostRun(importer, format, run);
  if (mode == 4) run.tail[CharacterRun::kExt + 17] |= 0x80;  // a note reference
  if (mode == 3) {
    le::PutU16(run.tail, CharacterRun::kExt + 11, static_cast<std::uint16_t>(std::min<std::uint32_t>(record.displayWidth, 0xFFFF)));
    story.m_hasFieldMark = true;
  }
  if (record.id != 0) {
    run.SetFieldId(static_cast<std::uint16_t>(record.id));
    run.tail[CharacterRun::kFieldByte] = record.subkind;
    run.tail[CharacterRun::kFieldKind] = record.kind;
    std::uint8_t flags = record.runFlags;
    if (record.kind == kHostFieldBookmark && (importer.m_stateFlags & kTocOpen)) flags |= 0x8;
    if ((importer.m_characterFormat.flags & chr::kNoProof) || (importer.m_fieldState & FieldRecordState::kRunFlag))
      flags |= 0x1;
    run.tail[CharacterRun::kExt + 2] = flags;
    le::PutU32(run.tail, CharacterRun::kExt + 6, record.runData);
    run.tail[CharacterRun::kExt + 10] = record.runField;
  }
  if (const std::uint16_t number = story.CharFormatNumber(format, !readingStyles)) run.SetFormat(number);
  if (!readingStyles) {
    story.AppendCharRun(run);
    AddRunRevisions(importer, runStart, story.m_runEnd);
  }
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

std::uint32_t CurrentParagraphStyle(const CWpxImporter& importer) {
  return importer.m_paragraphFormat.style != 0 ? importer.m_paragraphFormat.style : importer.m_defaultParagraphStyle;
}

void RecordParagraph(CWpxImporter& importer) {
  ParagraphRun run;
  if (!(importer.m_stateFlags & kStylesUnavailable))
    le::PutU16(run.ext, 0, HostStyleNumber(importer, CurrentParagraphStyle(importer)));
  Story(importer).AppendParagraph(run, importer.m_hostParagraph);
}

void AppendParagraphEnd(CWpxImporter& importer, bool storyEnd) {
  if (importer.m_stateFlags & kStoryEnded) return;
  CStory& story = Story(importer);
  if (storyEnd) {
    if (importer.m_storyKind == 1) {
      // A note's text begins after its own reference mark and the character behind it.
      FlushRunFormat(importer, 0);
      if (story.TextLength() != 0 && story.m_noteMark > 1)
        story.DeleteRange(1, std::min(story.TextLength(), story.m_noteMark), 3, 0);
    }
    FlushRunFormat(importer, 2);
    story.m_text.push_back(u'\0');
    RecordParagraph(importer);
    importer.m_stateFlags |= kStoryEnded;
  } else {
    EmitPendingFieldMark(importer);
    story.m_text.push_back(u'\n');
    FlushRunFormat(importer, 0);
    RecordParagraph(importer);
  }
  importer.m_stateFlags &= ~0xE0u;
  importer.m_paragraphState &= ~kMarkRevision;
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
  UpdateAvailableTextWidth(importer);
  story.m_sectionRanges.push_back({next.number, end + 1, 0});
}

void UpdateAvailableTextWidth(CWpxImporter& importer) {
  importer.m_stateFlags &= ~kUnequalColumns;
  const ImportSection* s = importer.m_currentImportSection < importer.m_importSections.size()
                               ? &importer.m_importSections[importer.m_currentImportSection]
                               : nullptr;
  std::int64_t w = 0;
  if (s) {
    w = std::int64_t(s->pageWidth) - s->left - s->right;
  } else {
    const CDocData& d = *importer.m_docData;
    w = std::int64_t(d.m_pageWidth) - d.m_leftMargin - d.m_rightMargin;
  }
  w = std::max<std::int64_t>(w, 0);
  // One of n equal columns: the width less the n-1 gaps, shared out.
  const auto equalColumns = [&](std::int64_t n, std::int64_t spacing) {
    return std::max<std::int64_t>((w - (n - 1) * spacing) / n, 0);
  };
  const std::int32_t kind = importer.m_storyKind;
  std::int64_t result = w;
  const bool body = kind == 0 || kind == 5 || (kind == 1 && s && s->footnoteColumns == 0);
  if (s && body && s->columnCount > 1) {
    if (!(s->flags & ImportSection::kEqualColumns)) {
      importer.m_stateFlags |= kUnequalColumns;
      result = std::max<std::int64_t>(s->columnWidths[0], 0);
    } else {
      result = equalColumns(s->columnCount, s->columnSpacings[0]);
    }
  } else if (s && kind == 1 && s->footnoteColumns > 1) {
    result = equalColumns(s->footnoteColumns, s->columnCount > 0 ? s->columnSpacings[0] : 0);
  } else if (kind == 6 || kind == 7) {
    // The frame's inner width, which the drawing import computes before its story is read.
    const CFIShape* frame = importer.m_textFrame;
    result = frame ? std::max<std::int64_t>(static_cast<std::int32_t>(frame->textArea[0]), 0) : 0;
  }
  importer.m_availableWidth = static_cast<std::int32_t>(std::min<std::int64_t>(result, 0x7FFFFFFF));
}

}  // namespace ql
