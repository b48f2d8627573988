// PartDeflaterTest.cpp - an entry compressed piece by piece is the entry Compress makes of
// the whole bytes, however the bytes are cut; its failures; entries moved between holders.
#include "package/PartDeflater.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/Part.h"
#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;

// Text that compresses about as a part does, or bytes that do not compress at all (the
// output then outgrows the first block many times).
std::string Input(std::size_t size, bool compressible) {
  std::string out(size, '\0');
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = state >> 16;
    out[i] = compressible ? "<w:t>abcdefgh ij</>\n\t"[r % 21] : static_cast<char>(r);
  }
  return out;
}

// Cuts of the input: one piece; fixed sizes; sizes from a generator, empty pieces among them.
std::vector<std::size_t> Cuts(std::size_t size, int way) {
  std::vector<std::size_t> cuts;
  std::uint32_t state = 99;
  for (std::size_t done = 0; done < size;) {
    std::size_t n = size - done;
    if (way == 1) n = std::min<std::size_t>(n, 1);
    if (way == 2) n = std::min<std::size_t>(n, 65536 * 3 + 7);
    if (way == 3) {
      state = state * 1103515245u + 12345u;
      n = std::min<std::size_t>(n, (state >> 8) % 40000);  // 0 now and then
    }
    cuts.push_back(n);
    done += n;
  }
  return cuts;
}

void ExpectSameEntry(const Part& streamed, const Part& whole) {
  EXPECT_EQ(std::memcmp(streamed.CentralHeader(), whole.CentralHeader(), Part::kCentralSize), 0);
  EXPECT_EQ(std::memcmp(streamed.LocalHeader(), whole.LocalHeader(), Part::kLocalSize), 0);
  EXPECT_EQ(streamed.OwnsData(), whole.OwnsData());
  const auto a = streamed.StoredBytes(), b = whole.StoredBytes();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

struct DeflaterCase {
  const char* name;
  std::size_t size;
  bool compressible;
  int way;  // see Cuts
};

const DeflaterCase kCases[] = {
    {"OneByteWhole", 1, true, 0},
    {"TextWhole", 700000, true, 0},
    {"TextByteByByte", 20000, true, 1},
    {"TextInLargePieces", 700000, true, 2},
    {"TextInRandomPieces", 700000, true, 3},
    {"NoiseWhole", 300000, false, 0},
    {"NoiseInRandomPieces", 300000, false, 3},
};

class PartDeflaterTest : public ::testing::TestWithParam<DeflaterCase> {};

TEST_P(PartDeflaterTest, PiecesGiveTheEntryOfTheWholeBytes) {
  const DeflaterCase& c = GetParam();
  const std::string input = Input(c.size, c.compressible);
  Part whole;
  ASSERT_EQ(whole.Compress(input.data(), std::uint32_t(input.size())), kZipOk);
  PartDeflater deflater;
  std::size_t at = 0;
  for (const std::size_t n : Cuts(input.size(), c.way)) {
    deflater.Append(input.data() + at, n);
    at += n;
  }
  Part streamed;
  ASSERT_EQ(deflater.Finish(streamed), kZipOk);
  ExpectSameEntry(streamed, whole);
  QM_HGLOBAL block = nullptr;
  ASSERT_EQ(streamed.ExtractToGlobal(block), kZipOk);
  EXPECT_EQ(std::string(static_cast<const char*>(block), pf::GlobalSize(block)), input);
  pf::GlobalFree(block);
}

INSTANTIATE_TEST_SUITE_P(Rows, PartDeflaterTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PartDeflaterTest, NoBytesLeaveTheEntryNewAsCompressDoes) {
  Part whole;
  ASSERT_EQ(whole.Compress("", 0), kZipOk);
  PartDeflater deflater;
  deflater.Append("", 0);
  Part streamed;
  ASSERT_EQ(deflater.Finish(streamed), kZipOk);
  ExpectSameEntry(streamed, whole);
  EXPECT_FALSE(streamed.OwnsData());
}

TEST(PartDeflaterTest, FailedAllocationIsCodeFourAndLeavesTheEntryNew) {
  const std::string input = Input(300000, false);
  for (const std::uint32_t failing : {1u, 2u, 3u}) {  // the first block, then two growths
    PartDeflater deflater;
    pf::FailGlobalAllocAfter(failing);
    deflater.Append(input.data(), input.size());
    Part part;
    EXPECT_EQ(deflater.Finish(part), kZipNoMemory) << failing;
    pf::FailGlobalAllocAfter(0);
    EXPECT_FALSE(part.OwnsData());
    EXPECT_EQ(part.CompressedSize(), 0u);
  }
}

// Compress refuses a length whose worst-case output would not fit the 32-bit sizes; the
// deflater refuses the same lengths before it reads a byte of them.
TEST(PartDeflaterTest, MoreBytesThanAnEntryCarriesAreRefused) {
  const char byte = 'x';
  PartDeflater deflater;
  deflater.Append(&byte, 1);
  deflater.Append(&byte, std::size_t(0x80000000u));  // with the first byte, past the bound
  deflater.Append(&byte, 1);
  Part part;
  EXPECT_EQ(deflater.Finish(part), kZipNoMemory);
  EXPECT_FALSE(part.OwnsData());
  const char big[8] = {};
  EXPECT_EQ(Part().Compress(big, 0x80000000u), kZipNoMemory) << "the bound Compress sets";
}

TEST(PartMoveTest, AMovedEntryTakesTheBlockAndLeavesANewEntry) {
  const std::string input = Input(5000, true);
  Part original;
  ASSERT_EQ(original.Compress(input.data(), std::uint32_t(input.size())), kZipOk);
  ASSERT_TRUE(original.SetName("word/document.xml"));
  const std::uint8_t* block = original.StoredBytes().data();
  Part moved(std::move(original));
  EXPECT_EQ(moved.StoredBytes().data(), block);
  EXPECT_TRUE(moved.OwnsData());
  EXPECT_EQ(moved.Name(), "word/document.xml");
  EXPECT_EQ(moved.UncompressedSize(), input.size());
  const Part fresh;
  EXPECT_FALSE(original.OwnsData());
  EXPECT_TRUE(original.StoredBytes().empty());
  EXPECT_TRUE(original.Name().empty());
  EXPECT_EQ(std::memcmp(original.CentralHeader(), fresh.CentralHeader(), Part::kCentralSize), 0);
  EXPECT_EQ(std::memcmp(original.LocalHeader(), fresh.LocalHeader(), Part::kLocalSize), 0);

  Part assigned;
  ASSERT_EQ(assigned.Compress("other", 5), kZipOk);  // its own block is freed (sanitizers)
  assigned = std::move(moved);
  EXPECT_EQ(assigned.StoredBytes().data(), block);
  QM_HGLOBAL text = nullptr;
  ASSERT_EQ(assigned.ExtractToGlobal(text), kZipOk);
  EXPECT_EQ(std::string(static_cast<const char*>(text), pf::GlobalSize(text)), input);
  pf::GlobalFree(text);
  EXPECT_FALSE(moved.OwnsData());
}

}  // namespace
