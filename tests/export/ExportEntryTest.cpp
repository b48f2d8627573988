// ExportEntryTest.cpp - QM_Export's checks of the stream and the output, its result codes,
// and the delivery of the package to memory and to a file at its current position.
#include "export/core/ExportEntry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "ExportFixture.h"
#include "hostdoc/TextBlockView.h"
#include "qm34_wpx.h"

namespace ql::test {
namespace {

const QM_HANDLE kNoFile = QM_INVALID_HANDLE_VALUE;

// One row of the parameterised test: the stream bytes and the code the export must return. The
// name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct EntryCase {
  const char* name;
  Bytes stream;
  std::uint16_t code;
};

// Shortens through resize, so an n above the size would append zero bytes instead.
Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// Starts from a complete one-block stream and overwrites only the version at byte 0, the block
// count at byte 2 and the first block's offset at byte 4. A row that changes one of them therefore
// fails for that field alone.
Bytes WithHeader(std::uint16_t version, std::uint16_t blocks, std::uint32_t first) {
  StreamSpec s = OneBlock(u"a");
  Bytes b = s.Build();
  ::test::Put16(b, 0, version);
  ::test::Put16(b, 2, blocks);
  ::test::Put32(b, 4, first);
  return b;
}

std::vector<EntryCase> EntryCases() {
  const Bytes good = OneBlock(u"a").Build();
  return {
      {"TenBytes", Cut(good, 10), 1},
      {"FourteenBytes", Cut(good, 14), 1},
      {"FifteenBytesPassTheSizeButNotTheBlocks", Cut(good, 15), 1},
      {"OlderVersion", WithHeader(1799, 1, 14), 10},
      {"NewerVersion", WithHeader(1801, 1, 14), 10},
      {"NoBlocks", WithHeader(1800, 0, 14), 1},
      {"FirstBlockInTheHeader", WithHeader(1800, 1, 12), 1},
      {"Sound", good, 0},
  };
}

class ExportEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ExportEntryTest, EndsWithItsCodeAndWritesNoBlockOnFailure) {
  const EntryCase& c = GetParam();
  HostBlock block(c.stream);
  QM_HGLOBAL out = nullptr;
  // A marker value that tells an untouched size from one that was set to 0.
  std::uint32_t size = 0xFFFFFFFF;
  EXPECT_EQ(ExportDocument(block.Handle(), kNoFile, &out, nullptr, &size), c.code);
  if (c.code != 0) {
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0xFFFFFFFFu) << "a failing export stores no size";
  } else {
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(size, platform::GlobalSize(out));
  }
  // Runs for the failing rows too, where out is still null.
  platform::GlobalFree(out);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExportEntryTest, ::testing::ValuesIn(EntryCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ExportEntry, NullStreamIsBadInput) {
  QM_HGLOBAL out = nullptr;
  EXPECT_EQ(ExportDocument(nullptr, kNoFile, &out, nullptr, nullptr), 1);
}

TEST(ExportEntry, OutputPointerMustBeWritableWithoutAFile) {
  HostBlock block(OneBlock(u"a").Build());
  EXPECT_EQ(ExportDocument(block.Handle(), kNoFile, nullptr, nullptr, nullptr), 5);
  // Static and const together place the pointer in read-only storage; a const local would sit on
  // the writable stack. The address is not null, so a null check alone would not give code 5 here.
  static const QM_HGLOBAL kReadOnly = nullptr;
  EXPECT_EQ(ExportDocument(block.Handle(), kNoFile, const_cast<QM_HGLOBAL*>(&kReadOnly), nullptr, nullptr), 5);
}

TEST(ExportEntry, ReadOnlyOrNullSizePointerReceivesNothingAndTheExportSucceeds) {
  HostBlock block(OneBlock(u"a").Build());
  static const std::uint32_t kReadOnly = 7;
  for (std::uint32_t* size : {static_cast<std::uint32_t*>(nullptr), const_cast<std::uint32_t*>(&kReadOnly)}) {
    QM_HGLOBAL out = nullptr;
    EXPECT_EQ(ExportDocument(block.Handle(), kNoFile, &out, nullptr, size), 0);
    EXPECT_NE(out, nullptr);
    platform::GlobalFree(out);
  }
  EXPECT_EQ(kReadOnly, 7u);
}

TEST(ExportEntry, NullParameterBlockExportsWithTheDocumentsOwnValues) {
  const ExportResult r = ExportToMemory(OneBlock(u"text").Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.Part("word/document.xml").find(">text</w:t>"), std::string::npos);
  // Page sizes are in twentieths of a point: 15840 / 1440 is 11 inches high and 12240 / 1440 is
  // 8.5 inches wide.
  EXPECT_NE(r.Part("word/document.xml").find("w:h=\"15840\" w:w=\"12240\""), std::string::npos);
}

TEST(ExportEntry, BadBlockRecordIsBadData) {
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"abc").Fixed(S::kCharRuns, 1, ::test::CharRun(2, 1, 3)).Build());
  EXPECT_EQ(ExportToMemory(s.Build()).code, 2);
}

// Every global-memory allocation of the export fails in turn: the package write (5, the
// size pointer set to 0) or its save (3) fails cleanly, until there are enough of them.
TEST(ExportEntry, EveryAllocationFailureEndsInAWriteOrMemoryCode) {
  // Built before the failure is armed, so its own allocations do not use up the count.
  HostBlock block(OneBlock(u"a").Build());
  std::set<std::uint16_t> codes;
  // Each round allows a later failure point, and the first success ends the loop. If 63 rounds
  // bring no success, code 0 is missing from the set and the last check fails.
  for (std::uint32_t n = 1; n < 64; ++n) {
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0xFFFFFFFF;
    platform::FailGlobalAllocAfter(n);
    const std::uint16_t code = ExportDocument(block.Handle(), kNoFile, &out, nullptr, &size);
    // Disarmed right after the call, so that the failure cannot reach the checks, the next round
    // or another test.
    platform::FailGlobalAllocAfter(0);
    codes.insert(code);
    if (code == 5) {
      EXPECT_EQ(size, 0u) << "after " << n;
    } else if (code == 3) {
      EXPECT_EQ(size, 0xFFFFFFFFu) << "after " << n;
    }
    EXPECT_EQ(code == 0, out != nullptr) << "after " << n;
    platform::GlobalFree(out);
    if (code == 0) break;
  }
  // All three outcomes must have occurred, and any other code fails the test.
  EXPECT_EQ(codes, (std::set<std::uint16_t>{0, 3, 5}));
}

TEST(ExportEntry, FileIsCutAtItsPositionAndThePackageWrittenFromThere) {
  // The process id keeps test runs in parallel from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("qm_export_" + std::to_string(::getpid()) + ".bin");
  {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string filler(1000, 'x');
    ASSERT_EQ(::write(fd, filler.data(), filler.size()), 1000);
    // Bytes 0 to 99 must survive, and the filler from 100 to 999 must go.
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    HostBlock block(OneBlock(u"in a file").Build());
    std::uint32_t size = 0;
    // The descriptor travels as a handle, widened to pointer size first. The output pointer may be
    // null here because a file is given.
    EXPECT_EQ(ExportDocument(block.Handle(), reinterpret_cast<QM_HANDLE>(static_cast<std::intptr_t>(fd)), nullptr,
                             nullptr, &size),
              0);
    ::close(fd);
    ASSERT_GT(size, 0u);
    // The size counts the package without the 100 bytes before it. A 600-byte package gives a file
    // of 700 bytes; without the cut it would stay at 1000.
    EXPECT_EQ(std::filesystem::file_size(path), 100u + size);
  }
  Bytes all(std::filesystem::file_size(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(all.data(), 1, all.size(), f), all.size());
  std::fclose(f);
  std::filesystem::remove(path);
  EXPECT_EQ(std::string(all.begin(), all.begin() + 100), std::string(100, 'x'));
  const auto parts = ReadPackage(Bytes(all.begin() + 100, all.end()));
  // Stops the test here if the part is missing, since at() would throw on the next line.
  ASSERT_TRUE(parts.count("word/document.xml"));
  EXPECT_NE(parts.at("word/document.xml").find(">in a file</w:t>"), std::string::npos);
}

}  // namespace
}  // namespace ql::test
