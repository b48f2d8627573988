// PartTest.cpp - a ZIP entry: its new state, compression, copies and names.
#include "package/Part.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;

// Exercises one ZIP entry through its raw header bytes and its extracted contents. The two
// little-endian readers let the tests check header fields at their byte offsets, independently of
// the entry's own accessors. Compression fills the headers and an owned block, extraction turns
// that block back into global memory that the test frees, and injected allocation failures check
// the error codes. The failure counter is shared state, so each test that arms it sets it back to
// 0.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | std::uint32_t(U16(p + 2)) << 16; }

TEST(PartTest, NewEntryHasOnlyTheSignaturesAndVersions) {
  const Part part;
  const std::uint8_t* c = part.CentralHeader();
  const std::uint8_t* l = part.LocalHeader();
  EXPECT_EQ(U32(c), 0x02014B50u);
  EXPECT_EQ(U16(c + 4), 20);
  EXPECT_EQ(U16(c + 6), 20);
  // The 4-byte signature and two 2-byte versions fill bytes 0 to 7, so everything from 8 on must
  // be zero. The local header has one version only, so its zeros start at 6.
  for (std::size_t i = 8; i < Part::kCentralSize; ++i) EXPECT_EQ(c[i], 0) << "central byte " << i;
  EXPECT_EQ(U32(l), 0x04034B50u);
  EXPECT_EQ(U16(l + 4), 20);
  for (std::size_t i = 6; i < Part::kLocalSize; ++i) EXPECT_EQ(l[i], 0) << "local byte " << i;
  EXPECT_TRUE(part.Name().empty());
  EXPECT_FALSE(part.OwnsData());
}

TEST(PartTest, CompressingNoBytesGivesAnEmptyStoredEntry) {
  Part part;
  ASSERT_EQ(part.Compress("", 0), kZipOk);
  EXPECT_EQ(part.Method(), 0);
  EXPECT_EQ(part.Crc(), 0u);
  EXPECT_EQ(part.CompressedSize(), 0u);
  EXPECT_EQ(part.UncompressedSize(), 0u);
  // Offset 38 of a ZIP central header holds the external attributes. They stay zero for an entry
  // without bytes and become 0x20 once real data is compressed.
  EXPECT_EQ(U32(part.CentralHeader() + 38), 0u);
  EXPECT_FALSE(part.OwnsData());
  // Null is refused when the length is not zero.
  EXPECT_EQ(part.Compress(nullptr, 4), kZipNoData);
}

TEST(PartTest, CompressedEntryExtractsToItsBytes) {
  const std::string text(5000, 'q');
  Part part;
  ASSERT_EQ(part.Compress(text.data(), std::uint32_t(text.size())), kZipOk);
  EXPECT_TRUE(part.OwnsData());
  EXPECT_EQ(part.Method(), 8);
  EXPECT_LT(part.CompressedSize(), text.size());
  EXPECT_EQ(U32(part.CentralHeader() + 38), 0x20u);
  QM_HGLOBAL block = nullptr;
  ASSERT_EQ(part.ExtractToGlobal(block), kZipOk);
  ASSERT_EQ(pf::GlobalSize(block), text.size());
  EXPECT_EQ(std::memcmp(block, text.data(), text.size()), 0);
  pf::GlobalFree(block);
}

TEST(PartTest, FailedAllocationIsCodeFour) {
  const std::string text(100, 'q');
  Part part;
  pf::FailGlobalAllocAfter(1);
  EXPECT_EQ(part.Compress(text.data(), std::uint32_t(text.size())), kZipNoMemory);
  pf::FailGlobalAllocAfter(0);
  ASSERT_EQ(part.Compress(text.data(), std::uint32_t(text.size())), kZipOk);
  // Starts as a non-null value, so the null check below proves that a failed extraction clears the
  // output.
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(1);
  pf::FailGlobalAllocAfter(1);
  EXPECT_EQ(part.ExtractToGlobal(block), kZipNoMemory);
  pf::FailGlobalAllocAfter(0);
  EXPECT_EQ(block, nullptr);
}

// A budget pays for the block before it is allocated: too small a budget fails as an
// inflate does (5) with no allocation tried, and only a block handed out is charged.
TEST(PartTest, ExtractionTakesItsBlockFromTheBudget) {
  const std::string text(5000, 'q');
  Part part;
  ASSERT_EQ(part.Compress(text.data(), std::uint32_t(text.size())), kZipOk);
  // 4999 for a text of 5000 bytes, the largest budget that is still too small.
  std::uint64_t budget = text.size() - 1;
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(1);
  // The first allocation is set to fail, so an extraction that tried one would return
  // kZipNoMemory; kZipCodecFailed shows that the budget was checked first.
  pf::FailGlobalAllocAfter(1);
  EXPECT_EQ(part.ExtractToGlobal(block, &budget), kZipCodecFailed);
  pf::FailGlobalAllocAfter(0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(budget, text.size() - 1);
  budget = text.size() + 7;
  ASSERT_EQ(part.ExtractToGlobal(block, &budget), kZipOk);
  pf::GlobalFree(block);
  EXPECT_EQ(budget, 7u);
  pf::FailGlobalAllocAfter(1);
  EXPECT_EQ(part.ExtractToGlobal(block, &budget), kZipCodecFailed);  // 7 bytes cannot hold it
  // An exact budget passes the check, so this time the allocation itself fails, and the budget
  // must stay uncharged.
  budget = text.size();
  EXPECT_EQ(part.ExtractToGlobal(block, &budget), kZipNoMemory);
  pf::FailGlobalAllocAfter(0);
  EXPECT_EQ(budget, text.size());
}

TEST(PartTest, CopyOfAnOwningEntryOwnsItsOwnBlock) {
  const std::string text = "copied bytes, copied bytes";
  Part original;
  ASSERT_EQ(original.Compress(text.data(), std::uint32_t(text.size())), kZipOk);
  ASSERT_TRUE(original.SetName("a.xml"));
  Part copy(original);
  EXPECT_TRUE(copy.OwnsData());
  // Different blocks with equal bytes: two owners of a single block would both free it.
  EXPECT_NE(copy.StoredBytes().data(), original.StoredBytes().data());
  ASSERT_EQ(copy.StoredBytes().size(), original.CompressedSize());
  EXPECT_EQ(std::memcmp(copy.StoredBytes().data(), original.StoredBytes().data(), copy.StoredBytes().size()), 0);
  EXPECT_EQ(copy.Name(), "a.xml");
  Part assigned;
  assigned = copy;
  EXPECT_TRUE(assigned.OwnsData());
  EXPECT_NE(assigned.StoredBytes().data(), copy.StoredBytes().data());
  QM_HGLOBAL block = nullptr;
  ASSERT_EQ(assigned.ExtractToGlobal(block), kZipOk);
  EXPECT_EQ(std::string(static_cast<const char*>(block), pf::GlobalSize(block)), text);
  pf::GlobalFree(block);
}

TEST(PartTest, SetNameSetsBothLengthsAndRefusesWhatCannotBeWritten) {
  Part part;
  EXPECT_FALSE(part.SetName(""));
  // 0x10000 is 65536, one more than a 16-bit field can hold.
  EXPECT_FALSE(part.SetName(std::string(0x10000, 'n'))) << "the name-length fields are 16-bit";
  EXPECT_TRUE(part.Name().empty());
  ASSERT_TRUE(part.SetName("word/document.xml"));
  EXPECT_EQ(part.Name(), "word/document.xml");
  EXPECT_EQ(U16(part.LocalHeader() + 26), 17);
  EXPECT_EQ(U16(part.CentralHeader() + 28), 17);
}

TEST(PartTest, ReadHeadersRefusesMissingAndWrongHeaders) {
  // Signatures are stored low byte first: 50 4B 01 02 reads as 0x02014B50.
  std::uint8_t central[46] = {0x50, 0x4B, 0x01, 0x02};
  std::uint8_t local[30] = {0x50, 0x4B, 0x03, 0x04};
  Part part;
  EXPECT_EQ(part.ReadHeaders({}, local), kZipNoCentralHeader);
  EXPECT_EQ(part.ReadHeaders({central, 45}, local), kZipNoCentralHeader);
  EXPECT_EQ(part.ReadHeaders(central, {}), kZipNoData);
  EXPECT_EQ(part.ReadHeaders(central, {local, 29}), kZipNoData);
  EXPECT_EQ(part.ReadHeaders(central, local), kZipOk);
  // Byte 26 is the low byte of the name length; one name byte would need 31 bytes, and the input
  // has 30.
  local[26] = 1;  // a name that runs past the input
  EXPECT_EQ(part.ReadHeaders(central, local), kZipNoData);
  // The length is put back so that the signature is the only thing wrong in the next call.
  local[26] = 0;
  local[3] = 0x05;
  EXPECT_EQ(part.ReadHeaders(central, local), kZipBadSignature);
  central[2] = 0x05;
  EXPECT_EQ(part.ReadHeaders(central, local), kZipBadSignature);
}

}  // namespace
