// import_text.cpp - import throughput of a large generated document of formatted paragraphs,
// beside inflating and parsing the same document.xml with pugixml.
// Throughput is bytes of document.xml per second; peak_bytes is the most memory the import
// held at once, counted over every operator new of the process.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "GeneratedDocument.h"
#include "import/core/ImportEntry.h"
#include "platform/GlobalMemory.h"

namespace {

struct Fixture {
  std::string document;
  std::vector<std::uint8_t> package;
  std::vector<std::uint8_t> packedDocument;
  explicit Fixture(bool manyFormats)
      : document(MakeDocumentXml(manyFormats)), package(MakePackage(document)), packedDocument(RawDeflate(document)) {}
};

Fixture& Data() {
  static Fixture f(false);
  return f;
}

Fixture& ManyFormatsData() {
  static Fixture f(true);
  return f;
}

void Import(benchmark::State& state, Fixture& f) {
  QM_HGLOBAL h = ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, f.package.size());
  std::memcpy(ql::platform::GlobalLock(h), f.package.data(), f.package.size());
  ql::platform::GlobalUnlock(h);
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    if (code != 0) state.SkipWithError("import failed");
    if (slot) ql::platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    peak = std::max(peak, g_peak.load() - base);
  }
  ql::platform::GlobalFree(h);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

void BM_Import(benchmark::State& state) { Import(state, Data()); }
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_ImportManyFormats(benchmark::State& state) { Import(state, ManyFormatsData()); }
BENCHMARK(BM_ImportManyFormats)->Unit(benchmark::kMillisecond);

void BM_InflateAndPugixml(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    std::vector<char> text(f.document.size());
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = f.packedDocument.data();
    z.avail_in = static_cast<uInt>(f.packedDocument.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
}
BENCHMARK(BM_InflateAndPugixml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
