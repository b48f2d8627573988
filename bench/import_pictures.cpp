// import_pictures.cpp - import of a document with 2,000 inline and 500 anchored small
// pictures (half of the anchored ones floating on the page, half moving with their
// paragraph), each picture its own media part, beside inflating those media parts with zlib
// in the same run. Throughput is bytes of media per second; peak_bytes the most memory the
// import held at once.
#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"
#include "import/core/ImportEntry.h"
#include "platform/GlobalMemory.h"

namespace {

// Numbers 0 to 1999 are inline and 2000 to 2499 anchored. Both loops of the fixture run over this
// one range, which is what ties each drawing to its relationship and its media part.
constexpr int kInline = 2000, kAnchored = 500;

// A small picture: the PNG signature and bytes that differ from picture to picture.
std::string PictureBytes(int n) {
  std::string s = "\x89PNG\r\n\x1a\n";
  std::uint32_t x = 2166136261u ^ static_cast<std::uint32_t>(n);
  for (int i = 0; i < 240; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, and multiplying by an odd number and adding a
    // constant maps distinct values to distinct values, so two pictures never share the same state
    // at the same step.
    x = x * 16777619u + 12345u;
    // Every third byte is the top byte of the state and the rest follow a fixed pattern of letters
    // from a to g: i = 0 takes x >> 24, i = 1 gives 'b', i = 2 gives 'c'. With the 8 signature
    // bytes each part is 248 bytes long, 80 of them drawn from the state.
    s.push_back(static_cast<char>(i % 3 == 0 ? (x >> 24) : 'a' + (i % 7)));
  }
  return s;
}

// The r:embed id must match the relationship the fixture writes for the same n: picture 0 embeds
// rId1, which leads to media/p1.png.
std::string Graphic(int n) {
  const std::string id = std::to_string(n + 1);
  return "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
         "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"p" + id + ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
         "<a:blip r:embed=\"rId" + id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr/></pic:pic>"
         "</a:graphicData></a:graphic>";
}

// Only the vertical reference depends on floating; the horizontal one is the column either way.
// The vertical offset cycles through 40 steps, so n = 2041 gives 12700 * 1, and relativeHeight
// grows with n so that no two anchors share a stacking position.
std::string Anchor(int n, bool floating) {
  const char* from = floating ? "page" : "paragraph";
  return "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"" +
         std::to_string(1000 + n) + "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
         "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:posOffset>12700</wp:posOffset>"
         "</wp:positionH><wp:positionV relativeFrom=\"" + from + "\"><wp:posOffset>" + std::to_string(12700 * (n % 40)) +
         "</wp:posOffset></wp:positionV>" + "<wp:wrapSquare wrapText=\"bothSides\"/>" + Graphic(n) + "</wp:anchor>";
}

struct Fixture {
  std::vector<std::uint8_t> package;
  // Parallel to sizes: packed[i] is the raw deflate stream of picture i and sizes[i] its inflated
  // length, which the yardstick needs to size its output.
  std::vector<std::vector<std::uint8_t>> packed;
  std::vector<std::size_t> sizes;
  std::size_t mediaBytes = 0;
  Fixture() {
    std::string body, rels, types;
    Zip zip;
    for (int n = 0; n < kInline + kAnchored; ++n) {
      // Even numbers float on the page and odd ones move with the paragraph, which splits the 500
      // anchored pictures into 250 of each.
      const std::string drawing =
          n < kInline ? "<wp:inline>" + Graphic(n) + "</wp:inline>" : Anchor(n, n % 2 == 0);
      body += "<w:p><w:r><w:t xml:space=\"preserve\">Picture " + std::to_string(n) + ": </w:t></w:r><w:r><w:drawing>" +
              drawing + "</w:drawing></w:r></w:p>";
      const std::string id = std::to_string(n + 1);
      // The target is resolved against the folder of word/document.xml, so media/p1.png names the
      // part added below as word/media/p1.png.
      rels += "<Relationship Id=\"rId" + id +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/p" + id +
              ".png\"/>";
    }
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    zip.Add("_rels/.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    zip.Add("word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                body + "<w:sectPr/></w:body></w:document>");
    zip.Add("word/_rels/document.xml.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                rels + "</Relationships>");
    for (int n = 0; n < kInline + kAnchored; ++n) {
      const std::string bytes = PictureBytes(n);
      zip.Add("word/media/p" + std::to_string(n + 1) + ".png", bytes);
      packed.push_back(RawDeflate(bytes));
      sizes.push_back(bytes.size());
      mediaBytes += bytes.size();
    }
    package = zip.Build();
  }
};

// Built on the first call and shared by both benchmarks. Each calls it ahead of its timing loop,
// so generating the package is not measured.
Fixture& Pictures() {
  static Fixture f;
  return f;
}

void BM_ImportPictures(benchmark::State& state) {
  Fixture& f = Pictures();
  // One handle serves every iteration, so it is freed only after the loop. The block is movable
  // and has to be locked to get an address for the copy.
  QM_HGLOBAL h = ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, f.package.size());
  std::memcpy(ql::platform::GlobalLock(h), f.package.data(), f.package.size());
  ql::platform::GlobalUnlock(h);
  std::size_t peak = 0;
  for (auto _ : state) {
    // Lowering the peak to what is live now makes the later difference count only what this import
    // adds.
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    // SkipWithError does not leave the loop body, so the lines after it still run for a failed
    // import and must test the code themselves.
    if (code != 0) state.SkipWithError("import failed");
    // On success slot carries the handle of the result. Freeing it here keeps results from piling
    // up and raising the base of the next iteration.
    if (code == 0 && slot) ql::platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    peak = std::max(peak, g_peak.load() - base);
  }
  ql::platform::GlobalFree(h);
  // Inflated media bytes, the same figure the yardstick reports, so the two rates can be compared
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.mediaBytes));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["package_bytes"] = static_cast<double>(f.package.size());
}
BENCHMARK(BM_ImportPictures)->Unit(benchmark::kMillisecond);

// The yardstick: inflating every media part once.
void BM_InflateMedia(benchmark::State& state) {
  Fixture& f = Pictures();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < f.packed.size(); ++i) {
      out.resize(f.sizes[i]);
      z_stream z{};
      // Negative window bits select raw deflate with no zlib header, as the packed parts are
      // stored. Each part is a stream of its own, so setup and teardown are paid once per picture.
      inflateInit2(&z, -15);
      z.next_in = f.packed[i].data();
      z.avail_in = static_cast<uInt>(f.packed[i].size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // The output buffer holds exactly the inflated size, which lets Z_FINISH complete the part
      // in a single call.
      inflate(&z, Z_FINISH);
      inflateEnd(&z);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.mediaBytes));
}
BENCHMARK(BM_InflateMedia)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
