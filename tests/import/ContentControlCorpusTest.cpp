// ContentControlCorpusTest.cpp - the corpus's content controls by what becomes of them, with
// no parameter block, with controls as form fields and with the default field-name list; every
// sound file imports under all three. Prints one line per file that holds controls.
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "frame/HostParameterBlock.h"
#include "import/core/CWpxImporter.h"
#include "support/CodeOf.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

using Tally = std::array<std::uint32_t, 6>;

// Joins the six counts with single spaces and no leading one, so {0, 2, 0, 0, 0, 1} prints as "0 2
// 0 0 0 1".
std::string Show(const Tally& t) {
  std::string s;
  for (std::size_t i = 0; i < t.size(); ++i) s += (i ? " " : "") + std::to_string(t[i]);
  return s;
}

TEST(ContentControlCorpus, DispositionsUnderTheThreeSettings) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  // The index into this array is also the index into tallies and totals, so the three bracketed
  // groups printed below depend on this order.
  const std::uint32_t settings[] = {0, params::kOptControlsAsFormFields, params::kOptFieldNames};
  std::array<Tally, 3> totals{};
  std::size_t withControls = 0;
  std::cout << "content controls per disposition (neutral, captured, form field, in capture, in form field, "
               "not kept):\n";
  for (const auto& [relative, status] : ::test::ReadCorpusStatuses(corpus)) {
    std::ifstream in(corpus / relative, std::ios::binary);
    const ::test::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::array<Tally, 3> tallies{};
    for (std::size_t k = 0; k < 3; ++k) {
      test::HostBlock block(bytes);
      test::ParamBlock p;
      std::uint64_t params = 0;
      // For the 0 setting params stays 0, so the importer gets no parameter block at all rather
      // than a block with empty options.
      if (settings[k]) {
        p.Put<std::uint16_t>(0, 1800);
        p.Put<std::uint32_t>(params::kOptionsAt, settings[k]);
        params = reinterpret_cast<std::uintptr_t>(p.Data());
      }
      // The slot is set afresh for each run because the importer gets its address and TakeStream
      // then reads the result from it.
      std::uint64_t slot = 1800;
      CWpxImporter importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                            reinterpret_cast<std::uintptr_t>(&slot), params, 0);
      const auto code = ::test::CodeOf([&] { importer.Run(); });
      test::TakeStream(slot);
      // A file with another status is still imported and still counted in the tallies, but its
      // result code is not checked.
      if (status == "ok") { EXPECT_EQ(code, 0u) << relative << " with options 0x" << std::hex << settings[k]; }
      tallies[k] = importer.m_structure.dispositionTally;
      for (std::size_t d = 0; d < 6; ++d) totals[k][d] += tallies[k][d];
    }
    // The sum over all six dispositions under the first setting decides whether the file holds
    // controls. Dropped controls count too, so a file whose controls all go is still printed.
    std::uint32_t any = 0;
    for (const std::uint32_t n : tallies[0]) any += n;
    if (any == 0) continue;
    ++withControls;
    std::cout << relative << ": none [" << Show(tallies[0]) << "] form fields [" << Show(tallies[1])
              << "] field names [" << Show(tallies[2]) << "]\n";
  }
  std::cout << withControls << " files with content controls; totals: none [" << Show(totals[0])
            << "] form fields [" << Show(totals[1]) << "] field names [" << Show(totals[2]) << "]\n";
}

}  // namespace
}  // namespace ql
