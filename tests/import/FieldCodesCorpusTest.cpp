// FieldCodesCorpusTest.cpp - fields the host takes by instruction (option 0x80000, the default
// set of types): the kind-7 records of every sound corpus file's body, by field name, against
// the field codes the manifest lists for the file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "frame/CodePages.h"
#include "frame/HostParameterBlock.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/FieldTypes.h"
#include "import/core/ImportEntry.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::u16string& s) {
  std::string out;
  if (!s.empty()) Utf16ToUtf8(s.data(), s.size(), &out);
  return out;
}

// The name item of each kind-7 record of the body blocks.
std::vector<std::string> InstructionRecordNames(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::HostBlock block(bytes);
  test::ParamBlock params;
  params.Put<std::uint16_t>(0, 1800);
  params.Put<std::uint32_t>(params::kOptionsAt, params::kOptFieldNames);
  std::uint64_t slot = 1800;
  std::vector<std::string> names;
  if (ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, params.Data(), 0) != 0) return names;
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& b : view.blocks.Views()) {
    const auto marks = b->Records(BlockSection::kMarks);
    for (std::size_t at = 0; at + 14 <= marks.size();) {
      const std::uint32_t length = le::U32(marks, at + 10);
      if (length > marks.size() - at - 14) break;
      if (marks[at + 2] == 7) {
        std::u16string name;
        for (std::size_t k = 0; k + 2 <= length && le::U16(marks, at + 14 + k); k += 2) name.push_back(le::U16(marks, at + 14 + k));
        names.push_back(Utf8(name));
      }
      at += 14 + length;
    }
  }
  return names;
}

// Each sound file's field codes (the manifest's field_codes column), by path below the corpus.
std::map<std::string, std::set<std::string>> ManifestFieldCodes(const fs::path& corpus) {
  std::ifstream in(corpus / "manifest.tsv");
  std::string line;
  std::map<std::string, std::set<std::string>> out;
  std::size_t column = std::string::npos;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (column == std::string::npos) {
      column = std::find(cells.begin(), cells.end(), "field_codes") - cells.begin();
      continue;
    }
    if (cells.size() <= std::max<std::size_t>(column, 3) || cells[0] != "ok" || cells[column].empty()) continue;
    std::set<std::string>& codes = out[cells[1] + "/" + cells[3]];
    std::stringstream list(cells[column]);
    for (std::string code; std::getline(list, code, ',');)
      if (!code.empty()) codes.insert(code);
  }
  return out;
}

TEST(FieldCodesCorpus, InstructionRecordsNameTheFilesFieldCodes) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  const auto manifest = ManifestFieldCodes(corpus);
  ASSERT_FALSE(manifest.empty());
  // Per code: the files listing it, the files with a kind-7 record of it, and its records.
  struct Figure {
    std::size_t listed = 0, carried = 0, records = 0;
  };
  std::map<std::string, Figure> figures;
  for (const auto& [relative, codes] : manifest) {
    const std::vector<std::string> names = InstructionRecordNames(corpus / relative);
    // A name the type table does not know is read as a reference to a bookmark of that name.
    const bool bookmarkName = std::any_of(codes.begin(), codes.end(), [](const std::string& c) {
      return LookupFieldCode(std::u16string(c.begin(), c.end())) == 1;
    });
    std::set<std::string> carried;
    for (const std::string& name : names) {
      EXPECT_TRUE(codes.contains(name) || (name == "REF" && bookmarkName))
          << relative << ": a kind-7 record of " << name << ", a code the file does not hold";
      carried.insert(name);
      ++figures[name].records;
    }
    for (const std::string& code : codes) ++figures[code].listed;
    for (const std::string& name : carried) ++figures[name].carried;
  }
  std::cout << "  kind-7 records in the body by field code (files listing the code, files with a record, records):\n";
  for (const auto& [code, f] : figures)
    std::cout << "    " << code << "\t" << f.listed << "\t" << f.carried << "\t" << f.records << "\n";
}

}  // namespace
}  // namespace ql
