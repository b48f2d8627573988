// FormatExpandersTest.cpp - story forms of character and paragraph formats.
#include "hostdoc/FormatExpanders.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/CodeOf.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one 50-byte narrow format: 18 bytes counting up from the seed, then a 32-byte face field
// padded with zeros. A face of 32 characters or more fills the field and leaves no closing NUL.
Bytes CharFormat(std::uint8_t seed, const char* face) {
  Bytes f(50, 0);
  for (std::size_t i = 0; i < 18; ++i) f[i] = static_cast<std::uint8_t>(seed + i);
  std::memcpy(f.data() + 18, face, std::min<std::size_t>(std::strlen(face), 32));
  return f;
}

// Writes the name low byte first at the given offset of its own copy of b and returns that copy.
// The buffer must already reach at + 2 * length, and no terminator is written.
Bytes WideName(const std::u16string& s, std::size_t at, Bytes b) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    b[at + 2 * i] = static_cast<std::uint8_t>(s[i]);
    b[at + 2 * i + 1] = static_cast<std::uint8_t>(s[i] >> 8);
  }
  return b;
}

std::u16string WideFace(const std::array<std::uint8_t, 130>& out) {
  std::u16string s;
  // The wide face takes bytes 66 to 129, 32 units, so a name of full length ends with the field
  // and not with a zero unit.
  for (std::size_t i = 66; i < 130; i += 2) {
    const char16_t c = static_cast<char16_t>(out[i] | out[i + 1] << 8);
    if (!c) break;
    s += c;
  }
  return s;
}

TEST(ExpandCharFormatTest, TakesTheWideNameFromTheExtension) {
  Bytes formats = CharFormat(1, "Arial");
  Bytes second = CharFormat(0x40, "Times");
  // Times takes bytes 18 to 22 and its NUL byte 23, so the X lands on byte 24, inside the range
  // that must come out as zeros.
  second[18 + 6] = 'X';  // garbage behind the name's NUL is not copied
  formats.insert(formats.end(), second.begin(), second.end());
  // Two 80-byte extension records. The second starts at 80 with 16 bytes of its own, and its wide
  // name follows at 96.
  Bytes ext(160, 0);
  for (std::size_t i = 0; i < 16; ++i) ext[80 + i] = static_cast<std::uint8_t>(0xA0 + i);
  ext = WideName(u"T\x00E9mes", 80 + 16, ext);

  std::array<std::uint8_t, 130> out;
  // Filled with a value the result should not hold, so that bytes left unwritten show up.
  out.fill(0xEE);
  ql::ExpandCharFormat(out, formats, ext, 1);
  // The expanded record is made of the 18 leading bytes, the narrow face at 18, the 16 extension
  // bytes at 50 and the wide face at 66.
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(out[i], 0x40 + i);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[18])), "Times");
  for (std::size_t i = 23; i < 50; ++i) EXPECT_EQ(out[i], 0) << i;
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[50 + i], 0xA0 + i);
  EXPECT_EQ(WideFace(out), u"T\x00E9mes");
}

TEST(ExpandCharFormatTest, ConvertsTheNarrowNameWithoutAWideOne) {
  const Bytes formats = CharFormat(1, "Courier New");
  std::array<std::uint8_t, 130> out;
  ql::ExpandCharFormat(out, formats, {}, 0);
  EXPECT_EQ(WideFace(out), u"Courier New");
  const Bytes emptyExt(80, 0);
  ql::ExpandCharFormat(out, formats, emptyExt, 0);
  EXPECT_EQ(WideFace(out), u"Courier New") << "an extension without a wide name is no wide name";
}

TEST(ExpandCharFormatTest, FullLengthNamesStayWithinTheirFields) {
  const std::string narrow(40, 'n');
  const Bytes formats = CharFormat(1, narrow.c_str());
  // 16 bytes and 32 units of two bytes fill the 80-byte record exactly, with no room for a
  // terminator.
  Bytes ext = WideName(std::u16string(32, u'w'), 16, Bytes(80, 0));
  std::array<std::uint8_t, 130> out;
  ql::ExpandCharFormat(out, formats, ext, 0);
  // The length is given because no NUL ends the field; the eight surplus letters must not run into
  // the bytes behind it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[18]), 32), std::string(32, 'n'));
  EXPECT_EQ(WideFace(out), std::u16string(32, u'w'));
}

TEST(ExpandCharFormatTest, IndexBeyondTheFormatsIsCode1) {
  const Bytes formats = CharFormat(1, "A");
  std::array<std::uint8_t, 130> out;
  EXPECT_EQ(test::CodeOf([&] { ql::ExpandCharFormat(out, formats, {}, 1); }), 1u);
  // An extension may be absent, but one that is there must hold the whole 80-byte record of the
  // index.
  EXPECT_EQ(test::CodeOf([&] { ql::ExpandCharFormat(out, formats, Bytes(79, 0), 0); }), 1u);
  // In 32-bit arithmetic the end of this format, (index + 1) * 50, would wrap to 0 and pass as
  // within the data.
  EXPECT_EQ(test::CodeOf([&] { ql::ExpandCharFormat(out, formats, {}, 0xFFFFFFFF); }), 1u);
}

// Bytes 2 to 31 hold their offset plus one, so an expected value tells which source byte it came
// from; the first two hold the kind, low byte first.
Bytes ParaExt(std::uint16_t kind) {
  Bytes e(32);
  for (std::size_t i = 0; i < 32; ++i) e[i] = static_cast<std::uint8_t>(i + 1);
  e[0] = static_cast<std::uint8_t>(kind);
  e[1] = static_cast<std::uint8_t>(kind >> 8);
  return e;
}

struct ExtCase {
  const char* name;
  int kind;  // -1: no extension
  Bytes expected;
};

Bytes Expected(std::initializer_list<std::pair<std::size_t, Bytes>> parts) {
  Bytes out(32, 0);
  for (const auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), out.begin() + at);
  return out;
}

// Kinds 3 and 7 are copied whole. Kinds 8 and 0 give a first word of 1 and keep only the last
// eight bytes, 25 to 32 in ParaExt's numbering. Without an extension those eight bytes get fixed
// values.
const ExtCase kExtCases[] = {
    {"Missing", -1, Expected({{0, {1, 0}}, {24, {0, 0, 0, 0x40, 0, 0, 0, 0x50}}})},
    {"Kind3Copied", 3, [] { return ParaExt(3); }()},
    {"Kind7Copied", 7, [] { return ParaExt(7); }()},
    {"Kind8KeepsColours", 8, Expected({{0, {1, 0}}, {24, {25, 26, 27, 28, 29, 30, 31, 32}}})},
    {"Kind0KeepsColours", 0, Expected({{0, {1, 0}}, {24, {25, 26, 27, 28, 29, 30, 31, 32}}})},
};

class ExpandParagraphFormatExtTest : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExpandParagraphFormatExtTest, Expands) {
  const ExtCase& c = GetParam();
  const Bytes source = c.kind < 0 ? Bytes{} : ParaExt(static_cast<std::uint16_t>(c.kind));
  std::array<std::uint8_t, 32> out;
  out.fill(0xEE);
  ql::ExpandParagraphFormatExt(out, source);
  EXPECT_EQ(Bytes(out.begin(), out.end()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExpandParagraphFormatExtTest, ::testing::ValuesIn(kExtCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ExpandParagraphFormatTest, SpreadsTabStopsAndLeaders) {
  Bytes format(62);
  for (std::size_t i = 0; i < 20; ++i) format[i] = static_cast<std::uint8_t>(0x10 + i);
  for (std::size_t t = 0; t < 14; ++t) {
    // Each stop takes three bytes here, and position 0x400 + t differs from stop to stop, so a
    // mixed-up order shows.
    format[20 + 3 * t] = static_cast<std::uint8_t>(t % 5 + 1);  // alignment
    format[21 + 3 * t] = static_cast<std::uint8_t>(t);          // position low
    format[22 + 3 * t] = 0x04;                                  // position high
  }
  // Two leaders to a byte, the low half first: 0x21 gives 1 for stop 0 and 2 for stop 1, and 0x10
  // gives 0 for stop 10 and 1 for stop 11.
  const Bytes leaders = {0x21, 0x43, 0x65, 0x07, 0x00, 0x10, 0xFF};
  const Bytes ext = ParaExt(2);
  std::array<std::uint8_t, 109> out;
  out.fill(0xEE);
  ql::ExpandParagraphFormat(out, format, ext, leaders, 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), Bytes(format.begin(), format.begin() + 20));
  EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 52), ext);
  const std::uint8_t expectLeader[14] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 1, 15, 15};
  // In the result a stop takes four bytes, its leader put in front of the three it had; 14 of them
  // from byte 52 end at 108, where the last argument is stored.
  for (std::size_t t = 0; t < 14; ++t) {
    EXPECT_EQ(out[52 + 4 * t], expectLeader[t]) << "leader of stop " << t;
    EXPECT_EQ(out[53 + 4 * t], t % 5 + 1) << "alignment of stop " << t;
    EXPECT_EQ(out[54 + 4 * t] | out[55 + 4 * t] << 8, 0x400 + t) << "position of stop " << t;
  }
  EXPECT_EQ(out[108], 4);
}

TEST(ExpandParagraphFormatTest, ShortInputIsCode1) {
  std::array<std::uint8_t, 109> out;
  const Bytes leaders(7, 0);
  // One byte short in each call: 20 + 14 * 3 makes 62 for the format, and 14 half-byte leaders
  // need 7.
  EXPECT_EQ(test::CodeOf([&] { ql::ExpandParagraphFormat(out, Bytes(61, 0), {}, leaders, 0); }), 1u);
  EXPECT_EQ(test::CodeOf([&] { ql::ExpandParagraphFormat(out, Bytes(62, 0), {}, Bytes(6, 0), 0); }), 1u);
}

}  // namespace
