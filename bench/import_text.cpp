// import_text.cpp - import throughput of a large generated document of formatted paragraphs,
// beside inflating and parsing the same document.xml with pugixml; and crafted packages (many
// distinct faces, a part inflating to 1 GiB) beside a plain document of the same archive size.
// Throughput is bytes of document.xml per second; peak_bytes is the most memory the import
// held at once, counted over every operator new of the process; s_per_package_MB is the time
// per MB of archive, which the crafted cases are read against the plain one by (their
// bytes_per_second counts document.xml as declared, as the other cases do).
#include "../tests/support/HostilePackages.h"
#include "BenchRuns.h"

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
  bench::ImportEachIteration(state, f.package);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
}

// One import of an archive per iteration, which must end with the code given.
void ImportArchive(benchmark::State& state, const std::vector<std::uint8_t>& package, std::uint16_t expected) {
  bench::ImportEachIteration(state, package, expected);
  ZipPackage zip;
  Part document;
  if (zip.Open(package.data(), static_cast<std::uint32_t>(package.size())) && zip.GetPart("word/document.xml", document))
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::uint64_t(document.UncompressedSize())));
  state.counters["package_bytes"] = static_cast<double>(package.size());
  state.counters["s_per_package_MB"] = benchmark::Counter(
      static_cast<double>(package.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 200,000 distinct East Asian faces, about half a megabyte of archive.
const std::vector<std::uint8_t>& ManyFacesPackage() {
  static const auto bytes = test::hostile::ManyFacesPackage(200000);
  return bytes;
}

// A plain document of the many-faces archive's size, as the yardstick of the crafted cases.
const std::vector<std::uint8_t>& PlainPackageOfTheSameSize() {
  static const auto bytes = [] {
    const double perParagraph = static_cast<double>(test::hostile::PlainPackage(20000).size()) / 20000;
    return test::hostile::PlainPackage(static_cast<std::uint32_t>(ManyFacesPackage().size() / perParagraph));
  }();
  return bytes;
}

void BM_ImportPlainOfTheSameSize(benchmark::State& state) { ImportArchive(state, PlainPackageOfTheSameSize(), 0); }
BENCHMARK(BM_ImportPlainOfTheSameSize)->Unit(benchmark::kMillisecond);

void BM_ImportManyFaces(benchmark::State& state) { ImportArchive(state, ManyFacesPackage(), 0); }
BENCHMARK(BM_ImportManyFaces)->Unit(benchmark::kMillisecond);

// About 1 MiB of archive whose document.xml would inflate to 1 GiB: refused (4) before the
// part is allocated.
void BM_ImportPartInflatingToAGibibyte(benchmark::State& state) {
  static const auto bytes = test::hostile::InflatingPackage(1024);
  ImportArchive(state, bytes, 4);
}
BENCHMARK(BM_ImportPartInflatingToAGibibyte)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) { Import(state, Data()); }
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_ImportManyFormats(benchmark::State& state) { Import(state, ManyFormatsData()); }
BENCHMARK(BM_ImportManyFormats)->Unit(benchmark::kMillisecond);

void BM_InflateAndPugixml(benchmark::State& state) {
  Fixture& f = Data();
  bench::InflateAndParse(state, f.packedDocument, f.document.size());
}
BENCHMARK(BM_InflateAndPugixml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
