// PartWalkCorpusTest.cpp - every XML part of every sound corpus file goes the whole part
// road (extraction, encoding, parsing, markup compatibility, walk) without an error.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WalkFixture.h"
#include "ooxml/ParsePart.h"
#include "package/ZipPackage.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Walks the XML parts of the corpus files with counting handlers. A Counts object travels through
// textTarget: CountAll takes each element, installs itself for the children and stores CountEnd as
// the end step, CountEnd counts the end and restores the earlier handler, and CountText adds up
// characters. Every part gets its own importer and Counts, so equal start and end totals speak for
// that part alone.
struct Counts {
  std::uint64_t elements = 0, ends = 0, characters = 0;
};

void CountEnd(CWpxImporter& importer) {
  ++static_cast<Counts*>(importer.m_partWalk.textTarget)->ends;
  RestoreHandler(importer.m_partWalk);
}

void CountAll(CWpxImporter& importer) {
  PartWalkState& w = importer.m_partWalk;
  ++static_cast<Counts*>(w.textTarget)->elements;
  // The pair takes the handler in force before childHandler is overwritten on the next line, so
  // the order of the two matters.
  w.CurrentPair() = HandlerPair{w.childHandler, CountEnd};
  w.childHandler = CountAll;
  w.skipDepth = 0;
}

void CountText(CWpxImporter& importer, const char16_t*, std::uint32_t count) {
  static_cast<Counts*>(importer.m_partWalk.textTarget)->characters += count;
}

bool IsXmlPart(const std::string& name) {
  return name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
}

TEST(PartWalkCorpusTest, EveryXmlPartOfEverySoundFileWalks) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0, parts = 0;
  for (const ::test::CorpusRow& row : ::test::ReadCorpusManifest(corpus)) {
    if (row.Status() != "ok") continue;
    const fs::path path = corpus / row.cells[1] / row.cells[3];
    std::ifstream in(path, std::ios::binary);
    // Neither iterator converts to a byte, so the braces pick the range constructor and not a
    // two-element list.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ZipPackage zip;
    if (!zip.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) continue;  // an OLE-wrapped package
    ++files;
    for (const auto& [name, entry] : zip.Parts()) {
      if (!IsXmlPart(name) || entry.UncompressedSize() == 0) continue;
      SCOPED_TRACE(path.string() + " " + name);
      CWpxImporter importer;
      Counts counts;
      PartWalkState& w = importer.m_partWalk;
      w.textTarget = &counts;
      w.textCallback = CountText;
      w.childHandler = CountAll;
      // The name must match exactly; every other part walks as kPartSettings.
      w.partKind = name == "word/document.xml" ? kPartStoryFirstPass : kPartSettings;
      Parsers::Parser* parser = nullptr;
      Parsers::Document* document = nullptr;
      EXPECT_NO_THROW(ParsePart(w, entry, &parser, &document, true));
      EXPECT_EQ(parser, nullptr);
      EXPECT_EQ(w.depth, 0u);
      EXPECT_EQ(w.partKind, std::uint32_t(kPartIdle));
      EXPECT_EQ(counts.elements, counts.ends);  // every element taken ran its end step once
      ++parts;
    }
  }
  // Files that fail to open are passed over silently, so this floor keeps a run that opened few of
  // them from passing.
  EXPECT_GT(files, 250);
  RecordProperty("parts", parts);
}

}  // namespace
}  // namespace ql
