// CorpusScripts.h - the skeleton the corpus tests share: an independent reader script run over
// the sound corpus files, the lines it wrote for each, and the check of what a test found
// against its table of expected differences (each with its reason).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

// What an independent reader wrote: the sound corpus files in manifest order, and for each
// the lines of its output file, none where the script wrote nothing for it.
struct CorpusScriptOutput {
  std::vector<std::filesystem::path> files;
  std::vector<std::optional<std::vector<std::string>>> lines;
};

// Runs `python3 script LIST DIR` over the sound files of corpus: LIST holds one path a line,
// and the script writes DIR/<index>.txt for each file it read. The work directory (below the
// temporary directory, named after `workName` and the test run's seed) is removed after.
// False when the script fails.
bool RunCorpusScript(const std::filesystem::path& corpus, const std::filesystem::path& script,
                     const std::string& workName, CorpusScriptOutput* out);

// Each difference must stand in `expected`, and each entry of `expected` must be among the
// differences, so that a mended case leaves the table. `what` names a difference in messages.
void ExpectListedDifferences(const std::vector<std::string>& differences,
                             const std::map<std::string, std::string>& expected, const std::string& what);

}  // namespace test
