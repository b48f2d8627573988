// ParsePartTest.cpp - a ZIP entry taken down the part road, and the codes of its failures.
#include "ooxml/ParsePart.h"

#include <gtest/gtest.h>

#include <string>

#include "WalkFixture.h"
#include "package/ZipPackage.h"
#include "support/CodeOf.h"
#include "support/ZipWriter.h"

namespace ql {
namespace {

// Leaves the skip depth and the handlers as they are, so one entry in the log means that the walk
// reached the root element.
void Count(CWpxImporter&) { test::Log().push_back("element"); }

struct PartCase {
  const char* name;
  std::string content;
  std::uint16_t method;
  // When set, the recorded checksum is changed after the entry is added, so the content itself
  // stays intact.
  bool flipCrc;
  std::uint32_t code;
};

// A code of 0 stands for success. The three-byte entry succeeds without reaching any element,
// because so short an input keeps its mark and is taken as 8-bit text.
const PartCase kParts[] = {
    {"DeflatedPartWalks", "<a/>", ::test::ZipWriter::kDeflated, false, 0},
    {"StoredPartWalks", "<a/>", ::test::ZipWriter::kStored, false, 0},
    {"EmptyEntryIsBadInput", "", ::test::ZipWriter::kStored, false, 1},
    {"CrcMismatchIsAFailedRead", "<a/>", ::test::ZipWriter::kDeflated, true, 4},
    {"ShortEntryIsEightBitEvenWithAMark", "\xFF\xFE<", ::test::ZipWriter::kStored, false, 0},
};

class ParsePartTest : public ::testing::TestWithParam<PartCase> {};

TEST_P(ParsePartTest, WalksOrFailsWithItsCode) {
  const PartCase& c = GetParam();
  // The log is shared by all tests, so entries from an earlier one would spoil the count below.
  test::Log().clear();
  ::test::ZipWriter writer;
  ::test::ZipWriter::Entry& e = writer.Add("word/document.xml", c.content, c.method);
  // Both recorded checksums get the same bit flipped, so they still agree with each other and only
  // the comparison with the data can fail.
  if (c.flipCrc) {
    e.crc ^= 1;
    e.localCrc ^= 1;
  }
  // Declared before zip, which is given a pointer to these bytes, so it is destroyed after it.
  const ::test::Bytes archive = writer.Build();
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(archive.data(), static_cast<std::uint32_t>(archive.size())));
  Part entry;
  ASSERT_TRUE(zip.GetPart("/word/document.xml", entry));
  CWpxImporter importer;
  importer.m_partWalk.childHandler = Count;
  // Starts from a kind other than idle, so the check for kPartIdle at the end proves that the walk
  // set it.
  importer.m_partWalk.partKind = kPartSettings;
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  EXPECT_EQ(::test::CodeOf([&] { ParsePart(importer.m_partWalk, entry, &parser, &document, true); }), c.code);
  // Holds after a failure as well as after a success, so no parser is left for the test to
  // destroy.
  EXPECT_EQ(parser, nullptr);
  if (c.code == 0) {
    EXPECT_EQ(test::Log().size(), c.content == "<a/>" ? 1u : 0u);
    EXPECT_EQ(importer.m_partWalk.partKind, std::uint32_t(kPartIdle));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ParsePartTest, ::testing::ValuesIn(kParts),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql
