// TextBlockFormatTest.cpp - the built-in empty block, byte for byte.
#include "hostdoc/TextBlockFormat.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Skips whatever is not a hex digit, so the images below can be grouped with spaces. Two digits
// make a byte, and a single digit left at the end is ignored.
std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Multi-byte values are written low byte first. The size word counts what follows the first ten
// bytes: 236 + 10 = 246. Each tab stop is a 01 byte and a two-byte position, 1134 apart. Zero
// padding is given in digits, two for each byte, so 54 zeros are 27 bytes and fill up the five
// letters of "Arial" to 32.
std::vector<std::uint8_t> ExpectedEmptyBlock(const char* height) {
  std::string hex;
  hex += "00000200 0000 ec000000";                                 // head, terminator, size 236
  hex += "0100 0100 0100 0100 0000 0000 0000 0000 0100";          // counts, flags1
  hex += "0100 0100 0000 0000 00000040 0000 00 00 00000050";      // the run
  hex += height;                                                   // the format: height
  hex += "0000 0000 0000 9001 00 00 00 00 00 00 02 12";           // weight 400, quality 2, pitch 0x12
  hex += "417269616c" + std::string(54, '0');                      // "Arial", NUL-padded to 32
  hex += "0100 0100 0100";                                         // paragraph run 1..1
  hex += "0000 0000 0000 0000 0000 0000 6400 0000 0000 0000";     // line spacing 100
  hex += "016e04 01dc08 014a0d 01b811 012616 01941a 01021f";       // tab stops 1134 .. 7938
  hex += "017023 01de27 014c2c 01ba30 012835 019639 01043e";       // tab stops 9072 .. 15876
  hex += std::string(32, '0') + "41007200690061006c00" + std::string(108, '0');  // extension
  return Hex(hex);
}

// The height f6ff is -10 as a signed 16-bit value. The size check stops the test first if the
// expected image itself was mistyped.
TEST(TextBlockFormatTest, EmptyBlockImage) {
  const auto expected = ExpectedEmptyBlock("f6ff");
  ASSERT_EQ(expected.size(), 246u);
  EXPECT_EQ(std::vector<std::uint8_t>(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end()), expected);
}

// Both images come from the same function, so a change to any shared field has to be made in both
// constants.
TEST(TextBlockFormatTest, TemplateDiffersOnlyInHeight) {
  const auto expected = ExpectedEmptyBlock("38ff");  // -200
  EXPECT_EQ(std::vector<std::uint8_t>(ql::blk::kEmptyBlockTemplate.begin(), ql::blk::kEmptyBlockTemplate.end()),
            expected);
}

}  // namespace
