// CodePageDecoderTest.cpp - UTF-8 decoding of part bytes, malformed sequences included.
#include "parsers/CodePageDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Parsers {
namespace {

struct Utf8Case {
  const char* name;
  const char* bytes;
  const char16_t* text;
};

constexpr Utf8Case kCases[] = {
    {"Ascii", "abcdefghijklmnopq", u"abcdefghijklmnopq"},
    {"TwoAndThreeBytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
    {"FourBytesBecomePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"LoneContinuation", "a\x80z", u"a\uFFFDz"},
    {"TruncatedSequence", "a\xE2\x82", u"a\uFFFD"},
    {"SequenceCutByAscii", "\xE2\x82z", u"\uFFFDz"},
    {"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"PastUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"Latin1ByteIsNotUtf8", "caf\xE9!", u"caf\uFFFD!"},
};

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, Decodes) {
  const Utf8Case& c = GetParam();
  const std::string bytes = c.bytes;
  std::u16string out(bytes.size() + 1, u'#');
  const std::size_t n = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out.data());
  EXPECT_EQ(out.substr(0, n), c.text);
  EXPECT_LE(n, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8Cases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ASCII is read in blocks of many bytes; a sequence that falls across the end of a block, or
// runs into the end of the input, must decode as it does in the middle of a run.
constexpr Utf8Case kPlacedCases[] = {
    {"TwoBytes", "\xC3\xA9", u"\u00E9"},
    {"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
    {"FourBytesBecomePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"TwoSequencesInARow", "\xD0\x9F\xE2\x80\x94", u"\u041F\u2014"},
    {"TruncatedThenAscii", "\xE2\x82z", u"\uFFFDz"},
    {"TruncatedTwoBytes", "\xC3", u"\uFFFD"},
    {"TruncatedFourBytes", "\xF0\x9F\x98", u"\uFFFD"},
    {"LeadThenLead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
    {"LoneContinuation", "\x80", u"\uFFFD"},
    {"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"TwoByteLeadTooLow", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"PastUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"NeverInUtf8", "\xFF", u"\uFFFD"},
};

class PlacedCases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(PlacedCases, DecodeAtEveryOffset) {
  const Utf8Case& c = GetParam();
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789<w:t>=";
  // Offsets around the 16- and 32-byte marks, with the input ending right after the sequence
  // (cut off when it is cut there) or running on for more than a block.
  for (std::size_t offset = 0; offset <= 40; ++offset) {
    for (std::size_t after = 0; after <= 20; ++after) {
      const std::string before = filler.substr(0, offset);
      std::string tail;
      while (tail.size() < after) tail += filler;
      tail.resize(after);
      const std::string bytes = before + c.bytes + tail;
      // Exactly the room the contract gives, so a write past it is caught.
      std::unique_ptr<char16_t[]> out(new char16_t[bytes.size()]);
      const std::size_t n = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out.get());
      const std::u16string expected = std::u16string(before.begin(), before.end()) + c.text +
                                      std::u16string(tail.begin(), tail.end());
      ASSERT_EQ(std::u16string(out.get(), n), expected) << "offset " << offset << ", " << after << " bytes after";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlacedCases, ::testing::ValuesIn(kPlacedCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DecodeCodePage, SingleBytePageThroughThePlatform) {
  const std::string bytes = "\xCF\x80";
  std::u16string out(bytes.size() + 1, 0);
  const std::size_t n =
      DecodeCodePage(1251, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out.data());
  EXPECT_EQ(out.substr(0, n), u"\u041F\u0402");
}

TEST(DecodeCodePage, EmptyInputFails) { EXPECT_EQ(DecodeCodePage(65001, {}, nullptr), 0u); }

}  // namespace
}  // namespace Parsers
