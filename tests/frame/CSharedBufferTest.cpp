// CSharedBufferTest.cpp - copy-on-write, growth, the resize flags and the wipe rule.
#include "frame/CSharedBuffer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ql::CSharedBuffer;

std::vector<std::uint8_t> Content(const CSharedBuffer& b) { return {b.Data(), b.Data() + b.Size()}; }
// Reads the whole capacity and not just the size, which makes the bytes behind the logical end
// visible. The tests use it to see what a resize did to the reserved or cut-off tail.
std::vector<std::uint8_t> Storage(const CSharedBuffer& b) { return {b.Data(), b.Data() + b.Capacity()}; }

// Assign allocates exactly n bytes, so a filled buffer has no spare room. Tests that grow it rely
// on this to force a reallocation.
CSharedBuffer Filled(std::uint64_t n, std::uint8_t value) {
  CSharedBuffer b;
  std::vector<std::uint8_t> bytes(n, value);
  b.Assign(bytes.data(), n);
  return b;
}

TEST(CSharedBufferTest, EmptyBufferHasEveryFieldZero) {
  CSharedBuffer b;
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.Capacity(), 0u);
  EXPECT_EQ(b.Growth(), 0u);
  EXPECT_EQ(b.Flags(), 0u);
  EXPECT_TRUE(b.IsUnique());
}

TEST(CSharedBufferTest, GrowthIsReservedAndLaterGrowthMovesNothing) {
  CSharedBuffer b;
  b.SetGrowth(50);
  // The growth is added to the requested size when storage is allocated: 100 + 50 = 150. The later
  // resize to 120 fits into that, so the pointer and the capacity stay as they are.
  std::uint8_t* first = b.Resize(100, 1);
  EXPECT_EQ(b.Size(), 100u);
  EXPECT_EQ(b.Capacity(), 150u);
  EXPECT_EQ(Storage(b), std::vector<std::uint8_t>(150, 0));
  EXPECT_EQ(b.Resize(120, 0), first);
  EXPECT_EQ(b.Capacity(), 150u);
  EXPECT_EQ(b.Size(), 120u);
}

TEST(CSharedBufferTest, GrowingBeyondCapacityKeepsContentAndZeroesTheTail) {
  CSharedBuffer b = Filled(4, 0xAB);
  // The capacity is exactly 4, so 8 bytes need a new block. The four old bytes are copied over and
  // flag 1 zeroes the rest.
  b.Resize(8, 1);
  EXPECT_EQ(Content(b), (std::vector<std::uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0}));
}

TEST(CSharedBufferTest, ResizingASharedCopyGivesItPrivateStorage) {
  CSharedBuffer a = Filled(10, 7);
  CSharedBuffer b(a);
  EXPECT_FALSE(a.IsUnique());
  EXPECT_EQ(b.Data(), a.Data());
  // Four bytes would fit into the ten already there, but the storage is shared, so the call
  // allocates a private block of 4 and copies the bytes that are kept. Afterwards each buffer is
  // the only user of its own block.
  b.Resize(4, 0);
  EXPECT_NE(b.Data(), a.Data());
  EXPECT_EQ(b.Capacity(), 4u);
  EXPECT_EQ(Content(b), std::vector<std::uint8_t>(4, 7));
  EXPECT_EQ(a.Size(), 10u);
  EXPECT_EQ(Content(a), std::vector<std::uint8_t>(10, 7));
  EXPECT_TRUE(a.IsUnique());
  EXPECT_TRUE(b.IsUnique());
}

TEST(CSharedBufferTest, WritingThroughAnUnsharedCopyLeavesTheOriginal) {
  CSharedBuffer a = Filled(3, 1);
  CSharedBuffer b = a;
  // Resizing to the same size is the way to get a writable pointer: it separates the storage
  // first. Writing through the shared block would change the original as well.
  b.Resize(3, 0)[0] = 9;
  EXPECT_EQ(a.Data()[0], 1);
  EXPECT_EQ(b.Data()[0], 9);
}

// One row describes a resize from ten bytes to four. The flags are given before and after because
// Resize can add bits to them, and newStorage tells whether the data pointer must change.
struct ShrinkCase {
  const char* name;
  std::uint32_t flags, flagsAfter;
  bool newStorage;
  std::uint64_t capacity;
  std::vector<std::uint8_t> storage;  // all capacity bytes after the call
};

// Bit 1 zeroes the tail, 2 zeroes the content, 4 asks for storage of the exact size and 8 gives up
// the old content. Bits 1 and 8 together switch on 2: 9 comes back as 11, and 1 | 4 | 8 = 13 comes
// back as 15. Without bit 4 the ten-byte block stays in use.
const ShrinkCase kShrinkCases[] = {
    {"NoFlagsKeepsTheTail", 0, 0, false, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"ZeroTailZeroesTheCutBytes", 1, 1, false, 10, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}},
    {"ShrinkStorageKeepsTheFirstBytes", 4, 4, true, 4, {1, 2, 3, 4}},
    {"ZeroTailWithoutContentZeroesTheKeptBytesToo", 9, 11, false, 10, std::vector<std::uint8_t>(10, 0)},
    {"ZeroContent", 2, 2, false, 10, std::vector<std::uint8_t>(10, 0)},
    {"ExactNewStorageZeroed", 1 | 4 | 8, 15, true, 4, {0, 0, 0, 0}},
};

class ShrinkTest : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkTest, FromTenToFour) {
  const ShrinkCase& c = GetParam();
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CSharedBuffer b;
  b.Assign(bytes, 10);
  const std::uint8_t* before = b.Data();
  // Resize reports the flags it acted on through this variable, so the row's constant value is
  // copied first.
  std::uint32_t flags = c.flags;
  b.Resize(4, flags);
  EXPECT_EQ(flags, c.flagsAfter);
  EXPECT_EQ(b.Size(), 4u);
  EXPECT_EQ(b.Capacity(), c.capacity);
  EXPECT_EQ(b.Data() != before, c.newStorage);
  EXPECT_EQ(Storage(b), c.storage);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShrinkTest, ::testing::ValuesIn(kShrinkCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CSharedBufferTest, ResizingToZeroReleasesStorageAndClearsTheWipeFlag) {
  CSharedBuffer b = Filled(8, 3);
  b.SetFlags(CSharedBuffer::kWipe);
  b.SetGrowth(16);
  // The wipe flag goes away together with the storage, while the growth is a setting of the buffer
  // and stays for the next allocation.
  EXPECT_EQ(b.Resize(0, 0), nullptr);
  EXPECT_EQ(b.Capacity(), 0u);
  EXPECT_EQ(b.Flags(), 0u);
  EXPECT_EQ(b.Growth(), 16u);
}

TEST(CSharedBufferTest, AssignOfNothingEmptiesTheBuffer) {
  CSharedBuffer b = Filled(5, 1);
  b.Assign(nullptr, 0);
  EXPECT_EQ(b.Size(), 0u);
  EXPECT_EQ(b.Data(), nullptr);
}

TEST(CSharedBufferTest, AssignGivesExactStorage) {
  CSharedBuffer b = Filled(100, 1);
  const std::uint8_t bytes[] = {5, 6, 7};
  b.Assign(bytes, 3);
  EXPECT_EQ(b.Capacity(), 3u);
  EXPECT_EQ(Content(b), (std::vector<std::uint8_t>{5, 6, 7}));
}

TEST(CSharedBufferTest, WipeFlagSurvivesAnAssignThatReallocates) {
  CSharedBuffer b;
  // The flag is set while the buffer has no storage, so Assign must allocate. The new block must
  // not reset the flag, or the later content would lose its wipe.
  b.SetFlags(CSharedBuffer::kWipe);
  const std::uint8_t secret[] = {1, 2, 3};
  b.Assign(secret, 3);
  EXPECT_EQ(b.Flags(), CSharedBuffer::kWipe);
}

TEST(CSharedBufferTest, MoveAssignTakesStorageAndEmptiesTheSource) {
  CSharedBuffer a = Filled(6, 2);
  a.SetGrowth(10);
  a.SetFlags(CSharedBuffer::kWipe);
  const std::uint8_t* storage = a.Data();
  CSharedBuffer b = Filled(3, 9);
  // The growth and the flags travel with the storage, and the source ends up like a newly
  // constructed buffer. The three bytes the target held before are replaced.
  b.MoveAssign(a);
  EXPECT_EQ(b.Data(), storage);
  EXPECT_EQ(b.Size(), 6u);
  EXPECT_EQ(b.Growth(), 10u);
  EXPECT_EQ(b.Flags(), CSharedBuffer::kWipe);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.Growth(), 0u);
  EXPECT_EQ(a.Flags(), 0u);
}

TEST(CSharedBufferTest, MoveAssignToItselfChangesNothing) {
  CSharedBuffer a = Filled(6, 2);
  const std::uint8_t* storage = a.Data();
  // Emptying the source is part of a move, so with the same object on both sides it would throw
  // away the content that has just been taken.
  a.MoveAssign(a);
  EXPECT_EQ(a.Data(), storage);
  EXPECT_EQ(Content(a), std::vector<std::uint8_t>(6, 2));
}

TEST(CSharedBufferTest, ClearOfASharedWipedBufferLeavesTheCopyIntact) {
  CSharedBuffer a = Filled(4, 5);
  a.SetFlags(CSharedBuffer::kWipe);
  CSharedBuffer b(a);
  // Wiping has to wait for the last user of the storage. Zeroing the bytes here would destroy the
  // content that b still shares.
  a.Clear();
  EXPECT_EQ(Content(b), std::vector<std::uint8_t>(4, 5));
}

TEST(CSharedBufferTest, AttachStorageTakesAnArrayNewBlock) {
  CSharedBuffer b = Filled(2, 1);
  // The buffer becomes the owner of this block, so the test does not delete it. Size and capacity
  // are taken as given: 3 bytes in use out of 8.
  auto* block = new std::uint8_t[8]{1, 2, 3};
  b.AttachStorage(block, 3, 8);
  EXPECT_EQ(b.Data(), block);
  EXPECT_EQ(b.Size(), 3u);
  EXPECT_EQ(b.Capacity(), 8u);
  EXPECT_TRUE(b.IsUnique());
}

TEST(CSharedBufferTest, ImpossibleSizeThrowsAndKeepsTheBuffer) {
  CSharedBuffer b = Filled(4, 8);
  b.SetGrowth(16);
  // Adding the growth of 16 to this size would wrap around 64 bits and leave 11, a small request
  // that could be met. The call must throw instead, and do so before it touches the old content.
  EXPECT_THROW(b.Resize(UINT64_MAX - 4, 0), std::bad_alloc);
  EXPECT_EQ(Content(b), std::vector<std::uint8_t>(4, 8));
}

TEST(CSharedBufferTest, MakeSharedByteArrayStartsWithOneUse) {
  ql::SharedByteStorage s = ql::MakeSharedByteArray(new unsigned char[4]);
  EXPECT_EQ(s.use_count(), 1);
}

}  // namespace
