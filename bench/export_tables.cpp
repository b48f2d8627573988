// export_tables.cpp - export throughput of a generated document of 200 tables and 6,000
// rows (horizontal and vertical merges, cell borders and shading, a table nested in every
// tenth table, a cross-reference, a link and a page number in every fifth row), imported
// once and exported to memory, beside raw deflate alone of the
// document part it writes. Throughput is bytes of the exported document.xml per second;
// peak_bytes is the most memory the export held at once through operator new (the goal:
// within 3x of deflate's time).
#include "BenchRuns.h"

namespace {

std::string Cell(const std::string& properties, const std::string& text) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + properties + "</w:tcPr><w:p><w:r><w:t>" + text +
         "</w:t></w:r></w:p></w:tc>";
}

// One complex field: its instruction and its shown text.
std::string Field(const std::string& instruction, const std::string& shown) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instruction +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + shown +
         "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string FieldCell(const std::string& n) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">see </w:t></w:r>" +
         Field(" REF Intro \\h ", "Intro") + Field(" HYPERLINK \"http://example.org/" + n + "\" ", "row " + n) +
         Field(" PAGE ", "1") + "</w:p></w:tc>";
}

std::string MakeTablesXml() {
  static const std::string kBorders =
      "<w:tcBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/><w:bottom w:val=\"single\" w:sz=\"8\" "
      "w:color=\"1F4E79\"/></w:tcBorders><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DDEEFF\"/>";
  std::string body;
  for (int t = 0; t < 200; ++t) {
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"8000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < 4; ++c) body += "<w:gridCol w:w=\"2000\"/>";
    body += "</w:tblGrid>";
    for (int r = 0; r < 30; ++r) {
      const std::string n = std::to_string(t) + "." + std::to_string(r);
      body += "<w:tr>";
      if (r % 5 == 1) {
        body += Cell("<w:gridSpan w:val=\"2\"/>" + kBorders, "merged across " + n);
      } else {
        body += Cell(kBorders, "first cell of row " + n);
        body += Cell("", "second cell with a few more words " + n);
      }
      body += Cell(r % 3 == 0 ? "<w:vMerge w:val=\"restart\"/>" : r % 3 == 1 ? "<w:vMerge/>" : "", "third " + n);
      if (t % 10 == 0 && r == 2) {
        body += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:tbl><w:tblGrid><w:gridCol w:w=\"900\"/>"
                "<w:gridCol w:w=\"900\"/></w:tblGrid><w:tr>" + Cell("", "inner a") + Cell("", "inner b") +
                "</w:tr></w:tbl><w:p/></w:tc>";
      } else if (r % 5 == 3) {
        body += FieldCell(n);
      } else {
        body += Cell(kBorders, "last cell " + n);
      }
      body += "</w:tr>";
    }
    body += "</w:tbl><w:p><w:r><w:t>Between the tables " + std::to_string(t) + ".</w:t></w:r></w:p>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
         "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
}

// The options by which the import carries links and cross-references as fields.
bench::Exported& Data() {
  static bench::Exported f(MakeTablesXml(), 0x400 | 0x80000);
  return f;
}

void BM_Export(benchmark::State& state) {
  bench::Exported& f = Data();
  bench::ExportEachIteration(state, f, "the generated tables did not import and export");
  std::size_t fields = 0;
  for (std::size_t at = f.exportedDocument.find("w:fldCharType=\"begin\""); at != std::string::npos;
       at = f.exportedDocument.find("w:fldCharType=\"begin\"", at + 1))
    ++fields;
  state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_DeflateDocument(benchmark::State& state) { bench::DeflateEachIteration(state, Data()); }
BENCHMARK(BM_DeflateDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
