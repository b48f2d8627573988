// FilterInfoTest.cpp - GetFilterInfo writes at most what the caller has room for, and
// nothing into a record it cannot use.
#include "frame/FilterInfo.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/Pages.h"

namespace {

// Builds the value byte by byte in little-endian order, so p needs no alignment. The top byte is
// made unsigned before the shift because 0xAA << 24 does not fit in an int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Fills the room with 0xAA to make later writes visible, then stores the size the caller claims.
// The room must be at least 4 bytes and may be larger than the claimed size.
std::vector<std::uint8_t> Record(std::uint32_t size, std::size_t room) {
  std::vector<std::uint8_t> r(room, 0xAA);
  std::memcpy(r.data(), &size, 4);
  return r;
}

TEST(FilterInfoTest, LargerRecordGetsExactly56Bytes) {
  auto r = Record(100, 100);
  ql::GetFilterInfo(r.data());
  // The size field is an output too: the claimed 100 is replaced by the 56 bytes actually filled
  // in.
  EXPECT_EQ(U32(&r[0]), 56u);
  EXPECT_EQ(U32(&r[4]), 1800u);
  EXPECT_EQ(U32(&r[8]), 1800u);
  EXPECT_EQ(U32(&r[12]), 1u);
  EXPECT_EQ(U32(&r[16]), 4u);
  EXPECT_EQ(U32(&r[20]), 0x002000FFu);
  EXPECT_EQ(r[24] | r[25] << 8, 300);
  for (std::size_t i = 26; i < 56; ++i) EXPECT_EQ(r[i], 0) << "reserved byte " << i;
  for (std::size_t i = 56; i < 100; ++i) EXPECT_EQ(r[i], 0xAA) << "byte " << i << " is past the record";
}

TEST(FilterInfoTest, ExactRecordGetsAll56Bytes) {
  auto r = Record(56, 56);
  ql::GetFilterInfo(r.data());
  EXPECT_EQ(U32(&r[0]), 56u);
  EXPECT_EQ(U32(&r[20]), 0x002000FFu);
  EXPECT_EQ(r[55], 0);
}

TEST(FilterInfoTest, SmallRecordGetsOnlyItsSize) {
  auto r = Record(10, 16);
  ql::GetFilterInfo(r.data());
  EXPECT_EQ(U32(&r[0]), 10u);
  EXPECT_EQ(U32(&r[4]), 1800u);
  // The 10 bytes end in the middle of the third field, so only its lower half is written: 1800 is
  // 0x0708, stored as 08 07.
  EXPECT_EQ(r[8], 1800 & 0xff);
  EXPECT_EQ(r[9], 1800 >> 8);
  for (std::size_t i = 10; i < 16; ++i) EXPECT_EQ(r[i], 0xAA);
}

TEST(FilterInfoTest, SizeFourWritesOnlyTheSize) {
  auto r = Record(4, 8);
  r[0] = 4;
  ql::GetFilterInfo(r.data());
  EXPECT_EQ(U32(&r[0]), 4u);
  EXPECT_EQ(U32(&r[4]), 0xAAAAAAAAu);
}

TEST(FilterInfoTest, UnusableRecordsAreLeftAlone) {
  // Three bytes cannot even hold the size field, so such a record is not touched at all.
  auto tiny = Record(3, 8);
  const auto before = tiny;
  ql::GetFilterInfo(tiny.data());
  EXPECT_EQ(tiny, before);

  ql::GetFilterInfo(nullptr);

  test::Pages pages(2);
  // These bytes are 56 in little-endian order, a size that is valid in itself. Only the page
  // protection makes the record unusable.
  std::memcpy(pages.Page(0), "\x38\0\0\0", 4);
  pages.Protect(0, test::Access::kRead);
  ql::GetFilterInfo(pages.Page(0));
  EXPECT_EQ(U32(pages.Page(0)), 56u);
  EXPECT_EQ(U32(pages.Page(0) + 4), 0u) << "a read-only record must not be written";

  // Now even reading the size would fault, and the call has to return normally all the same.
  pages.Protect(0, test::Access::kNone);
  ql::GetFilterInfo(pages.Page(0));
}

TEST(FilterInfoTest, RecordRunningIntoAnUnwritablePageIsLeftAlone) {
  test::Pages pages(2);
  pages.Protect(1, test::Access::kNone);
  std::uint8_t* record = pages.Page(1) - 20;  // 20 writable bytes, then no access
  std::memcpy(record, "\x38\0\0\0", 4);
  ql::GetFilterInfo(record);
  // The first 20 bytes could have been written, but a record of 56 bytes crosses into the closed
  // page. A zero here shows that it was not filled in part.
  EXPECT_EQ(U32(record + 4), 0u);
}

}  // namespace
