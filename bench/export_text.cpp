// export_text.cpp - export throughput of the import benchmark's generated document, imported
// once and exported to memory, beside raw deflate alone of the document part it writes.
// Throughput is bytes of the exported document.xml per second; peak_bytes is the most memory
// the export held at once through operator new, package_bytes the package's parts
// uncompressed (the goals: within 3x of deflate's time, peak within 4x of package_bytes).
#include "BenchRuns.h"

namespace {

bench::Exported& Data() {
  static bench::Exported f(MakeDocumentXml(false));
  return f;
}

void BM_Export(benchmark::State& state) {
  bench::ExportEachIteration(state, Data(), "the generated document did not import and export");
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_DeflateDocument(benchmark::State& state) { bench::DeflateEachIteration(state, Data()); }
BENCHMARK(BM_DeflateDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
