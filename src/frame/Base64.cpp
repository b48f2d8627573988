// Base64.cpp - Base64 encoder and lenient decoder.
#include "frame/Base64.h"

#include <array>

namespace ql {
namespace {

// Converts bytes to Base64 text and back, three bytes to four characters at a time. The encoder
// indexes this alphabet directly, while the decoder uses a reverse table built from it at compile
// time, so the two cannot disagree. The wide encoder widens the narrow result.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeValues() {
  std::array<std::int8_t, 256> v{};
  for (auto& x : v) x = -1;
  // Stops at 64 to leave out the literal's terminating zero, which must stay -1 like other foreign
  // characters.
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return v;
}

constexpr std::array<std::int8_t, 256> kValues = MakeValues();

}  // namespace

void Base64Encode(const std::uint8_t* data, std::uint32_t size, std::string* out) {
  out->clear();
  if (!data || size == 0) return;
  out->reserve(static_cast<std::size_t>(size) * 4 / 3 + 4);
  std::uint32_t i = 0;
  // Since i never passes size, the unsigned difference cannot wrap. Bytes 4D 61 6E give the values
  // 19, 22, 5, 46, hence "TWFu".
  for (; size - i >= 3; i += 3) {
    const std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
    out->push_back(kAlphabet[v >> 18]);
    out->push_back(kAlphabet[(v >> 12) & 63]);
    out->push_back(kAlphabet[(v >> 6) & 63]);
    out->push_back(kAlphabet[v & 63]);
  }
  if (size - i == 1) {
    // The missing bytes count as zero bits: a lone 4D gives 19 and 16, hence "TQ==".
    const std::uint32_t v = std::uint32_t(data[i]) << 16;
    out->push_back(kAlphabet[v >> 18]);
    out->push_back(kAlphabet[(v >> 12) & 63]);
    out->append("==");
  } else if (size - i == 2) {
    const std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8;
    out->push_back(kAlphabet[v >> 18]);
    out->push_back(kAlphabet[(v >> 12) & 63]);
    out->push_back(kAlphabet[(v >> 6) & 63]);
    out->push_back('=');
  }
}

void Base64EncodeW(const std::uint8_t* data, std::uint32_t size, std::u16string* out) {
  std::string narrow;
  Base64Encode(data, size, &narrow);
  out->assign(narrow.begin(), narrow.end());
}

void Base64Decode(const char* text, std::uint32_t length, std::vector<std::uint8_t>* out) {
  out->clear();
  if (!text || length == 0) return;
  out->reserve(static_cast<std::size_t>(length) * 3 / 4 + 4);
  std::uint32_t group = 0;
  int count = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '=') break;
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    const std::int8_t v = kValues[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    group = group << 6 | static_cast<std::uint32_t>(v);
    // Only alphabet characters are counted, so a line break inside a group does not split it.
    if (++count == 4) {
      out->push_back(static_cast<std::uint8_t>(group >> 16));
      out->push_back(static_cast<std::uint8_t>(group >> 8));
      out->push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // Two values hold 12 bits, of which the low 4 are padding: "TQ" gives 1232, and 1232 >> 4 is 77,
  // or 4D. Three values hold 18 bits, with 2 to drop.
  if (count == 2) {
    out->push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (count == 3) {
    out->push_back(static_cast<std::uint8_t>(group >> 10));
    out->push_back(static_cast<std::uint8_t>(group >> 2));
  }
}

}  // namespace ql
