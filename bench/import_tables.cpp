// import_tables.cpp - import throughput of table documents beside a paragraph document of the
// same document.xml size and beside inflating and parsing each document.xml with pugixml: a
// 6,000-row table of five columns (widths, borders, every other row shaded, a height per row
// so that the cell formats are many, the first column merged vertically in runs of ten, and
// spans), the same table at 600 rows (per-row time at 6,000 against 600), and 60 rows each
// holding a nested table. Throughput is bytes of document.xml per second; s_per_row is the
// time per table row; peak_bytes the most memory the import held at once. The paired cases
// import and then inflate and parse with pugixml in each iteration, and give the median of the
// per-pair processor-time ratios (cpu_ratio_median), which a busy machine moves least: the
// 6,000 rows merged vertically, 6,000 rows whose middle three cells are merged across, and
// 6,000 rows whose every cell holds a tracked insertion.
#include <time.h>

#include "BenchRuns.h"

namespace {

std::string Wrap(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
         "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
}

std::string Cell(const std::string& text, const std::string& properties) {
  return "<w:tc><w:tcPr>" + properties + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
}

std::string LargeTable(int rows) {
  std::string body =
      "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/>"
      "<w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
      "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
      "<w:tblGrid><w:gridCol w:w=\"1500\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"1500\"/>"
      "<w:gridCol w:w=\"2000\"/></w:tblGrid>";
  const int widths[] = {1500, 2000, 2000, 1500, 2000};
  for (int r = 0; r < rows; ++r) {
    body += "<w:tr><w:trPr><w:trHeight w:val=\"" + std::to_string(300 + r % 400) + "\"/></w:trPr>";
    const std::string shade = r % 2 ? "<w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/>" : "";
    const std::string merge = r % 10 == 0 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
    body += Cell("Item " + std::to_string(r), "<w:tcW w:w=\"1500\" w:type=\"dxa\"/>" + merge + shade);
    // Every seventh row spans its last two columns in one cell.
    const bool span = r % 7 == 3;
    for (int c = 1; c < (span ? 4 : 5); ++c) {
      const std::string width = std::to_string(span && c == 3 ? 3500 : widths[c]);
      body += Cell("Value " + std::to_string(r * 5 + c), "<w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>" +
                                                           (span && c == 3 ? "<w:gridSpan w:val=\"2\"/>" : "") + shade);
    }
    body += "</w:tr>";
  }
  return Wrap(body + "</w:tbl><w:p/>");
}

// Rows of five cells whose second to fourth cells are one merged cell (w:hMerge).
std::string MergedAcross(int rows) {
  std::string body = "<w:tbl><w:tblGrid>";
  for (int c = 0; c < 5; ++c) body += "<w:gridCol w:w=\"1800\"/>";
  body += "</w:tblGrid>";
  for (int r = 0; r < rows; ++r) {
    body += "<w:tr>" + Cell("Row " + std::to_string(r), "<w:tcW w:w=\"1800\" w:type=\"dxa\"/>");
    for (int c = 1; c < 4; ++c)
      body += Cell("Part " + std::to_string(r * 5 + c),
                   std::string("<w:tcW w:w=\"1800\" w:type=\"dxa\"/><w:hMerge") + (c == 1 ? " w:val=\"restart\"" : "") + "/>");
    body += Cell("End " + std::to_string(r), "<w:tcW w:w=\"1800\" w:type=\"dxa\"/>") + "</w:tr>";
  }
  return Wrap(body + "</w:tbl><w:p/>");
}

// Rows of five plain cells, each cell's text a tracked insertion of its own.
std::string RevisionPerCell(int rows) {
  std::string body = "<w:tbl><w:tblGrid>";
  for (int c = 0; c < 5; ++c) body += "<w:gridCol w:w=\"1800\"/>";
  body += "</w:tblGrid>";
  for (int r = 0; r < rows; ++r) {
    body += "<w:tr>";
    for (int c = 0; c < 5; ++c)
      body += "<w:tc><w:tcPr><w:tcW w:w=\"1800\" w:type=\"dxa\"/></w:tcPr><w:p><w:ins w:id=\"" + std::to_string(r * 5 + c) +
              "\" w:author=\"Editor\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>Cell " + std::to_string(r * 5 + c) +
              "</w:t></w:r></w:ins></w:p></w:tc>";
    body += "</w:tr>";
  }
  return Wrap(body + "</w:tbl><w:p/>");
}

std::string NestedTables(int rows) {
  std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"5000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
  for (int r = 0; r < rows; ++r) {
    std::string inner = "<w:tbl><w:tblGrid><w:gridCol w:w=\"1500\"/><w:gridCol w:w=\"1500\"/><w:gridCol w:w=\"1500\"/></w:tblGrid>";
    for (int ir = 0; ir < 5; ++ir) {
      inner += "<w:tr>";
      for (int ic = 0; ic < 3; ++ic) inner += Cell("n" + std::to_string(ir * 3 + ic), "<w:tcW w:w=\"1500\" w:type=\"dxa\"/>");
      inner += "</w:tr>";
    }
    inner += "</w:tbl>";
    body += "<w:tr>" + Cell("left " + std::to_string(r), "") + "<w:tc>" + inner + "<w:p/></w:tc>" + Cell("right", "") + "</w:tr>";
  }
  return Wrap(body + "</w:tbl><w:p/>");
}

// Plain paragraphs up to the size given.
std::string ParagraphsOfSize(std::size_t size) {
  std::string body;
  const std::string paragraph =
      "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">The quick "
      "brown fox jumps over the lazy dog. </w:t></w:r><w:r><w:t>Again and again.</w:t></w:r></w:p>";
  while (body.size() + paragraph.size() < size) body += paragraph;
  return Wrap(body);
}

struct Fixture {
  std::string document;
  std::vector<std::uint8_t> package, packed;
  int rows;
  Fixture(std::string d, int r) : document(std::move(d)), package(MakePackage(document)), packed(RawDeflate(document)), rows(r) {}
};

Fixture& Table6000() {
  static Fixture f(LargeTable(6000), 6000);
  return f;
}
Fixture& Table600() {
  static Fixture f(LargeTable(600), 600);
  return f;
}
Fixture& Nested() {
  static Fixture f(NestedTables(60), 60);
  return f;
}
Fixture& Across6000() {
  static Fixture f(MergedAcross(6000), 6000);
  return f;
}
Fixture& Revisions6000() {
  static Fixture f(RevisionPerCell(6000), 6000);
  return f;
}
Fixture& Paragraphs() {
  static Fixture f(ParagraphsOfSize(Table6000().document.size()), 0);
  return f;
}

void Import(benchmark::State& state, Fixture& f) {
  bench::ImportEachIteration(state, f.package);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
  if (f.rows > 0)
    state.counters["s_per_row"] =
        benchmark::Counter(f.rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void InflateAndParse(benchmark::State& state, Fixture& f) { bench::InflateAndParse(state, f.packed, f.document.size()); }

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One import, then one inflate and parse of its document.xml, per iteration.
void Paired(benchmark::State& state, Fixture& f) {
  QM_HGLOBAL h = bench::ToGlobal(f.package);
  std::vector<double> ours, limit, ratios;
  for (auto _ : state) {
    double start = CpuSeconds();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    if (code == 0 && slot) bench::pf::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    if (code != 0) state.SkipWithError("import failed");
    const double a = CpuSeconds() - start;
    start = CpuSeconds();
    std::vector<char> text(f.document.size());
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(f.packed.data());
    z.avail_in = static_cast<uInt>(f.packed.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(text.data(), text.size()));
    const double b = CpuSeconds() - start;
    ours.push_back(a);
    limit.push_back(b);
    ratios.push_back(a / b);
  }
  bench::pf::GlobalFree(h);
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  state.counters["cpu_ratio_median"] = median(ratios);
  state.counters["ours_ms"] = median(ours) * 1e3;
  state.counters["limit_ms"] = median(limit) * 1e3;
}

void BM_PairedTable6000(benchmark::State& state) { Paired(state, Table6000()); }
BENCHMARK(BM_PairedTable6000)->Unit(benchmark::kMillisecond)->Iterations(9);
void BM_PairedMergedAcross6000(benchmark::State& state) { Paired(state, Across6000()); }
BENCHMARK(BM_PairedMergedAcross6000)->Unit(benchmark::kMillisecond)->Iterations(9);
void BM_PairedRevisionPerCell6000(benchmark::State& state) { Paired(state, Revisions6000()); }
BENCHMARK(BM_PairedRevisionPerCell6000)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ImportTable6000(benchmark::State& state) { Import(state, Table6000()); }
BENCHMARK(BM_ImportTable6000)->Unit(benchmark::kMillisecond);
void BM_ImportTable600(benchmark::State& state) { Import(state, Table600()); }
BENCHMARK(BM_ImportTable600)->Unit(benchmark::kMillisecond);
void BM_ImportNestedTables(benchmark::State& state) { Import(state, Nested()); }
BENCHMARK(BM_ImportNestedTables)->Unit(benchmark::kMillisecond);
void BM_ImportParagraphsOfTheSameSize(benchmark::State& state) { Import(state, Paragraphs()); }
BENCHMARK(BM_ImportParagraphsOfTheSameSize)->Unit(benchmark::kMillisecond);

void BM_InflateAndPugixmlTable6000(benchmark::State& state) { InflateAndParse(state, Table6000()); }
BENCHMARK(BM_InflateAndPugixmlTable6000)->Unit(benchmark::kMillisecond);
void BM_InflateAndPugixmlNested(benchmark::State& state) { InflateAndParse(state, Nested()); }
BENCHMARK(BM_InflateAndPugixmlNested)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
