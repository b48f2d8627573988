// OlePresentationTest.cpp - an embedded object's storage written again with a metafile
// presentation, and PNG and enhanced metafiles made Windows metafiles for it.
#include "platform/OlePresentation.h"

#include <string>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>

#include "platform/OleItem.h"
#include "support/CompoundFileWriter.h"
#include "support/PngWriter.h"

namespace {

namespace pf = ql::platform;
using test::Bytes;

// Rewrites an object's storage with a new metafile presentation and compares the result with the
// original stream by stream, then through the reader ReadOleItem. Forged, deep and crowded
// storages mark the point where copying must give up and leave the output empty. The remaining
// tests turn small generated PNGs into metafiles, walk the records to find the bitmap, and list
// the pictures that must yield nothing.
const std::uint8_t kEquationClass[16] = {0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const Bytes kMetafile = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};

std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// A storage nested `depth` levels deep ("s/s/.../leaf"), or one of `streams` flat streams.
Bytes NestedStorage(int depth, int streams) {
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(memory);
  // Works as a stack: the root is at the bottom and the deepest storage, which receives the
  // streams, is at the back.
  std::vector<GsfOutfile*> open{root};
  for (int i = 0; i < depth; ++i) open.push_back(GSF_OUTFILE(gsf_outfile_new_child(open.back(), "s", TRUE)));
  for (int i = 0; i < streams; ++i) {
    GsfOutput* s = gsf_outfile_new_child(open.back(), ("leaf" + std::to_string(i)).c_str(), FALSE);
    gsf_output_write(s, 3, reinterpret_cast<const guint8*>("abc"));
    gsf_output_close(s);
    g_object_unref(s);
  }
  // Storages are closed from the deepest outwards, since a parent can only be completed after its
  // children, and closing the root is what finishes the file in memory.
  while (!open.empty()) {
    gsf_output_close(GSF_OUTPUT(open.back()));
    g_object_unref(open.back());
    open.pop_back();
  }
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  // The bytes belong to the memory output, so they are copied before it is released.
  Bytes file(bytes, bytes + gsf_output_size(memory));
  g_object_unref(memory);
  return file;
}

TEST(OlePresentation, StorageKeepsEveryStreamAndGainsThePresentation) {
  const std::vector<test::CompoundChild> children = {
      {"\001CompObj", test::CompObjStream("Equation.3")},
      {"Equation Native", Bytes(5000, 7)},  // a big-block stream
      {"\003ObjInfo", Bytes(6, 1)},
      {"Inner", Bytes(70, 9), true},  // a storage with one stream
  };
  struct Case {
    const char* what;
    bool oldPresentation;
  };
  for (const Case c : {Case{"no presentation before", false}, Case{"an old presentation replaced", true}}) {
    SCOPED_TRACE(c.what);
    auto withOld = children;
    // The old presentation differs from the new one in format (8 against 3) and in contents, so a
    // stream left unreplaced fails the checks below.
    if (c.oldPresentation) withOld.push_back({"\002OlePres000", test::OlePresStream(8, 1, Bytes(60, 2))});
    const Bytes original = test::CompoundFile(kEquationClass, withOld);
    Bytes written;
    // Width and height differ so that swapping them would show at offsets 28 and 32.
    ASSERT_TRUE(pf::WriteOlePresentation(original, kMetafile, 2540, 1270, written));
    test::CompoundContents before, after;
    ASSERT_TRUE(test::ReadCompoundFile(original, before));
    ASSERT_TRUE(test::ReadCompoundFile(written, after));
    EXPECT_EQ(after.rootClass, Bytes(kEquationClass, kEquationClass + 16));
    for (const auto& [path, data] : before.streams) {
      if (path == "\002OlePres000") continue;
      // Presence is tested first because operator[] would insert an empty stream for a missing
      // path and upset the count further down.
      ASSERT_TRUE(after.streams.count(path)) << path;
      EXPECT_EQ(after.streams[path], data) << path;
    }
    // Each of the four children contributes one stream, Inner through the one it holds, so five
    // are expected. The number is the same in both cases, which rules out an old presentation kept
    // beside the new one.
    EXPECT_EQ(after.streams.size(), children.size() + 1);
    const Bytes& pres = after.streams["\002OlePres000"];
    // The metafile follows a 40-byte header; this assertion also guards the fixed offsets read
    // next.
    ASSERT_EQ(pres.size(), 40 + kMetafile.size());
    EXPECT_EQ(U32(pres, 0), 0xFFFFFFFFu);
    EXPECT_EQ(U32(pres, 4), 3u);   // CF_METAFILEPICT
    EXPECT_EQ(U32(pres, 8), 4u);   // no target device
    EXPECT_EQ(U32(pres, 12), 1u);  // content
    EXPECT_EQ(U32(pres, 16), 0xFFFFFFFFu);
    EXPECT_EQ(U32(pres, 28), 2540u);
    EXPECT_EQ(U32(pres, 32), 1270u);
    EXPECT_EQ(U32(pres, 36), kMetafile.size());
    EXPECT_EQ(Bytes(pres.begin() + 40, pres.end()), kMetafile);
    // The export's reader finds the same presentation.
    pf::OleItemView item;
    ASSERT_EQ(pf::ReadOleItem(written, item), pf::kOleItemOk);
    EXPECT_EQ(item.progId, u"Equation.3");
    EXPECT_EQ(item.metafile, kMetafile);
  }
}

TEST(OlePresentation, StoragesThatCannotBeCopiedGiveNothing) {
  Bytes looped = test::CompoundFile(kEquationClass, {{"Equation Native", Bytes(5000, 7)}});
  const std::uint32_t start = test::StartSector(looped, "Equation Native");
  // The second sector is linked back to the first, so following the chain never reaches an end.
  // This relies on the writer placing the stream in consecutive sectors.
  test::SetFatLink(looped, start + 1, start);
  Bytes oversized = test::CompoundFile(kEquationClass, {{"Equation Native", Bytes(5000, 7)}});
  test::SetStreamSize(oversized, "Equation Native", 0x7FFFFFF0);
  // Two small streams forged to read the big one's chain: together more than the file.
  Bytes shared = test::CompoundFile(kEquationClass, {{"Big", Bytes(5000, 7)}, {"B", Bytes(8, 1)},
                                                     {"C", Bytes(8, 1)}});
  for (const char* name : {"B", "C"}) {
    test::SetStartSector(shared, name, test::StartSector(shared, "Big"));
    // At 5000 bytes the streams are above the 4096-byte limit for small streams, so their start
    // sector is looked up in the main FAT, where Big's chain lies. Each is believable alone, as
    // Big has the same size.
    test::SetStreamSize(shared, name, 5000);
  }
  struct Case {
    const char* what;
    Bytes storage;
    bool copied;
  };
  // Depth and entry count are tested on both sides of their limits: 64 levels and 4,096 entries
  // are still copied, one more of either is refused.
  const Case cases[] = {
      {"empty", {}, false},
      {"not a compound file", Bytes(2048, 0x41), false},
      {"a FAT chain that loops", looped, false},
      {"a stream larger than the file", oversized, false},
      {"entries forged to share one chain", shared, false},
      {"64 storages deep", NestedStorage(64, 1), true},
      {"65 storages deep", NestedStorage(65, 1), false},
      {"4,096 entries", NestedStorage(0, 4096), true},
      {"4,097 entries", NestedStorage(0, 4097), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts non-empty so that a refusal has to clear it.
    Bytes out{1, 2, 3};
    EXPECT_EQ(pf::WriteOlePresentation(c.storage, kMetafile, 100, 100, out), c.copied);
    EXPECT_EQ(out.empty(), !c.copied);
  }
}

TEST(OlePresentation, PngBecomesAStretchedBitmapOfItsPixelSize) {
  // PNG colour types 2 and 6 are RGB and RGBA; both must end as the same 24-bit bitmap, without
  // the alpha channel.
  for (const std::uint8_t colourType : {std::uint8_t(2), std::uint8_t(6)}) {
    SCOPED_TRACE(colourType == 2 ? "RGB" : "RGBA");
    Bytes wmf;
    ASSERT_TRUE(pf::PngToMetafile(test::MakePng(3, 2, colourType), wmf));
    ASSERT_GT(wmf.size(), 18u + 40u);
    EXPECT_EQ(U16(wmf, 0), 1);  // memory metafile
    EXPECT_EQ(U32(wmf, 6) * 2, wmf.size());
    // Window extent and the StretchDIBits record with the bitmap behind its parameters.
    std::size_t at = 18;
    std::size_t stretch = 0;
    // A record is at least 6 bytes: a 32-bit size in words and a 16-bit function number. Reading
    // stops when fewer remain.
    while (at + 6 <= wmf.size()) {
      const std::uint32_t words = U32(wmf, at);
      const std::uint16_t function = U16(wmf, at + 4);
      if (function == 0x020C) {
        EXPECT_EQ(U16(wmf, at + 6), 2);  // height
        EXPECT_EQ(U16(wmf, at + 8), 3);  // width
      }
      if (function == 0x0F43) stretch = at;
      // A size of zero would leave the position unchanged and the loop would not end.
      if (words == 0) break;
      at += std::size_t(words) * 2;
    }
    // Records start at 18, so zero can stand for no bitmap record found.
    ASSERT_NE(stretch, 0u);
    // The bitmap lies 28 bytes into the record: 6 for size and function, 4 for the raster
    // operation, 2 for the colour usage and 16 for eight coordinates.
    const std::size_t dib = stretch + 6 + 4 + 2 + 16;
    EXPECT_EQ(U32(wmf, dib), 40u);
    EXPECT_EQ(std::int32_t(U32(wmf, dib + 4)), 3);
    // With rows stored from the top, row 1 of the picture is also the second row in memory, which
    // the pixel offset below depends on.
    EXPECT_EQ(std::int32_t(U32(wmf, dib + 8)), -2);  // top-down
    EXPECT_EQ(U16(wmf, dib + 14), 24);
    // Row 1, pixel 2 is (2, 1, 3) as blue, green, red; rows are 12 bytes.
    const std::size_t pixel = dib + 40 + 12 + 2 * 3;
    EXPECT_EQ(wmf[pixel], 3);
    EXPECT_EQ(wmf[pixel + 1], 1);
    EXPECT_EQ(wmf[pixel + 2], 2);
  }
}

TEST(OlePresentation, PicturesThatGiveNoMetafile) {
  Bytes cut = test::MakePng(4, 4);
  // The closing chunk of a PNG takes 12 bytes, so removing 20 also damages the chunk before it.
  cut.resize(cut.size() - 20);
  struct Case {
    const char* what;
    Bytes png;
  };
  // At 3 bytes a pixel, 9500 x 9500 needs 270,750,000 bytes, just over the 268,435,456 of 256 MiB.
  // 65535 x 65535 needs about 12.9 billion, more than 32 bits can hold.
  const Case cases[] = {
      {"65535 x 65535 declared", test::PngHeaderOnly(65535, 65535)},
      {"a bitmap just above 256 MiB declared", test::PngHeaderOnly(9500, 9500)},
      {"cut short", cut},
      {"no PNG", Bytes(100, 0x42)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The leftover byte must be gone after a failed conversion.
    Bytes wmf{1};
    EXPECT_FALSE(pf::PngToMetafile(c.png, wmf));
    EXPECT_TRUE(wmf.empty());
  }
  // Enhanced metafiles have no conversion here, with or without a device context.
  Bytes wmf{1};
  EXPECT_FALSE(pf::EmfToMetafile(Bytes(200, 1), 0, wmf));
  EXPECT_FALSE(pf::EmfToMetafile(Bytes(200, 1), 0x1234, wmf));
  EXPECT_TRUE(wmf.empty());
}

}  // namespace
