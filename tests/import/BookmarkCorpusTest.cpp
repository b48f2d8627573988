// BookmarkCorpusTest.cpp - the bookmarks of every sound corpus file's body that reach the host
// as named positions, by name, against an independent list of the body's bookmark starts less
// reserved names (corpus_bookmarks.py). Table-of-contents renames are left out on both sides.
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

// Names one side holds and the other does not ("file: -name" missing from the import, "file:
// +name" only in the import), with the reason.
const std::map<std::string, std::string> kExpectedToDiffer = {};

std::string Utf8(const std::u16string& s) {
  std::string out;
  if (!s.empty()) Utf16ToUtf8(s.data(), s.size(), &out);
  return out;
}

// The body blocks' named positions, by name, as UTF-8, sorted; host TOC names left out.
std::vector<std::string> ImportedNames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::HostBlock block(bytes);
  std::uint64_t slot = 1800;
  std::vector<std::string> out;
  if (ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0) != 0) return out;
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view, TextBlockView::kCollectStrings);
  for (const auto& b : view.blocks.Views()) {
    const auto positions = b->Records(BlockSection::kNamedPositions);
    for (std::size_t at = 0; at + 32 <= positions.size(); at += 32) {
      std::u16string name;
      b->GetString(le::U16(positions, at + 14), &name);
      if (!name.starts_with(u"TOC_")) out.push_back(Utf8(name));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BookmarkCorpus, NamedPositionsMatchAnIndependentList) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "no python3 for the independent list";
  ::test::CorpusScriptOutput listed;
  ASSERT_TRUE(::test::RunCorpusScript(corpus, fs::path(QM_SOURCE_DIR) / "tests/import/corpus_bookmarks.py",
                                      "qm_corpus_bookmarks", &listed));
  std::size_t expected = 0, found = 0, withBookmarks = 0;
  std::vector<std::string> differences;
  for (std::size_t i = 0; i < listed.files.size(); ++i) {
    if (!listed.lines[i]) continue;
    std::vector<std::string> wanted = *listed.lines[i];
    std::sort(wanted.begin(), wanted.end());
    const std::vector<std::string> actual = ImportedNames(listed.files[i]);
    if (wanted.empty() && actual.empty()) continue;
    ++withBookmarks;
    std::vector<std::string> missing, extra;
    std::set_difference(wanted.begin(), wanted.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), wanted.begin(), wanted.end(), std::back_inserter(extra));
    expected += wanted.size();
    found += wanted.size() - missing.size();
    const std::string name = listed.files[i].lexically_relative(corpus).generic_string();
    std::cout << "  " << name << ": " << actual.size() << " of " << wanted.size() << "\n";
    for (const std::string& m : missing) differences.push_back(name + ": -" + m);
    for (const std::string& e : extra) differences.push_back(name + ": +" + e);
  }
  std::cout << "  bookmarks reaching the host as named positions: " << found << " of " << expected << " in "
            << withBookmarks << " files\n";
  ::testing::Test::RecordProperty("found", static_cast<int>(found));
  ::testing::Test::RecordProperty("expected", static_cast<int>(expected));
  ::test::ExpectListedDifferences(differences, kExpectedToDiffer, "difference");
}

}  // namespace
}  // namespace ql
