// BenchRuns.h - the measured loops the import and export benchmarks share: one import of an
// archive per iteration, inflating and parsing a document part with pugixml (the import's
// yardstick), and one export of an imported document per iteration beside raw deflate of the
// document part it writes (the export's yardstick). Include after GeneratedDocument.h, whose
// operator new counts the peak.
#pragma once

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "GeneratedDocument.h"
#include "export/core/ExportEntry.h"
#include "import/core/ImportEntry.h"
#include "package/Part.h"
#include "package/ZipPackage.h"
#include "platform/GlobalMemory.h"

namespace bench {

namespace pf = ql::platform;

inline QM_HGLOBAL ToGlobal(const std::vector<std::uint8_t>& bytes) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, bytes.size());
  std::memcpy(pf::GlobalLock(h), bytes.data(), bytes.size());
  pf::GlobalUnlock(h);
  return h;
}

inline std::vector<std::uint8_t> Contents(QM_HGLOBAL h, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::memcpy(out.data(), pf::GlobalLock(h), size);
  pf::GlobalUnlock(h);
  return out;
}

// One import of the archive per iteration, each of which must end with `expected`; sets
// peak_bytes, the most memory one import held at once.
inline void ImportEachIteration(benchmark::State& state, const std::vector<std::uint8_t>& package,
                                std::uint16_t expected = 0) {
  QM_HGLOBAL h = ToGlobal(package);
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    std::uint64_t slot = 1800;
    const std::uint16_t code = ql::ImportPackage(h, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    if (code != expected) state.SkipWithError(expected == 0 ? "import failed" : "unexpected import result");
    if (code == 0 && slot) pf::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
    peak = std::max(peak, g_peak.load() - base);
  }
  pf::GlobalFree(h);
  state.counters["peak_bytes"] = static_cast<double>(peak);
}

// Inflating the raw-deflated document part and parsing it with pugixml, per iteration.
inline void InflateAndParse(benchmark::State& state, const std::vector<std::uint8_t>& packed, std::size_t size) {
  for (auto _ : state) {
    std::vector<char> text(size);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// A document imported once, and what one export of it writes.
struct Exported {
  QM_HGLOBAL stream = nullptr;
  std::string exportedDocument;  // the document.xml an export writes
  std::size_t packageBytes = 0;  // every part of that package, uncompressed

  // options: the host option word the import runs under (0: no parameter block).
  explicit Exported(const std::string& documentXml, std::uint32_t options = 0) {
    const std::vector<std::uint8_t> package = MakePackage(documentXml);
    std::uint64_t slot = 1800;
    std::vector<std::uint8_t> params;
    if (options != 0) {
      params.assign(512, 0);
      const std::uint32_t packageSize = static_cast<std::uint32_t>(package.size());
      std::memcpy(params.data() + 234, &packageSize, 4);
      std::memcpy(params.data() + 194, &options, 4);
    }
    if (ql::ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, params.empty() ? nullptr : params.data(),
                          0) != 0)
      return;
    stream = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    if (ql::ExportDocument(stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size) != 0) return;
    const std::vector<std::uint8_t> bytes = Contents(out, size);
    pf::GlobalFree(out);
    ZipPackage zip;
    if (!zip.Open(bytes.data(), size)) return;
    for (const auto& [name, part] : zip.Parts()) {
      packageBytes += part.UncompressedSize();
      if (name != "word/document.xml") continue;
      QM_HGLOBAL text = nullptr;
      if (part.ExtractToGlobal(text) != 0) continue;
      const std::vector<std::uint8_t> xml = Contents(text, part.UncompressedSize());
      pf::GlobalFree(text);
      exportedDocument.assign(xml.begin(), xml.end());
    }
  }
  ~Exported() { pf::GlobalFree(stream); }
  Exported(const Exported&) = delete;
  Exported& operator=(const Exported&) = delete;
};

// One export to memory per iteration: throughput in bytes of the exported document.xml,
// peak_bytes and package_bytes as counters. `failed` names the document when it did not
// import and export at all.
inline void ExportEachIteration(benchmark::State& state, const Exported& f, const char* failed) {
  if (f.exportedDocument.empty()) {
    state.SkipWithError(failed);
    return;
  }
  std::size_t peak = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t base = g_live.load();
    QM_HGLOBAL out = nullptr;
    std::uint32_t size = 0;
    if (ql::ExportDocument(f.stream, QM_INVALID_HANDLE_VALUE, &out, nullptr, &size) != 0)
      state.SkipWithError("export failed");
    pf::GlobalFree(out);
    peak = std::max(peak, g_peak.load() - base);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.exportedDocument.size()));
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["package_bytes"] = static_cast<double>(f.packageBytes);
}

// Raw deflate of the exported document.xml, per iteration.
inline void DeflateEachIteration(benchmark::State& state, const Exported& f) {
  for (auto _ : state) benchmark::DoNotOptimize(RawDeflate(f.exportedDocument));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.exportedDocument.size()));
}

}  // namespace bench
