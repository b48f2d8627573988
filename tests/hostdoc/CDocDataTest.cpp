// CDocDataTest.cpp - the document record's byte image, its bookkeeping, validation of host
// records and the string list reader.
#include "hostdoc/CDocData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/CGlobalMem.h"
#include "platform/GlobalMemory.h"
#include "support/CodeOf.h"

namespace {

using ql::CDocData;
using Bytes = std::vector<std::uint8_t>;

Bytes Serialized(const CDocData& doc) {
  // The 0xEE filling makes a byte that Serialize passes over show up in the comparisons, where a
  // zero could look right by chance.
  Bytes out(doc.SerializedSize(), 0xEE);
  EXPECT_TRUE(doc.Serialize(out).empty());
  return out;
}

// Writes the low byte first, as the record stores its numbers. The checked at() throws on a wrong
// offset instead of writing outside the vector.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The size word does not count itself, so 48 stands for an image of 52 bytes. Tests that work on
// the record behind that word use offsets smaller by 4: the title byte count is at 32 here and at
// 28 there.
const Bytes kFreshRecord = {
    48,   0,    0, 0,     // size word
    48,   0,    0, 0,     // header size, flags
    0xD0, 0x2F, 0, 0,     // 12240
    0xE0, 0x3D, 0, 0,     // 15840
    0x08, 0x07, 0xA0, 0x05, 0x08, 0x07, 0xA0, 0x05,  // margins 1800 1440 1800 1440
    0,    0,    0, 0x80,  // page colour none
    0,    0,    0, 0,     // reserved
    0,    0,    0, 0,     // title, base path bytes
    0,    0,    0, 0,     // style count, frame line width
    0,    0,    0, 0, 0, 0,  // name count, names bytes
    0,    0,               // range count
    0,    0,    0, 0,      // extra bytes
};

TEST(CDocDataTest, FreshRecordIs52Bytes) {
  CDocData doc;
  EXPECT_EQ(doc.TotalSize(), 48u);
  EXPECT_EQ(Serialized(doc), kFreshRecord);
}

TEST(CDocDataTest, TailAdds34BytesOnce) {
  CDocData doc;
  doc.SetTailPresent();
  // The second call must change nothing; counting the tail twice would make the size word 116
  // instead of 82.
  doc.SetTailPresent();
  Bytes expected = kFreshRecord;
  expected[0] = 82;
  expected[6] = 4;
  const Bytes tail = {0, 0, 0, 0x80, 32, 0, 1, 0, 3};
  expected.insert(expected.end(), tail.begin(), tail.end());
  // The tail has 34 bytes, of which the first nine are listed above and the rest are zero. The
  // image then has 4 + 82 = 86 bytes.
  expected.resize(86, 0);
  EXPECT_EQ(Serialized(doc), expected);
}

TEST(CDocDataTest, EverySectionIsCountedAndWrittenInOrder) {
  CDocData doc;
  doc.SetTitle(u"T");
  doc.SetBasePath(u"C:");
  ql::CSharedBuffer styles;
  // Two style records, each led by a 32-bit size that counts itself: 6 leaves two bytes of
  // content, 4 leaves none.
  const std::uint8_t styleBytes[] = {6, 0, 0, 0, 0xAA, 0xBB, 4, 0, 0, 0};
  styles.Assign(styleBytes, sizeof styleBytes);
  doc.SetStyleRecords(2, styles);
  ql::Atoms names;
  names.Add(u"s");
  doc.SetAtoms(names);
  const std::vector<std::u16string> source{u"x", u"y"};
  // The last argument of each record is a 1-based id into source. SetRangeRecords adds the named
  // strings to the document's own names in the order the ranges use them and rewrites the ids: 2
  // is "y" and becomes 2 behind "s", then 1 is "x" and becomes 3.
  doc.SetRangeRecords({ql::RangeRecord::Bookmark(3, 7, 2), ql::RangeRecord::Bookmark(0, 1, 0),
                       ql::RangeRecord::Bookmark(1, 2, 5), ql::RangeRecord::Permission(4, 9, 1)},
                      source);
  ASSERT_EQ(doc.Names().Strings(), (std::vector<std::u16string>{u"s", u"y", u"x"}));
  EXPECT_EQ(doc.RangeRecords()[0].nameId, 2);
  EXPECT_EQ(doc.RangeRecords()[1].nameId, 0) << "id 0 stays 0";
  EXPECT_EQ(doc.RangeRecords()[2].nameId, 0) << "an id beyond the source becomes 0";
  EXPECT_EQ(doc.RangeRecords()[3].nameId, 3);
  doc.SetTailPresent();
  // In order: header, "T" and "C:" each with a 2-byte terminator, styles, three names of 4 bytes,
  // four ranges of 37 bytes and the tail, 262 bytes together.
  const std::uint32_t total = 48 + 4 + 6 + 10 + 12 + 4 * 37 + 34;
  EXPECT_EQ(doc.TotalSize(), total);

  const Bytes out = Serialized(doc);
  ql::DocRecordView view;
  // Validation takes the record without its size word, hence the subspan.
  ASSERT_TRUE(ql::ValidateDocumentRecord(std::span(out).subspan(4), &view));
  EXPECT_EQ(Bytes(view.title.begin(), view.title.end()), (Bytes{'T', 0, 0, 0}));
  EXPECT_EQ(Bytes(view.basePath.begin(), view.basePath.end()), (Bytes{'C', 0, ':', 0, 0, 0}));
  EXPECT_EQ(Bytes(view.styles.begin(), view.styles.end()), Bytes(std::begin(styleBytes), std::end(styleBytes)));
  EXPECT_EQ(view.nameCount, 3);
  EXPECT_EQ(view.rangeCount, 4);
  EXPECT_EQ(ql::RangeRecord::Read(view.ranges.subspan(3 * 37, 37)), ql::RangeRecord::Permission(4, 9, 3));
  EXPECT_TRUE(view.extra.empty());
  EXPECT_EQ(view.tail.size(), 34u);
  std::vector<std::u16string> loaded;
  ql::LoadDocRecordStrings(std::span(out).subspan(4), &loaded);
  EXPECT_EQ(loaded, doc.Names().Strings());

  // Replacing a section takes back its old contribution.
  doc.SetTitle(u"");
  doc.SetRangeRecords({}, source);
  // Only the title and the ranges are taken off. The names added for the ranges stay in the
  // document and keep their bytes.
  EXPECT_EQ(doc.TotalSize(), total - 4 - 4 * 37);
}

TEST(CDocDataTest, LongTextsAreCutToTheirU16ByteCount) {
  CDocData doc;
  doc.SetTitle(std::u16string(40000, u'a'));
  // The byte count includes the terminator and must fit 16 bits: 32766 units and the terminator
  // make 65534 bytes.
  EXPECT_EQ(doc.Title().size(), CDocData::kMaxTextLength);
  std::u16string path(CDocData::kMaxTextLength - 1, u'p');
  // The pair begins at the last unit that would fit. Keeping just its first half would leave a
  // lone surrogate, so the cut drops both, and 32765 units with the terminator make 65532 bytes.
  path += u"\xD83D\xDE00";
  doc.SetBasePath(path);
  EXPECT_EQ(doc.BasePath().size(), CDocData::kMaxTextLength - 1) << "a pair is not split by the cut";
  const Bytes out = Serialized(doc);
  EXPECT_EQ(out[32] | out[33] << 8, 65534);
  EXPECT_EQ(out[34] | out[35] << 8, 65532);
  EXPECT_TRUE(ql::ValidateDocumentRecord(std::span(out).subspan(4), nullptr));
}

TEST(CDocDataTest, TitleGoesIntoAFixedBlock) {
  CDocData doc;
  ql::CGlobalMem out;
  // An existing block of another size and kind lets the test see that it is released or replaced
  // rather than reused.
  out.Allocate(3, ql::platform::kGMEM_MOVEABLE);
  doc.TitleToHGlobal(&out);
  EXPECT_EQ(out.Handle(), nullptr) << "no title: the old block is released and nothing replaces it";
  doc.SetTitle(u"Hi");
  doc.TitleToHGlobal(&out);
  ASSERT_NE(out.Handle(), nullptr);
  EXPECT_EQ(out.Flags() & ql::CGlobalMem::kFixed, ql::CGlobalMem::kFixed);
  ASSERT_EQ(ql::platform::GlobalSize(out.Handle()), 6u);
  // The handle of a fixed block is the address of its memory, so it can be read without locking.
  const auto* p = static_cast<const std::uint8_t*>(static_cast<const void*>(out.Handle()));
  EXPECT_EQ(Bytes(p, p + 6), (Bytes{'H', 0, 'i', 0, 0, 0}));
}

// Host records that validation must refuse, each made from a good one by one change.
struct ValidateCase {
  const char* name;
  // Lambdas without captures convert to a plain function pointer, which lets each row carry its
  // own change.
  void (*change)(Bytes&);  // the record behind its size word
  bool valid;
};

// A record with a title, one style record, one name and one range; offsets behind the size word.
Bytes GoodRecord() {
  // The record has 101 bytes behind the size word: header 48, title 4, style 8, name 4 and range
  // 37. The title starts at 48 and the size word of the style at 52, offsets the cases below
  // depend on.
  CDocData doc;
  doc.SetTitle(u"T");
  ql::CSharedBuffer styles;
  const std::uint8_t style[] = {8, 0, 0, 0, 1, 2, 3, 4};
  styles.Assign(style, sizeof style);
  doc.SetStyleRecords(1, styles);
  doc.SetRangeRecords({ql::RangeRecord::Bookmark(0, 1, 1)}, {u"n"});
  Bytes out = Serialized(doc);
  return Bytes(out.begin() + 4, out.end());
}

// Header offsets used here are 0 for its size, 2 for the flags, 28 for title bytes, 32, 36 and 42
// for the counts of styles, names and ranges, 38 for names bytes and 44 for extra bytes. Flag 1
// adds a blob led by a 32-bit length, flag 2 one led by a 32-bit value and a 16-bit length, and
// flag 4 the 34-byte tail. Rows that take more bytes also append them.
const ValidateCase kValidateCases[] = {
    {"Good", [](Bytes&) {}, true},
    {"HeaderSize47", [](Bytes& b) { Put16(b, 0, 47); }, false},
    {"HeaderSizeBeyondRecord", [](Bytes& b) { Put16(b, 0, static_cast<std::uint16_t>(b.size() + 1)); }, false},
    {"LargerHeaderSkipsItsBytes", [](Bytes& b) { Put16(b, 0, 50); b.insert(b.begin() + 48, {0, 0}); }, true},
    {"ShorterThanAHeader", [](Bytes& b) { b.resize(47); }, false},
    {"NameCountWithoutBytes", [](Bytes& b) { Put32(b, 38, 0); }, false},
    {"NamesBytesWithoutCount", [](Bytes& b) { Put16(b, 36, 0); }, false},
    {"TitleBeyondRecord", [](Bytes& b) { Put16(b, 28, 0xFFFF); }, false},
    {"ExtraBeyondRecord", [](Bytes& b) { Put32(b, 44, 0xFFFFFFF0); }, false},
    {"RangesBeyondRecord", [](Bytes& b) { Put16(b, 42, 2); }, false},
    {"ExtraBytesTaken", [](Bytes& b) { Put32(b, 44, 3); b.insert(b.end(), {7, 7, 7}); }, true},
    {"StyleBeyondRecord", [](Bytes& b) { Put32(b, 52, 200); }, false},
    {"StyleSmallerThanItsSizeWord", [](Bytes& b) { Put32(b, 52, 0); }, false},
    {"MoreStylesThanBytes", [](Bytes& b) { Put16(b, 32, 2); }, false},
    {"BlobAWithoutLength", [](Bytes& b) { Put16(b, 2, 1); }, false},
    {"BlobATaken", [](Bytes& b) { Put16(b, 2, 1); b.insert(b.end(), {2, 0, 0, 0, 9, 9}); }, true},
    {"BlobABeyondRecord", [](Bytes& b) { Put16(b, 2, 1); b.insert(b.end(), {3, 0, 0, 0, 9, 9}); }, false},
    {"BlobBTaken", [](Bytes& b) { Put16(b, 2, 2); b.insert(b.end(), {1, 0, 0, 0, 1, 0, 9}); }, true},
    {"BlobBBeyondRecord", [](Bytes& b) { Put16(b, 2, 2); b.insert(b.end(), {1, 0, 0, 0, 2, 0, 9}); }, false},
    {"TailMissing", [](Bytes& b) { Put16(b, 2, 4); b.insert(b.end(), 33, 0); }, false},
    {"TailPresent", [](Bytes& b) { Put16(b, 2, 4); b.insert(b.end(), 34, 0); }, true},
};

class ValidateDocumentRecordTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateDocumentRecordTest, AcceptsOnlyWhatHoldsTogether) {
  Bytes record = GoodRecord();
  GetParam().change(record);
  ql::DocRecordView view;
  // GoodRecord has one name, so 77 can only survive if the view was not written.
  view.nameCount = 77;
  EXPECT_EQ(ql::ValidateDocumentRecord(record, &view), GetParam().valid);
  if (!GetParam().valid) {
    EXPECT_EQ(view.nameCount, 77) << "a refused record leaves the view alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ValidateDocumentRecordTest, ::testing::ValuesIn(kValidateCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ValidateDocumentRecordTest, BlobsAndTailAreHandedBack) {
  Bytes record = GoodRecord();
  // 7 sets all three flags; the parts then follow in the order blob A, blob B, tail.
  Put16(record, 2, 7);
  const Bytes blobs = {2, 0, 0, 0, 0xA1, 0xA2, 5, 0, 0, 0, 1, 0, 0xB1};
  record.insert(record.end(), blobs.begin(), blobs.end());
  record.insert(record.end(), 34, 0x33);
  ql::DocRecordView view;
  ASSERT_TRUE(ql::ValidateDocumentRecord(record, &view));
  EXPECT_EQ(view.blobALength, 2u);
  EXPECT_EQ(Bytes(view.blobA.begin(), view.blobA.end()), (Bytes{0xA1, 0xA2}));
  EXPECT_EQ(view.blobBValue, 5u);
  EXPECT_EQ(view.blobBLength, 1u);
  EXPECT_EQ(Bytes(view.blobB.begin(), view.blobB.end()), Bytes{0xB1});
  EXPECT_EQ(view.tail.size(), 34u);
  EXPECT_EQ(view.tail[0], 0x33);
  EXPECT_FALSE(ql::ValidateDocumentRecord({}, &view));
}

TEST(ReadStringListTest, ReadsCountStringsWithinTheLimit) {
  // Three strings, each ended by a 16-bit zero. The second is empty and still counts.
  const Bytes list = {'a', 0, 0, 0, 0, 0, 'b', 0, 'c', 0, 0, 0};
  std::vector<std::u16string> out{u"stale"};
  ql::ReadStringList(&out, list, 3);
  EXPECT_EQ(out, (std::vector<std::u16string>{u"a", u"", u"bc"}));
  ql::ReadStringList(&out, list, 0);
  EXPECT_TRUE(out.empty());
}

TEST(ReadStringListTest, OverrunIsCode9) {
  const Bytes unterminated = {'a', 0, 'b', 0};
  std::vector<std::u16string> out;
  EXPECT_EQ(test::CodeOf([&] { ql::ReadStringList(&out, unterminated, 1); }), 9u);
  // After "a" a single byte remains, which cannot hold a UTF-16 unit, so the second string fails.
  const Bytes oddTail = {'a', 0, 0, 0, 'b'};
  EXPECT_EQ(test::CodeOf([&] { ql::ReadStringList(&out, oddTail, 2); }), 9u);
  EXPECT_EQ(test::CodeOf([&] { ql::ReadStringList(&out, unterminated, 0xFFFFFFFF); }), 9u)
      << "a count the list cannot hold fails before anything is reserved";
}

TEST(LoadDocRecordStringsTest, RecordWithoutNamesGivesNone) {
  const Bytes fresh(kFreshRecord.begin() + 4, kFreshRecord.end());
  std::vector<std::u16string> out{u"stale"};
  ql::LoadDocRecordStrings(fresh, &out);
  EXPECT_TRUE(out.empty());
  Bytes bad = fresh;
  Put16(bad, 0, 47);
  // A record that fails validation is reported here with code 9, whereas ValidateDocumentRecord
  // returns false.
  EXPECT_EQ(test::CodeOf([&] { ql::LoadDocRecordStrings(bad, &out); }), 9u);
}

}  // namespace
