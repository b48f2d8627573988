// import_tables.cpp - import throughput of table documents beside a paragraph document of the
// same document.xml size and beside inflating and parsing each document.xml with pugixml: a
// 6,000-row table of five columns (widths, borders, every other row shaded, a height per row
// so that the cell formats are many, the first column merged vertically in runs of ten, and
// spans), the same table at 600 rows (per-row time at 6,000 against 600), and 60 rows each
// holding a nested table. Throughput is bytes of document.xml per second; s_per_row is the
// time per table row; peak_bytes the most memory the import held at once.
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
