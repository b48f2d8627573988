// PictureDataTest.cpp - picture relationships into payloads, image kinds from content types,
// and the checks and fallbacks at the end of a picture: placeable headers, EMF, the
// exporter's placeholder PNG, signatures that overrule the content type, missing data.
#include "import/drawing/PictureData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/PlaceholderPng.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CObject.h"
#include "package/PackageInput.h"
#include "package/generated/PackageTables.h"
#include "support/ZipWriter.h"

namespace ql {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Follows a picture from its relationship to the data a host receives. LoadPictureData turns a
// relationship id into a part name or a linked path, DetectPictureImageKind derives the kind from
// the content type, and FinishPictureData checks the actual bytes, corrects the kind or makes a
// substitute. PictureDataTest enters at the second step with a one-part package, FallbackTest at
// the last with no package, and LoadPictureTest stops after the first with only a relationship
// table. The helpers here build headers that are right or wrong in a single field, so a row fails
// for one reason.
Bytes Placeable(std::uint16_t checksum, bool rightChecksum) {
  const PlaceableHeader h = MakePlaceableHeader(1000, 500, 1440);
  Bytes b(h.begin(), h.end());
  // The checksum is the last word of the 22-byte header, at byte 20. With rightChecksum set, the
  // checksum argument is ignored.
  le::PutU16(b, 20, rightChecksum ? PlaceableChecksum(h) : checksum);
  b.resize(60, 3);
  return b;
}

// Only the fields that identify an EMF are filled: record type 1, the record's size, and the
// signature at byte 40. The part is 120 bytes long, so a size of 121 reaches past its end.
Bytes Emf(std::uint32_t recordSize) {
  Bytes b(120, 0);
  le::PutU32(b, 0, 1);
  le::PutU32(b, 4, recordSize);
  le::PutU32(b, 40, 0x464D4520);
  return b;
}

// Just the eight signature bytes and four zeros; no chunk is needed, since only the signature is
// recognised.
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};

class PictureDataTest : public ::testing::Test {
protected:
  // One picture part with its content type (an Override) in an opened package.
  void Open(const Bytes& content, std::int32_t contentType, const std::string& name = "word/media/p.bin") {
    ::test::ZipWriter zip;
    // Zip entries have no leading slash while part names do, so the slash is added for the
    // override table and the payload.
    zip.Add(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    // Held in a member because FinishPictureData reads the part after Open has returned.
    m_zip = zip.Build();
    OpenPackageBytes(m_importer, m_zip.data(), m_zip.size());
    m_importer.m_overrideTypes = {{u"/" + std::u16string(name.begin(), name.end()), contentType}};
    m_payload.partName = u"/" + std::u16string(name.begin(), name.end());
    DetectPictureImageKind(m_importer, m_payload);
  }
  CWpxImporter m_importer;
  CObject m_payload;
  ::test::Bytes m_zip;
};

struct FinishCase {
  const char* name;
  Bytes bytes;
  std::int32_t contentType;
  std::int32_t imageKind;
  bool placeable;
};
// A checksum of zero passes as valid, but another wrong value makes the header plain data. An EMF
// header record is at least 88 bytes, so 80 is too small, 121 is too large for the part, and 100
// is accepted. The JPEG row holds a valid placeable header that must go unnoticed.
const FinishCase kFinishes[] = {
    {"PlaceableHeaderWithItsChecksum", Placeable(0, true), kCt_imageXWmf, 80, true},
    {"PlaceableChecksumZeroCountsAsValid", Placeable(0, false), kCt_imageXWmf, 80, true},
    {"WrongPlaceableChecksumIsPlainData", Placeable(0x1234, false), kCt_imageXWmf, 80, false},
    {"UnknownTypeHoldingAnEmf", Emf(100), kCt_imageUnknown, 76, false},
    {"EmfRecordBeyondThePartIsNotEmf", Emf(121), kCt_imageUnknown, 68, false},
    {"EmfRecordBelowItsHeaderIsNotEmf", Emf(80), kCt_imageUnknown, 68, false},
    {"WmfTypeHoldingPngIsPng", kPng, kCt_imageXWmf, 63, false},
    {"WmfTypeHoldingBmpIsBmp", Bytes{'B', 'M', 0, 0}, kCt_imageXWmf, 75, false},
    {"JpegIsNotInspected", Placeable(0, true), kCt_imageJpeg, 57, false},
};
class FinishPictureTest : public PictureDataTest, public ::testing::WithParamInterface<FinishCase> {};
TEST_P(FinishPictureTest, KindAndPlaceableHeaderFollowTheBytes) {
  const FinishCase& c = GetParam();
  Open(c.bytes, c.contentType);
  FinishPictureData(m_importer, m_payload);
  EXPECT_EQ(m_payload.imageKind, c.imageKind);
  EXPECT_EQ((m_payload.flags & CObject::kHasPlaceableHeader) != 0, c.placeable);
  // The length is that of the whole part, so a recognised placeable header is still counted in it.
  EXPECT_EQ(m_payload.pictureData.length, c.bytes.size());
  EXPECT_EQ(m_payload.pictureData.data, nullptr);  // the writer reads the part again
  EXPECT_FALSE(m_payload.partName.empty());
  if (c.placeable) {
    // Both accepted rows expect the same stored header, including the one whose checksum word was
    // written as zero.
    const PlaceableHeader h = MakePlaceableHeader(1000, 500, 1440);
    EXPECT_TRUE(std::equal(h.begin(), h.end(), m_payload.placeableHeader.begin()));
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, FinishPictureTest, ::testing::ValuesIn(kFinishes),
                         [](const auto& i) { return std::string(i.param.name); });

// The same bytes are judged twice, and only the state bit 0x400 differs. A fresh CObject is used
// the second time so that nothing left by the first pass can decide the result.
TEST_F(PictureDataTest, ThePlaceholderPngIsKnownOnlyInDocumentsOfThisFilter) {
  const Bytes png(kPlaceholderPng, kPlaceholderPng + kPlaceholderPngSize);
  Open(png, kCt_imagePng);
  FinishPictureData(m_importer, m_payload);
  EXPECT_FALSE(m_payload.flags & CObject::kExporterPlaceholder);

  m_importer.m_stateFlags |= 0x400;
  CObject again;
  again.partName = m_payload.partName;
  DetectPictureImageKind(m_importer, again);
  FinishPictureData(m_importer, again);
  EXPECT_TRUE(again.flags & CObject::kExporterPlaceholder);
}

TEST_F(PictureDataTest, APngDifferingInOneByteIsAnOrdinaryPicture) {
  Bytes png(kPlaceholderPng, kPlaceholderPng + kPlaceholderPngSize);
  // Flips one bit and keeps the length, so a comparison by size or by the first bytes alone would
  // wrongly accept this picture.
  png[300] ^= 1;
  Open(png, kCt_imagePng);
  m_importer.m_stateFlags |= 0x400;
  FinishPictureData(m_importer, m_payload);
  EXPECT_FALSE(m_payload.flags & CObject::kExporterPlaceholder);
  EXPECT_EQ(m_payload.pictureData.length, kPlaceholderPngSize);
}

// A fillColor of 0xFF000000 stands for no colour; the other rows give a plain colour value. A
// nonzero plain asks for the placeholder even when a colour is set.
struct FallbackCase {
  const char* name;
  std::uint32_t width, height, fillColor, plain;
  std::size_t bytes;  // 0: "Unknown Format"
};
// Both width and height must be nonzero for a metafile to be made; a width of 1440 with no height
// still ends as "Unknown Format".
constexpr FallbackCase kFallbacks[] = {
    {"NoSizeIsUnknownFormat", 0, 0, 0xFF000000, 0, 0},
    {"NoHeightIsUnknownFormat", 1440, 0, 0xFF, 0, 0},
    {"SizedWithoutColourIsThePlaceholder", 1440, 720, 0xFF000000, 0, kPlaceholderWmfSize},
    {"SizedWithColourIsFilled", 1440, 720, 0x0000FF, 0, kSolidColorWmfSize},
    {"PlainPlaceholderIgnoresTheColour", 1440, 720, 0x0000FF, 1, kPlaceholderWmfSize},
    {"WideExtentIsClamped", 40000, 100, 0x00FF00, 0, kSolidColorWmfSize},
};
class FallbackTest : public ::testing::TestWithParam<FallbackCase> {};
TEST_P(FallbackTest, APictureWithoutDataGetsOne) {
  const FallbackCase& c = GetParam();
  CWpxImporter importer;
  CObject p;
  p.width = c.width;
  p.height = c.height;
  p.fillColor = c.fillColor;
  p.plainPlaceholder = c.plain;
  p.partName = u"/word/media/none.png";  // not in any package
  FinishPictureData(importer, p);
  // The name of the absent part is cleared, so nothing later tries to read it.
  EXPECT_TRUE(p.partName.empty());
  if (c.bytes == 0) {
    EXPECT_EQ(p.linkedPath, u"Unknown Format");
    EXPECT_TRUE(p.flags & CObject::kUnknownFormat);
    EXPECT_EQ(p.pictureData.length, 0u);
    return;
  }
  EXPECT_EQ(p.imageKind, 80);
  ASSERT_EQ(p.pictureData.length, c.bytes);
  // The substitute lives in the object's own buffer, and data only points into it.
  ASSERT_EQ(p.pictureData.data, p.pictureBuffer.Data());
  const std::span<const std::uint8_t> wmf(p.pictureData.data, p.pictureData.length);
  // Metafile extents are signed 16-bit values, so a width of 40000 is stored as 32767.
  const std::uint16_t w = static_cast<std::uint16_t>(std::min<std::uint32_t>(c.width, 32767));
  EXPECT_EQ(le::U16(wmf, 36), w);  // SetWindowExt x
  if (c.bytes == kSolidColorWmfSize) {
    // The colour's low word comes first: 0x0000FF gives 0x00FF and 0x00FF00 gives 0xFF00.
    EXPECT_EQ(le::U16(wmf, 44), c.fillColor & 0xFFFF);  // SetBkColor
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, FallbackTest, ::testing::ValuesIn(kFallbacks),
                         [](const auto& i) { return std::string(i.param.name); });

// The object has a size, which without a path would earn it a placeholder metafile; the linked
// path alone prevents that.
TEST(PictureData, ALinkedPictureKeepsItsPathAndGetsNoFallback) {
  CWpxImporter importer;
  CObject p;
  p.width = p.height = 100;
  p.linkedPath = u"C:\\x.png";
  FinishPictureData(importer, p);
  EXPECT_EQ(p.linkedPath, u"C:\\x.png");
  EXPECT_EQ(p.pictureData.length, 0u);
}

class LoadPictureTest : public ::testing::Test {
protected:
  // The last field of a relationship is 1 for an embedded target and 0 for a linked one. Relative
  // targets are resolved against the part folder, and an override for the full part name supplies
  // the type that an extension such as bin has no default for.
  void SetUp() override {
    m_importer.m_partFolder = u"/word/";
    m_importer.m_defaultTypes = {{u"png", kCt_imagePng}};
    m_importer.m_overrideTypes = {{u"/word/media/o.bin", kCt_imageXEmf}};
    m_importer.m_partRelationships = {
        {u"rEmbed", u"media/a.PNG", kRel_image, 1},
        {u"rStrict", u"media/o.bin", kRel_imageStrict, 1},
        {u"rLink", u"Unknown Format", kRel_image, 0},
        {u"rOther", u"media/b.png", kRel_image + 1, 1},
        {u"rEmpty", u"", kRel_image, 0},
    };
  }
  CWpxImporter m_importer;
};

// Mode 1 accepts embedded targets only, 0 linked ones only, and -1 either. The strict relationship
// type counts as a picture as well.
TEST_F(LoadPictureTest, EmbeddedTargetBecomesAPartWithItsKind) {
  CObject p;
  EXPECT_TRUE(LoadPictureData(m_importer, p, u"rEmbed", 1));
  EXPECT_EQ(p.partName, u"/word/media/a.PNG");
  EXPECT_EQ(p.imageKind, kCt_imagePng);  // the extension is compared lower-cased
  CObject q;
  EXPECT_TRUE(LoadPictureData(m_importer, q, u"rStrict", -1));
  EXPECT_EQ(q.imageKind, kCt_imageXEmf);
}

// The part's extension says PNG, yet the WMF kind already present is not replaced.
TEST_F(LoadPictureTest, AKindSetEarlierStays) {
  CObject p;
  p.imageKind = kCt_imageXWmf;
  EXPECT_TRUE(LoadPictureData(m_importer, p, u"rEmbed", 1));
  EXPECT_EQ(p.imageKind, kCt_imageXWmf);
}

struct RefusalCase {
  const char* name;
  const char16_t* id;
  std::int32_t mode;
};
// Rows with mode -1 rule out the mode as the cause, so the id, the relationship type or the empty
// target must be what refuses them. The two rows with modes 1 and 0 use good ids and fail on the
// mode alone.
constexpr RefusalCase kRefusals[] = {
    {"EmptyId", u"", -1},          {"UnknownId", u"rNone", -1},     {"IdComparedWithCase", u"rembed", -1},
    {"NotAPicture", u"rOther", -1}, {"EmbedWantedLinkGiven", u"rLink", 1}, {"LinkWantedEmbedGiven", u"rEmbed", 0},
    {"EmptyLink", u"rEmpty", -1},
};
class LoadPictureRefusalTest : public LoadPictureTest, public ::testing::WithParamInterface<RefusalCase> {};
TEST_P(LoadPictureRefusalTest, GivesFalse) {
  CObject p;
  EXPECT_FALSE(LoadPictureData(m_importer, p, GetParam().id, GetParam().mode));
}
INSTANTIATE_TEST_SUITE_P(Rows, LoadPictureRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

// A base path is set to show that these words are not treated as a relative file name and joined
// to it; they stay as they are and raise the flag.
TEST_F(LoadPictureTest, UnknownFormatLinkStaysUnresolved) {
  m_importer.m_docData->SetBasePath(u"C:\\docs\\");
  CObject p;
  EXPECT_TRUE(LoadPictureData(m_importer, p, u"rLink", 0));
  EXPECT_EQ(p.linkedPath, u"Unknown Format");
  EXPECT_TRUE(p.flags & CObject::kUnknownFormat);
}

}  // namespace
}  // namespace ql
