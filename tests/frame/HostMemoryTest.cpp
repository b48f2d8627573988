// HostMemoryTest.cpp - text into global memory, whole-buffer file transfers, and the
// compound-file signature.
#include "frame/HostMemory.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "frame/Errors.h"
#include "platform/GlobalMemory.h"
#include "support/Pages.h"

namespace {

namespace pf = ql::platform;

// Widens the descriptor to pointer size before the cast. Descriptor 0 would come out as the null
// handle.
QM_HANDLE HandleOf(int fd) { return reinterpret_cast<QM_HANDLE>(static_cast<std::intptr_t>(fd)); }

// Returns 0 when f does not throw. Exceptions of other types pass through and fail the test.
template <class F>
std::uint32_t CodeOfThrow(F&& f) {
  try {
    f();
  } catch (const ql::exception& e) {
    return e.Code();
  }
  return 0;
}

// A temporary file holding `bytes`, positioned at its start.
class TempFile {
public:
  // The name is unlinked as soon as the file exists, so the open descriptor alone keeps it alive
  // and closing it leaves nothing on disk.
  explicit TempFile(const std::string& bytes) {
    // mkstemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qm_hostmem_XXXXXX";
    m_fd = ::mkstemp(name);
    ::unlink(name);
    if (!bytes.empty()) {
      EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    ::lseek(m_fd, 0, SEEK_SET);
  }
  ~TempFile() { ::close(m_fd); }
  QM_HANDLE Handle() const { return HandleOf(m_fd); }
  int Fd() const { return m_fd; }

private:
  // Owned here and closed by the destructor; a value from Handle() or Fd() is usable only while
  // this object lives.
  int m_fd;
};

TEST(WStringToHGlobalTest, CopiesTextAndTerminator) {
  QM_HGLOBAL h = ql::WStringToHGlobal(u"ab");
  ASSERT_NE(h, nullptr);
  // Two units and the terminator, 3 * 2 = 6 bytes.
  ASSERT_EQ(pf::GlobalSize(h), 6u);
  const std::uint8_t want[6] = {'a', 0, 'b', 0, 0, 0};
  EXPECT_EQ(std::memcmp(pf::GlobalLock(h), want, 6), 0);
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
  // Empty text gives null, not a block holding just a terminator. Null is therefore no sign of
  // failure; a failed allocation throws, as the next test shows.
  EXPECT_EQ(ql::WStringToHGlobal(u""), nullptr);
}

TEST(WStringToHGlobalTest, AllocationFailureThrows) {
  pf::FailGlobalAllocAfter(1);
  EXPECT_THROW(ql::WStringToHGlobal(u"x"), std::bad_alloc);
}

TEST(ReadAllTest, ReadsExactlyFromTheCurrentPosition) {
  TempFile f("0123456789");
  ::lseek(f.Fd(), 3, SEEK_SET);
  char buf[4] = {};
  EXPECT_TRUE(ql::ReadAll(f.Handle(), buf, 4));
  EXPECT_EQ(std::string(buf, 4), "3456");
  // The read starts at offset 3 and moves the position by its 4 bytes, to 7.
  EXPECT_EQ(::lseek(f.Fd(), 0, SEEK_CUR), 7);
}

TEST(ReadAllTest, FailuresGiveReadError) {
  TempFile f("abc");
  char buf[8];
  EXPECT_EQ(CodeOfThrow([&] { ql::ReadAll(f.Handle(), buf, 5); }), 4u) << "short read";
  EXPECT_EQ(CodeOfThrow([&] { ql::ReadAll(QM_INVALID_HANDLE_VALUE, buf, 1); }), 4u);
  EXPECT_EQ(CodeOfThrow([&] { ql::ReadAll(nullptr, buf, 1); }), 4u) << "the null handle";
  EXPECT_EQ(CodeOfThrow([&] { ql::ReadAll(f.Handle(), nullptr, 1); }), 4u);
  // A size of zero has to be accepted before the handle or the buffer is judged.
  EXPECT_TRUE(ql::ReadAll(QM_INVALID_HANDLE_VALUE, nullptr, 0)) << "nothing to read always succeeds";
}

TEST(ReadAllTest, UnwritableBufferGivesReadErrorNotAFault) {
  TempFile f(std::string(64, 'x'));
  test::Pages pages(1);
  // The file is fine but its bytes cannot be stored in a read-only page. That must come back as an
  // error code, not as a signal that kills the process.
  pages.Protect(0, test::Access::kRead);
  EXPECT_EQ(CodeOfThrow([&] { ql::ReadAll(f.Handle(), pages.Page(0), 64); }), 4u);
}

TEST(ReadAllTest, CollectsShortTransfersFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The 20 bytes arrive in five pieces of 4, so a single read may return fewer than asked. ReadAll
  // has to go on until the count is full.
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(::write(fds[1], "abcd", 4), 4);
      std::this_thread::yield();
    }
    ::close(fds[1]);
  });
  char buf[20];
  EXPECT_TRUE(ql::ReadAll(HandleOf(fds[0]), buf, 20));
  // The lambda refers to the local fds, and destroying a std::thread that is still joinable
  // terminates the process.
  writer.join();
  EXPECT_EQ(std::string(buf, 20), "abcdabcdabcdabcdabcd");
  ::close(fds[0]);
}

TEST(WriteAllTest, WritesAtTheCurrentPosition) {
  TempFile f("0123456789");
  ::lseek(f.Fd(), 2, SEEK_SET);
  EXPECT_TRUE(ql::WriteAll(f.Handle(), "xy", 2));
  char buf[10];
  // pread takes its own offset, so the check does not depend on where the write left the position.
  ASSERT_EQ(::pread(f.Fd(), buf, 10, 0), 10);
  EXPECT_EQ(std::string(buf, 10), "01xy456789");
}

TEST(WriteAllTest, FailuresGiveWriteError) {
  const int ro = ::open("/dev/null", O_RDONLY);
  EXPECT_EQ(CodeOfThrow([&] { ql::WriteAll(HandleOf(ro), "x", 1); }), 5u);
  ::close(ro);
  EXPECT_EQ(CodeOfThrow([&] { ql::WriteAll(QM_INVALID_HANDLE_VALUE, "x", 1); }), 5u);
  TempFile f("");
  EXPECT_EQ(CodeOfThrow([&] { ql::WriteAll(f.Handle(), nullptr, 1); }), 5u);
  test::Pages pages(1);
  pages.Protect(0, test::Access::kNone);
  EXPECT_EQ(CodeOfThrow([&] { ql::WriteAll(f.Handle(), pages.Page(0), 8); }), 5u);
  EXPECT_TRUE(ql::WriteAll(QM_INVALID_HANDLE_VALUE, nullptr, 0));
}

TEST(IsCompoundFileTest, NeedsSignatureAndMoreThan512Bytes) {
  // 513 is the smallest size accepted; the same bytes with a stated length of 512 are refused
  // below.
  std::vector<std::uint8_t> bytes(513, 0);
  const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(bytes.data(), sig, 8);
  EXPECT_TRUE(ql::IsCompoundFile(bytes.data(), 513));
  EXPECT_FALSE(ql::IsCompoundFile(bytes.data(), 512));
  // Damages the last of the eight signature bytes, so a comparison that stops early would be
  // caught.
  bytes[7] = 0;
  EXPECT_FALSE(ql::IsCompoundFile(bytes.data(), 513));
  EXPECT_FALSE(ql::IsCompoundFile(nullptr, 1000));
}

}  // namespace
