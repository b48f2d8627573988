// NotesCorpusTest.cpp - what the sample host dumps of every sound corpus file's footnotes
// and comments, and of its list labels, against independent readers of the same parts
// (corpus_notes.py, corpus_lists.py).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Runs an independent Python reader over the whole corpus and passes when the script exits with 0.
// Both tests first call Ready, which writes the first unmet condition to why and returns true only
// if why is still empty, so callers must pass in an empty string. A missing corpus, interpreter or
// built binary therefore skips a test instead of failing it.
bool Ready(const fs::path& corpus, std::string* why) {
  if (!fs::exists(corpus / "manifest.tsv")) *why = "no corpus at " + corpus.string();
  else if (std::system("python3 -c pass") != 0) *why = "no python3 for the independent reader";
  else if (!fs::exists(QM_HOST_PATH) || !fs::exists(QM_LIBRARY_PATH)) *why = "no sample host or library built";
  return why->empty();
}

TEST(NotesCorpus, FootnotesAndCommentsMatchAnIndependentReader) {
  const fs::path corpus = QM_CORPUS_DIR;
  std::string why;
  if (!Ready(corpus, &why)) GTEST_SKIP() << why;
  // The paths are quoted so that one with spaces still reaches the script as a single argument.
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_notes.py\" \"" +
                              QM_HOST_PATH + "\" \"" + QM_LIBRARY_PATH + "\" \"" + corpus.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the differences are printed above";
}

TEST(ListsCorpus, LabelsMatchAnIndependentReader) {
  const fs::path corpus = QM_CORPUS_DIR;
  std::string why;
  if (!Ready(corpus, &why)) GTEST_SKIP() << why;
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_lists.py\" \"" +
                              QM_HOST_PATH + "\" \"" + corpus.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the differences are printed above";
}

}  // namespace
