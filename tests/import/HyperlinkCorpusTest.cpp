// HyperlinkCorpusTest.cpp - the hyperlinks of every sound corpus file's body, as the import
// writes them (kind 1 and 2 field records over their text), against an independent list of
// the same links (corpus_links.py).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "frame/CodePages.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/ImportEntry.h"
#include "support/CorpusScripts.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Links the independent list holds that the import writes otherwise, by file below the corpus
// and link line, with the reason.
const std::map<std::string, std::string> kExpectedToDiffer = {};

std::string Utf8(const std::u16string& s) {
  std::string out;
  if (!s.empty()) Utf16ToUtf8(s.data(), s.size(), &out);
  return out;
}

// "kind TAB text TAB target" for each hyperlink record of the body blocks.
std::vector<std::string> ImportedLinks(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::HostBlock block(bytes);
  // The slot goes in holding the version, 1800, and after the import gives the stream that
  // TakeStream collects.
  std::uint64_t slot = 1800;
  std::vector<std::string> out;
  // A failed import yields no links, so every link listed for that file is then counted as
  // missing.
  if (ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0) != 0) return out;
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& b : view.blocks.Views()) {
    const std::u16string text(b->Text());
    const auto runs = b->Records(BlockSection::kCharRuns);
    const auto marks = b->Records(BlockSection::kMarks);
    // A mark is a 14-byte header, with its key at 0, kind at 2 and payload length at 10, followed
    // by the payload. With 10 bytes of payload the next mark starts 24 bytes on.
    for (std::size_t at = 0; at + 14 <= marks.size();) {
      const std::uint16_t key = le::U16(marks, at);
      const std::uint8_t kind = marks[at + 2];
      const std::uint32_t length = le::U32(marks, at + 10);
      // The loop condition guarantees 14 bytes from here, so the subtraction cannot wrap. After a
      // length that does not fit, the next mark cannot be located, so the block's walk ends.
      if (length > marks.size() - at - 14) break;
      if (kind == 1 || kind == 2) {
        std::u16string target, over;
        // The target is UTF-16 and ends at a zero unit or with the payload; an odd last byte is
        // ignored.
        for (std::size_t k = 0; k + 2 <= length && le::U16(marks, at + 14 + k); k += 2) target.push_back(le::U16(marks, at + 14 + k));
        // Character runs are 20 bytes each and name their mark by key. A link split over several
        // runs gets its text joined in run order.
        for (std::size_t r = 0; r + 20 <= runs.size(); r += 20) {
          const std::size_t first = le::U16(runs, r + 2), count = le::U16(runs, r + 4);
          // Run positions count from 1: first 3 with count 4 takes text.substr(2, 4). A first of 0
          // is refused before 1 is subtracted, which would wrap.
          if (le::U16(runs, r + 12) == key && first >= 1 && first - 1 + count <= text.size()) over += text.substr(first - 1, count);
        }
        // The line must equal the script's exactly, tabs included, since the test compares whole
        // strings.
        out.push_back(std::to_string(kind) + "\t" + Utf8(over) + "\t" + Utf8(target));
      }
      at += 14 + length;
    }
  }
  return out;
}

TEST(HyperlinkCorpus, LinksMatchAnIndependentList) {
  const fs::path corpus = QM_CORPUS_DIR;
  // A machine without the corpus or Python skips the test instead of failing it.
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "no python3 for the independent list";
  ::test::CorpusScriptOutput listed;
  ASSERT_TRUE(
      ::test::RunCorpusScript(corpus, fs::path(QM_SOURCE_DIR) / "tests/import/corpus_links.py", "qm_corpus_links", &listed));
  std::size_t expected = 0, found = 0;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < listed.files.size(); ++i) {
    // A file for which the script gave no list is passed over and does not count towards the
    // expected links.
    if (!listed.lines[i]) continue;
    std::vector<std::string> actual = ImportedLinks(listed.files[i]);
    const std::string name = listed.files[i].lexically_relative(corpus).generic_string();
    for (const std::string& line : *listed.lines[i]) {
      ++expected;
      const auto at = std::find(actual.begin(), actual.end(), line);
      if (at != actual.end()) {
        ++found;
        // A matched record is used up, so a link listed twice needs two records; with only one,
        // the second is reported missing.
        actual.erase(at);
      } else {
        missing.push_back(name + ": " + line);
      }
    }
  }
  std::cout << "  hyperlinks found as records over their text for " << found << " of " << expected << "\n";
  ::testing::Test::RecordProperty("found", static_cast<int>(found));
  ::testing::Test::RecordProperty("expected", static_cast<int>(expected));
  ::test::ExpectListedDifferences(missing, kExpectedToDiffer, "link not found");
}

}  // namespace
}  // namespace ql
