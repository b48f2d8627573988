// HostStreamTest.cpp - the assembled host document stream reads back part by part, note
// blocks go behind their records, and a stream's header is checked before anything else.
#include "hostdoc/HostStream.h"

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/StoryBuilder.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"
#include "platform/GlobalMemory.h"
#include "support/CodeOf.h"
#include "support/TestHostWindow.h"

namespace {

using test::Bytes;
using S = ql::BlockSection;

// The bytes are copied into the block, and m_lastChar is one past the last character:
// MakeBlock(first, 0, 5) covers 0 to 5, and an empty block placed after it starts and ends at 5.
std::shared_ptr<ql::TBlock> MakeBlock(const Bytes& bytes, std::uint32_t first, std::uint32_t n) {
  auto b = std::make_shared<ql::TBlock>();
  b->m_bytes.Assign(bytes.data(), bytes.size());
  b->m_firstChar = first;
  b->m_lastChar = first + n;
  return b;
}

// The stream the importer holds, copied out of its block.
Bytes OutputOf(ql::CWpxImporter& importer) {
  QM_HGLOBAL h = importer.m_output.Handle();
  const std::size_t size = ql::platform::GlobalSize(h);
  const auto* p = static_cast<const std::uint8_t*>(ql::platform::GlobalLock(h));
  // The vector is filled while the memory is locked, because p may not be used after the unlock.
  Bytes out(p, p + size);
  ql::platform::GlobalUnlock(h);
  return out;
}

// A version-2 record: header, body and a 44-byte anchor block.
Bytes AnchoredRecord(std::uint32_t body) {
  // Offset 0 holds the anchor block's size, offset 22 the size of body and anchor together. With a
  // body of 3 that is 44 and 47, and the record is 36 + 3 + 44 = 83 bytes long. All bytes after
  // the header are 0xAB.
  Bytes r = test::Rec(36).U32(0, 44).U16(4, 32768).U32(22, body + 44);
  r.resize(36 + body + 44, 0xAB);
  return r;
}

class HostStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::ResetDrawing();
    // The writer puts this version into the stream's first word, and the reader accepts 1800 but
    // refuses 1799 and 1801 with code 10, so the streams written here could not be read back
    // without it.
    importer.m_hostVersion = 1800;
  }
  ql::CWpxImporter importer;
};

// Walks the raw bytes first and then the parsed view, so that an error made alike by writer and
// reader still shows. The order is a 14-byte header, the blocks, the document record and a 16-bit
// section count.
TEST_F(HostStreamTest, WithoutObjectsOrSectionsTheDocumentRecordFollowsTheLastBlock) {
  const Bytes first = test::BlockBuilder(u"Hello").Build();
  const Bytes second(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());
  importer.m_bodyBlocks = {MakeBlock(first, 0, 5), MakeBlock(second, 5, 0)};
  importer.m_docData->SetTitle(u"T");
  ql::WriteHostStream(&importer);

  const Bytes s = OutputOf(importer);
  // The first block starts right behind the 14-byte header and the second right behind the first,
  // with no padding, so the sum of the sizes is also the document record's offset.
  const std::size_t blocksEnd = 14 + first.size() + second.size();
  EXPECT_EQ(test::Get16(s, 0), 1800);
  EXPECT_EQ(test::Get16(s, 2), 2);
  EXPECT_EQ(test::Get32(s, 4), 14u);
  EXPECT_EQ(test::Get16(s, 8), 0);
  EXPECT_EQ(test::Get32(s, 10), 0u) << "no objects: object offset 0";
  EXPECT_EQ(Bytes(s.begin() + 14, s.begin() + 14 + first.size()), first);
  // The document record opens with a 32-bit zero and a 32-bit size. That size leaves out these
  // eight bytes, hence the 8 in the stream's total length below.
  EXPECT_EQ(test::Get32(s, blocksEnd), 0u);
  const std::uint32_t docSize = test::Get32(s, blocksEnd + 4);
  EXPECT_EQ(docSize, importer.m_docData->TotalSize());
  EXPECT_EQ(s.size(), blocksEnd + 8 + docSize + 2) << "the stream ends with the section count";
  EXPECT_EQ(test::Get16(s, s.size() - 2), 0);
  // Writing takes the body blocks out of the importer, so what a test needs from them has to be
  // kept beforehand, as first is here.
  EXPECT_TRUE(importer.m_bodyBlocks.empty());

  // s is const, so the reader gets a copy. It must outlive the view, whose block views point into
  // the bytes.
  Bytes copy = s;
  ql::HostStreamView view;
  ql::ReadHostStream(copy, &view);
  ASSERT_EQ(view.blocks.Views().size(), 2u);
  EXPECT_EQ(view.blocks.Views()[0]->Text(), u"Hello");
  EXPECT_EQ(view.blocks.Views()[1]->N(), 0u);
  EXPECT_TRUE(view.objects.empty());
  EXPECT_EQ(view.docRecord.size(), docSize);
  EXPECT_EQ(view.sectionCount, 0);
  EXPECT_TRUE(view.sections.empty());
}

// Objects lie directly between the last block and the document record, and a section without a
// block of its own takes its header from the one before.
TEST_F(HostStreamTest, ObjectsAndSectionsReadBack) {
  const Bytes body = test::BlockBuilder(u"Body").Build();
  importer.m_bodyBlocks = {MakeBlock(body, 0, 4)};
  importer.m_objectRecords.resize(2);
  // The two records differ in length, 83 and 80 bytes, so the second is found correctly if the
  // reader steps by the size in the first one's header, and not by a fixed length.
  const Bytes r1 = AnchoredRecord(3), r2 = AnchoredRecord(0);
  importer.m_objectRecords[0].Assign(r1.data(), r1.size());
  importer.m_objectRecords[1].Assign(r2.data(), r2.size());
  importer.m_sections.resize(2);
  const Bytes header = test::BlockBuilder(u"Head").Build();
  importer.m_sections[0].slotBlocks[ql::kDefaultHeader] = {MakeBlock(header, 0, 4)};
  ql::WriteHostStream(&importer);

  Bytes s = OutputOf(importer);
  EXPECT_EQ(test::Get16(s, 8), 2);
  EXPECT_EQ(test::Get32(s, 10), 14 + body.size());
  ql::HostStreamView view;
  ql::ReadHostStream(s, &view);
  ASSERT_EQ(view.objects.size(), 2u);
  EXPECT_EQ(Bytes(view.objects[0].begin(), view.objects[0].end()), r1);
  EXPECT_EQ(Bytes(view.objects[1].begin(), view.objects[1].end()), r2);
  ASSERT_EQ(view.sections.size(), 2u);
  EXPECT_EQ(Bytes(view.sections[0].blocks[ql::kDefaultHeader].begin(), view.sections[0].blocks[ql::kDefaultHeader].end()),
            header);
  // The first section reports all the kAllInherited bits although it has a header block. The
  // second reports just the default header's bit, the one slot filled before it, and carries no
  // block for that slot.
  EXPECT_EQ(view.sections[0].Bits() & ql::sec::kAllInherited, ql::sec::kAllInherited);
  EXPECT_EQ(view.sections[1].Bits(), ql::sec::kInherited[ql::kDefaultHeader]);
  EXPECT_TRUE(view.sections[1].blocks[ql::kDefaultHeader].empty());
}

// Stories written as blocks, then the whole stream, read back block by block.
std::vector<std::shared_ptr<ql::TBlock>> StoryBlocks(std::size_t paragraphs, std::size_t length, char16_t c) {
  ql::CStory story(nullptr);
  test::StoryBuilder b(story);
  // The paragraph mark counts towards length, so a paragraph has length - 1 letters and one mark:
  // 50 paragraphs of 1000 give exactly 50000 characters.
  for (std::size_t i = 0; i < paragraphs; ++i) b.Run(std::u16string(length - 1, c)).Para();
  // The terminator goes in after the last paragraph and before the blocks are written. It does not
  // show up in the text read back: a story of one ten-character paragraph returns nine letters and
  // a line feed.
  story.AppendTerminator();
  std::vector<std::shared_ptr<ql::TBlock>> blocks;
  story.WriteBlocks(&blocks);
  return blocks;
}

// Covers what the hand-made blocks above do not: a body long enough to be split over several
// blocks, and header and footer slots switched on through slotMask.
TEST_F(HostStreamTest, AStreamBuiltFromStoriesReadsBackBlockByBlock) {
  test::TestHostWindow window;
  // Writing an active footer measures its text through the host window, so the window has to be
  // set before WriteHostStream and stay alive until it returns.
  importer.m_hostWindow = window.Handle();
  importer.m_bodyBlocks = StoryBlocks(50, 1000, u'b');
  ASSERT_EQ(importer.m_bodyBlocks.size(), 3u);
  importer.m_sections.resize(1);
  ql::SectionRecord& section = importer.m_sections[0];
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.slotBlocks[ql::kDefaultHeader] = StoryBlocks(1, 10, u'h');
  section.slotBlocks[ql::kDefaultFooter] = StoryBlocks(2, 10, u'f');
  // Filling slotBlocks does not set the mask, so both flags are set by hand. The reader must
  // return exactly these two from Flags().
  section.slotMask = ql::sec::kBlockFlag[ql::kDefaultHeader] | ql::sec::kBlockFlag[ql::kDefaultFooter];
  ql::WriteHostStream(&importer);
  // One call for two filled slots: the header is not measured, and lastText shows that the
  // footer's two paragraphs are passed together as one text.
  EXPECT_EQ(window.measureCalls, 1u) << "the active footer is measured";
  EXPECT_EQ(window.lastText, std::u16string(9, u'f') + u"\n" + std::u16string(9, u'f') + u"\n");

  Bytes s = OutputOf(importer);
  ql::HostStreamView view;
  ql::ReadHostStream(s, &view);
  ASSERT_EQ(view.blocks.Views().size(), 3u);
  std::u16string body;
  for (const auto& v : view.blocks.Views()) body += v->Text();
  EXPECT_EQ(body.size(), 50000u);
  EXPECT_EQ(body.find_first_not_of(u"b\n"), std::u16string::npos);
  // m_charsEnd runs on over the blocks: in the third it is the end of the whole body, not the
  // length of that block.
  EXPECT_EQ(view.blocks.Views()[2]->m_charsEnd, 50000u);
  ASSERT_EQ(view.sections.size(), 1u);
  const ql::SectionView& sv = view.sections[0];
  // Section slots come back as raw bytes, unlike body blocks, and need a parse of their own before
  // their text can be read.
  ql::TextBlockView header, footer;
  header.Parse(sv.blocks[ql::kDefaultHeader]);
  footer.Parse(sv.blocks[ql::kDefaultFooter]);
  EXPECT_EQ(header.Text(), std::u16string(9, u'h') + u"\n");
  EXPECT_EQ(footer.Text().size(), 20u);
  EXPECT_EQ(sv.Flags(), ql::sec::kBlockFlag[ql::kDefaultHeader] | ql::sec::kBlockFlag[ql::kDefaultFooter]);
}

// The header keeps the object count in 16 bits, so 65535 is the most it can hold and 65536 would
// be stored as 0. The writer fails before m_output gets a handle, so no partial stream remains.
TEST_F(HostStreamTest, MoreObjectRecordsThanTheCountHoldsFailWithCode9) {
  importer.m_bodyBlocks = {MakeBlock(Bytes(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end()), 0, 0)};
  const Bytes r = AnchoredRecord(0);
  importer.m_objectRecords.resize(65536);
  for (auto& b : importer.m_objectRecords) b.Assign(r.data(), r.size());
  EXPECT_EQ(test::CodeOf([&] { ql::WriteHostStream(&importer); }), 9u);
  EXPECT_EQ(importer.m_output.Handle(), nullptr);
}

TEST_F(HostStreamTest, AFailedAllocationIsOutOfMemory) {
  importer.m_bodyBlocks = {MakeBlock(Bytes(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end()), 0, 0)};
  ql::platform::FailGlobalAllocAfter(1);
  const std::uint32_t code = test::CodeOf([&] { ql::WriteHostStream(&importer); });
  // The setting belongs to the platform layer and not to the fixture, so it is reset before the
  // expectation and cannot reach later tests.
  ql::platform::FailGlobalAllocAfter(0);
  EXPECT_EQ(code, 3u);
}

// A body block with note-data records for the given note ids, data size 0.
Bytes BlockWithNoteRecords(std::initializer_list<std::uint32_t> ids) {
  Bytes records;
  std::uint32_t at = 0;
  for (std::uint32_t id : ids) {
    // A record is 43 bytes: its character range at offsets 0 and 4, the note id at 17 and the data
    // size at 23, left 0 here. For ids 7 and 9 the ranges are 0 to 1 and 1 to 2.
    records = test::Cat({records, test::Rec(43).U32(0, at).U32(4, at + 1).U32(17, id)});
    ++at;
  }
  return test::BlockBuilder(u"ab\x000A").Counted(S::kNoteData, static_cast<std::uint32_t>(ids.size()), records).Build();
}

class InlineNoteDataTest : public HostStreamTest {
protected:
  // The given flags replace the default instead of adding to it, so a note added with kRemoved
  // does not carry kReferenced.
  void AddNote(std::uint32_t id, const Bytes& block, std::uint32_t flags = ql::NoteRecord::kReferenced) {
    ql::NoteRecord n;
    n.m_id = id;
    n.m_flags = flags;
    n.m_block.Assign(block.data(), block.size());
    importer.m_notes.push_back(n);
  }
};

TEST_F(InlineNoteDataTest, TwoNotesOfOneBlockEachFollowTheirRecord) {
  const Bytes note7 = test::BlockBuilder(u"seven").Build();
  const Bytes note9(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());
  AddNote(7, note7);
  AddNote(9, note9);
  const Bytes before = BlockWithNoteRecords({7, 9});
  auto block = MakeBlock(before, 0, 3);
  // Set by hand to the number of note records in the block, since MakeBlock does not look into the
  // bytes. Inlining sets it back to 0.
  block->m_noteReferences = 2;
  std::vector<std::shared_ptr<ql::TBlock>> blocks{block};
  ql::InlineNoteData(&importer, blocks);

  EXPECT_EQ(block->m_noteReferences, 0u);
  Bytes after(block->m_bytes.Bytes().begin(), block->m_bytes.Bytes().end());
  ASSERT_EQ(after.size(), before.size() + note7.size() + note9.size());
  ql::TextBlockView view;
  view.Parse(after);
  // The size word counts the bytes that follow it, not itself, hence the 4. It must grow with the
  // inlined notes, or the block would seem to end too early.
  EXPECT_EQ(test::Get32(after, view.SizeWordOffset()), after.size() - view.SizeWordOffset() - 4) << "the size word grew";
  const auto records = view.Records(S::kNoteData);
  ASSERT_EQ(view.Section(S::kNoteData).count, 2u);
  const Bytes r(records.begin(), records.end());
  EXPECT_EQ(test::Get32(r, 23), note7.size());
  EXPECT_EQ(test::Get32(r, 17), 0u) << "the note id is cleared";
  EXPECT_EQ(Bytes(r.begin() + 43, r.begin() + 43 + note7.size()), note7);
  // The first note's data pushes the second record back, so records can no longer be found at
  // multiples of 43 once notes are inlined.
  const std::size_t second = 43 + note7.size();
  EXPECT_EQ(test::Get32(r, second + 23), note9.size());
  EXPECT_EQ(test::Get32(r, second + 17), 0u);
  EXPECT_EQ(test::Get32(r, second + 4), 2u) << "the record's own fields stay";
  EXPECT_EQ(Bytes(r.begin() + static_cast<std::ptrdiff_t>(second + 43), r.end()), note9);
}

// Three records cover the three outcomes: id 3 has no note, id 4 has a removed one, and id 5 is
// inlined. The block grows by the last note alone.
TEST_F(InlineNoteDataTest, AMissingOrRemovedNoteIsSkipped) {
  AddNote(4, test::BlockBuilder(u"gone").Build(), ql::NoteRecord::kRemoved);
  const Bytes kept = test::BlockBuilder(u"kept").Build();
  AddNote(5, kept);
  const Bytes before = BlockWithNoteRecords({3, 4, 5});
  auto block = MakeBlock(before, 0, 3);
  block->m_noteReferences = 3;
  std::vector<std::shared_ptr<ql::TBlock>> blocks{block};
  ql::InlineNoteData(&importer, blocks);

  Bytes after(block->m_bytes.Bytes().begin(), block->m_bytes.Bytes().end());
  ASSERT_EQ(after.size(), before.size() + kept.size());
  ql::TextBlockView view;
  view.Parse(after);
  const auto records = view.Records(S::kNoteData);
  const Bytes r(records.begin(), records.end());
  EXPECT_EQ(test::Get32(r, 23), 0u);
  EXPECT_EQ(test::Get32(r, 17), 3u) << "an unknown note keeps its record as it was";
  EXPECT_EQ(test::Get32(r, 43 + 23), 0u);
  // The two skipped records have no data behind them, so the third still starts at 2 * 43 = 86 and
  // its note at 86 + 43 = 129.
  EXPECT_EQ(test::Get32(r, 86 + 23), kept.size());
  EXPECT_EQ(Bytes(r.begin() + 129, r.end()), kept);
}

TEST_F(InlineNoteDataTest, WritingTheStreamInlinesAndDropsTheNotes) {
  const Bytes note = test::BlockBuilder(u"n").Build();
  AddNote(1, note);
  // With this flag WriteHostStream does the inlining itself, before the blocks are copied out, and
  // then empties the importer's note list.
  importer.m_inlineNoteData = true;
  auto block = MakeBlock(BlockWithNoteRecords({1}), 0, 3);
  block->m_noteReferences = 1;
  importer.m_bodyBlocks = {block};
  ql::WriteHostStream(&importer);
  EXPECT_TRUE(importer.m_notes.empty());
  Bytes s = OutputOf(importer);
  ql::HostStreamView view;
  ql::ReadHostStream(s, &view);
  const auto records = view.blocks.Views()[0]->Records(S::kNoteData);
  EXPECT_EQ(Bytes(records.begin() + 43, records.end()), note);
}

}  // namespace
