// CorpusScripts.cpp - running an independent corpus reader and checking listed differences.
#include "support/CorpusScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/CorpusManifest.h"

namespace test {

namespace fs = std::filesystem;

// Hands the list of sound files to an outside Python reader and collects its answers by index, so
// that files[i] and lines[i] belong together. The second function holds what a test found against
// its table of known differences.
bool RunCorpusScript(const fs::path& corpus, const fs::path& script, const std::string& workName,
                     CorpusScriptOutput* out) {
  out->files = SoundCorpusFiles(corpus);
  out->lines.assign(out->files.size(), std::nullopt);
  const fs::path work =
      fs::temp_directory_path() / (workName + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(work);
  {
    std::ofstream list(work / "list.txt");
    for (const fs::path& f : out->files) list << f.string() << "\n";
  }
  const std::string command =
      "python3 \"" + script.string() + "\" \"" + (work / "list.txt").string() + "\" \"" + work.string() + "\"";
  const bool ran = std::system(command.c_str()) == 0;
  for (std::size_t i = 0; ran && i < out->files.size(); ++i) {
    std::ifstream in(work / (std::to_string(i) + ".txt"));
    // No output file leaves the entry as nullopt, whereas an empty one gives an empty list.
    if (!in) continue;
    std::vector<std::string>& lines = out->lines[i].emplace();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // The error code overload keeps a failed clean-up from throwing and hiding the result.
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return ran;
}

// Checks both ways: an unlisted difference fails, and so does a listed one that no longer occurs.
void ExpectListedDifferences(const std::vector<std::string>& differences,
                             const std::map<std::string, std::string>& expected, const std::string& what) {
  for (const std::string& d : differences) EXPECT_TRUE(expected.contains(d)) << what << ": " << d;
  for (const auto& [d, reason] : expected)
    EXPECT_NE(std::find(differences.begin(), differences.end(), d), differences.end())
        << "listed (" << reason << ") but not met: " << d;
}

}  // namespace test
