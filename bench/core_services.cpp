// core_services.cpp - the per-attribute services: number, length and date parsing,
// sorted-table lookup, UTF-16 to UTF-8, host string lengths and path splitting.
#include <algorithm>
#include <string>

#include <benchmark/benchmark.h>

#include "frame/CodePages.h"
#include "frame/Measures.h"
#include "frame/NumberParsing.h"
#include "frame/SortedTable.h"
#include "frame/TextServices.h"
#include "frame/Uri.h"
#include "frame/W3cdtf.h"

namespace {

void BM_ParseInt32(benchmark::State& state) {
  const std::u16string text = u"-1234567";
  std::int32_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ql::ParseInt32(text, &v));
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ParseInt32);

void BM_ParseLength(benchmark::State& state) {
  const std::u16string texts[] = {u"2.54cm", u"12pt", u"914400", u"50%", u"1e2pt"};
  std::size_t i = 0;
  for (auto _ : state) {
    // Cycles through the five spellings, so the reported time is an average over the mix, not the
    // cost of one form.
    benchmark::DoNotOptimize(ql::ParseLength(texts[i++ % 5], 96, 2000, ql::kUnitEmu));
  }
}
BENCHMARK(BM_ParseLength);

void BM_FindInSortedTable(benchmark::State& state) {
  static std::u16string names[512];
  static const char16_t* table[512];
  for (int i = 0; i < 512; ++i) {
    names[i] = u"name";
    // Three base-8 digits of i, lowest first, give 512 distinct names: i = 10 yields digits 2, 1,
    // 0 and so "namecba". Lowest first also means they are not generated in sorted order.
    for (int k = 0, v = i; k < 3; ++k, v /= 8) names[i] += static_cast<char16_t>(u'a' + v % 8);
  }
  std::sort(std::begin(names), std::end(names));
  // Pointers are taken only after the sort, which moves text between the strings; the static names
  // keep them valid.
  for (int i = 0; i < 512; ++i) table[i] = names[i].c_str();
  std::size_t i = 0;
  for (auto _ : state) {
    // 97 shares no factor with 512, so the keys visit all 512 entries before repeating, in
    // scattered order, and each lookup is for a name in the table.
    benchmark::DoNotOptimize(ql::FindInSortedTable(table[(i += 97) % 512], table, sizeof(char16_t*), 512, 0x10000));
  }
}
BENCHMARK(BM_FindInSortedTable);

void BM_Utf16ToUtf8(benchmark::State& state) {
  std::u16string text;
  for (int i = 0; i < 1000; ++i) text += u"Text caf\u00E9 \u20AC ";
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ql::Utf16ToUtf8(text.data(), text.size(), &out));
  }
  // Counts input bytes, two per UTF-16 unit: 12 units x 1000 x 2 = 24,000 per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8);

void BM_WStrLenHostString(benchmark::State& state) {
  const std::u16string text(static_cast<std::size_t>(state.range(0)), u'x');
  for (auto _ : state) benchmark::DoNotOptimize(ql::WStrLen(text.c_str()));
}
BENCHMARK(BM_WStrLenHostString)->Arg(16)->Arg(4096);

void BM_ParseW3cdtf(benchmark::State& state) {
  const std::u16string text = u"2024-02-29T23:30:00Z";
  ql::W3cdtfDate d;
  for (auto _ : state) benchmark::DoNotOptimize(ql::ParseW3cdtf(&d, text, 0));
}
BENCHMARK(BM_ParseW3cdtf);

void BM_ParseUriOrPath(benchmark::State& state) {
  const std::u16string source = u"http://example.com/a/b/c.htm?q=1#frag";
  ql::UriParts parts;
  for (auto _ : state) {
    // A fresh copy gives each iteration the same input; its cost is part of the measured time.
    std::u16string text = source;
    ql::ParseUriOrPath(text, &parts, nullptr);
    benchmark::DoNotOptimize(parts);
  }
}
BENCHMARK(BM_ParseUriOrPath);

}  // namespace

BENCHMARK_MAIN();
