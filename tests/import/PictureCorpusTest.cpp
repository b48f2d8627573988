// PictureCorpusTest.cpp - the pictures the sample host dumps of every sound corpus file with
// images, by length and CRC-32, against the media parts an independent reader finds the
// body's, headers' and footers' top-level pictures naming (corpus_pictures.py).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(PictureCorpus, MediaPartsReachTheObjectRecords) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "no python3 for the independent reader";
  if (!fs::exists(QM_HOST_PATH) || !fs::exists(QM_LIBRARY_PATH)) GTEST_SKIP() << "no sample host or library built";
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_pictures.py\" \"" +
                              QM_HOST_PATH + "\" \"" + QM_LIBRARY_PATH + "\" \"" + corpus.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the differences are printed above";
}

}  // namespace
