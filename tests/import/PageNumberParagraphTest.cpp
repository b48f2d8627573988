// PageNumberParagraphTest.cpp - a page number that begins a framed paragraph of a footer
// places the paragraph by the frame's horizontal alignment.
#include <gtest/gtest.h>

#include <string>

#include "FieldBlocks.h"

namespace ql {
namespace {

using test::ImportedFields;
using test::PackageBuilder;

// The paragraph's position bits (0xC000) in a footer whose one paragraph has a frame with
// that alignment and holds the given content.
std::uint16_t FooterPosition(const std::string& xAlign, const std::string& content) {
  PackageBuilder p;
  p.body = "<w:p/>";
  const std::string frame = xAlign.empty() ? "" : "<w:pPr><w:framePr w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"margin\" w:xAlign=\"" + xAlign + "\" w:y=\"1\"/></w:pPr>";
  p.parts.push_back({"footer1.xml", "footer", "rF",
                     std::string("<w:ftr xmlns:w=\"") + test::kW + "\"><w:p>" + frame + content + "</w:p></w:ftr>",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"});
  p.body += "<w:sectPr><w:footerReference xmlns:r=\"" + std::string(test::kR) + "\" w:type=\"default\" r:id=\"rF\"/></w:sectPr>";
  ImportedFields f(p);
  const auto flags = f.Footer().paragraphFlags;
  return flags.empty() ? 0xFFFF : flags[0] & 0xC000;
}

const std::string kPage = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

TEST(PageNumberParagraph, TheFramesAlignmentPlacesIt) {
  const std::pair<std::string, std::uint16_t> cases[] = {
      {"center", 0x8000}, {"right", 0x4000}, {"outside", 0x4000}, {"inside", 0}, {"left", 0}};
  for (const auto& [align, bits] : cases) EXPECT_EQ(FooterPosition(align, kPage), bits) << align;
}

TEST(PageNumberParagraph, OnlyAPageNumberThatBeginsAFramedParagraph) {
  EXPECT_EQ(FooterPosition("center", "<w:r><w:t>Page </w:t></w:r>" + kPage), 0);
  EXPECT_EQ(FooterPosition("center", "<w:r><w:t>1</w:t></w:r>"), 0);
  EXPECT_EQ(FooterPosition("", kPage), 0);
}

}  // namespace
}  // namespace ql
