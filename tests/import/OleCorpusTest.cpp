// OleCorpusTest.cpp - the embedded objects of the corpus files that have them: every object
// that corpus_ole.py says should become an OLE item does, its record's storage holding every
// stream of the embedding unchanged, with a presentation stream where its picture is a
// metafile or a PNG. Prints the match rate and each difference.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/ParsePart.h"
#include "package/PackageInput.h"
#include "support/CompoundFileWriter.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using ::test::Bytes;
using namespace objrec;

// Compares the embedded objects that a Python script lists for each selected corpus file with the
// OLE records in the imported host stream. For each file, ExpectedObjects runs the script, the
// importer runs on the file's bytes, OleStorages collects the storages, and every expected object
// is paired with a storage not used before. Objects without a partner are printed and counted, and
// fail the test only after all files have been reported; an empty stream or an unreadable original
// ends it at once.
struct Expected {
  std::string part, picture, road;
};

// Objects that do not become OLE items yet, by their description's road, with the cause
// (none: both roads are read; kept as the mechanism).
const std::map<std::string, const char*> kRoadsNotRead = {};

std::vector<Expected> ExpectedObjects(const fs::path& file, std::vector<std::string>& passedOver) {
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_ole.py\" \"" +
                              file.string() + "\"";
  std::vector<Expected> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // Lines that start with "# " are the script's notes on objects it passed over; they are kept
    // for printing and do not count as expected.
    if (s.rfind("# ", 0) == 0) {
      passedOver.push_back(s.substr(2));
      continue;
    }
    const auto tab = s.find('\t');
    // When the first tab is missing, npos is handed on unchanged, because npos + 1 would wrap to 0
    // and search from the start of the line.
    const auto tab2 = tab == std::string::npos ? tab : s.find('\t', tab + 1);
    // A line needs two tabs to count. It splits into part, picture and road, and the road keeps
    // whatever follows the second tab.
    if (tab2 != std::string::npos) out.push_back({s.substr(0, tab), s.substr(tab + 1, tab2 - tab - 1), s.substr(tab2 + 1)});
  }
  pclose(pipe);
  return out;
}

// The storages of every OLE record of the body: version 0 and 1 in the blocks, version 2 in
// the object table.
std::vector<Bytes> OleStorages(HostStreamView& view) {
  std::vector<Bytes> out;
  auto take = [&](std::span<const std::uint8_t> body) {
    // This check has to come first: it keeps the length field within reach and the subtraction
    // below from wrapping around.
    if (body.size() < kOleStorage) return;
    const std::uint32_t s = le::U32(body, kOleStorageLength);
    if (s <= body.size() - kOleStorage) out.emplace_back(body.begin() + kOleStorage, body.begin() + kOleStorage + s);
  };
  for (const auto& b : view.blocks.Views()) {
    auto all = b->Records(BlockSection::kObjects);
    while (all.size() >= kV0HeaderSize) {
      const std::size_t n = kV0HeaderSize + le::U32(all, kV0BodyLength);
      // A record that claims more bytes than the section still has ends the walk, so the step at
      // the end of the loop stays within the span.
      if (n > all.size()) break;
      if (le::U32(all, kV0Kind) == kKindOle) take(all.subspan(kV0HeaderSize, n - kV0HeaderSize));
      all = all.subspan(n);
    }
    auto moving = b->Records(BlockSection::kV1Objects);
    // The same walk with the version 1 header, whose kind has two bytes where version 0 has four.
    while (moving.size() >= kV1HeaderSize) {
      const std::size_t n = kV1HeaderSize + le::U32(moving, kV1BodyLength);
      if (n > moving.size()) break;
      if (le::U16(moving, kV1Kind) == kKindOle) take(moving.subspan(kV1HeaderSize));
      moving = moving.subspan(n);
    }
  }
  for (auto record : view.objects)
    if (record.size() >= kV2HeaderSize && le::U16(record, kV2Kind) == kKindOle) take(record.subspan(kV2HeaderSize));
  return out;
}

TEST(OleCorpus, EmbeddedObjectsBecomeOleItemsWithTheirStreams) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t expected = 0, matched = 0, files = 0, notRead = 0;
  for (const auto& row : ::test::ReadCorpusManifest(corpus)) {
    // The cell count is tested before cell 30 is read, so shorter rows are skipped.
    if (row.Status() != "ok" || row.cells.size() <= 30 || row.cells[30] != "1") continue;
    const fs::path file = corpus / row.Relative();
    std::vector<std::string> passedOver;
    const auto objects = ExpectedObjects(file, passedOver);
    ++files;
    for (const auto& p : passedOver) std::cout << "passed over: " << row.Relative() << ": " << p << "\n";
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    test::HostBlock block(bytes);
    std::uint64_t slot = 1800;
    // The importer gets the block and the slot as plain addresses, so both must stay alive until
    // Run is over; the result is then taken from the slot.
    auto importer = std::make_unique<CWpxImporter>(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0},
                                                   0, reinterpret_cast<std::uintptr_t>(&slot), 0, 0);
    importer->Run();
    auto stream = test::TakeStream(slot);
    ASSERT_FALSE(stream.empty()) << row.Relative();
    HostStreamView view;
    ReadHostStream(stream, &view);
    std::vector<Bytes> storages = OleStorages(view);
    // Each storage can serve one object only, so a file that embeds the same object twice needs
    // two records.
    std::vector<bool> used(storages.size(), false);
    for (const Expected& e : objects) {
      ++expected;
      Part entry;
      Bytes original;
      // The script names parts without a leading slash, which is added here. The names are widened
      // byte by byte, which suits ASCII names.
      if (LoadPartBytes(*importer, u"/" + std::u16string(e.part.begin(), e.part.end()), entry)) {
        CGlobalMem data;
        ExtractPart(entry, nullptr, data);
        const auto* p = static_cast<const std::uint8_t*>(data.Lock(true));
        original.assign(p, p + entry.UncompressedSize());
      }
      ::test::CompoundContents want;
      ASSERT_TRUE(::test::ReadCompoundFile(original, want)) << row.Relative() << " " << e.part;
      const bool presented = e.picture == "wmf" || e.picture == "png";
      bool found = false;
      for (std::size_t i = 0; i < storages.size() && !found; ++i) {
        ::test::CompoundContents got;
        if (used[i] || !::test::ReadCompoundFile(storages[i], got) || got.rootClass != want.rootClass) continue;
        bool same = true;
        // Only the original's streams are compared, so extra ones in the record are allowed. The
        // presentation stream is left out because the import may write its own. Testing count
        // first keeps operator[] from adding an empty entry.
        for (const auto& [path, data] : want.streams)
          if (path != "\002OlePres000" && (!got.streams.count(path) || got.streams[path] != data)) same = false;
        if (!same) continue;
        used[i] = true;
        found = true;
        // The length is checked before the value at offset 4 is read, so a short stream counts as
        // no presentation.
        const bool hasPresentation = got.streams.count("\002OlePres000") &&
                                     got.streams["\002OlePres000"].size() >= 40 &&
                                     le::U32(got.streams["\002OlePres000"], 4) == 3;
        if (presented && !hasPresentation) {
          std::cout << "difference: " << row.Relative() << ": " << e.part << " (" << e.picture
                    << ") has no metafile presentation\n";
          // The storage stays marked as used, but the search goes on, so a later storage with the
          // same streams can still match.
          found = false;
        } else if (!presented && storages[i] != original) {
          // Where no presentation is called for, equal streams are not enough: the storage must be
          // the embedded file byte for byte.
          std::cout << "difference: " << row.Relative() << ": " << e.part << " (" << e.picture
                    << ") storage changed without a presentation\n";
          found = false;
        }
      }
      const auto known = kRoadsNotRead.find(e.road);
      if (found) {
        ++matched;
      } else if (known != kRoadsNotRead.end()) {
        ++notRead;
        std::cout << "difference: " << row.Relative() << ": " << e.part << ": " << known->second << "\n";
      } else {
        std::cout << "difference: " << row.Relative() << ": " << e.part << " gives no OLE item\n";
      }
    }
  }
  std::cout << "OLE corpus: " << matched << " of " << expected << " embedded objects match over " << files
            << " files (" << notRead << " of a road not read)\n";
  // Objects of a road listed in kRoadsNotRead do not fail the test; with that map empty, every
  // expected object has to match.
  EXPECT_EQ(matched + notRead, expected);
}

}  // namespace
}  // namespace ql
