// CodePageDecoderTest.cpp - UTF-8 decoding of part bytes, malformed sequences included.
#include "parsers/CodePageDecoder.h"

#include <gtest/gtest.h>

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
