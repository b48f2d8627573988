// export_generated.cpp - the export of the generated 4,000-page document beside the least an
// exporter that builds a tree must do with the same parts: save a pugixml tree of each XML
// part of our own export (raw, no indent) to memory, then raw-deflate it at the export's level
// with its CRC. The document is imported once and its parts parsed once, outside the pairs;
// each iteration is one pair, our export to memory then the yardstick, so both see the same
// machine state. The counters give the medians of the pairs' time ratios (wall clock, and the
// thread's processor time) and each side's peak memory.
#include "BenchRuns.h"
#include "PairTiming.h"

#include <fstream>
#include <iterator>
#include <memory>

#ifndef QM_BENCH_INPUT_DIR
#define QM_BENCH_INPUT_DIR ""
#endif

namespace {

using bench::CpuSeconds;
using bench::Median;
using bench::Seconds;
namespace pf = ql::platform;

bool IsXmlPart(const std::string& name) {
  const auto ends = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
  };
  return ends(".xml") || ends(".rels");
}

// The imported document, and the XML parts one export of it writes, parsed.
struct Source {
  std::string path;
  std::string failure;  // empty once the document imported and exported
  QM_HGLOBAL stream = nullptr;
  std::size_t xmlBytes = 0;
  std::vector<std::unique_ptr<pugi::xml_document>> trees;

  explicit Source(const char* name) : path(std::string(QM_BENCH_INPUT_DIR) + "/" + name) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      failure = "no input " + path + " (made at build time when python3-docx is installed)";
      return;
    }
    const std::vector<std::uint8_t> package{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    failure = "the generated document did not import and export";
    QM_HGLOBAL h = bench::ToGlobal(package);
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    pf::GlobalFree(h);
    if (code != 0 || slot == 0) return;
    stream = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    if (ql::ExportDocument(stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size) != 0) return;
    const std::vector<std::uint8_t> bytes = bench::Contents(out, size);
    pf::GlobalFree(out);
    // The trees are freed through the same functions as they are made, at the program's end too.
    pugi::set_memory_management_functions(bench::CountedAlloc, bench::CountedFree);
    ZipPackage zip;
    if (!zip.Open(bytes.data(), size)) return;
    for (const auto& [partName, part] : zip.Parts()) {
      if (!IsXmlPart(partName)) continue;
      QM_HGLOBAL text = nullptr;
      if (part.ExtractToGlobal(text) != 0) return;
      std::vector<std::uint8_t> xml = bench::Contents(text, part.UncompressedSize());
      pf::GlobalFree(text);
      auto tree = std::make_unique<pugi::xml_document>();
      if (!tree->load_buffer(xml.data(), xml.size(), pugi::parse_default)) return;
      xmlBytes += xml.size();
      trees.push_back(std::move(tree));
    }
    failure.clear();
  }
  ~Source() { pf::GlobalFree(stream); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

const Source& Text() {
  static const Source in("text-4000.docx");
  return in;
}

// The yardstick: each tree saved to memory, then deflated as the package writer does (raw,
// default level, window 15, memory level 8) with its CRC. Returns the bytes written.
std::uint64_t LimitSerializeAndDeflate(const Source& in) {
  struct Writer final : pugi::xml_writer {
    std::string* out;
    void write(const void* data, std::size_t size) override { out->append(static_cast<const char*>(data), size); }
  };
  std::uint64_t written = 0;
  for (const auto& tree : in.trees) {
    std::string text;
    Writer w;
    w.out = &text;
    tree->save(w, "", pugi::format_raw, pugi::encoding_utf8);
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> packed(deflateBound(&z, text.size()));
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    written += z.total_out;
    deflateEnd(&z);
    benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  }
  return written;
}

// One pair per iteration: the export to memory (which must succeed), then the yardstick.
void Pairs(benchmark::State& state, const Source& in) {
  if (!in.failure.empty()) {
    state.SkipWithError(in.failure.c_str());
    return;
  }
  std::vector<double> ours, limit, ratios, cpuRatios;
  std::size_t oursPeak = 0, limitPeak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    std::size_t base = g_live.load();
    double start = Seconds(), cpu = CpuSeconds();
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    const std::uint16_t code = ql::ExportDocument(in.stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size);
    pf::GlobalFree(out);
    const double a = Seconds() - start, cpuA = CpuSeconds() - cpu;
    oursPeak = std::max(oursPeak, g_peak.load() - base);
    if (code != 0) state.SkipWithError("export failed");

    g_peak.store(g_live.load());
    base = g_live.load();
    start = Seconds();
    cpu = CpuSeconds();
    benchmark::DoNotOptimize(LimitSerializeAndDeflate(in));
    const double b = Seconds() - start, cpuB = CpuSeconds() - cpu;
    limitPeak = std::max(limitPeak, g_peak.load() - base);

    ours.push_back(a);
    limit.push_back(b);
    ratios.push_back(a / b);
    cpuRatios.push_back(cpuA / cpuB);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.xmlBytes));
  state.counters["ratio_median"] = Median(ratios);
  state.counters["cpu_ratio_median"] = Median(cpuRatios);
  state.counters["ours_ms"] = Median(ours) * 1e3;
  state.counters["limit_ms"] = Median(limit) * 1e3;
  state.counters["xml_bytes"] = static_cast<double>(in.xmlBytes);
  state.counters["peak_ours"] = static_cast<double>(oursPeak);
  state.counters["peak_limit"] = static_cast<double>(limitPeak);
}

void BM_ExportText4000Pages(benchmark::State& state) { Pairs(state, Text()); }
BENCHMARK(BM_ExportText4000Pages)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
