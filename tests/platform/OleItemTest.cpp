// OleItemTest.cpp - an embedded object's class name and presentation from its storage, and
// packed bitmaps drawn into metafiles.
#include "platform/OleItem.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/CompoundFileWriter.h"

namespace {

namespace pf = ql::platform;
using test::Bytes;

// Builds compound files in memory, reads the class name and presentation back through ReadOleItem,
// and checks how packed bitmaps become metafiles. The storage tests cover which presentation
// stream is chosen and what damaged input leaves in the result. The bitmap tests first fix where
// the pixels start, then that conversion refuses the same bitmaps, and outside Windows they check
// the written metafile field by field.
const std::uint8_t kEquationClass[16] = {0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// A metafile of one end-of-file record behind the header.
const Bytes kMetafile = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted
  // by 24 would not fit in an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(OleItem, ProgIdAndPresentationComeFromTheStoragesStreams) {
  const Bytes dib = test::PackedDib(2, 2, 8, 16, 16, 8);
  struct Case {
    const char* what;
    std::vector<test::CompoundChild> streams;
    // This kMetafile is an enumerator and hides the byte constant of the same name only inside
    // Case; the rows below pass the constant to OlePresStream and name the enumerator as
    // Case::kMetafile.
    enum { kMetafile, kDrawnBitmap, kNone } shown;
  };
  // The numbers given to OlePresStream are the clipboard format (3 for a metafile, 8 for a bitmap)
  // and the aspect (1 for content, 4 for an icon). A content metafile is preferred wherever it
  // stands, then a content bitmap; icons do not count.
  const Case cases[] = {
      {"content metafile", {{"\001CompObj", test::CompObjStream("Equation.3")}, {"\002OlePres000", test::OlePresStream(3, 1, kMetafile)}},
       Case::kMetafile},
      {"an icon's metafile is passed over for the content bitmap",
       {{"\001CompObj", test::CompObjStream("Equation.3")}, {"\002OlePres000", test::OlePresStream(3, 4, kMetafile)},
        {"\002OlePres001", test::OlePresStream(8, 1, dib)}},
       Case::kDrawnBitmap},
      {"a metafile after a bitmap still wins",
       {{"\001CompObj", test::CompObjStream("Equation.3")}, {"\002OlePres000", test::OlePresStream(8, 1, dib)},
        {"\002OlePres001", test::OlePresStream(3, 1, kMetafile)}},
       Case::kMetafile},
      {"no presentation", {{"\001CompObj", test::CompObjStream("Equation.3")}, {"Equation Native", Bytes(40, 7)}}, Case::kNone},
      {"a presentation that overruns its stream",
       {{"\001CompObj", test::CompObjStream("Equation.3")},
        {"\002OlePres000", [] { Bytes b = test::OlePresStream(3, 1, kMetafile); b.resize(b.size() - 4); return b; }()}},
       Case::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::OleItemView item;
    ASSERT_EQ(pf::ReadOleItem(test::CompoundFile(kEquationClass, c.streams), item), pf::kOleItemOk);
    EXPECT_EQ(item.progId, u"Equation.3");
    switch (c.shown) {
      case Case::kMetafile: EXPECT_EQ(item.metafile, kMetafile); break;
      case Case::kDrawnBitmap: {
        std::vector<std::uint8_t> drawn;
        // The expected bytes come from the same converter, so this row checks which stream was
        // picked, not how it was drawn. The assertion keeps a failed conversion from matching an
        // empty result.
        ASSERT_NE(pf::ConvertDibToWmf(dib, drawn), 0u);
        EXPECT_EQ(item.metafile, drawn);
        break;
      }
      case Case::kNone: EXPECT_TRUE(item.metafile.empty()); break;
    }
  }
}

TEST(OleItem, StoragesThatDoNotOpenAndBrokenClassStreams) {
  pf::OleItemView item;
  EXPECT_EQ(pf::ReadOleItem({}, item), pf::kOleItemNotOpened);
  // The junk is longer than a 512-byte compound file header, so its length alone does not explain
  // the refusal.
  const Bytes junk(600, 0xD0);
  EXPECT_EQ(pf::ReadOleItem(junk, item), pf::kOleItemNotOpened);
  Bytes file = test::CompoundFile(kEquationClass, {{"\002OlePres000", test::OlePresStream(3, 1, kMetafile)}});
  EXPECT_EQ(pf::ReadOleItem(Bytes(file.begin(), file.begin() + 300), item), pf::kOleItemNotOpened) << "cut short";

  // A presentation stream claiming more bytes than the whole file is not read.
  test::SetStreamSize(file, "\002OlePres000", 0x7FFFFFF0);
  // The item starts with a byte in it, so the check below also proves that the reader clears an
  // old presentation.
  item.metafile = {1};
  const std::uint32_t forged = pf::ReadOleItem(file, item);
  // Either answer is accepted, since the forged size may be noticed on opening or only on reading;
  // what is fixed is that no metafile comes back.
  EXPECT_TRUE(forged == pf::kOleItemOk || forged == pf::kOleItemNotOpened) << forged;
  EXPECT_TRUE(item.metafile.empty());

  // A class stream whose lengths run past it names no class, and the presentation still counts.
  Bytes compObj = test::CompObjStream("Equation.3");
  compObj.resize(compObj.size() - 10);
  // Byte 28 is the low byte of the first string length, behind the 28-byte header, so that length
  // becomes at least 255.
  compObj[28] = 0xFF;
  ASSERT_EQ(pf::ReadOleItem(test::CompoundFile(kEquationClass, {{"\001CompObj", compObj},
                                                                  {"\002OlePres000", test::OlePresStream(3, 1, kMetafile)}}),
                            item),
            pf::kOleItemOk);
  EXPECT_EQ(item.progId, u"");
  EXPECT_EQ(item.metafile, kMetafile);
}

TEST(OleItem, BitmapPixelsStartAfterMasksAndTheColourTable) {
  struct Case {
    const char* what;
    Bytes dib;
    std::size_t offset;  // 0: refused
  };
  // The offset is the 40-byte header, plus 12 bytes of masks for bit fields, plus 4 bytes for each
  // colour. Zero colours used means the full table at 8 bits or fewer, hence 40 + 1024, and hence
  // the refusal when only 16 entries are present. Rows are padded to 4 bytes: 2 x 2 at 8 bits
  // needs 8 bytes, so 7 are refused. Compressed pixels cannot be sized from the dimensions, so
  // they need the size field at byte 20.
  const Case cases[] = {
      {"8 bits, 16 colours used", test::PackedDib(2, 2, 8, 16, 16, 8), 40 + 64},
      {"8 bits, all 256 colours", test::PackedDib(3, 1, 8, 0, 256, 4), 40 + 1024},
      {"1 bit", test::PackedDib(9, 2, 1, 0, 2, 8), 48},
      {"24 bits, no table", test::PackedDib(1, -2, 24, 0, 0, 8), 40},
      {"24 bits with a table", test::PackedDib(1, 1, 24, 3, 3, 4), 52},
      {"bit fields' masks", test::PackedDib(2, 1, 16, 0, 3, 4, 3), 52},
      {"rows that do not fit", test::PackedDib(2, 2, 8, 16, 16, 7), 0},
      {"a colour table that does not fit", test::PackedDib(2, 2, 8, 0, 16, 8), 0},
      {"width 0", test::PackedDib(0, 2, 8, 16, 16, 8), 0},
      {"height 0", test::PackedDib(2, 0, 8, 16, 16, 8), 0},
      {"no bits per pixel", test::PackedDib(2, 2, 0, 0, 0, 8), 0},
      {"compressed, its size fits", test::PackedDib(4, 4, 8, 2, 2, 6, 1), 48},
      {"compressed without a size", [] { Bytes b = test::PackedDib(4, 4, 8, 2, 2, 6, 1); std::memset(&b[20], 0, 4); return b; }(), 0},
      {"a header cut short", [] { Bytes b = test::PackedDib(2, 2, 24, 0, 0, 0); b.resize(39); return b; }(), 0},
      {"a header larger than the bitmap", [] { Bytes b = test::PackedDib(1, 1, 24, 0, 0, 4); b[0] = 200; return b; }(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pf::DibBitsOffset(c.dib), c.offset);
    // Old contents must go on refusal too, because the returned size is compared with the vector's
    // size for every row.
    std::vector<std::uint8_t> wmf{1, 2, 3};
    const std::uint32_t size = pf::ConvertDibToWmf(c.dib, wmf);
    EXPECT_EQ(size, wmf.size());
    EXPECT_EQ(size == 0, c.offset == 0);
  }
}

#ifndef _WIN32
// The metafile written here: the header, origin and extent, the stretch mode, one
// StretchDIBits record carrying the bitmap, and the end.
TEST(OleItem, BitmapMetafileRecords) {
  const Bytes dib = test::PackedDib(3, -2, 8, 16, 16, 8);  // 3 x 2, top-down, odd length
  std::vector<std::uint8_t> wmf;
  const std::uint32_t size = pf::ConvertDibToWmf(dib, wmf);
  ASSERT_EQ(size, wmf.size());
  ASSERT_EQ(wmf.size() % 2, 0u);
  EXPECT_EQ(U16(wmf, 0), 1);
  EXPECT_EQ(U16(wmf, 2), 9);
  EXPECT_EQ(U16(wmf, 4), 0x0300);
  // Metafile sizes are counted in 16-bit words, hence the doubling.
  EXPECT_EQ(U32(wmf, 6) * 2, wmf.size());
  // The offset of the bitmap record: an 18-byte header, two 10-byte records for origin and extent,
  // and 8 bytes for the stretch mode, 46 in all.
  const std::size_t stretch = 18 + 10 + 10 + 8;
  EXPECT_EQ(U32(wmf, 12), U32(wmf, stretch)) << "the largest record";
  EXPECT_EQ(U16(wmf, 22), 0x020B);
  EXPECT_EQ(U16(wmf, 32), 0x020C);
  EXPECT_EQ(U16(wmf, 34), 2);
  EXPECT_EQ(U16(wmf, 36), 3);
  EXPECT_EQ(U16(wmf, 42), 0x0107);
  EXPECT_EQ(U16(wmf, 44), 3);
  EXPECT_EQ(U16(wmf, stretch + 4), 0x0F43);
  EXPECT_EQ(U32(wmf, stretch + 6), 0x00CC0020u);
  // Metafile parameters are stored in reverse order, so height precedes width. The bitmap's height
  // of -2 appears here as 2, while the copied header keeps its sign.
  EXPECT_EQ(U16(wmf, stretch + 12), 2);  // source height, width
  EXPECT_EQ(U16(wmf, stretch + 14), 3);
  EXPECT_EQ(U16(wmf, stretch + 20), 2);  // destination height, width
  EXPECT_EQ(U16(wmf, stretch + 22), 3);
  EXPECT_EQ(0, std::memcmp(wmf.data() + stretch + 28, dib.data(), dib.size()));
  // The bitmap is 40 + 64 + 8 = 112 bytes, so with 28 bytes of record fields the record is 140
  // bytes, or 70 words.
  EXPECT_EQ(U32(wmf, stretch), (28 + dib.size() + 1) / 2);
  EXPECT_EQ(U32(wmf, wmf.size() - 6), 3u);
  EXPECT_EQ(U16(wmf, wmf.size() - 2), 0);

  // The 5000 pixel bytes are exactly one row of 40000 bits, so only the width stands in the way:
  // metafile coordinates are signed 16-bit and end at 32767.
  EXPECT_EQ(pf::ConvertDibToWmf(test::PackedDib(40000, 1, 1, 0, 2, 5000), wmf), 0u) << "wider than a metafile holds";
  EXPECT_TRUE(wmf.empty());
}
#endif

}  // namespace
