// export_text.cpp - export throughput of the import benchmark's generated document, imported
// once and exported to memory, beside raw deflate alone of the document part it writes.
// Throughput is bytes of the exported document.xml per second; peak_bytes is the most memory
// the export held at once through operator new, package_bytes the package's parts
// uncompressed (the goals: within 3x of deflate's time, peak within 4x of package_bytes).
#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"
#include "export/core/ExportEntry.h"
#include "import/core/ImportEntry.h"
#include "package/Part.h"
#include "package/ZipPackage.h"
#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;

std::vector<std::uint8_t> Contents(QM_HGLOBAL h, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::memcpy(out.data(), pf::GlobalLock(h), size);
  pf::GlobalUnlock(h);
  return out;
}

struct Fixture {
  QM_HGLOBAL stream = nullptr;
  std::string exportedDocument;  // the document.xml an export writes
  std::size_t packageBytes = 0;  // every part of that package, uncompressed

  Fixture() {
    const std::vector<std::uint8_t> package = MakePackage(MakeDocumentXml(false));
    std::uint64_t slot = 1800;
    if (ql::ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, nullptr, 0) != 0) return;
    stream = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    if (ql::ExportDocument(stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size) != 0) return;
    const std::vector<std::uint8_t> bytes = Contents(out, size);
    pf::GlobalFree(out);
    ZipPackage zip;
    if (!zip.Open(bytes.data(), size)) return;
    for (const auto& [name, part] : zip.Parts()) {
      packageBytes += part.UncompressedSize();
      if (name != "word/document.xml") continue;
      QM_HGLOBAL text = nullptr;
      if (part.ExtractToGlobal(text) != 0) continue;
      const std::vector<std::uint8_t> xml = Contents(text, part.UncompressedSize());
      pf::GlobalFree(text);
      exportedDocument.assign(xml.begin(), xml.end());
    }
  }
  ~Fixture() { pf::GlobalFree(stream); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_Export(benchmark::State& state) {
  Fixture& f = Data();
  if (f.exportedDocument.empty()) {
    state.SkipWithError("the generated document did not import and export");
    return;
  }
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    if (ql::ExportDocument(f.stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size) != 0)
      state.SkipWithError("export failed");
    pf::GlobalFree(out);
    peak = std::max(peak, g_peak.load() - base);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.exportedDocument.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["package_bytes"] = static_cast<double>(f.packageBytes);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_DeflateDocument(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) benchmark::DoNotOptimize(RawDeflate(f.exportedDocument));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.exportedDocument.size()));
}
BENCHMARK(BM_DeflateDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
