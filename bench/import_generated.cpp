// import_generated.cpp - the import of realistic generated documents (a long text of headings,
// formatted runs, lists and small tables; a document of two large tables; one short page) beside
// the least a tree-building reader must do with the same file: inflate document.xml, parse it
// with pugixml's copying parse and walk every node. Each iteration is one pair, ours then the
// yardstick, so both see the same machine state; the counters give the medians of the pairs'
// time ratios (wall clock, and the thread's processor time) and each side's peak memory. The
// inputs are made at build time by the generator beside the shared corpus when python3-docx
// is present; without them every case skips.
#include "BenchRuns.h"
#include "PairTiming.h"

#include <fstream>
#include <iterator>

#ifndef QM_BENCH_INPUT_DIR
#define QM_BENCH_INPUT_DIR ""
#endif

namespace {

using bench::CountedAlloc;
using bench::CountedFree;
using bench::CpuSeconds;
using bench::Median;
using bench::Seconds;

std::uint32_t Rd16(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8)); }
std::uint32_t Rd32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Where word/document.xml lies in the archive, found through the central directory.
struct Entry {
  const std::uint8_t* data = nullptr;
  std::uint32_t method = 0, packed = 0, size = 0;
};

Entry FindDocumentPart(const std::vector<std::uint8_t>& z) {
  if (z.size() < 22) return {};
  std::size_t eocd = z.size();
  const std::size_t lo = z.size() > 22 + 65535 ? z.size() - 22 - 65535 : 0;
  for (std::size_t i = z.size() - 22 + 1; i-- > lo;)
    if (Rd32(&z[i]) == 0x06054b50) {
      eocd = i;
      break;
    }
  if (eocd == z.size()) return {};
  std::size_t p = Rd32(&z[eocd + 16]);
  for (std::uint32_t n = Rd16(&z[eocd + 10]); n > 0; --n) {
    if (p + 46 > z.size() || Rd32(&z[p]) != 0x02014b50) return {};
    const std::uint32_t nameLength = Rd16(&z[p + 28]);
    if (p + 46 + nameLength > z.size()) return {};
    const std::string name(reinterpret_cast<const char*>(&z[p + 46]), nameLength);
    if (name == "word/document.xml") {
      const std::size_t local = Rd32(&z[p + 42]);
      if (local + 30 > z.size()) return {};
      const std::size_t data = local + 30 + Rd16(&z[local + 26]) + Rd16(&z[local + 28]);
      Entry e{nullptr, Rd16(&z[p + 10]), Rd32(&z[p + 20]), Rd32(&z[p + 24])};
      if (data + e.packed > z.size()) return {};
      e.data = &z[data];
      return e;
    }
    p += 46 + nameLength + Rd16(&z[p + 30]) + Rd16(&z[p + 32]);
  }
  return {};
}

// The yardstick: inflate into a buffer of its own, parse a copy (parse_default), walk every
// node counting the characters of w:t. Returns the character count, so nothing is elided.
std::uint64_t LimitParse(const Entry& e) {
  std::vector<char> text(e.size);
  if (e.method == 0) {
    std::memcpy(text.data(), e.data, e.size);
  } else {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(e.data);
    z.avail_in = e.packed;
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = e.size;
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
  }
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  std::uint64_t chars = 0;
  pugi::xml_node n = doc.first_child();
  while (n) {
    if (n.type() == pugi::node_element && std::strcmp(n.name(), "w:t") == 0) {
      for (const char* t = n.child_value(); *t; ++t)
        if ((static_cast<unsigned char>(*t) & 0xC0) != 0x80) ++chars;
    }
    if (pugi::xml_node c = n.first_child()) {
      n = c;
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  return chars;
}

struct Input {
  std::string path;
  std::vector<std::uint8_t> package;
  Entry document;
  explicit Input(const char* name) : path(std::string(QM_BENCH_INPUT_DIR) + "/" + name) {
    std::ifstream f(path, std::ios::binary);
    if (f) package.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    document = FindDocumentPart(package);
  }
};

const Input& Text() {
  static const Input in("text-4000.docx");
  return in;
}
const Input& Tables() {
  static const Input in("tables-5000.docx");
  return in;
}
const Input& Page() {
  static const Input in("text-1.docx");
  return in;
}

// One pair per iteration: the import (which must succeed), then the yardstick.
void Pairs(benchmark::State& state, const Input& in) {
  if (!in.document.data) {
    state.SkipWithError(("no input " + in.path + " (made at build time when python3-docx is installed)").c_str());
    return;
  }
  pugi::set_memory_management_functions(CountedAlloc, CountedFree);
  QM_HGLOBAL h = bench::ToGlobal(in.package);
  std::vector<double> ours, limit, ratios, cpuRatios;
  std::size_t oursPeak = 0, limitPeak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    std::size_t base = g_live.load();
    double start = Seconds(), cpu = CpuSeconds();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    if (code == 0 && slot) ql::platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    const double a = Seconds() - start, cpuA = CpuSeconds() - cpu;
    oursPeak = std::max(oursPeak, g_peak.load() - base);
    if (code != 0) state.SkipWithError("import failed");

    g_peak.store(g_live.load());
    base = g_live.load();
    start = Seconds();
    cpu = CpuSeconds();
    benchmark::DoNotOptimize(LimitParse(in.document));
    const double b = Seconds() - start, cpuB = CpuSeconds() - cpu;
    limitPeak = std::max(limitPeak, g_peak.load() - base);

    ours.push_back(a);
    limit.push_back(b);
    ratios.push_back(a / b);
    cpuRatios.push_back(cpuA / cpuB);
  }
  ql::platform::GlobalFree(h);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.document.size));
  state.counters["ratio_median"] = Median(ratios);
  state.counters["cpu_ratio_median"] = Median(cpuRatios);
  state.counters["ours_ms"] = Median(ours) * 1e3;
  state.counters["limit_ms"] = Median(limit) * 1e3;
  state.counters["peak_ours"] = static_cast<double>(oursPeak);
  state.counters["peak_limit"] = static_cast<double>(limitPeak);
  state.counters["peak_ratio"] = limitPeak ? static_cast<double>(oursPeak) / static_cast<double>(limitPeak) : 0;
}

void BM_Text4000Pages(benchmark::State& state) { Pairs(state, Text()); }
BENCHMARK(BM_Text4000Pages)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_Tables5000Rows(benchmark::State& state) { Pairs(state, Tables()); }
BENCHMARK(BM_Tables5000Rows)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_OnePage(benchmark::State& state) { Pairs(state, Page()); }
BENCHMARK(BM_OnePage)->Unit(benchmark::kMillisecond)->Iterations(201);

}  // namespace

BENCHMARK_MAIN();
