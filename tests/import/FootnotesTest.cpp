// FootnotesTest.cpp - footnotes from the pre-scan of their part to note stories behind their
// references in the body: which notes are imported, what a reference inserts, and the text
// a note story keeps.
#include "import/parts/FootnotesPart.h"

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

const char* kSeparators =
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>";

std::string Note(const std::string& id, const std::string& text, const std::string& extra = "") {
  return "<w:footnote w:id=\"" + id + "\"" + extra + "><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\">" +
         text + "</w:t></w:r></w:p></w:footnote>";
}

std::string Ref(const std::string& id, const std::string& extra = "") {
  return "<w:r><w:footnoteReference w:id=\"" + id + "\"" + extra + "/></w:r>";
}

// What the host receives of the body: its text and, per note-reference record of its
// blocks, the note id left in the record and the text of the note block behind it.
struct NoteData {
  std::uint32_t first = 0, last = 0, id = 0;
  std::u16string text;  // empty when no block follows the record
};
struct Imported {
  std::u16string body;
  std::vector<NoteData> notes;
};

Imported Import(const std::string& footnotes, const std::string& body) {
  PackageBuilder p;
  p.DocumentPart("footnotes", "footnotes.xml", "footnotes", footnotes, "footnotes");
  p.body = body;
  ImportRun run(p);
  Imported out;
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  for (const auto& b : view.blocks.Views()) {
    out.body += b->Text();
    const BlockSectionInfo& info = b->Section(BlockSection::kNoteData);
    if (!info.present) continue;
    const auto bytes = b->Block();
    std::size_t at = info.offset + 2;
    for (std::uint32_t i = 0; i < info.count; ++i) {
      NoteData n{le::U32(bytes, at), le::U32(bytes, at + 4), le::U32(bytes, at + blk::kNoteDataNoteId), {}};
      const std::uint32_t size = le::U32(bytes, at + blk::kNoteDataSize);
      if (size != 0) {
        std::vector<std::uint8_t> note(bytes.begin() + static_cast<std::ptrdiff_t>(at + blk::kNoteDataHeaderSize),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(at + blk::kNoteDataHeaderSize + size));
        n.text = MakeTextBlockView(note)->Text();
      }
      out.notes.push_back(n);
      at += blk::kNoteDataHeaderSize + size;
    }
  }
  return out;
}

TEST(Footnotes, AReferenceInsertsOneWithTheNoteBehindIt) {
  const Imported r = Import(std::string(kSeparators) + Note("1", " First note."),
                            "<w:p><w:r><w:t>a</w:t></w:r>" + Ref("1") + "<w:r><w:t>b</w:t></w:r></w:p>");
  EXPECT_EQ(r.body, u"a1b\n");
  ASSERT_EQ(r.notes.size(), 1u);
  // The range covers the "1" (character 2); the note's block replaces its id.
  EXPECT_EQ(r.notes[0].first, 1u);
  EXPECT_EQ(r.notes[0].last, 2u);
  EXPECT_EQ(r.notes[0].id, 0u);
  // The note mark stands first: the blank behind it stays, as nothing comes before the mark.
  EXPECT_EQ(r.notes[0].text, u" First note.");
}

TEST(Footnotes, NotesAreImportedByWhatReferencesThem) {
  struct Case {
    const char* name;
    std::string notes, body;
    std::u16string bodyText;
    std::vector<std::u16string> noteTexts;  // per record, in body order
  };
  const Case cases[] = {
      {"ReferencedTwiceIsImportedOnceAndFollowsBoth", Note("1", "x"), "<w:p>" + Ref("1") + Ref("1") + "</w:p>",
       u"11\n", {u"x", u"x"}},
      {"SeparatorIdZeroIsNoNote", std::string(kSeparators), "<w:p><w:r><w:t>a</w:t></w:r>" + Ref("0") + "</w:p>",
       u"a\n", {}},
      {"TheSecondNoteWithAnIdIsRemoved", Note("5", "first") + Note("5", "second"), "<w:p>" + Ref("5") + "</w:p>",
       u"1\n", {u"first"}},
      {"AnUnreadableIdIsNoNote", Note("x", "n") + Note("2", "two"), "<w:p>" + Ref("x") + Ref("2") + "</w:p>",
       u"1\n", {u"two"}},
      {"AnUnknownTypeIsNoNote", Note("3", "n", " w:type=\"\""), "<w:p><w:r><w:t>a</w:t></w:r>" + Ref("3") + "</w:p>",
       u"a\n", {}},
      {"AReferenceToNoNoteInsertsNothing", Note("1", "n"), "<w:p><w:r><w:t>a</w:t></w:r>" + Ref("7") + "</w:p>",
       u"a\n", {}},
      {"NeverReferencedIsNotImported", Note("1", "one") + Note("2", "two"), "<w:p>" + Ref("2") + "</w:p>",
       u"1\n", {u"two"}},
  };
  for (const Case& c : cases) {
    const Imported r = Import(c.notes, c.body);
    EXPECT_EQ(r.body, c.bodyText) << c.name;
    ASSERT_EQ(r.notes.size(), c.noteTexts.size()) << c.name;
    for (std::size_t i = 0; i < r.notes.size(); ++i) EXPECT_EQ(r.notes[i].text, c.noteTexts[i]) << c.name << " " << i;
  }
}

TEST(Footnotes, ANoteKeepsItsTextAfterItsOwnMark) {
  // Text before the note's mark goes, with the character behind the mark; paragraphs stay.
  const std::string note =
      "<w:footnote w:id=\"1\"><w:p><w:r><w:t>lead</w:t></w:r><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\""
      "> body</w:t></w:r><w:r><w:footnoteRef/></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p></w:footnote>";
  const Imported r = Import(note, "<w:p>" + Ref("1") + "</w:p>");
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].text, u"body\nsecond");
  // Without a mark the note keeps all it says.
  const Imported plain = Import("<w:footnote w:id=\"1\"><w:p><w:r><w:t>all</w:t></w:r></w:p></w:footnote>",
                                "<w:p>" + Ref("1") + "</w:p>");
  ASSERT_EQ(plain.notes.size(), 1u);
  EXPECT_EQ(plain.notes[0].text, u"all");
}

TEST(Footnotes, ReferencesOutsideTheMainStoryInsertNothing) {
  PackageBuilder p;
  p.DocumentPart("footnotes", "footnotes.xml", "footnotes", Note("1", "n") + Note("2", "inner" ) ,"footnotes");
  // A note referring to another note, and a header referring to one.
  p.parts[0].content.replace(p.parts[0].content.find("inner"), 5, "in</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t>ner");
  p.Header("rH", "header1.xml", "<w:p><w:r><w:t>h</w:t></w:r>" + Ref("1") + "</w:p>");
  p.body = "<w:p>" + Ref("2") + "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>";
  ImportRun run(p);
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  ASSERT_EQ(view.sections.size(), 1u);
  const auto header = MakeTextBlockView(view.sections[0].blocks[kDefaultHeader]);
  EXPECT_EQ(header->Text(), std::u16string_view(u"h"));
  ASSERT_EQ(view.blocks.Views().size(), 1u);
  EXPECT_EQ(view.blocks.Views()[0]->Text(), std::u16string_view(u"1\n"));
}

TEST(Footnotes, TheReferenceRunIsMarkedAsANoteReference) {
  PackageBuilder p;
  p.DocumentPart("footnotes", "footnotes.xml", "footnotes", Note("1", "n"), "footnotes");
  p.body = "<w:p><w:r><w:t>a</w:t></w:r>" + Ref("1") + "<w:r><w:t>b</w:t></w:r></w:p>";
  ImportRun run(p);
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  const auto runs = b.Records(BlockSection::kCharRuns);
  const auto ext = b.Records(BlockSection::kCharRunExt);
  ASSERT_GE(runs.size(), 3 * blk::kCharRunSize);
  std::vector<std::uint8_t> flags;
  for (std::size_t i = 0; i * blk::kCharRunSize < runs.size(); ++i)
    flags.push_back(ext[i * blk::kCharRunExtSize + 17] & 0x80);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 0x80);
  EXPECT_EQ(flags[2], 0);
}

}  // namespace
}  // namespace ql
