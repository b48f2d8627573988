// xml_parse.cpp - parse throughput and peak memory of the toolkit against pugixml on the same
// generated ~50 MB document.xml-like input.
// Throughput is bytes of input per second; peak_x_input is the most memory the parse held at
// once (tree, text buffer and all) divided by the input size. Every allocation of the process
// is counted, pugixml's through its allocation hooks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <pugixml.hpp>
#include <string>

#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace {

// g_live is the sum of the sizes callers asked for and have not yet freed, without headers; g_peak
// is the highest g_live since the last ResetPeak. Relaxed order is enough in the allocators
// because the counters publish no other data.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front, so that freeing can subtract it.
constexpr std::size_t kHeader = 16;

// The pointer returned lies kHeader bytes into the malloc block, so it must go back through
// CountedFree, never straight to free. The header is 16 bytes although the size needs fewer, so
// that a 16-byte alignment from malloc carries over to the caller.
void* CountedAlloc(std::size_t n) {
  void* p = std::malloc(n + kHeader);
  // Null is passed on rather than thrown, because pugixml's hook and the nothrow operators expect
  // it; plain operator new turns it into bad_alloc.
  if (p == nullptr) return nullptr;
  *static_cast<std::size_t*>(p) = n;
  const std::size_t live = g_live.fetch_add(n, std::memory_order_relaxed) + n;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once the stored peak is at least live. With
  // live 100 and peak 80, if another thread stores 120 first, the exchange fails, peak becomes 120
  // and 100 > 120 stops the loop.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(p) + kHeader;
}

// Takes only pointers from CountedAlloc; the aligned operator new below keeps its size at another
// offset. Null is accepted because delete may be given null.
void CountedFree(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

// The peak restarts at the present live count, not at zero, so memory held beforehand cancels out
// in PeakAbove. The caller must read its base before the reset and allocate nothing between the
// two, otherwise the difference is off by that amount.
void ResetPeak() { g_peak.store(g_live.load()); }
std::size_t PeakAbove(std::size_t base) { return g_peak.load() - base; }

// A WordprocessingML body of ordinary paragraphs, runs with properties, a table now and then.
const std::string& Input() {
  // Built once, on the first call, and shared by both benchmarks. Each calls Input() before its
  // timed loop, so the string is already part of the base and counts neither as parse time nor as
  // parse memory.
  static const std::string input = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<w:document xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"><w:body>";
    // One word holds an entity, so the parsers also have to decode text and not merely copy it.
    const char* words[] = {"Lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ", "adipiscing ",
                           "elit &amp; ", "sed ", "do ", "eiusmod ", "tempor "};
    // The fixed seed makes the input the same on every run, which keeps results comparable.
    unsigned seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The comma operator
    // updates seed first and then returns bits 8 to 23, since the lowest bits of such a generator
    // repeat after very short periods.
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    char rsid[16];
    // The size is tested only between paragraphs, so the result runs past 52428800 bytes by up to
    // one round plus the closing tags.
    for (int p = 0; s.size() < 50u * 1024 * 1024; ++p) {
      // Multiplication binds before the mask. The largest product is 65535 * 97 = 6356895, which
      // fits six hex digits, so the text is eight characters and a terminator.
      std::snprintf(rsid, sizeof rsid, "00%06X", next() * 97u & 0xFFFFFF);
      // True for p = 39, 79, 119 and so on: a 3 by 3 table goes in front of every fortieth
      // paragraph.
      if (p % 40 == 39) {
        s += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
        for (int row = 0; row < 3; ++row) {
          s += "<w:tr w:rsidR=\"";
          s += rsid;
          s += "\">";
          for (int cell = 0; cell < 3; ++cell)
            s += "<w:tc><w:tcPr><w:tcW w:w=\"3116\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc>";
          s += "</w:tr>";
        }
        s += "</w:tbl>";
      }
      s += "<w:p w:rsidR=\"";
      s += rsid;
      s += "\" w:rsidRDefault=\"";
      s += rsid;
      s += "\" w:rsidP=\"";
      s += rsid;
      s += "\"><w:pPr><w:pStyle w:val=\"BodyText\"/><w:spacing w:after=\"120\" w:line=\"276\" "
           "w:lineRule=\"auto\"/><w:jc w:val=\"both\"/></w:pPr>";
      // Two to five runs for each paragraph; below, each run gets three to ten words.
      const int runs = 2 + int(next() % 4);
      for (int r = 0; r < runs; ++r) {
        s += "<w:r w:rsidRPr=\"";
        s += rsid;
        s += "\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>";
        if (r % 2 == 1) s += "<w:b/><w:bCs/>";
        s += "<w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">";
        const int n = 3 + int(next() % 8);
        for (int k = 0; k < n; ++k) s += words[next() % 12];
        s += "</w:t></w:r>";
      }
      if (p % 25 == 0) s += "<w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/><w:bookmarkEnd w:id=\"1\"/>";
      s += "</w:p>";
    }
    s += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
    return s;
  }();
  return input;
}

void ParseToolkit(benchmark::State& state) {
  const std::string& input = Input();
  std::size_t peak = 0;
  for (auto _ : state) {
    // Base, reset and peak belong to one iteration; the largest iteration is reported. Creating
    // and destroying the parser is inside the timed loop, as the construction and destruction of
    // the document is for pugixml.
    const std::size_t base = g_live.load();
    ResetPeak();
    Parsers::Parser* parser = Parsers::Parser::create();
    Parsers::Document* document = parser->parse(input.data(), std::uint32_t(input.size()), 0, false);
    // The document is used before the parser is destroyed and is not released on its own.
    benchmark::DoNotOptimize(document->firstChild());
    peak = std::max(peak, PeakAbove(base));
    Parsers::Parser::destroy(parser);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.size()));
  // These megabytes are 1e6 bytes, so the 50 * 1024 * 1024 limit of the generator shows up as
  // about 52.4.
  state.counters["input_MB"] = double(input.size()) / 1e6;
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["peak_x_input"] = double(peak) / double(input.size());
}

void ParsePugixml(benchmark::State& state) {
  const std::string& input = Input();
  // Must come before the first pugixml allocation, since a block taken by the default allocator
  // has no header for CountedFree to read. Without the hooks pugixml would call malloc directly
  // and pass by the counters.
  pugi::set_memory_management_functions(CountedAlloc, CountedFree);
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t base = g_live.load();
    ResetPeak();
    {
      pugi::xml_document doc;
      // load_buffer parses a private copy of the input, so that copy is part of the measured peak.
      const pugi::xml_parse_result result = doc.load_buffer(input.data(), input.size());
      benchmark::DoNotOptimize(result.status);
      peak = std::max(peak, PeakAbove(base));
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * input.size()));
  state.counters["input_MB"] = double(input.size()) / 1e6;
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["peak_x_input"] = double(peak) / double(input.size());
}

BENCHMARK(ParseToolkit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ParsePugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Replacement operators have to stand in the global namespace to take effect for the whole
// program, hence their place after the unnamed namespace.
void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
// The size passed in is not needed, because the header already holds it.
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

// Aligned requests (the node arena's chunks) are counted as well: the size is kept in the word
// in front of the block, in room that the alignment leaves there.
void* operator new(std::size_t n, std::align_val_t al) {
  // At least 16 bytes, so the size word fits in front of the block and posix_memalign gets an
  // alignment it accepts. For n = 1000 and al = 64 it allocates 1064 bytes, returns raw + 64 and
  // keeps 1000 in the word just before that.
  const std::size_t align = std::max(std::size_t(al), kHeader);
  void* raw = nullptr;
  if (posix_memalign(&raw, align, n + align) != 0) throw std::bad_alloc();
  char* p = static_cast<char*>(raw) + align;
  reinterpret_cast<std::size_t*>(p)[-1] = n;
  const std::size_t live = g_live.fetch_add(n, std::memory_order_relaxed) + n;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}
// The alignment must be the one given to new, as it fixes how far back the raw block starts. The
// library's aligned array forms forward to this pair, so they are counted too.
void operator delete(void* p, std::align_val_t al) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(reinterpret_cast<std::size_t*>(p)[-1], std::memory_order_relaxed);
  std::free(static_cast<char*>(p) - std::max(std::size_t(al), kHeader));
}
void operator delete(void* p, std::size_t, std::align_val_t al) noexcept { ::operator delete(p, al); }

BENCHMARK_MAIN();
