// FileTest.cpp - file handles carry descriptors; size, seek and truncation at the position.
#include "platform/File.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace pf = ql::platform;

// Runs the file functions on a temporary file whose descriptor number is itself the handle's
// value. Descriptor 0 would thus become a null handle, which these functions refuse. A fixture
// opens a new file for each test and removes its name at once, so the file vanishes when the
// descriptor is closed.
QM_HANDLE HandleOf(int fd) { return reinterpret_cast<QM_HANDLE>(static_cast<std::intptr_t>(fd)); }

class FileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array, because mkstemp puts the chosen name into it.
    char name[] = "/tmp/qm_file_XXXXXX";
    m_fd = ::mkstemp(name);
    ASSERT_GE(m_fd, 0);
    ::unlink(name);
  }
  void TearDown() override { ::close(m_fd); }
  int m_fd = -1;
};

TEST_F(FileTest, WriteSeekReadAndTruncate) {
  QM_HANDLE f = HandleOf(m_fd);
  std::uint32_t done = 0;
  ASSERT_TRUE(pf::WriteFile(f, "0123456789", 10, done));
  EXPECT_EQ(done, 10u);
  std::uint64_t size = 0, pos = 0;
  ASSERT_TRUE(pf::GetFileSize(f, size));
  EXPECT_EQ(size, 10u);
  ASSERT_TRUE(pf::SetFilePointer(f, 4, pf::SeekFrom::kBegin, &pos));
  EXPECT_EQ(pos, 4u);
  char buf[16] = {};
  ASSERT_TRUE(pf::ReadFile(f, buf, 16, done));
  EXPECT_EQ(done, 6u) << "a read past the end is short, not a failure";
  EXPECT_EQ(std::string(buf, 6), "456789");
  // Three back from the end of 10 is 7; the truncation that follows cuts at this position and so
  // drops three bytes.
  ASSERT_TRUE(pf::SetFilePointer(f, -3, pf::SeekFrom::kEnd, &pos));
  EXPECT_EQ(pos, 7u);
  ASSERT_TRUE(pf::SetEndOfFile(f));
  ASSERT_TRUE(pf::GetFileSize(f, size));
  EXPECT_EQ(size, 7u);
  // Moving by 0 just reports the position, which the truncation left at 7.
  ASSERT_TRUE(pf::SetFilePointer(f, 0, pf::SeekFrom::kCurrent, &pos));
  EXPECT_EQ(pos, 7u);
}

TEST_F(FileTest, NullAndInvalidHandlesFail) {
  // Starts at 7, so the 0 expected after the first failing read must have been written by that
  // read.
  std::uint32_t done = 7;
  char c;
  std::uint64_t size;
  for (QM_HANDLE bad : {QM_HANDLE(nullptr), QM_INVALID_HANDLE_VALUE, HandleOf(999999)}) {
    EXPECT_FALSE(pf::ReadFile(bad, &c, 1, done));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(pf::WriteFile(bad, &c, 1, done));
    EXPECT_FALSE(pf::GetFileSize(bad, size));
    EXPECT_FALSE(pf::SetFilePointer(bad, 0, pf::SeekFrom::kBegin, nullptr));
    EXPECT_FALSE(pf::SetEndOfFile(bad));
  }
}

}  // namespace
