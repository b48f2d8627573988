// CorpusManifest.h - the rows of the shared corpus's manifest.tsv, for the corpus tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

// One row: every cell as it stands; the status is the first, the file lies at folder/path
// (the second and fourth cells) below the corpus.
struct CorpusRow {
  std::vector<std::string> cells;
  const std::string& Status() const { return cells[0]; }
  std::string Relative() const { return cells[1] + "/" + cells[3]; }
};

// The rows naming a file (four cells or more), in manifest order; none without a manifest.
std::vector<CorpusRow> ReadCorpusManifest(const std::filesystem::path& corpus);

// The files whose status is "ok", as paths below corpus, in manifest order.
std::vector<std::filesystem::path> SoundCorpusFiles(const std::filesystem::path& corpus);

// Each file's status by its path below the corpus.
std::map<std::string, std::string> ReadCorpusStatuses(const std::filesystem::path& corpus);

}  // namespace test
