// HostParametersTest.cpp - the packed parameter block: options and strings read, base
// path chosen, page values written at their offsets, default tab stops.
#include "import/core/HostParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ParamBlock.h"
#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

using test::ParamBlock;

// The slots are read without any document file: ReadImportParameters works only from the block
// that m_params points at and leaves its results in importer fields. The host version is already
// equal to the block's 1800 here, so neither side has anything to take over.
TEST(HostParameters, ReadsOptionsStringsAndKeepsASettledVersion) {
  static const char16_t kLocation[] = u"C:/Docs/a.docx";
  static const char16_t kBase[] = u"";
  static const char16_t kBase3[] = u"D:/Third/";
  ParamBlock block;
  block.Put<std::uint16_t>(params::kVersionAt, 1800);
  block.Put<std::uint32_t>(params::kOptionsAt, params::kOptTitle | params::kOptProtection);
  // A made-up handle, not a real device context. It has to arrive in m_hostDc unchanged, and the
  // resolution must still come out usable.
  block.Put<std::uint64_t>(params::kDeviceContextAt, 0x1234);
  block.PutString(params::kDocumentLocationAt, kLocation);
  block.PutString(params::kBasePathAt, kBase);
  block.PutString(params::kBasePath3At, kBase3);
  CWpxImporter importer;
  importer.m_params = block.Data();
  importer.m_hostVersion = 1800;
  ReadImportParameters(importer);
  EXPECT_EQ(importer.m_options, params::kOptTitle | params::kOptProtection);
  EXPECT_EQ(importer.m_hostDc, 0x1234u);
  EXPECT_EQ(importer.m_documentLocation, kLocation);
  EXPECT_TRUE(importer.m_basePathCandidate1.empty());
  EXPECT_EQ(importer.m_basePathCandidate3, kBase3);
  // The exact resolution depends on the machine that runs the test, so only the lower bound of 96
  // is fixed.
  EXPECT_GE(importer.m_dpiX, 96);
  EXPECT_GE(importer.m_dpiY, 96);
  // There are 1440 twips to the inch, so two pixels are 30 twips at 96 dpi and 20 at 144. The
  // expected value is computed from m_dpiX, with integer division, to hold at any resolution.
  EXPECT_EQ(importer.m_twoPixelTwips, 2 * 1440 / importer.m_dpiX);
}

// The higher version stays in both directions: 1799 gives way to the block's 1800, while 2000 is
// kept against the block's 1700.
TEST(HostParameters, TakesTheBlocksVersionOnlyBelowTheCurrentOne) {
  ParamBlock block;
  block.Put<std::uint16_t>(params::kVersionAt, 1800);
  CWpxImporter importer;
  importer.m_params = block.Data();
  importer.m_hostVersion = 1799;
  ReadImportParameters(importer);
  EXPECT_EQ(importer.m_hostVersion, 1800u);
  block.Put<std::uint16_t>(params::kVersionAt, 1700);
  importer.m_hostVersion = 2000;
  ReadImportParameters(importer);
  EXPECT_EQ(importer.m_hostVersion, 2000u);
}

TEST(HostParameters, NullBlockAndUnreadableStringsFallBack) {
  CWpxImporter importer;
  // No block is set yet, so the options stay 0 and the resolution still has to reach its minimum.
  ReadImportParameters(importer);
  EXPECT_EQ(importer.m_options, 0u);
  EXPECT_GE(importer.m_dpiX, 96);

  ParamBlock block;
  // The address is not null, so a null check alone would let it through. The read itself has to
  // fail softly and leave an empty candidate.
  block.Put<std::uint64_t>(params::kBasePathAt, 0x10);  // the first page is never mapped
  importer.m_params = block.Data();
  ReadImportParameters(importer);
  EXPECT_TRUE(importer.m_basePathCandidate1.empty());
}

// The three sources of a base path in the order ComputeBasePath is given them, then the path
// expected from them.
struct BaseCase {
  const char* name;
  const char16_t* candidate1;
  const char16_t* hyperlinkBase;
  const char16_t* candidate3;
  const char16_t* basePath;
};
// Each row fills at most one source. Drive paths end up with backslashes, whether they came as a
// file URI (whose %20 becomes a space) or with forward slashes, while an http address is left as
// it is.
const BaseCase kBases[] = {
    {"FileUriIsDecodedToADrivePath", u"file:///C:/Docs/a%20b/", u"", u"", u"C:\\Docs\\a b\\"},
    {"HyperlinkBaseWhenTheFirstIsEmpty", u"", u"D:/Base/", u"", u"D:\\Base\\"},
    {"ThirdCandidateLast", u"", u"", u"E:/Third/", u"E:\\Third\\"},
    {"UrlKeepsItsSlashes", u"http://example.org/docs/", u"", u"", u"http://example.org/docs/"},
    {"NoCandidateNoBasePath", u"", u"", u"", u""},
};
class BasePathTest : public ::testing::TestWithParam<BaseCase> {};
TEST_P(BasePathTest, ChoosesTheFirstThatCounts) {
  const BaseCase& c = GetParam();
  CWpxImporter importer;
  importer.m_basePathCandidate1 = c.candidate1;
  importer.m_hyperlinkBase = c.hyperlinkBase;
  importer.m_basePathCandidate3 = c.candidate3;
  // The total size must grow by the stored path, two bytes a character plus a terminator. The
  // first row gives 12 characters, so (12 + 1) * 2 = 26 bytes. An empty path adds nothing, not
  // even a terminator.
  const std::uint32_t sizeBefore = importer.m_docData->TotalSize();
  ComputeBasePath(importer);
  EXPECT_EQ(importer.m_docData->BasePath(), std::u16string(c.basePath));
  const std::size_t len = std::u16string(c.basePath).size();
  EXPECT_EQ(importer.m_docData->TotalSize(), sizeBefore + (len ? (len + 1) * 2 : 0));
}
INSTANTIATE_TEST_SUITE_P(Rows, BasePathTest, ::testing::ValuesIn(kBases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HostParameters, PageValuesGoToTheirOffsets) {
  ParamBlock block;
  // Starting from all ones tells a slot that was cleared from one that was never written.
  block.Put<std::uint32_t>(params::kReservedAt, 0xFFFFFFFF);
  CWpxImporter importer;
  importer.m_params = block.Data();
  CDocData& doc = *importer.m_docData;
  // All the page measures differ, the margins partly by a single twip, so two swapped fields
  // cannot pass unnoticed.
  doc.m_pageWidth = 11906;
  doc.m_pageHeight = 16838;
  doc.m_leftMargin = 1417;
  doc.m_topMargin = 1418;
  doc.m_rightMargin = 1419;
  doc.m_bottomMargin = 1134;
  doc.m_pageColor = 0x00FF00;
  WritePageValues(importer);
  // The offsets are plain numbers rather than params constants, so a shifted constant shows up
  // here. Widths matter too: the four margins are 16-bit values packed from 28 to 35, and a wider
  // write would spill into the next one.
  EXPECT_EQ(block.Get<std::uint32_t>(20), 11906u);
  EXPECT_EQ(block.Get<std::uint32_t>(24), 16838u);
  EXPECT_EQ(block.Get<std::uint16_t>(28), 1417u);
  EXPECT_EQ(block.Get<std::uint16_t>(30), 1418u);
  EXPECT_EQ(block.Get<std::uint16_t>(32), 1419u);
  EXPECT_EQ(block.Get<std::uint16_t>(34), 1134u);
  EXPECT_EQ(block.Get<std::uint32_t>(44), 0x00FF00u);
  EXPECT_EQ(block.Get<std::uint32_t>(48), 0u);
  EXPECT_EQ(block.Get<std::uint64_t>(36), 0u);  // the title slot is not touched here
}

TEST(HostParameters, DefaultTabStops) {
  CWpxImporter importer;
  SetDefaultTabStops(importer, 720);
  // Stop k lies at (k + 1) intervals, from 720 to 14 * 720 = 10080. Left and right stops share
  // positions and differ only in the middle field, 1 against 2.
  for (std::size_t k = 0; k < 14; ++k) {
    EXPECT_EQ(importer.m_leftTabStops[k], (HostTabStop{0, 1, std::uint16_t(720 * (k + 1))})) << k;
    EXPECT_EQ(importer.m_rightTabStops[k], (HostTabStop{0, 2, std::uint16_t(720 * (k + 1))})) << k;
  }
  SetDefaultTabStops(importer, 3000);
  EXPECT_EQ(importer.m_defaultTabInterval, 3000u);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(importer.m_leftTabStops[k].position, 3000 * (k + 1)) << k;
  // The eleventh stop would be 11 * 3000 = 33000, above 32767, so it and those after it are set to
  // 32767. The tenth, at 30000, still fits.
  for (std::size_t k = 10; k < 14; ++k) EXPECT_EQ(importer.m_leftTabStops[k], (HostTabStop{0, 1, 32767})) << k;
  // With 40000 even the first stop is out of range, and 0 gives no spacing at all. Both fill all
  // 14 entries with the same value, and right stops then carry 1 in the middle field instead of 2.
  for (const std::int32_t interval : {40000, 0}) {
    SetDefaultTabStops(importer, interval);
    for (std::size_t k = 0; k < 14; ++k) {
      EXPECT_EQ(importer.m_leftTabStops[k], (HostTabStop{0, 1, 32767}));
      EXPECT_EQ(importer.m_rightTabStops[k], (HostTabStop{0, 1, 32767}));
    }
  }
}

TEST(HostParameters, ConstructorSetsTheDefaultsAndKeepsTheArguments) {
  std::uint64_t slot = 1800;
  // The fourth argument is the address of the result slot passed as an integer, so slot has to
  // outlive the importer.
  CWpxImporter importer(0, ~std::uint64_t{0}, 0, reinterpret_cast<std::uintptr_t>(&slot), 0, 42);
  EXPECT_EQ(importer.m_self, &importer);
  EXPECT_EQ(importer.m_resultSlot, &slot);
  EXPECT_EQ(slot, 1800u);  // construction leaves the slot as the host passed it
  EXPECT_EQ(importer.m_stateFlags, 0x60000u);
  // The 720 twip stops are in place straight after construction, before any interval is set.
  EXPECT_EQ(importer.m_leftTabStops[0].position, 720);
  EXPECT_EQ(importer.m_sixth, 42u);
  // With 0 as the first argument and all ones as the second, the importer holds no input handle.
  EXPECT_EQ(importer.m_input.Handle(), nullptr);
}

}  // namespace
}  // namespace ql
