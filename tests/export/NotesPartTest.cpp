// NotesPartTest.cpp - the footnotes part: its separators, one note per host note in note
// order with the note's own text, the reference-only block of a note without data, and the
// size of a reference in the note-number style.
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "export/core/DocumentParts.h"

namespace ql::test {
namespace {

// A block of text whose notes are (start, end, the note's own text; empty: no data). As
// every range of a block, start counts the characters before the reference and end is its
// last character.
struct NoteSpec {
  std::uint32_t start, end;
  std::u16string text;
};

StreamSpec WithNotes(const std::u16string& text, const std::vector<NoteSpec>& notes) {
  StreamSpec s;
  Bytes records;
  for (const NoteSpec& n : notes) {
    Bytes data;
    if (!n.text.empty()) data = BlockBuilder(n.text).Build();
    Bytes r(43, 0);
    ::test::Put32(r, 0, n.start);
    ::test::Put32(r, 4, n.end);
    ::test::Put32(r, 23, static_cast<std::uint32_t>(data.size()));
    records.insert(records.end(), r.begin(), r.end());
    records.insert(records.end(), data.begin(), data.end());
  }
  s.blocks.push_back(BlockBuilder(text)
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}))
                         .Counted(S::kNoteData, static_cast<std::uint32_t>(notes.size()), records)
                         .Build());
  s.sections.emplace_back();
  return s;
}

// The w:footnote element of an id, empty when there is none.
std::string Footnote(const std::string& part, const std::string& id) {
  const std::size_t at = part.find("w:id=\"" + id + "\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = part.rfind("<w:footnote ", at);
  const std::size_t end = part.find("</w:footnote>", at);
  return part.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(NotesPart, OneNoteGivesSeparatorsAndTheNote) {
  const ExportResult e = ExportToMemory(WithNotes(u"ab*c", {{2, 3, u"\xFDD1 the note"}}).Build());
  ASSERT_EQ(e.code, 0);
  const std::string& notes = e.Part("word/footnotes.xml");
  EXPECT_EQ(Count(notes, "<w:footnote "), 3u);
  std::string separator = Footnote(notes, "-1");
  std::erase_if(separator, [](char ch) { return ch == '\n' || ch == '\t'; });
  EXPECT_EQ(separator,
            "<w:footnote w:id=\"-1\" w:type=\"separator\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
            "w:lineRule=\"auto\"></w:spacing></w:pPr><w:r><w:separator></w:separator></w:r></w:p>");
  EXPECT_NE(Footnote(notes, "0").find("w:type=\"continuationSeparator\""), std::string::npos);
  EXPECT_NE(Footnote(notes, "0").find("<w:continuationSeparator>"), std::string::npos);
  const std::string note = Footnote(notes, "1");
  EXPECT_NE(note.find("<w:footnoteRef>"), std::string::npos) << note;
  EXPECT_EQ(TextOf(note), " the note");
  EXPECT_NE(notes.find("mc:Ignorable=\"w14 wpc wpg wps w15 w16du qm19 qm23 qm26\""), std::string::npos);
  EXPECT_NE(e.Part("word/_rels/document.xml.rels").find("Target=\"footnotes.xml\""), std::string::npos);
  EXPECT_NE(e.Part("word/document.xml").find("<w:footnoteReference w:id=\"1\">"), std::string::npos);
}

TEST(NotesPart, ThreeNotesKeepTheirOrderAndTheirTexts) {
  // References at 2, 4 and 6, each pointing to its own note.
  const ExportResult e = ExportToMemory(
      WithNotes(u"a1b2c3d", {{1, 2, u"\xFDD1one"}, {3, 4, u"\xFDD1two"}, {5, 6, u"\xFDD1three"}}).Build());
  ASSERT_EQ(e.code, 0);
  const std::string& notes = e.Part("word/footnotes.xml");
  EXPECT_EQ(TextOf(Footnote(notes, "1")), "one");
  EXPECT_EQ(TextOf(Footnote(notes, "2")), "two");
  EXPECT_EQ(TextOf(Footnote(notes, "3")), "three");
  const std::string& body = e.Part("word/document.xml");
  const std::size_t one = body.find("w:footnoteReference w:id=\"1\""), two = body.find("w:footnoteReference w:id=\"2\""),
                    three = body.find("w:footnoteReference w:id=\"3\"");
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_LT(body.find(">a<"), one);
  EXPECT_LT(one, body.find(">b<"));
  EXPECT_EQ(TextOf(body), "abcd");
}

TEST(NotesPart, ANoteWithoutDataHoldsOnlyItsMark) {
  const ExportResult e = ExportToMemory(WithNotes(u"ab*c", {{2, 3, u""}}).Build());
  ASSERT_EQ(e.code, 0);
  const std::string note = Footnote(e.Part("word/footnotes.xml"), "1");
  EXPECT_EQ(Count(note, "<w:p>"), 1u) << note;
  EXPECT_EQ(Count(note, "<w:footnoteRef>"), 1u);
  EXPECT_EQ(TextOf(note), "");
}

TEST(NotesPart, NoNotesNoPart) {
  const ExportResult e = ExportToMemory(OneBlock(u"no notes").Build());
  EXPECT_EQ(e.Part("word/footnotes.xml"), "");
  EXPECT_EQ(e.Part("word/_rels/document.xml.rels").find("footnotes"), std::string::npos);
  EXPECT_EQ(e.Part("word/settings.xml").find("footnotePr"), std::string::npos);
}

TEST(NotesPart, NoteNumberHeightStepsDown) {
  const std::pair<std::int16_t, std::int16_t> cases[] = {{-300, -240}, {-241, -240}, {-240, -200}, {-201, -200},
                                                         {-200, -180}, {-181, -180}, {-180, -160}, {-100, -160},
                                                         {0, -160}};
  for (const auto& [in, out] : cases) EXPECT_EQ(StepNoteNumberHeight(in), out) << in;
}

}  // namespace
}  // namespace ql::test
