// PackageInputTest.cpp - the version rules, the three input roads, the size limit of the
// parameter block, compound-file input and the part lookup.
#include "package/PackageInput.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "import/core/CWpxImporter.h"
#include "platform/File.h"
#include "platform/GlobalMemory.h"
#include "support/CodeOf.h"
#include "support/CompoundFileWriter.h"
#include "support/Pages.h"
#include "support/ZipWriter.h"

namespace {

namespace pf = ql::platform;
using test::Bytes;

constexpr std::string_view kDocument = "<w:document/>";

// The parts hold next to nothing, because the tests ask whether the document entry can be found
// and not what it says.
Bytes Package() {
  test::ZipWriter w;
  w.Add("[Content_Types].xml", "<Types/>");
  w.Add("word/document.xml", kDocument);
  return w.Build();
}

// A host parameter block with the two fields package input reads.
struct Params {
  // The version sits at offset 0 and the size limit at offset 234, where a limit of 0 means no
  // limit. The fields are copied with memcpy because 234 is not a multiple of four, so a direct
  // 32-bit access would be misaligned.
  explicit Params(std::uint16_t version, std::uint32_t sizeLimit = 0) : bytes(512, 0) {
    std::memcpy(bytes.data(), &version, 2);
    std::memcpy(bytes.data() + 234, &sizeLimit, 4);
  }
  Bytes bytes;
};

// A moveable block has no usable address until it is locked. The lock is given back here, so the
// block reaches the import unlocked, and the calling test frees it.
QM_HGLOBAL BlockOf(const Bytes& bytes) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, bytes.size());
  std::memcpy(pf::GlobalLock(h), bytes.data(), bytes.size());
  pf::GlobalUnlock(h);
  return h;
}

// Stands in for the import's reading of the parameter block with the two effects package
// input relies on: a version below the current one is replaced, and the size limit is taken.
void ReadTestParameters(ql::CWpxImporter& importer) {
  // Without a block the version from the slot stands and the limit keeps its initial value.
  if (!importer.m_params) return;
  const auto* block = static_cast<const std::uint8_t*>(importer.m_params);
  std::uint16_t version = 0;
  std::memcpy(&version, block, 2);
  // A slot of 1800 or more keeps its own version, which is why a block with 1700 does no harm
  // there. A slot of 1700 takes whatever the block says, even 1799, and OpenInput then refuses
  // that.
  if (importer.m_hostVersion < 1800) importer.m_hostVersion = version;
  std::memcpy(&importer.m_inputSizeLimit, block + 234, 4);
}

// One import's importer with the host's arguments set; the slot brings the version.
struct Import {
  // The importer keeps pointers to `slot` and to the bytes of `params`. The object must therefore
  // stay where it is, and the parameters must outlive it.
  explicit Import(std::uint64_t version = 1800, Params* params = nullptr) : slot(version) {
    importer.m_resultSlot = &slot;
    importer.m_readImportParameters = ReadTestParameters;
    if (params) importer.m_params = params->bytes.data();
  }
  // Gives the failure of OpenInput as a number, with 0 for a package that opened.
  std::uint32_t Open() {
    return test::CodeOf([&] { ql::OpenInput(importer); });
  }
  // Also called after a failed Open, where it has to answer false.
  bool HasDocument() {
    Part part;
    return ql::LoadPartBytes(importer, u"/word/document.xml", part);
  }
  std::uint64_t slot;
  ql::CWpxImporter importer;
};

// A temporary file holding `bytes`, at `position`.
class TempFile {
public:
  // The name is unlinked straight after creation. The file then lives through its descriptor alone
  // and disappears when that is closed, even if a test stops early.
  TempFile(const Bytes& bytes, off_t position) {
    char name[] = "/tmp/qm_package_XXXXXX";
    m_fd = ::mkstemp(name);
    ::unlink(name);
    EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::lseek(m_fd, position, SEEK_SET);
  }
  ~TempFile() { ::close(m_fd); }
  // A copy would hold the same descriptor and close it a second time.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // The platform layer's file handle is the descriptor number carried in a pointer-sized value.
  QM_HANDLE Handle() const { return reinterpret_cast<QM_HANDLE>(static_cast<std::intptr_t>(m_fd)); }
  // Seeking by zero from the current place reports the position without moving it.
  off_t Position() const { return ::lseek(m_fd, 0, SEEK_CUR); }

private:
  int m_fd;
};

struct VersionCase {
  const char* name;
  std::uint64_t slot;
  int paramVersion;  // -1: no parameter block
  std::uint32_t code;
};

// Only the low half-word of the slot is the version: 0xABCD000000000708 ends in 0x0708, which is
// 1800. Newer versions settle at 1800, and 1799 is the nearest value that is refused.
const VersionCase kVersionCases[] = {
    {"Current", 1800, -1, 0},
    {"NewerCountsAsCurrent", 1801, -1, 0},
    {"HighestCountsAsCurrent", 0xFFFF, -1, 0},
    {"OnlyTheLow16BitsCount", 0xABCD0000'0000'0708u, -1, 0},
    {"OlderWithoutParameters", 1700, -1, 10},
    {"OlderWithParametersOfTheCurrent", 1700, 1800, 0},
    {"OlderWithParametersOfANewer", 1700, 1900, 0},
    {"OlderWithParametersOfAnOlder", 1700, 1799, 10},
    {"CurrentIgnoresTheParameters", 1800, 1700, 0},
    {"ZeroWithoutParameters", 0, -1, 10},
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, SettlesTheVersionOrFailsWithTen) {
  const VersionCase& c = GetParam();
  // For a row without a block, -1 turns into 65535 here, but these parameters are then not handed
  // to the import.
  Params params(std::uint16_t(c.paramVersion));
  Import import(c.slot, c.paramVersion < 0 ? nullptr : &params);
  const Bytes package = Package();
  QM_HGLOBAL block = BlockOf(package);
  import.importer.m_packageHandle = block;
  EXPECT_EQ(import.Open(), c.code);
  // Checked for the refused versions too, because the slot is cleared before the version is
  // judged.
  EXPECT_EQ(import.slot, 0u) << "the slot is cleared to receive the stream";
  if (c.code == 0) {
    EXPECT_EQ(import.importer.m_hostVersion, 1800u);
    EXPECT_TRUE(import.HasDocument());
  } else {
    EXPECT_FALSE(import.importer.m_input.Handle()) << "no package byte is touched";
  }
  pf::GlobalFree(block);
}

INSTANTIATE_TEST_SUITE_P(Rows, VersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The slot is where the version comes from and the stream goes to, so a null one is reported as 5
// before anything else can be tried.
TEST(PackageInputTest, UnwritableResultSlotIsCodeFive) {
  Import import;
  import.importer.m_resultSlot = nullptr;
  EXPECT_EQ(import.Open(), 5u);
}

// ---- The host's block ----

struct BlockCase {
  const char* name;
  std::int64_t sizeLimit;  // negative: the package size plus this
  std::size_t blockSize;   // 0: the package's own size
  std::uint32_t code;
};

// A limit one byte below the package size cuts the last byte of the ZIP end record, and the
// archive no longer opens. Nine or ten bytes cannot hold that record at all, since it takes at
// least 22.
const BlockCase kBlockCases[] = {
    {"NoLimit", 0, 0, 0},
    {"LimitLargerThanTheBlock", 1 << 20, 0, 0},
    {"LimitOfExactlyThePackage", -0, 0, 0},
    {"LimitCuttingTheEndRecord", -1, 0, 1},
    {"LimitOfNine", 9, 0, 1},
    {"BlockOfNine", 0, 9, 1},
    {"BlockOfTen", 0, 10, 1},
};

class HostBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(HostBlockTest, OpensTheBlockWithinTheLimit) {
  const BlockCase& c = GetParam();
  Bytes package = Package();
  // Computed from the full package, before the block is shortened below: -1 gives the package size
  // less one, and 9 stays 9.
  const auto limit = std::uint32_t(c.sizeLimit > 0 ? c.sizeLimit : std::int64_t(package.size()) + c.sizeLimit);
  if (c.blockSize) package.resize(c.blockSize);
  // A row value of 0 must reach the import as 0, meaning no limit, and not as the package size
  // computed above.
  Params params(1800, c.sizeLimit == 0 ? 0 : limit);
  Import import(1800, &params);
  QM_HGLOBAL block = BlockOf(package);
  import.importer.m_packageHandle = block;
  EXPECT_EQ(import.Open(), c.code);
  EXPECT_EQ(import.HasDocument(), c.code == 0);
  import.importer.m_input.Free();
  // The importer has let go of its input by now, so a block that still reports its size was not
  // freed along with it.
  EXPECT_EQ(pf::GlobalSize(block), package.size()) << "the host's block is never freed";
  EXPECT_FALSE(pf::GlobalUnlock(block)) << "and is left unlocked";
  pf::GlobalFree(block);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& i) { return std::string(i.param.name); });

// 4000 bytes are far more than an archive needs at least, so the failure is due to the contents
// and not to the size.
TEST(PackageInputTest, BytesThatAreNoArchiveAreCodeOne) {
  Import import;
  QM_HGLOBAL block = BlockOf(Bytes(4000, 'x'));
  import.importer.m_packageHandle = block;
  EXPECT_EQ(import.Open(), 1u);
  import.importer.m_input.Free();
  pf::GlobalFree(block);
}

TEST(PackageInputTest, OpeningPreparesTheImporter) {
  Import import;
  QM_HGLOBAL block = BlockOf(Package());
  import.importer.m_packageHandle = block;
  // ASSERT ends the test here on failure, since the checks below follow m_docData, which opening
  // has to set up.
  ASSERT_EQ(import.Open(), 0u);
  const ql::CWpxImporter& importer = import.importer;
  EXPECT_TRUE(importer.m_docData->Flags() & ql::CDocData::kFlagTail);
  EXPECT_EQ(importer.m_docData->TotalSize(), 48u + 34u);
  EXPECT_GE(importer.m_fontFaces.capacity(), 10u);
  EXPECT_EQ(importer.m_partWalk.records.size(), 20u);
  EXPECT_EQ(importer.m_partWalk.handlers.size(), 20u);
  EXPECT_EQ(importer.m_partWalk.depth, 0u) << "the first record is the top one";
  import.importer.m_input.Free();
  pf::GlobalFree(block);
}

// What the import's two steps found when OpenInput ran them.
struct Seen {
  // Several defaults are the opposite of what the tests expect, such as a slot of all ones and an
  // input that is held. A step that never ran therefore cannot pass by accident.
  int order = 0;
  int parametersAt = 0, storyAt = 0;  // 1-based place in the order; 0 not run
  std::uint64_t slot = ~0ull;
  std::uint32_t version = 0;
  bool inputHeld = true;
  bool documentFound = false, tailSet = false;
  std::size_t walkLevels = 0;
};
// Global because the import calls its steps as plain functions that receive nothing but the
// importer.
Seen g_seen;

// Takes its notes before reading the parameters, since that reading may replace m_hostVersion.
// With a slot of 1700 and a block of 1800 the note says 1700. The reading itself still has to
// happen, or that row would be refused.
void SeeParameters(ql::CWpxImporter& importer) {
  g_seen.parametersAt = ++g_seen.order;
  g_seen.slot = *importer.m_resultSlot;
  g_seen.version = importer.m_hostVersion;
  g_seen.inputHeld = importer.m_input.Handle() != nullptr;
  ReadTestParameters(importer);
}

// Loading a part here shows that the archive is already usable when the first story starts, not
// just that OpenInput succeeded in the end.
void SeeNewStory(ql::CWpxImporter& importer) {
  g_seen.storyAt = ++g_seen.order;
  Part part;
  g_seen.documentFound = ql::LoadPartBytes(importer, u"/word/document.xml", part);
  g_seen.tailSet = importer.m_docData->Flags() & ql::CDocData::kFlagTail;
  g_seen.walkLevels = importer.m_partWalk.records.size();
}

struct OrderCase {
  const char* name;
  std::uint64_t slot;
  int paramVersion;  // -1: no parameter block
  bool archive;
  std::uint32_t code;
};

// The refused rows stop at different points, one at the version check and one at the archive, yet
// in both the parameters are read and no story starts.
const OrderCase kOrderCases[] = {
    {"Opened", 0xABCD'0000'0000'0708u, -1, true, 0},
    {"VersionFromTheBlock", 1700, 1800, true, 0},
    {"VersionRefused", 1700, -1, true, 10},
    {"InputRefused", 1800, -1, false, 1},
};

class OpenInputOrderTest : public ::testing::TestWithParam<OrderCase> {};

// The parameter block is read after the slot is taken and before the version is checked or
// any input is touched; the first story starts only over an open package.
TEST_P(OpenInputOrderTest, RunsTheImportStepsInTheirPlace) {
  const OrderCase& c = GetParam();
  Params params(std::uint16_t(c.paramVersion));
  Import import(c.slot, c.paramVersion < 0 ? nullptr : &params);
  import.importer.m_readImportParameters = SeeParameters;
  import.importer.m_newStory = SeeNewStory;
  // The record is shared by the rows, so the notes and the order count of the previous one have to
  // go.
  g_seen = Seen{};
  QM_HGLOBAL block = BlockOf(c.archive ? Package() : Bytes(4000, 'x'));
  import.importer.m_packageHandle = block;
  EXPECT_EQ(import.Open(), c.code);
  EXPECT_EQ(g_seen.parametersAt, 1);
  EXPECT_EQ(g_seen.slot, 0u);
  // The step sees the version exactly as the slot gave it, cut to 16 bits but not yet settled:
  // 1700 in the second and third rows.
  EXPECT_EQ(g_seen.version, std::uint32_t(c.slot & 0xFFFF));
  EXPECT_FALSE(g_seen.inputHeld);
  if (c.code == 0) {
    EXPECT_EQ(g_seen.storyAt, 2);
    EXPECT_TRUE(g_seen.documentFound);
    EXPECT_TRUE(g_seen.tailSet);
    EXPECT_EQ(g_seen.walkLevels, 20u);
  } else {
    EXPECT_EQ(g_seen.storyAt, 0) << "no story without an open package";
  }
  import.importer.m_input.Free();
  pf::GlobalFree(block);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenInputOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- A file handle ----

struct FileCase {
  // Each row lays out a file as prefix, package and suffix, and says where reading starts. A
  // position below -1 counts back from the end, so -9 leaves nine bytes.
  const char* name;
  std::size_t prefix;      // bytes before the package
  off_t position;          // -1: at the end of the file
  std::uint32_t sizeLimit;  // 0: the package's size when `limitToPackage`, else none
  bool limitToPackage;
  std::size_t suffix;  // bytes after the package
  std::uint32_t code;
};

// Archive offsets are counted from the starting position. Starting at 200 puts 100 prefix bytes
// before the package, which makes its offsets wrong by 100, and starting at 301 loses the first
// byte. Trailing bytes do no harm in the row with 50 of them, and with 5000 the limit ends the
// reading before they begin.
const FileCase kFileCases[] = {
    {"FromTheStart", 0, 0, 0, false, 0, 0},
    {"FromMidFile", 300, 300, 0, false, 0, 0},
    {"FromMidFileWithTrailingBytes", 300, 300, 0, false, 50, 0},
    {"LimitStopsAtThePackage", 300, 300, 0, true, 5000, 0},
    {"PositionBeforeThePackageShiftsItsOffsets", 300, 200, 0, false, 0, 1},
    {"PositionInsideThePackage", 300, 301, 0, false, 0, 1},
    {"AtTheEnd", 300, -1, 0, false, 0, 1},
    {"NineBytesLeft", 300, -9, 0, false, 0, 1},
    {"LimitOfNine", 300, 300, 9, false, 0, 1},
};

class FileInputTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileInputTest, ReadsFromTheCurrentPosition) {
  const FileCase& c = GetParam();
  const Bytes package = Package();
  Bytes file(c.prefix, 'p');
  file.insert(file.end(), package.begin(), package.end());
  file.insert(file.end(), c.suffix, 's');
  const off_t start = c.position >= 0 ? c.position : off_t(file.size()) + (c.position == -1 ? 0 : c.position);
  TempFile temp(file, start);
  // Measured from the starting position, as the import applies it: with prefix and start both 300
  // this is just the package size.
  const std::uint32_t limit = c.limitToPackage ? std::uint32_t(c.prefix + package.size() - start) : c.sizeLimit;
  Params params(1800, limit);
  Import import(1800, &params);
  import.importer.m_file = temp.Handle();
  const off_t before = temp.Position();
  EXPECT_EQ(import.Open(), c.code);
  EXPECT_EQ(import.HasDocument(), c.code == 0);
  if (c.code == 0) {
    // Without a limit the import reads to the end of the file, so the suffix counts as read as
    // well.
    const off_t read = limit ? off_t(limit) : off_t(file.size()) - before;
    EXPECT_EQ(temp.Position(), before + read) << "the position advances by the bytes read";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FileInputTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Both failures give the same code: a file of nine bytes, and a descriptor number so high that no
// open file has it.
TEST(PackageInputTest, FilesTooSmallOrUnusableAreCodeOne) {
  TempFile small(Bytes(9, 'x'), 0);
  Import tooSmall;
  tooSmall.importer.m_file = small.Handle();
  EXPECT_EQ(tooSmall.Open(), 1u);
  Import closed;
  closed.importer.m_file = reinterpret_cast<QM_HANDLE>(static_cast<std::intptr_t>(0x7FFFFFF0));
  EXPECT_EQ(closed.Open(), 1u);
}

// ---- A memory pointer ----

TEST(PackageInputTest, NullMemoryPointerIsCodeFour) {
  // No block, file or pointer is set, so the import ends up on the memory road with a null
  // pointer.
  Import import;
  EXPECT_EQ(import.Open(), 4u);
}

TEST(PackageInputTest, MemoryWithALimitCopiesThatMany) {
  const Bytes package = Package();
  Params params(1800, std::uint32_t(package.size()));
  Import import(1800, &params);
  import.importer.m_packageBytes = package.data();
  ASSERT_EQ(import.Open(), 0u);
  EXPECT_TRUE(import.HasDocument());
  // The copy has exactly the size given as the limit, as a bare pointer says nothing about its
  // length.
  EXPECT_EQ(pf::GlobalSize(import.importer.m_input.Handle()), package.size());
  EXPECT_NE(import.importer.m_input.Locked(), package.data()) << "the package is read from a copy";
}

// Without a limit the input runs to the end of the pointer's region: here the rest of a
// readable page, behind which the memory cannot be read.
TEST(PackageInputTest, MemoryWithoutALimitRunsToTheEndOfItsRegion) {
  // Just the middle page stays readable, so reading past its end would fault instead of going
  // unnoticed.
  test::Pages pages(3);
  pages.Protect(0, test::Access::kNone);
  pages.Protect(2, test::Access::kNone);
  const Bytes package = Package();
  std::memset(pages.Page(1), 0, test::Pages::Size());
  std::memcpy(pages.Page(1) + 16, package.data(), package.size());
  Import import;
  import.importer.m_packageBytes = pages.Page(1) + 16;
  ASSERT_EQ(import.Open(), 0u);
  EXPECT_TRUE(import.HasDocument());
  // The region is counted from the pointer and not from the start of its page, hence the 16 bytes
  // less.
  EXPECT_EQ(pf::GlobalSize(import.importer.m_input.Handle()), test::Pages::Size() - 16);
  Import unreadable;
  unreadable.importer.m_packageBytes = pages.Page(2);
  EXPECT_EQ(unreadable.Open(), 1u);
}

TEST(PackageInputTest, UnreadableLimitFallsBackToTheRegion) {
  test::Pages pages(2);
  pages.Protect(1, test::Access::kNone);
  const Bytes package = Package();
  std::memcpy(pages.Page(0), package.data(), package.size());
  // The limit promises two pages but one is readable. The import takes that one page instead of
  // failing, and the package fits within it.
  Params params(1800, std::uint32_t(2 * test::Pages::Size()));
  Import import(1800, &params);
  import.importer.m_packageBytes = pages.Page(0);
  ASSERT_EQ(import.Open(), 0u);
  EXPECT_EQ(pf::GlobalSize(import.importer.m_input.Handle()), test::Pages::Size());
}

// ---- Compound files ----

struct CompoundCase {
  const char* name;
  bool rightClass;
  const char* streamName;
  bool zipInside;
  std::uint32_t code;
};

// A compound file must have both the expected class and a stream named "Package", and the stream
// must hold an archive. Each failing row breaks one of these and leaves the other two in order.
const CompoundCase kCompoundCases[] = {
    {"Sound", true, "Package", true, 0},
    {"WrongClass", false, "Package", true, 1},
    {"NoPackageStream", true, "Contents", true, 1},
    {"PackageIsNoArchive", true, "Package", false, 1},
};

enum class Road { kBlock, kFile, kMemory };

// Combines each kind of file with each road, so four rows and three roads give twelve tests.
class CompoundInputTest : public ::testing::TestWithParam<std::tuple<CompoundCase, Road>> {};

TEST_P(CompoundInputTest, OpensTheArchiveInThePackageStream) {
  const auto& [c, road] = GetParam();
  static const std::uint8_t kOtherClass[16] = {1, 2, 3, 4};
  const Bytes inner = c.zipInside ? Package() : Bytes(6000, 'n');
  const Bytes file =
      test::CompoundFile(c.rightClass ? test::kPackageClassId : kOtherClass, {{c.streamName, inner}});
  // The memory road needs the size as a limit, while a block and a file know how long they are.
  Params params(1800, road == Road::kMemory ? std::uint32_t(file.size()) : 0);
  Import import(1800, &params);
  QM_HGLOBAL block = nullptr;
  TempFile temp(file, 0);
  if (road == Road::kBlock) import.importer.m_packageHandle = block = BlockOf(file);
  if (road == Road::kFile) import.importer.m_file = temp.Handle();
  if (road == Road::kMemory) import.importer.m_packageBytes = file.data();
  EXPECT_EQ(import.Open(), c.code);
  EXPECT_EQ(import.HasDocument(), c.code == 0);
  if (block) {
    import.importer.m_input.Free();
    EXPECT_EQ(pf::GlobalSize(block), file.size()) << "the host's compound file is not freed";
    pf::GlobalFree(block);
  } else {
    // On the file and memory roads the importer holds its own copy of the compound file. It is
    // released whether or not the inner archive opened, so the handle is null in the failing rows
    // too.
    EXPECT_EQ(import.importer.m_input.Handle(), nullptr) << "our own copy went with the compound file";
  }
}

// The generated parameter is a tuple without a name, so the row and the road are joined, as in
// "SoundBlock". kRoads is indexed by the enum value and has to keep the order of Road.
std::string CompoundCaseName(const ::testing::TestParamInfo<std::tuple<CompoundCase, Road>>& info) {
  static const char* const kRoads[] = {"Block", "File", "Memory"};
  return std::string(std::get<0>(info.param).name) + kRoads[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Rows, CompoundInputTest,
                         ::testing::Combine(::testing::ValuesIn(kCompoundCases),
                                            ::testing::Values(Road::kBlock, Road::kFile, Road::kMemory)),
                         CompoundCaseName);

// ---- Part lookup ----

TEST(LoadPartBytesTest, FindsForwardThenBackslashNames) {
  test::ZipWriter w;
  w.Add("word/document.xml", "forward");
  w.Add("word\\styles.xml", "backslash");
  // Differs from the wanted name by a trailing backslash, so a lookup that accepted near matches
  // could pick this entry.
  w.Add("word/styles.xml\\", "decoy");
  const Bytes package = w.Build();
  Import import;
  QM_HGLOBAL block = BlockOf(package);
  import.importer.m_packageHandle = block;
  ASSERT_EQ(import.Open(), 0u);
  Part part;
  EXPECT_TRUE(ql::LoadPartBytes(import.importer, u"/word/document.xml", part));
  EXPECT_EQ(part.Name(), "word/document.xml");
  // The leading slash is optional, since entry names in the archive have none.
  EXPECT_TRUE(ql::LoadPartBytes(import.importer, u"word/document.xml", part));
  EXPECT_TRUE(ql::LoadPartBytes(import.importer, u"/word/styles.xml", part));
  EXPECT_EQ(part.Name(), "word\\styles.xml");
  // The folder is part of the name, and the next check shows that upper and lower case count too.
  EXPECT_FALSE(ql::LoadPartBytes(import.importer, u"document.xml", part));
  EXPECT_FALSE(ql::LoadPartBytes(import.importer, u"/Word/document.xml", part));
  import.importer.m_input.Free();
  pf::GlobalFree(block);
}

}  // namespace
