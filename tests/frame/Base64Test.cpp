// Base64Test.cpp - encoding, the lenient decoder and round trips.
#include "frame/Base64.h"

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The vector starts with three bytes so that each use also shows the decoder replacing old
// content. The rows that expect no output would otherwise come back as 1, 2, 3.
std::vector<std::uint8_t> Decode(std::string_view text) {
  std::vector<std::uint8_t> out{1, 2, 3};
  ql::Base64Decode(text.data(), static_cast<std::uint32_t>(text.size()), &out);
  return out;
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64Test, Encodes) {
  std::string out = "stale";
  ql::Base64Encode(reinterpret_cast<const std::uint8_t*>("abc"), 3, &out);
  EXPECT_EQ(out, "YWJj");
  // A single byte 0xFF gives the bits 11111111, filled up with zeros to 111111 110000. Those are
  // the values 63 and 48, so '/' and 'w', and two pads complete the group.
  const std::uint8_t ff = 0xFF;
  ql::Base64Encode(&ff, 1, &out);
  EXPECT_EQ(out, "/w==");
  ql::Base64Encode(reinterpret_cast<const std::uint8_t*>("ab"), 2, &out);
  EXPECT_EQ(out, "YWI=");
  // A null source counts as empty input even with a length of 5, and the "YWI=" from the call
  // before has to be cleared.
  ql::Base64Encode(nullptr, 5, &out);
  EXPECT_EQ(out, "");
  std::u16string w;
  ql::Base64EncodeW(reinterpret_cast<const std::uint8_t*>("abcd"), 4, &w);
  EXPECT_EQ(w, u"YWJjZA==");
}

struct DecodeCase {
  const char* name;
  std::string_view text;
  std::string_view bytes;
};

// Each character carries 6 bits and only whole bytes come out: "Y" has 6 bits and gives nothing,
// while "YWI" has 18 and gives two bytes, with the last 2 bits dropped.
const DecodeCase kDecodeCases[] = {
    {"Group", "YWJj", "abc"},
    {"SpaceAndLineBreakSkipped", "YW J\r\nj", "abc"},
    {"Padded", "YWI=", "ab"},
    {"FirstPadEndsTheInput", "YWI=Yw==", "ab"},
    {"LoneValueDropped", "Y", ""},
    {"ThreeValuesGiveTwoBytes", "YWI", "ab"},
    {"UrlAlphabetSkipped", "YW-_Jj", "abc"},
    {"Empty", "", ""},
};

class Base64DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Decode(c.text), Bytes(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Rows, Base64DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Base64Test, RoundTripsEveryLengthAndByte) {
  std::vector<std::uint8_t> data;
  for (int n = 0; n < 300; ++n) {
    std::string text;
    ql::Base64Encode(data.data(), static_cast<std::uint32_t>(data.size()), &text);
    EXPECT_EQ(text.size(), (data.size() + 2) / 3 * 4);
    EXPECT_EQ(Decode(text), data) << n;
    // Pushing after the checks makes the first pass test empty input and the last one 299 bytes.
    // The step 37 is odd, so 256 pushes in a row produce every byte value once.
    data.push_back(static_cast<std::uint8_t>(n * 37 + 11));
  }
}

TEST(Base64Test, DecodesOnlyTheGivenLength) {
  const char text[] = "YWJjZGVm";
  std::vector<std::uint8_t> out;
  ql::Base64Decode(text, 4, &out);
  EXPECT_EQ(out, Bytes("abc"));
}

}  // namespace
