// CompoundFileTest.cpp - reading the "Package" stream of compound files, sound and forged.
#include "platform/CompoundFile.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"
#include "support/CompoundFileWriter.h"

namespace {

namespace pf = ql::platform;
using test::Bytes;

// Builds compound files in memory, sound or deliberately damaged, and checks what the reader makes
// of them. A file is copied into a global memory block, the reader looks for the "Package" stream
// under the expected class, and the stream's bytes land in a sink that stands in for the real
// receiver. The rows cover the result codes and the bytes; the tests after them cover who frees
// the block, which the reader's second argument decides, and what happens when the sink refuses or
// there is no block.
class VectorSink : public pf::StreamSink {
public:
  explicit VectorSink(bool refuse = false) : m_refuse(refuse) {}
  std::uint8_t* Allocate(std::uint64_t size) noexcept override {
    // Counted before the refusal, so a refused request is seen too.
    ++calls;
    if (m_refuse) return nullptr;
    // The reader writes through the returned pointer, which holds until the vector is next
    // resized.
    bytes.assign(size, 0);
    return bytes.data();
  }
  Bytes bytes;
  int calls = 0;

private:
  bool m_refuse;
};

// Taking the array by reference fixes its length at 16 when compiling, so the copy cannot read
// past it.
pf::ClassId ClassOf(const std::uint8_t (&id)[16]) {
  pf::ClassId c;
  std::memcpy(c.bytes, id, sizeof c.bytes);
  return c;
}

// The caller owns the returned block and must free it or give it to the reader.
QM_HGLOBAL BlockOf(const Bytes& bytes) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, bytes.size());
  std::memcpy(pf::GlobalLock(h), bytes.data(), bytes.size());
  pf::GlobalUnlock(h);
  return h;
}

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  // i * 7 alone repeats every 256 bytes; the added i / 251 breaks that, so swapped sectors are
  // noticed. Byte 0 is 0, while byte 512 is 3584 + 2, which is 2 modulo 256.
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 7 + i / 251);
  return b;
}

const std::uint8_t kOtherClass[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

struct FileCase {
  const char* name;
  // A function rather than the bytes, so the file is built when its test runs and a row can damage
  // a sound file first.
  std::function<Bytes()> file;
  std::uint32_t code;
  std::size_t streamSize;  // of a successful read
};

// The sizes choose the storage: the format keeps streams under 4096 bytes in the mini stream, so
// 100 and 700 take that path and 9000 the ordinary sectors. Names match without regard to case but
// in full, so "Packages" is not found. An empty stream counts as a failure.
const FileCase kFileCases[] = {
    {"LargePackage", [] { return test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(9000)}}); },
     pf::kCompoundOk, 9000},
    {"MiniStreamPackage", [] { return test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(100)}}); },
     pf::kCompoundOk, 100},
    {"NameInOtherCase",
     [] { return test::CompoundFile(test::kPackageClassId, {{"Data", Pattern(10)}, {"pACKAGE", Pattern(700)}}); },
     pf::kCompoundOk, 700},
    {"WrongClass", [] { return test::CompoundFile(kOtherClass, {{"Package", Pattern(9000)}}); }, pf::kCompoundFailed,
     0},
    {"NoPackageStream", [] { return test::CompoundFile(test::kPackageClassId, {{"Packages", Pattern(9000)}}); },
     pf::kCompoundFailed, 0},
    {"PackageIsAStorage",
     [] { return test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(9000), true}}); },
     pf::kCompoundFailed, 0},
    {"EmptyPackage", [] { return test::CompoundFile(test::kPackageClassId, {{"Package", {}}}); },
     pf::kCompoundFailed, 0},
    {"StreamLargerThanTheFile",
     [] {
       Bytes file = test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(9000)}});
       test::SetStreamSize(file, "Package", 0x7FFFFFF0);
       return file;
     },
     pf::kCompoundFailed, 0},
    {"StreamLongerThanItsChain",
     [] {
       Bytes file = test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(9000)}});
       // The directory now promises 11048 bytes while the chain still holds what 9000 needed, so
       // the chain ends too early.
       test::SetStreamSize(file, "Package", 9000 + 2048);
       return file;
     },
     pf::kCompoundFailed, 0},
    {"FatCycle",
     [] {
       Bytes file = test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(9000)}});
       const std::uint32_t start = test::StartSector(file, "Package");
       // The link leads back to the stream's first sector, so a reader that waits for the end of
       // the chain would never stop.
       test::SetFatLink(file, start + 3, start);
       return file;
     },
     pf::kCompoundFailed, 0},
    {"SignatureOnly",
     [] {
       Bytes file(1024, 0);
       const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
       std::memcpy(file.data(), signature, sizeof signature);
       return file;
     },
     pf::kCompoundFailed, 0},
};

class CompoundFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(CompoundFileTest, ReadsThePackageStreamOrFails) {
  const FileCase& c = GetParam();
  const Bytes file = c.file();
  QM_HGLOBAL block = BlockOf(file);
  VectorSink sink;
  EXPECT_EQ(pf::ReadCompoundStream(block, false, ClassOf(test::kPackageClassId), u"Package", sink), c.code);
  EXPECT_EQ(pf::GlobalSize(block), file.size()) << "a block not given is not freed";
  EXPECT_FALSE(pf::GlobalUnlock(block)) << "and is left unlocked";
  pf::GlobalFree(block);
  // After a failure the sink's contents are left unchecked.
  if (c.code != pf::kCompoundOk) return;
  EXPECT_EQ(sink.bytes, Pattern(c.streamSize));
}

INSTANTIATE_TEST_SUITE_P(Rows, CompoundFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CompoundFileOwnershipTest, AGivenBlockIsFreedOnEveryOutcome) {
  const Bytes sound = test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(5000)}});
  const Bytes wrong = test::CompoundFile(kOtherClass, {{"Package", Pattern(5000)}});
  // One file is read successfully and the other fails on its class, so both ways out of the reader
  // are covered.
  for (const Bytes* file : {&sound, &wrong}) {
    QM_HGLOBAL block = BlockOf(*file);
    VectorSink sink;
    pf::ReadCompoundStream(block, true, ClassOf(test::kPackageClassId), u"Package", sink);
    // Asking about a freed handle is allowed here: the size of an unknown handle is 0.
    EXPECT_EQ(pf::GlobalSize(block), 0u) << "the handle is no longer valid";
  }
}

TEST(CompoundFileOwnershipTest, ARefusingSinkFailsTheRead) {
  const Bytes file = test::CompoundFile(test::kPackageClassId, {{"Package", Pattern(5000)}});
  QM_HGLOBAL block = BlockOf(file);
  VectorSink sink(true);
  EXPECT_EQ(pf::ReadCompoundStream(block, true, ClassOf(test::kPackageClassId), u"Package", sink),
            pf::kCompoundFailed);
  // The reader asks once and does not try again after a refusal.
  EXPECT_EQ(sink.calls, 1);
}

TEST(CompoundFileOwnershipTest, NoBlockFails) {
  VectorSink sink;
  EXPECT_EQ(pf::ReadCompoundStream(nullptr, true, ClassOf(test::kPackageClassId), u"Package", sink),
            pf::kCompoundFailed);
  EXPECT_EQ(sink.calls, 0);
}

}  // namespace
