// import_bookmarks.cpp - import time of documents dense with bookmarks beside inflating and
// parsing the same document.xml with pugixml: 100,000 bookmarks over 20,000 paragraphs and the
// same tenfold smaller (per-bookmark time at 100,000 against 10,000). Names come in random
// order; a tenth are "_Toc" names, half of which the hyperlinks of a table of contents at the
// top name; some bookmarks are points, others nest in or sit next to one another. Each size
// runs as named positions (the default) and as range records (the host option), which take
// different end-of-story paths. s_per_bookmark is the time per bookmark; peak_bytes the most
// memory the import held at once.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "GeneratedDocument.h"
#include "frame/HostParameterBlock.h"
#include "import/core/ImportEntry.h"
#include "platform/GlobalMemory.h"

namespace {

constexpr int kPerParagraph = 5;

std::string Start(int id, const std::string& name) {
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + name + "\"/>";
}
std::string End(int id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }
std::string Run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

std::string TocName(int n) { return "_Toc" + std::to_string(100000000 + n); }

// paragraphs paragraphs of five bookmarks each, behind a table of contents whose entries link
// to half of the "_Toc" bookmarks.
std::string BookmarkDocument(int paragraphs) {
  const int count = paragraphs * kPerParagraph;
  std::mt19937 random(20261227);
  // Name numbers in random order, so that the names reach the name table unsorted.
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::string> names(static_cast<std::size_t>(count));
  std::vector<std::string> tocEntries;
  for (int i = 0; i < count; ++i) {
    const int n = order[static_cast<std::size_t>(i)];
    if (i % 10 == 0) {
      names[static_cast<std::size_t>(i)] = TocName(n);
      if (i % 20 == 0) tocEntries.push_back(TocName(n));
    } else {
      names[static_cast<std::size_t>(i)] = "Mark" + std::to_string(n);
    }
  }
  std::shuffle(tocEntries.begin(), tocEntries.end(), random);

  std::string body =
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h "
      "\\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>";
  for (const std::string& entry : tocEntries)
    body += "<w:p><w:hyperlink w:anchor=\"" + entry + "\" w:history=\"1\">" + Run("Entry " + entry.substr(4)) +
            "</w:hyperlink></w:p>";
  body += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";

  for (int p = 0; p < paragraphs; ++p) {
    const int id = p * kPerParagraph;
    const auto name = [&](int k) { return names[static_cast<std::size_t>(id + k)]; };
    // 0 around the paragraph's text with 1 nested in it; 2 a point; 3 and 4 next to each other.
    body += "<w:p>" + Start(id, name(0)) + Run("The quick brown fox ") + Start(id + 1, name(1)) + Run("jumps over") +
            End(id + 1) + Start(id + 2, name(2)) + End(id + 2) + Run(" the lazy dog. ") + End(id) +
            Start(id + 3, name(3)) + Run("Again") + End(id + 3) + Start(id + 4, name(4)) + Run(" and again.") +
            End(id + 4) + "</w:p>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
         "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
}

struct Fixture {
  std::string document;
  std::vector<std::uint8_t> package, packed;
  int bookmarks;
  explicit Fixture(int paragraphs)
      : document(BookmarkDocument(paragraphs)),
        package(MakePackage(document)),
        packed(RawDeflate(document)),
        bookmarks(paragraphs * kPerParagraph) {}
};

Fixture& Large() {
  static Fixture f(20000);
  return f;
}
Fixture& Small() {
  static Fixture f(2000);
  return f;
}

void Import(benchmark::State& state, Fixture& f, std::uint32_t options) {
  std::array<std::uint8_t, ql::params::kBlockSize + 8> parameters{};
  std::memcpy(parameters.data() + ql::params::kOptionsAt, &options, sizeof options);
  QM_HGLOBAL h = ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, f.package.size());
  std::memcpy(ql::platform::GlobalLock(h), f.package.data(), f.package.size());
  ql::platform::GlobalUnlock(h);
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, parameters.data(), 0);
    if (code != 0) state.SkipWithError("import failed");
    if (code == 0 && slot) ql::platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    peak = std::max(peak, g_peak.load() - base);
  }
  ql::platform::GlobalFree(h);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["s_per_bookmark"] =
      benchmark::Counter(f.bookmarks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void InflateAndParse(benchmark::State& state, Fixture& f) {
  for (auto _ : state) {
    std::vector<char> text(f.document.size());
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = f.packed.data();
    z.avail_in = static_cast<uInt>(f.packed.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.document.size()));
}

void BM_ImportBookmarks100000(benchmark::State& state) { Import(state, Large(), 0); }
BENCHMARK(BM_ImportBookmarks100000)->Unit(benchmark::kMillisecond);
void BM_ImportBookmarks10000(benchmark::State& state) { Import(state, Small(), 0); }
BENCHMARK(BM_ImportBookmarks10000)->Unit(benchmark::kMillisecond);
void BM_ImportBookmarkRanges100000(benchmark::State& state) { Import(state, Large(), ql::params::kOptNoBookmarkFlag); }
BENCHMARK(BM_ImportBookmarkRanges100000)->Unit(benchmark::kMillisecond);
void BM_ImportBookmarkRanges10000(benchmark::State& state) { Import(state, Small(), ql::params::kOptNoBookmarkFlag); }
BENCHMARK(BM_ImportBookmarkRanges10000)->Unit(benchmark::kMillisecond);

void BM_InflateAndPugixml100000(benchmark::State& state) { InflateAndParse(state, Large()); }
BENCHMARK(BM_InflateAndPugixml100000)->Unit(benchmark::kMillisecond);
void BM_InflateAndPugixml10000(benchmark::State& state) { InflateAndParse(state, Small()); }
BENCHMARK(BM_InflateAndPugixml10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
