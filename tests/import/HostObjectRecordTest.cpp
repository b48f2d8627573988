// HostObjectRecordTest.cpp - host object records byte for byte: sizes that the writer fills
// exactly, the picture part of embedded, placeholder and linked pictures, control data, the
// lock flags, signature lines and picture bytes read again from the package.
#include "import/drawing/HostObjectRecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"
#include "package/PackageInput.h"
#include "support/CodeOf.h"
#include "support/ZipWriter.h"

namespace ql {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kPngBytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4};

// What one size-and-write round produced: size is what the sizing call promised, consumed is what
// the writer really took from the space.
struct Written {
  std::uint32_t size = 0;
  Bytes record;
  std::size_t consumed = 0;
};

// Sizes the record, reserves that many zeroed bytes plus a guard and writes it.
Written Write(CWpxImporter& importer, CObject& payload, std::uint32_t version) {
  Written w;
  w.size = HostObjectRecordSize(importer, payload, version);
  Bytes space(w.size + 8, 0);
  // The writer returns the part of the span it did not use, so the bytes consumed are the
  // difference of the two sizes.
  const auto rest = WriteHostObjectRecord(&importer, space, &payload, version);
  w.consumed = space.size() - rest.size();
  w.record.assign(space.begin(), space.begin() + w.size);
  // The eight guard bytes behind the promised size must still be zero, which shows that the writer
  // did not run past its own size.
  EXPECT_TRUE(std::all_of(space.end() - 8, space.end(), [](std::uint8_t b) { return b == 0; }));
  return w;
}

// The buffer has to be filled before pictureData is set, because pictureData is only a pointer and
// a length into that buffer.
void SetPicture(CObject& p, const Bytes& bytes, std::int32_t kind) {
  p.kind = objrec::kKindPicture;
  p.imageKind = kind;
  p.pictureBuffer.Assign(bytes.data(), bytes.size());
  p.pictureData = {p.pictureBuffer.Data(), static_cast<std::uint32_t>(bytes.size())};
}

TEST(HostObjectRecord, EmbeddedPngIsHeaderAndPicturePart) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.scaleX = 50;
  p.scaleY = 0;
  p.flags = CObject::kPositionLocked | CObject::kSizeLocked;
  const Written w = Write(importer, p, 0);
  const std::uint32_t n = static_cast<std::uint32_t>(kPngBytes.size());
  ASSERT_EQ(w.size, 20 + 26 + n);
  EXPECT_EQ(w.consumed, w.size);
  // The first 20 bytes are the record header: the two lock flags give 0x0300 at offset 4, the
  // scales follow at 6 and 8, and the picture part's length 26 + 12 = 38 stands at 16. The part
  // then has a head of 26 bytes with the version 220, its own length, the scales again and the
  // letters png. A scale of 0 is written as 1 in both places.
  Bytes expected = {0x00, 0x80, 0, 0,  0x00, 0x03,  50, 0, 1, 0,  0, 0,  0, 0,  0, 0,  26 + 12, 0, 0, 0,
                    0, 0, 220, 0,  26 + 12, 0, 0, 0,  50, 0, 1, 0,  0, 0, 0, 0,  0, 0, 0, 0,  'p', 'n', 'g', 0,
                    0, 0};
  expected.insert(expected.end(), kPngBytes.begin(), kPngBytes.end());
  EXPECT_EQ(w.record, expected);
}

TEST(HostObjectRecord, WmfGetsAPlaceableHeaderWithItsChecksum) {
  CWpxImporter importer;
  CObject p;
  const Bytes wmf(30, 0x11);
  SetPicture(p, wmf, 80);
  p.width = 1440;
  p.height = 720;
  const Written w = Write(importer, p, 0);
  // A metafile without its own placeable header gets 22 bytes more, so the part's head grows from
  // 26 to 48 bytes and the total is 20 + 48 + 30 = 98.
  ASSERT_EQ(w.size, 20 + 48 + wmf.size());
  const auto part = std::span<const std::uint8_t>(w.record).subspan(20);
  EXPECT_EQ(le::U32(part, objrec::kPictureLength), 48 + wmf.size());
  EXPECT_EQ(std::string(part.begin() + 20, part.begin() + 23), "wmf");
  const PlaceableHeader expected = MakePlaceableHeader(1440, 720, 1440);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), part.begin() + 26));
  // The checksum is the last word of the 22 bytes, at offset 20 of the placeable header.
  EXPECT_EQ(le::U16(part, 26 + 20), PlaceableChecksum(expected));
  EXPECT_TRUE(std::all_of(part.begin() + 48, part.end(), [](std::uint8_t b) { return b == 0x11; }));
}

struct PlaceableCase {
  const char* name;
  std::uint32_t width, height;
  std::uint16_t right, bottom, unitsPerInch;
};
// A width or height that is zero or negative discards both and gives a square of 192 units at 96
// to the inch, which is two inches. 0xFFFFFFF6 is -10 when read as a signed number. Otherwise the
// size is taken in twips, 1440 to the inch, and each side is limited on its own: 40000 becomes
// 32767 while the height stays 100.
constexpr PlaceableCase kPlaceables[] = {
    {"WidthZeroGives192At96", 0, 720, 192, 192, 96},
    {"HeightZeroGives192At96", 1440, 0, 192, 192, 96},
    {"NegativeWidthGives192At96", 0xFFFFFFF6u, 720, 192, 192, 96},
    {"BeyondSixteenBitsIsClamped", 40000, 100, 32767, 100, 1440},
};
class PlaceableHeaderTest : public ::testing::TestWithParam<PlaceableCase> {};
TEST_P(PlaceableHeaderTest, FollowsTheSize) {
  const PlaceableCase& c = GetParam();
  CWpxImporter importer;
  CObject p;
  SetPicture(p, Bytes(10, 1), 80);
  p.width = c.width;
  p.height = c.height;
  const Written w = Write(importer, p, 0);
  // The placeable header starts behind the 20-byte record header and the 26-byte part head; right,
  // bottom and units per inch are its words at 10, 12 and 14.
  const auto header = std::span<const std::uint8_t>(w.record).subspan(20 + 26, 22);
  EXPECT_EQ(le::U16(header, 10), c.right);
  EXPECT_EQ(le::U16(header, 12), c.bottom);
  EXPECT_EQ(le::U16(header, 14), c.unitsPerInch);
}
INSTANTIATE_TEST_SUITE_P(Rows, PlaceableHeaderTest, ::testing::ValuesIn(kPlaceables),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(HostObjectRecord, WmfWithItsOwnPlaceableHeaderIsWrittenAsItIs) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, Bytes(40, 7), 80);
  p.flags |= CObject::kHasPlaceableHeader;
  const Written w = Write(importer, p, 0);
  // No 22 bytes are added here, so the total is 20 + 26 + 40 = 86 and the picture's own first byte
  // follows the part head directly.
  EXPECT_EQ(w.size, 20 + 26 + 40u);
  EXPECT_EQ(w.record[20 + 26], 7);
}

// The payload starts without bytes or an image kind and is changed by the call: afterwards it is a
// metafile of kind 80, and the promised size already counts the placeholder's bytes. Sizing must
// therefore come before writing.
TEST(HostObjectRecord, PlaceholderIsMadeWhenSized) {
  CWpxImporter importer;
  CObject p;
  p.kind = objrec::kKindPicture;
  p.flags = CObject::kMakePlaceholder;
  p.width = 2000;
  p.height = 1000;
  const Written w = Write(importer, p, 0);
  ASSERT_EQ(w.size, 20 + 48 + kPlaceholderWmfSize);
  EXPECT_EQ(p.imageKind, 80);
  CSharedBuffer expected;
  const auto wmf = MakePlaceholderWmf(expected, 2000, 1000);
  EXPECT_TRUE(std::equal(wmf.begin(), wmf.end(), w.record.begin() + 20 + 48));
  const auto header = std::span<const std::uint8_t>(w.record).subspan(20 + 26, 22);
  EXPECT_EQ(le::U16(header, 10), 2000);
  EXPECT_EQ(le::U16(header, 14), 1440);
}

TEST(HostObjectRecord, LinkedPictureCarriesBothPaths) {
  CWpxImporter importer;
  CObject p;
  p.kind = objrec::kKindPicture;
  p.imageKind = 63;
  p.linkedPath = u"C:\\a\u00E9.png";  // é is one byte in the ANSI page
  // The path has 9 characters. The ANSI copy takes m = 9 bytes and the wide copy 2 * 9 = 18, so
  // the version 1 record is 60 + 9 + 18 + 52 = 139 bytes long.
  const std::uint32_t u = static_cast<std::uint32_t>(p.linkedPath.size());
  const std::uint32_t m = u;
  const Written w = Write(importer, p, 1);
  ASSERT_EQ(w.size, 60 + m + 2 * u + 52);
  const auto part = std::span<const std::uint8_t>(w.record).subspan(60);
  EXPECT_EQ(le::U32(part, objrec::kPictureLength), m + 2 * u + 52);
  EXPECT_EQ(le::U16(part, objrec::kPicturePathLength), m);
  EXPECT_EQ(part[20] | part[21] | part[22], 0);  // no letters for linked data
  EXPECT_EQ(std::string(part.begin() + 24, part.begin() + 24 + m), "C:\\a\xE9.png");
  // The entry with the wide path begins after the ANSI path, at 24 + 9 + 2 = 35. Its text starts
  // 12 bytes in, so the fifth character, at 12 + 2 * 4, is the accented letter as UTF-16.
  const std::size_t entry = 24 + m + 2;
  EXPECT_EQ(le::U32(part, entry), 1u);
  EXPECT_EQ(le::U32(part, entry + 4), 2 * u + 2);
  EXPECT_EQ(le::U16(part, entry + 12 + 2 * 4), 0xE9);
  EXPECT_EQ(le::U32(w.record, objrec::kV1BodyLength), m + 2 * u + 52);
  EXPECT_EQ(le::U16(w.record, objrec::kV1Kind), objrec::kKindPicture);
}

TEST(HostObjectRecord, LongLinkedPathIsCutToWhatItsLengthHolds) {
  CWpxImporter importer;
  CObject p;
  p.kind = objrec::kKindPicture;
  p.linkedPath = std::u16string(70000, u'x');
  const Written w = Write(importer, p, 0);
  // The length field of the ANSI path has 16 bits, so that copy is cut to 65535 bytes, while the
  // wide path keeps all 70000 characters. Size and writer must cut alike, or the consumed count
  // would differ from the promised size.
  const std::uint64_t u = 70000, m = 0xFFFF;
  ASSERT_EQ(w.size, 20 + m + 2 * u + 52);
  EXPECT_EQ(w.consumed, w.size);
  EXPECT_EQ(le::U16(w.record, 20 + objrec::kPicturePathLength), 0xFFFF);
}

// In these versions the lock flags share a word with the alignment, which the caller has stored
// before the record is written. The writer has to add its bits to that word, as a plain store
// would lose the alignment.
TEST(HostObjectRecord, VersionsOneAndTwoOrTheFlagsIntoTheCallersAlignment) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.flags = CObject::kSizeLocked;
  for (std::uint32_t version : {1u, 2u}) {
    const std::uint32_t size = HostObjectRecordSize(importer, p, version);
    Bytes space(size, 0);
    const std::size_t alignment = version == 1 ? objrec::kV1Alignment : objrec::kV2Alignment;
    le::PutU16(space, alignment, 8);  // the layout's centre alignment
    WriteHostObjectRecord(&importer, space, &p, version);
    EXPECT_EQ(le::U16(space, alignment), 8 | objrec::kRecordSizeLocked) << version;
    EXPECT_EQ(le::U16(space, version == 1 ? objrec::kV1Kind : objrec::kV2Kind), objrec::kKindPicture);
  }
}

// Control data stands between record header and picture: 16 bytes of control header at 20, the
// text at 36, and the picture part at 44. The text goes in because the length in controlHeader[2]
// is 8, the same as that of the text.
TEST(HostObjectRecord, ControlDataOfTheHeadersLengthPrecedesThePicture) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.kind = objrec::kKindChart;
  p.controlText = "<chart/>";
  p.controlHeader[2] = 8;
  const Written w = Write(importer, p, 0);
  ASSERT_EQ(w.size, 20 + 16 + 8 + 26 + kPngBytes.size());
  EXPECT_EQ(le::U32(w.record, 20), 100u);
  EXPECT_EQ(le::U32(w.record, 24), 16u);
  EXPECT_EQ(le::U32(w.record, 28), 8u);
  EXPECT_EQ(std::string(w.record.begin() + 36, w.record.begin() + 44), "<chart/>");
  EXPECT_EQ(le::U16(w.record, 44 + objrec::kPictureVersion), 220);
}

// The text has 3 bytes but its header says 9, so the text is left out and the written length
// becomes 0. The 16 header bytes stay, giving 20 + 16 + 26 + 12 = 74.
TEST(HostObjectRecord, ControlDataOfAnotherLengthIsLeftOut) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.kind = objrec::kKindBarcode;
  p.controlText = "abc";
  p.controlHeader[2] = 9;
  const Written w = Write(importer, p, 0);
  ASSERT_EQ(w.size, 20 + 16 + 26 + kPngBytes.size());
  EXPECT_EQ(w.consumed, w.size);
  EXPECT_EQ(le::U32(w.record, 28), 0u);
}

// With the importer's 0x400 flag unset, a signature line loses its picture although the payload
// has one. What remains is the bare header, 20 bytes in version 0 and 60 in version 1, with a body
// length of 0.
TEST(HostObjectRecord, SignatureLineOfAnotherProducerIsItsHeaderAlone) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.kind = objrec::kKindSignatureLine;
  EXPECT_EQ(HostObjectRecordSize(importer, p, 0), 20u);
  EXPECT_TRUE(IsSignatureWithoutPicture(p));
  const Written w = Write(importer, p, 1);
  EXPECT_EQ(w.size, 60u);
  EXPECT_EQ(le::U32(w.record, objrec::kV1BodyLength), 0u);
}

// The 0x400 flag lets the picture through, giving 58 bytes, and kExporterPlaceholder takes it away
// again. Both sizes go with IsSignatureWithoutPicture, which has to agree with the size function.
TEST(HostObjectRecord, SignatureLineOfThisFilterKeepsItsPictureUnlessThePlaceholder) {
  CWpxImporter importer;
  importer.m_stateFlags |= 0x400;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.kind = objrec::kKindSignatureLine;
  EXPECT_EQ(HostObjectRecordSize(importer, p, 0), 20 + 26 + kPngBytes.size());
  EXPECT_FALSE(IsSignatureWithoutPicture(p));
  p.flags |= CObject::kExporterPlaceholder;
  EXPECT_EQ(HostObjectRecordSize(importer, p, 0), 20u);
  EXPECT_TRUE(IsSignatureWithoutPicture(p));
}

// For these kinds the size is 0 even though a picture is set, and the writer must hand back the
// whole span, here all 4 bytes.
TEST(HostObjectRecord, KindsWithoutARecordWriteNothing) {
  CWpxImporter importer;
  for (std::uint32_t kind : {0u, 1u, 32775u}) {
    CObject p;
    SetPicture(p, kPngBytes, 63);
    p.kind = kind;
    EXPECT_EQ(HostObjectRecordSize(importer, p, 0), 0u);
    Bytes space(4, 0);
    EXPECT_EQ(WriteHostObjectRecord(&importer, space, &p, 0).size(), 4u);
  }
}

TEST(HostObjectRecord, TotalIsTheSumOfVersionZeroSizes) {
  CWpxImporter importer;
  auto a = std::make_shared<CObject>(), b = std::make_shared<CObject>();
  SetPicture(*a, kPngBytes, 63);
  SetPicture(*b, Bytes(5, 0), 80);
  const std::vector<std::shared_ptr<CObject>> payloads = {a, nullptr, b};
  // A null payload in the list adds nothing; the others give 58 and 73, together 131.
  EXPECT_EQ(TotalHostObjectRecordSize(&importer, payloads), (20 + 26 + 12) + (20 + 48 + 5u));
}

TEST(HostObjectRecord, TooLittleSpaceIsAnInconsistency) {
  CWpxImporter importer;
  CObject p;
  SetPicture(p, kPngBytes, 63);
  // One byte less than the promised size is enough for the writer to fail, with code 9.
  Bytes space(HostObjectRecordSize(importer, p, 0) - 1, 0);
  EXPECT_EQ(test::CodeOf([&] { WriteHostObjectRecord(&importer, space, &p, 0); }), 9u);
}

// Picture bytes read again from the package's part.
class PackagePictureTest : public ::testing::Test {
protected:
  // The archive is kept in a member because OpenPackageBytes receives only a pointer and a length,
  // and the pictures are read later, after this function has returned.
  void Open(const std::string& name, const Bytes& content) {
    ::test::ZipWriter zip;
    zip.Add(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    m_zip = zip.Build();
    OpenPackageBytes(m_importer, m_zip.data(), m_zip.size());
  }
  CWpxImporter m_importer;
  ::test::Bytes m_zip;
};

// Only the part name and a length are set, so the bytes have to come from the package. Their
// content decides the type: neither the extension wmf nor the kind 57 holds against the PNG
// signature, and the payload's kind becomes 63. Offset 40 is the type letters, 20 into the picture
// part, and 46 is the first data byte.
TEST_F(PackagePictureTest, PngBytesUnderAnotherKindAreStoredAsPng) {
  Open("word/media/image1.wmf", kPngBytes);
  CObject p;
  p.kind = objrec::kKindPicture;
  p.imageKind = 57;
  p.partName = u"/word/media/image1.wmf";
  p.pictureData.length = static_cast<std::uint32_t>(kPngBytes.size());
  const Written w = Write(m_importer, p, 0);
  ASSERT_EQ(w.size, 20 + 26 + kPngBytes.size());
  EXPECT_EQ(std::string(w.record.begin() + 40, w.record.begin() + 43), "png");
  EXPECT_TRUE(std::equal(kPngBytes.begin(), kPngBytes.end(), w.record.begin() + 46));
  EXPECT_EQ(p.imageKind, 63);
}

// The letters BM at the start are enough to recognise a bitmap, with neither a kind nor a telling
// extension set.
TEST_F(PackagePictureTest, BmpBytesAreStoredAsBmp) {
  Open("word/media/a.bin", Bytes{'B', 'M', 9, 9});
  CObject p;
  p.kind = objrec::kKindPicture;
  p.partName = u"/word/media/a.bin";
  p.pictureData.length = 4;
  const Written w = Write(m_importer, p, 0);
  EXPECT_EQ(std::string(w.record.begin() + 40, w.record.begin() + 43), "bmp");
}

// The space was counted from the declared length of 12, so a part that is not found still leaves a
// record of full size, with zeros for the picture, and does not fail.
TEST_F(PackagePictureTest, AMissingPartLeavesTheBytesZero) {
  Open("word/other.bin", kPngBytes);
  CObject p;
  p.kind = objrec::kKindPicture;
  p.imageKind = 63;
  p.partName = u"/word/media/gone.png";
  p.pictureData.length = 12;
  const Written w = Write(m_importer, p, 0);
  ASSERT_EQ(w.size, 20 + 26 + 12u);
  EXPECT_TRUE(std::all_of(w.record.begin() + 46, w.record.end(), [](std::uint8_t b) { return b == 0; }));
}

// Unlike a part that is absent, one that is there with 12 bytes where 20 were declared ends the
// write with code 9.
TEST_F(PackagePictureTest, APartOfAnotherSizeFailsWithNine) {
  Open("word/media/image1.png", kPngBytes);
  CObject p;
  p.kind = objrec::kKindPicture;
  p.imageKind = 63;
  p.partName = u"/word/media/image1.png";
  p.pictureData.length = 20;
  EXPECT_EQ(test::CodeOf([&] { Write(m_importer, p, 0); }), 9u);
}

// Cleared does not mean zeroed throughout: the image kind returns to -1, the fill colour to
// 0xFF000000, the scale to 100, and the placeable header to its preset start with byte 0xD7.
TEST(Payload, ClearRestoresTheDefaults) {
  CObject p;
  SetPicture(p, kPngBytes, 63);
  p.linkedPath = u"x";
  p.flags = 0x2000;
  p.placeableHeader[5] = 3;
  p.fillColor = 0;
  p.Clear();
  EXPECT_EQ(p.imageKind, -1);
  EXPECT_EQ(p.pictureBuffer.Size(), 0u);
  EXPECT_EQ(p.pictureData.data, nullptr);
  EXPECT_TRUE(p.linkedPath.empty());
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(p.fillColor, 0xFF000000u);
  EXPECT_EQ(p.placeableHeader[0], 0xD7);
  EXPECT_EQ(p.placeableHeader[5], 0);
  EXPECT_EQ(p.scaleX, 100u);
}

struct UnknownCase {
  const char16_t* path;
  bool unknown;
};
constexpr UnknownCase kUnknown[] = {
    {u"Unknown Format", true}, {u"unknown format", false}, {u"Unknown Format.png", false}, {u"", false}};
// The check also corrects the payload: when the path is not exactly this text, the flag set
// beforehand is removed, so flag and return value agree afterwards.
TEST(Payload, UnknownFormatIsTheWholeTextWithItsCase) {
  for (const auto& c : kUnknown) {
    CObject p;
    p.flags = CObject::kUnknownFormat;
    p.linkedPath = c.path;
    EXPECT_EQ(p.CheckUnknownFormat(), c.unknown);
    EXPECT_EQ((p.flags & CObject::kUnknownFormat) != 0, c.unknown);
  }
}

}  // namespace
}  // namespace ql
