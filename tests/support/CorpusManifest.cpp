// CorpusManifest.cpp - reading manifest.tsv: a header line, then tab-separated rows.
#include "support/CorpusManifest.h"

#include <fstream>
#include <sstream>

namespace test {

// Reads the manifest into rows, from which the other two functions pick paths and statuses. A
// missing manifest fails the first read, so the result is empty.
std::vector<CorpusRow> ReadCorpusManifest(const std::filesystem::path& corpus) {
  std::vector<CorpusRow> rows;
  std::ifstream in(corpus / "manifest.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    CorpusRow row;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.cells.push_back(cell);
    // Guarantees that cells[1] and cells[3] exist, which Relative and the path building below
    // index without a check.
    if (row.cells.size() > 3) rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::filesystem::path> SoundCorpusFiles(const std::filesystem::path& corpus) {
  std::vector<std::filesystem::path> files;
  for (const CorpusRow& row : ReadCorpusManifest(corpus))
    if (row.Status() == "ok") files.push_back(corpus / row.cells[1] / row.cells[3]);
  return files;
}

std::map<std::string, std::string> ReadCorpusStatuses(const std::filesystem::path& corpus) {
  std::map<std::string, std::string> statuses;
  // When two rows name the same file, the later status replaces the earlier.
  for (const CorpusRow& row : ReadCorpusManifest(corpus)) statuses[row.Relative()] = row.Status();
  return statuses;
}

}  // namespace test
