// TocFields.cpp - table-of-contents ranges, their switches and the entry bookmark renames.
#include "import/core/TocFields.h"

#include <string>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldInstructions.h"
#include "import/core/TextFlow.h"

namespace ql {
namespace {

// Turns a TOC field of the main story into a record of text range, heading levels, options and
// optional title, and renames the bookmarks its entries link to. NoteParagraphStart runs as
// paragraphs begin and keeps the record of the preceding one, from which BeginTocField may take a
// title. Between BeginTocField and EndTocField the kTocOpen bit is set; the renaming, the button
// text and the entry counting work only while it is. The generated names combine the importer's
// table counter with its paragraph counter.
constexpr std::int32_t kStoryBody = 0;
constexpr std::uint16_t kHyperlinkedEntries = 0x1, kPageNumbers = 0x2, kRightAlignedNumbers = 0x4;

// Settings offsets: the record's bytes from +8 on.
constexpr std::size_t kOne = 0, kSixty = 6, kNumber = 13, kFirstLevel = 15, kLastLevel = 16, kOptions = 17;

bool IsVisible(char16_t c) { return !((c <= 0x1E && c != u'\t' && c != 0x0B) || (c >= 0xFDD0 && c <= 0xFDEF)); }

// "1-3": first and last level; any other form gives back 1 and 9.
void ReadLevels(TocFieldRecord& record, const std::u16string& arg) {
  // One index runs through the whole argument. "2-4" gives 2 and 4; "3-1" and a lone "2" leave
  // last at 0 and fall back to 1 and 9. A level is a single digit, so "1-12" reads as 1 to 1 and
  // the rest is ignored.
  std::size_t i = 0;
  const auto blanks = [&] {
    while (i < arg.size() && arg[i] >= 0x1 && arg[i] <= 0x20) ++i;
  };
  // Consumes a character only when it matches; 0 means no digit was found and the index stays
  // where it was.
  const auto digit = [&](char16_t lowest) {
    return i < arg.size() && arg[i] >= lowest && arg[i] <= u'9' ? static_cast<std::uint8_t>(arg[i++] - u'0') : 0;
  };
  blanks();
  const std::uint8_t first = digit(u'1');
  std::uint8_t last = 0;
  if (first) {
    blanks();
    if (i < arg.size() && arg[i] == u'-') {
      ++i;
      blanks();
      last = digit(u'1');
      if (last < first) last = 0;
    }
  }
  record.settings[kFirstLevel] = first && last ? first : 1;
  record.settings[kLastLevel] = first && last ? last : 9;
}

}  // namespace

bool ParseTocSwitches(TocFieldRecord& record, std::u16string_view text) {
  record.settings[kFirstLevel] = 1;
  record.settings[kLastLevel] = 9;
  std::uint16_t options = kPageNumbers | kRightAlignedNumbers;
  std::size_t pos = 0;
  std::u16string name, arg;
  while (ReadSwitchName(text, pos, name) == 1) {
    // Setting bit 0x20 folds ASCII capitals, so \O and \o take the same case.
    switch (name[0] | 0x20) {
      case u'c':
        ReadArgument(text, pos, arg);
        return false;  // a table of figures
      case u'h': options |= kHyperlinkedEntries; break;
      case u'n':
        // Only a bare \n drops the page numbers; with an argument the options stay as they are.
        if (!ReadArgument(text, pos, arg)) options &= ~(kPageNumbers | kRightAlignedNumbers);
        break;
      case u'o':
        if (ReadArgument(text, pos, arg)) ReadLevels(record, arg);
        break;
      case u'p':
        // A separator other than a tab ends right alignment, while page numbers stay on.
        if (ReadArgument(text, pos, arg) && arg[0] != u'\t') options &= ~kRightAlignedNumbers;
        break;
      case u'u': case u'w': case u'x': case u'z': break;
      default: ReadArgument(text, pos, arg); break;
    }
  }
  le::PutU16(record.settings, kOptions, options);
  return true;
}

void BeginTocField(CWpxImporter& importer, std::u16string_view arguments) {
  // At depth 1 the TOC field is itself the outermost one; a nested field leaves no record.
  if (importer.m_storyKind != kStoryBody || importer.m_fields.depth != 1) return;
  TocFieldRecord record;
  if (!ParseTocSwitches(record, arguments)) {
    importer.m_stateFlags &= ~kTocOpen;
    return;
  }
  CStory& story = *importer.m_story;
  const std::uint32_t length = story.TextLength();
  record.start = record.end = length;
  le::PutU16(record.settings, kOne, 1);
  record.settings[kSixty] = 60;
  // The incremented counter is stored in the record, and EndTocField compares the two before it
  // touches the last record.
  le::PutU16(record.settings, kNumber, ++importer.m_tocCounter);
  const TocParagraphRecord& previous = importer.m_previousParagraph;
  // The heading must end exactly where the field begins and start at the story's start or just
  // after a line feed. With a heading from 40 to 52 and a text length of 52, the range starts at
  // 40 instead of 52.
  if (previous.builtin == kTocHeadingStyle && previous.end == length && previous.start <= length &&
      (previous.start == 0 || story.m_text[previous.start - 1] == u'\n')) {
    std::u16string title;
    for (std::uint32_t i = previous.start; i < previous.end; ++i)
      if (IsVisible(story.m_text[i]) && story.m_text[i] != u'\n') title.push_back(story.m_text[i]);
    if (!title.empty()) {
      record.start = previous.start;
      record.titleId = story.m_texts->Add(title);
    }
  }
  importer.m_tocParagraph = 1;
  importer.m_stateFlags |= kTocTabClipping | kTocOpen;
  story.ResolveNameRefs();
  story.m_tocFields.push_back(record);
}

void EndTocField(CWpxImporter& importer) {
  CStory& story = *importer.m_story;
  if ((importer.m_stateFlags & kTocOpen) && !story.m_tocFields.empty()) {
    TocFieldRecord& record = story.m_tocFields.back();
    if (le::U16(record.settings, kNumber) == importer.m_tocCounter) {
      record.end = story.TextLength();
      // An untitled table that added no text is removed; one with a title stays even when it has
      // no entries.
      if (record.end <= record.start && record.titleId == 0) story.m_tocFields.pop_back();
    }
  }
  importer.m_stateFlags &= ~(kTocTabClipping | kTocOpen);
}

void TocBookmarkName(CWpxImporter& importer, std::u16string& anchor) {
  if (!(importer.m_stateFlags & kTocOpen)) return;
  // Table 1, paragraph 3 gives 65536 + 3, so the name is TOC_65539. Links within one paragraph
  // share a name.
  const std::uint32_t number = (std::uint32_t(importer.m_tocCounter & 0xFFFF) << 16) + (importer.m_tocParagraph & 0xFFFF);
  std::u16string name = u"TOC_";
  for (char c : std::to_string(number)) name.push_back(static_cast<char16_t>(c));
  CStory& story = *importer.m_story;
  bool renamed = false;
  if (const std::uint32_t index = importer.m_bookmarkNames.Find(anchor)) {
    if (NamedRange* r = story.m_namedRangeIndex.ByName(story.m_namedRanges, index, NamedRange::kTocWaiting)) {
      r->flags &= ~NamedRange::kTocWaiting;
      r->flags2 |= NamedRange::kNamedByReference;
      story.m_namedRangeIndex.Rename(story.m_namedRanges, *r, importer.m_bookmarkNames.Add(name));
      renamed = true;
    }
  }
  // No waiting bookmark was found under this name, so the old and new names are queued as a pair
  // on the story.
  if (!renamed) story.m_nameRefs.push_back({story.m_texts->Add(anchor), story.m_texts->Add(name)});
  anchor = name;
}

void ReadGotoButtonText(CWpxImporter& importer, std::u16string_view arguments) {
  if (!(importer.m_stateFlags & kTocOpen)) return;
  std::size_t pos = 0;
  std::u16string arg;
  ReadArgument(arguments, pos, arg);
  // The first argument is read only to step past it; the second overwrites it and is the text
  // shown.
  if (ReadArgument(arguments, pos, arg)) AppendText(importer, arg.data(), static_cast<std::uint32_t>(arg.size()));
}

void NoteParagraphStart(CWpxImporter& importer) {
  if (importer.m_storyKind != kStoryBody) return;
  const std::uint32_t length = importer.m_story->TextLength();
  // The previous record must be filled before the current one is reset, since it takes its start
  // from there. Its end is the present text length, which BeginTocField compares with its own.
  importer.m_previousParagraph = {importer.m_currentParagraph.start, length, importer.m_paragraphBuiltinIndex};
  importer.m_currentParagraph = {length, length, -1};
  if (importer.m_stateFlags & kTocOpen) ++importer.m_tocParagraph;
}

}  // namespace ql
