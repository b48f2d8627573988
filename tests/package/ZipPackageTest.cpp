// ZipPackageTest.cpp - the end-record search, lookups and extraction over sound and forged
// archives, and the archives the container writes.
#include "package/ZipPackage.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"
#include "support/ZipWriter.h"

namespace {

namespace pf = ql::platform;
using test::Bytes;
using test::ZipWriter;

// These 60 bytes repeat "hello, " so that deflating has something to shorten. Rows that shift a
// size by 10 are measured against this length: 70 or 50 declared for 60 real bytes.
constexpr std::string_view kText = "<w:document>hello, hello, hello, packaged world</w:document>";

struct Extracted {
  ZipError code = kZipOk;
  // Holds the content after success, stays empty when the extraction fails, and reads "<not
  // found>" when the lookup fails, so a comparison of bytes alone also exposes a missing entry.
  std::string bytes;
};

// Looks the entry up and extracts it; the block is freed here.
Extracted Extract(const ZipPackage& zip, const std::string& name) {
  Part part;
  if (!zip.GetPart(name, part)) return {kZipNoCentralHeader, "<not found>"};
  // The handle starts as a non-null dummy, so the null check after a failure proves that
  // ExtractToGlobal cleared it and did not merely leave it untouched.
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(1);
  Extracted result;
  result.code = part.ExtractToGlobal(block);
  if (result.code != kZipOk) {
    EXPECT_EQ(block, nullptr) << "a failed extraction leaves no block";
    return result;
  }
  EXPECT_NE(block, nullptr);
  // The handle itself is used as the address, without GlobalLock, so this relies on extraction
  // returning a block whose handle is its pointer. GlobalSize sets the length, so it has to match
  // the content exactly for the callers' comparisons to hold. Saved, by contrast, locks its block
  // before reading.
  result.bytes.assign(static_cast<const char*>(block), pf::GlobalSize(block));
  pf::GlobalFree(block);
  return result;
}

// One way an entry can be forged, and the code its extraction must end with.
struct EntryCase {
  const char* name;
  // Runs on the entry that Add has already filled and before Build writes it, so a row changes
  // just the fields it names and the rest stay consistent.
  std::function<void(ZipWriter::Entry&)> forge;
  // The method the content is really added with. A forge may still overwrite the method the
  // headers declare, as Method12 does over deflated data.
  std::uint16_t method;
  ZipError code;
};

// Only the low byte of the version counts: 0x0314 gives 20 and extracts, 0x032D gives 45 and is
// refused. The central and local sizes are forged separately, because they fail differently: a
// local size 10 too large ends in kZipBadCrc, while one 10 too small ends in kZipCodecFailed.
const EntryCase kEntryCases[] = {
    {"SoundDeflated", [](ZipWriter::Entry&) {}, ZipWriter::kDeflated, kZipOk},
    {"SoundStored", [](ZipWriter::Entry&) {}, ZipWriter::kStored, kZipOk},
    {"VersionNeeded10", [](ZipWriter::Entry& e) { e.versionNeeded = 10; }, ZipWriter::kDeflated, kZipOk},
    {"DataDescriptor", [](ZipWriter::Entry& e) { e.UseDataDescriptor(); }, ZipWriter::kDeflated, kZipOk},
    {"VersionNeededWithAHostByte", [](ZipWriter::Entry& e) { e.versionNeeded = 0x0314; }, ZipWriter::kDeflated,
     kZipOk},
    {"Version45WithAHostByte", [](ZipWriter::Entry& e) { e.versionNeeded = 0x032D; }, ZipWriter::kDeflated,
     kZipUnsupported},
    {"Method12", [](ZipWriter::Entry& e) { e.method = 12; }, ZipWriter::kDeflated, kZipUnsupported},
    {"VersionNeeded45", [](ZipWriter::Entry& e) { e.versionNeeded = 45; }, ZipWriter::kDeflated, kZipUnsupported},
    {"DeflatedWithCompressedSizeZero", [](ZipWriter::Entry& e) { e.compressedSize = 0; }, ZipWriter::kDeflated,
     kZipCodecFailed},
    {"FlippedBit", [](ZipWriter::Entry& e) { e.stored[3] ^= 0x10; }, ZipWriter::kStored, kZipBadCrc},
    {"CompressedSizePastTheInput", [](ZipWriter::Entry& e) { e.compressedSize = 0x7FFFFFF0; },
     ZipWriter::kDeflated, kZipNoData},
    {"CompressedSizeJustPastTheInput", [](ZipWriter::Entry& e) { e.compressedSize += 400; }, ZipWriter::kStored,
     kZipNoData},
    {"ExtraFieldPastTheInput", [](ZipWriter::Entry& e) { e.localExtraLength = 0xFFFF; }, ZipWriter::kDeflated,
     kZipNoData},
    {"StreamCutShort", [](ZipWriter::Entry& e) { e.compressedSize -= 3; }, ZipWriter::kDeflated, kZipCodecFailed},
    {"DeclaredSizeMaxOnATinyEntry",
     [](ZipWriter::Entry& e) { e.uncompressedSize = e.localUncompressed = 0xFFFFFFFF; }, ZipWriter::kDeflated,
     kZipCodecFailed},
    {"StoredDeclaredLargerThanStored", [](ZipWriter::Entry& e) { e.localUncompressed += 1; }, ZipWriter::kStored,
     kZipCodecFailed},
    {"LocalSizeLargerThanCentral", [](ZipWriter::Entry& e) { e.localUncompressed += 10; }, ZipWriter::kDeflated,
     kZipBadCrc},
    {"CentralSizeLargerThanLocal", [](ZipWriter::Entry& e) { e.localUncompressed -= 10; }, ZipWriter::kDeflated,
     kZipCodecFailed},
    {"CentralSizeSmallerThanData", [](ZipWriter::Entry& e) { e.uncompressedSize -= 10; }, ZipWriter::kDeflated,
     kZipCodecFailed},
};

class ZipEntryTest : public ::testing::TestWithParam<EntryCase> {};

// The forged entry is the last one, so that any read past its bytes runs off the input.
TEST_P(ZipEntryTest, ExtractsOrFailsWithItsCode) {
  const EntryCase& c = GetParam();
  ZipWriter w;
  w.Add("docProps/app.xml", "<Properties/>");
  // Add returns a reference to the entry inside the writer, so the forge takes effect in the Build
  // that follows.
  c.forge(w.Add("word/document.xml", kText, c.method));
  const Bytes bytes = w.Build();
  ZipPackage zip;
  // The archive has to open for each row, the unsupported method and versions included: the faults
  // in this table surface at extraction, not at opening.
  ASSERT_TRUE(zip.Open(bytes.data(), std::uint32_t(bytes.size())));
  const Extracted got = Extract(zip, "word/document.xml");
  EXPECT_EQ(got.code, c.code);
  if (c.code == kZipOk) {
    EXPECT_EQ(got.bytes, kText);
  }
  EXPECT_EQ(Extract(zip, "docProps/app.xml").bytes, "<Properties/>") << "the sound neighbour still reads";
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Rows, ZipEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Whole-archive shapes: whether the archive opens, and what "a" then holds.
struct ArchiveCase {
  const char* name;
  // Runs when "a" and "b" are already in the writer, so a row can add entries, change archive
  // fields or call Build to measure the layout.
  std::function<void(ZipWriter&)> build;
  bool opens;
  // Rows that do not open return before this is read, so their null never reaches the comparison.
  const char* contentOfA;  // null: no entry "a"
};

// Unlike a bad size, a bad local offset in one entry refuses the whole archive, even where the
// entry repeats the name "b". In DirectoryOffsetWraps, 0xFFFFFFF0 plus the 94 directory bytes
// wraps to 78 in 32 bits, so a bounds check on the wrapped sum would let it pass.
const ArchiveCase kArchiveCases[] = {
    {"Sound", [](ZipWriter&) {}, true, "first"},
    {"Comment", [](ZipWriter& w) { w.comment = "a comment with PK\x05\x06 inside"; }, true, "first"},
    {"TrailingGarbage", [](ZipWriter& w) { w.trailing = Bytes(300, 0xEE); }, true, "first"},
    {"FalseEndRecordInTheTrailer", [](ZipWriter& w) { w.trailing = test::EndRecord(1, 0x100, 0x7FFF); }, true,
     "first"},
    {"FalseEndRecordWalkingTheRealDirectory",
     [](ZipWriter& w) {
       // Behind the real end record, one that announces more records than its directory
       // holds: its walk runs into the real end record and fails there.
       const Bytes sound = w.Build();
       // The end record takes 22 bytes and each central record 46 plus a one-byte name, so this
       // offset is where the real directory starts. The trailer is added behind everything
       // measured, so the offset stays right in the final Build.
       w.trailing = test::EndRecord(5, 2 * 47, std::uint32_t(sound.size()) - 22 - 2 * 47);
     },
     true, "first"},
    {"FalseEndRecordInsideData",
     [](ZipWriter& w) {
       // The entry is stored, not deflated, so that the record's signature appears unchanged among
       // the archive's bytes.
       const Bytes fake = test::EndRecord(1, 10, 2);
       w.Add("z", std::string(fake.begin(), fake.end()), ZipWriter::kStored);
     },
     true, "first"},
    {"DuplicateNamesFirstWins", [](ZipWriter& w) { w.Add("a", "second"); }, true, "first"},
    {"DigitalSignatureEndsTheDirectoryEarly",
     [](ZipWriter& w) {
       // The walk stops at the signature after two records and the archive still opens, although
       // five are announced. The same count without the signature is refused in the next row.
       w.digitalSignature = true;
       w.totalEntries = 5;
     },
     true, "first"},
    {"MoreEntriesAnnouncedThanWritten", [](ZipWriter& w) { w.totalEntries = 5; }, false, nullptr},
    {"NoEntriesAnnounced", [](ZipWriter& w) { w.totalEntries = 0; }, false, nullptr},
    {"DirectoryPastTheEndRecord", [](ZipWriter& w) { w.directorySize = 0x10000; }, false, nullptr},
    {"DirectoryOffsetWraps", [](ZipWriter& w) { w.directoryOffset = 0xFFFFFFF0; }, false, nullptr},
    {"LocalOffsetIntoTheDirectory",
     [](ZipWriter& w) {
       // The local offset names this entry's own name in the directory, which looks like
       // a local header.
       ZipWriter::Entry& c = w.Add("PK\x03\x04", "x");
       const Bytes sound = w.Build();
       // The last directory record ends with its four-byte name, directly before the 22-byte end
       // record, so this offset points at the name. Its bytes match a local header signature, so
       // checking the signature alone would accept it. The offset field has a fixed width, so
       // setting it does not move the name.
       c.localOffset = std::uint32_t(sound.size()) - 22 - 4;
     },
     false, nullptr},
    {"LocalOffsetOnNoLocalHeader", [](ZipWriter& w) { w.Add("b", "x").localOffset = 3; }, false, nullptr},
};

class ZipArchiveTest : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipArchiveTest, OpensOrRefuses) {
  const ArchiveCase& c = GetParam();
  ZipWriter w;
  w.Add("a", "first");
  w.Add("b", "other");
  c.build(w);
  const Bytes bytes = w.Build();
  ZipPackage zip;
  ASSERT_EQ(zip.Open(bytes.data(), std::uint32_t(bytes.size())), c.opens);
  if (!c.opens) return;
  const Extracted a = Extract(zip, "a");
  EXPECT_EQ(a.code, kZipOk);
  EXPECT_EQ(a.bytes, c.contentOfA);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZipArchiveTest, ::testing::ValuesIn(kArchiveCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ZipPackageTest, LastValidEndRecordHidesTheEntriesItDoesNotAnnounce) {
  ZipWriter w;
  w.Add("a", "first");
  w.Add("b", "other");
  const Bytes first = w.Build();
  // The added record points at the real directory but announces one record of 47 bytes, which
  // covers "a" alone. It is valid and lies last, so it wins over the real end record and "b"
  // disappears.
  w.trailing = test::EndRecord(1, 47, std::uint32_t(first.size()) - 22 - 2 * 47);
  const Bytes bytes = w.Build();
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(bytes.data(), std::uint32_t(bytes.size())));
  Part part;
  EXPECT_FALSE(zip.GetPart("b", part)) << "the end record behind the real one was taken";
}

// The budget of an archive is 200 times its size, but never under 256 MiB; a cap set on it
// holds now and at later openings.
TEST(ZipPackageTest, OpeningSetsTheInflateBudget) {
  ZipWriter w;
  w.Add("a.xml", kText);
  Bytes small = w.Build();
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(small.data(), std::uint32_t(small.size())));
  EXPECT_EQ(zip.InflateBudget(), ZipPackage::kMinInflateBudget);
  // An archive of 2 MiB: its stored bytes behind the entry count as its size.
  ZipWriter big;
  // 2 MiB times 200 is about 400 MiB, above the 256 MiB floor, so the factor decides the budget
  // here and not the minimum.
  big.Add("a.xml", kText).afterData.assign(std::size_t(2) << 20, 0);
  Bytes large = big.Build();
  ASSERT_TRUE(zip.Open(large.data(), std::uint32_t(large.size())));
  EXPECT_EQ(zip.InflateBudget(), std::uint64_t(large.size()) * 200);
  zip.LimitInflateBudget(1000);
  EXPECT_EQ(zip.InflateBudget(), 1000u);
  // Opening computes the budget anew, and for this small archive that would give the minimum
  // again; the earlier cap of 1000 has to survive it.
  ASSERT_TRUE(zip.Open(small.data(), std::uint32_t(small.size())));
  EXPECT_EQ(zip.InflateBudget(), 1000u);
}

TEST(ZipPackageTest, ShortInputsAreRefused) {
  ZipWriter empty;
  const Bytes bytes = empty.Build();
  ASSERT_EQ(bytes.size(), 22u);
  ZipPackage zip;
  EXPECT_FALSE(zip.Open(bytes.data(), 22)) << "a valid empty archive is still refused";
  EXPECT_FALSE(zip.Open(nullptr, 100));
  ZipWriter one;
  one.Add("a", "x");
  const Bytes sound = one.Build();
  ZipPackage cut;
  // Without its last byte the end record has 21 of its 22 bytes and no longer counts as one.
  EXPECT_FALSE(cut.Open(sound.data(), std::uint32_t(sound.size() - 1)));
}

TEST(ZipPackageTest, LookupIgnoresOneLeadingSlashAndComparesBytes) {
  ZipWriter w;
  w.Add("word/document.xml", kText);
  const Bytes bytes = w.Build();
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(bytes.data(), std::uint32_t(bytes.size())));
  Part part;
  EXPECT_TRUE(zip.GetPart("word/document.xml", part));
  EXPECT_TRUE(zip.GetPart("/word/document.xml", part));
  EXPECT_EQ(part.Name(), "word/document.xml");
  // Because nothing is copied, the input buffer has to outlive both the package and the parts
  // taken from it.
  EXPECT_FALSE(part.OwnsData()) << "entries of a read archive point into its bytes";
  // One slash is dropped and "/word/document.xml" is left, which matches no entry.
  EXPECT_FALSE(zip.GetPart("//word/document.xml", part));
  EXPECT_FALSE(zip.GetPart("Word/document.xml", part));
  EXPECT_FALSE(zip.GetPart("word/document.xm", part));
}

// A false end record is validated by walking the directory it announces. Here each of
// many false records announces a long chain of central records that fails only at its
// end; walking them all would take hundreds of millions of steps.
TEST(ZipPackageTest, CraftedFalseEndRecordsCannotMakeTheSearchQuadratic) {
  Bytes bytes;
  auto put32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
  };
  // A local header at offset 0 gives the zeroed local offset of the central records a valid
  // target, so a walk is not cut short at the first record.
  put32(0x04034B50);
  bytes.resize(30, 0);
  const std::uint32_t directoryOffset = std::uint32_t(bytes.size());
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 46, 0);
    // With zero name, extra and comment lengths each record is exactly 46 bytes, so the next
    // signature follows directly and the chain holds together.
    bytes[at] = 0x50, bytes[at + 1] = 0x4B, bytes[at + 2] = 0x01, bytes[at + 3] = 0x02;
  }
  const auto directorySize = std::uint32_t(bytes.size()) - directoryOffset;
  for (int i = 0; i < 20000; ++i) {
    // 65535 records are announced but 20000 exist, so a walk fails only after the whole chain.
    // With 20000 such end records, that would be 400 million steps.
    const Bytes fake = test::EndRecord(0xFFFF, directorySize, directoryOffset);
    bytes.insert(bytes.end(), fake.begin(), fake.end());
  }
  ZipPackage zip;
  EXPECT_FALSE(zip.Open(bytes.data(), std::uint32_t(bytes.size())));
}

// ---- Writing ----

Part Compressed(const std::string& name, std::string_view content) {
  Part part;
  EXPECT_EQ(part.Compress(content.data(), std::uint32_t(content.size())), kZipOk);
  EXPECT_TRUE(part.SetName(name));
  return part;
}

// The shift binds tighter than the bitwise or, so the second byte becomes the high one: 50 4B
// reads as 0x4B50.
std::uint16_t U16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
// The upper half is widened before the shift, so a high top bit cannot overflow a signed int. The
// bytes 50 4B 03 04 give 0x04034B50.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16; }

Bytes Saved(const ZipPackage& zip) {
  QM_HGLOBAL block = nullptr;
  const std::uint32_t size = zip.SaveToGlobal(block);
  EXPECT_NE(block, nullptr);
  // GoogleTest's ASSERT macros need a void function, so the check above only records the failure,
  // and this return keeps a null block from being used.
  if (!block) return {};
  EXPECT_EQ(size, zip.ComputeSize());
  EXPECT_EQ(pf::GlobalSize(block), size);
  EXPECT_FALSE(pf::GlobalUnlock(block)) << "the block is handed over unlocked";
  const auto* p = static_cast<const std::uint8_t*>(pf::GlobalLock(block));
  Bytes out(p, p + size);
  pf::GlobalUnlock(block);
  pf::GlobalFree(block);
  return out;
}

TEST(ZipWriteTest, EntriesAreWrittenInByteOrderOfTheirNames) {
  ZipPackage zip;
  for (const char* name : {"word/document.xml", "_rels/.rels", "B.xml", "[Content_Types].xml", "9.bin", "a"})
    ASSERT_TRUE(zip.AddPart(Compressed(name, kText)));
  const Bytes bytes = Saved(zip);
  std::vector<std::string> names;
  // Walks the local headers from the start and ends at the first central record, whose signature
  // differs.
  for (std::size_t at = 0; U32(bytes, at) == 0x04034B50;) {
    const std::size_t nameLength = U16(bytes, at + 26);
    names.emplace_back(bytes.begin() + long(at) + 30, bytes.begin() + long(at + 30 + nameLength));
    // The step adds the name and the compressed size to the 30 fixed bytes. It leaves out an extra
    // field, since the writer gives it length 0.
    at += 30 + nameLength + U32(bytes, at + 18);
  }
  // Bytes decide, not letters: '9' is 0x39, 'B' 0x42, '[' 0x5B, '_' 0x5F, 'a' 0x61 and 'w' 0x77,
  // so upper case sorts before lower case with the punctuation between them.
  EXPECT_EQ(names, (std::vector<std::string>{"9.bin", "B.xml", "[Content_Types].xml", "_rels/.rels", "a",
                                             "word/document.xml"}));
}

TEST(ZipWriteTest, HeadersCarryTheWriterValues) {
  ZipPackage zip;
  ASSERT_TRUE(zip.AddPart(Compressed("a.xml", kText)));
  Part empty;
  ASSERT_EQ(empty.Compress("", 0), kZipOk);
  ASSERT_TRUE(empty.SetName("b"));
  ASSERT_TRUE(zip.AddPart(empty));
  const Bytes b = Saved(zip);

  // The deflated length is read from the header rather than fixed here, and the later offsets
  // build on it.
  const std::uint32_t compressed = U32(b, 18);
  EXPECT_EQ(U16(b, 4), 20);  // version needed
  EXPECT_EQ(U16(b, 6), 0);   // flags
  EXPECT_EQ(U16(b, 8), 8);   // method
  EXPECT_EQ(U32(b, 10), 0u);  // time and date
  EXPECT_EQ(U32(b, 14), ZipWriter::Crc(kText));
  EXPECT_EQ(U32(b, 22), kText.size());
  EXPECT_EQ(U16(b, 26), 5);
  EXPECT_EQ(U16(b, 28), 0);
  const std::size_t second = 30 + 5 + compressed;
  EXPECT_EQ(U16(b, second + 8), 0) << "an entry of no bytes is stored";
  EXPECT_EQ(U32(b, second + 18), 0u);

  // The second entry has no data, so the directory follows its 30-byte header and one-byte name
  // directly.
  const std::size_t directory = second + 30 + 1;
  const std::size_t end = b.size() - 22;
  EXPECT_EQ(U32(b, directory), 0x02014B50u);
  EXPECT_EQ(U16(b, directory + 4), 20);  // version made by
  EXPECT_EQ(U16(b, directory + 10), 8);
  EXPECT_EQ(U32(b, directory + 20), compressed);
  EXPECT_EQ(U32(b, directory + 38), 0x20u);  // external attributes
  EXPECT_EQ(U32(b, directory + 42), 0u);
  const std::size_t secondRecord = directory + 46 + 5;
  EXPECT_EQ(U16(b, secondRecord + 10), 0);
  EXPECT_EQ(U32(b, secondRecord + 38), 0u);
  EXPECT_EQ(U32(b, secondRecord + 42), second);
  EXPECT_EQ(U32(b, end), 0x06054B50u);
  EXPECT_EQ(U32(b, end + 4), 0u);  // both disks
  EXPECT_EQ(U16(b, end + 8), 2);
  EXPECT_EQ(U16(b, end + 10), 2);
  EXPECT_EQ(U32(b, end + 12), 2 * 46u + 5 + 1);
  EXPECT_EQ(U32(b, end + 16), directory);
  EXPECT_EQ(U16(b, end + 20), 0);
  // The end record is 22 bytes. Each entry costs 30 for its local header and 46 for its central
  // record, 76 together, and its name is written in both: 10 bytes for "a.xml", 2 for "b".
  EXPECT_EQ(b.size(), 22 + 76 + 10 + compressed + 76 + 2u);
}

TEST(ZipWriteTest, WrittenArchiveReadsBack) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // 70000 bytes are more than the 65535 a single stored deflate block can hold, so incompressible
  // content cannot fit into one such block.
  std::string noise(70000, '\0');
  for (char& c : noise) c = char(random());
  const std::string repeated(300000, 'x');
  ZipPackage zip;
  ASSERT_TRUE(zip.AddPart(Compressed("noise.bin", noise)));
  ASSERT_TRUE(zip.AddPart(Compressed("word/document.xml", kText)));
  ASSERT_TRUE(zip.AddPart(Compressed("x.txt", repeated)));
  const Bytes bytes = Saved(zip);
  ZipPackage read;
  ASSERT_TRUE(read.Open(bytes.data(), std::uint32_t(bytes.size())));
  EXPECT_EQ(Extract(read, "noise.bin").bytes, noise) << "incompressible data survives";
  EXPECT_EQ(Extract(read, "/word/document.xml").bytes, kText);
  EXPECT_EQ(Extract(read, "x.txt").bytes, repeated);
}

TEST(ZipWriteTest, AddPartKeepsTheFirstEntryOfAName) {
  ZipPackage zip;
  EXPECT_TRUE(zip.AddPart(Compressed("a", "first")));
  EXPECT_FALSE(zip.AddPart(Compressed("a", "second")));
  const Bytes bytes = Saved(zip);
  ZipPackage read;
  ASSERT_TRUE(read.Open(bytes.data(), std::uint32_t(bytes.size())));
  // Reading the saved archive back shows that the refused part did not replace the content either.
  EXPECT_EQ(Extract(read, "a").bytes, "first");
}

TEST(ZipWriteTest, AnArchiveWithoutEntriesSavesNothing) {
  ZipPackage zip;
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(1);
  EXPECT_EQ(zip.ComputeSize(), 0u);
  // Not even a bare 22-byte end record is written, in line with Open, which refuses such an
  // archive.
  EXPECT_EQ(zip.SaveToGlobal(block), 0u);
  EXPECT_EQ(block, nullptr);
}

TEST(ZipWriteTest, FailedAllocationSavesNothing) {
  ZipPackage zip;
  ASSERT_TRUE(zip.AddPart(Compressed("a", "first")));
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(1);
  // Armed only after the part is compressed and reset straight after the save, so the forced
  // failure hits SaveToGlobal and does not carry over into later tests.
  pf::FailGlobalAllocAfter(1);
  EXPECT_EQ(zip.SaveToGlobal(block), 0u);
  pf::FailGlobalAllocAfter(0);
  EXPECT_EQ(block, nullptr);
}

}  // namespace
