// EncodingPrescan.cpp - the HTML5 byte-stream prescan over the whole input.
// Only a meta element's attributes are collected; every other tag is skipped without allocating.
#include "parsers/EncodingPrescan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>

#include "parsers/Parser.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Parsers {

namespace {

// The range takes in the vertical tab, 0x0B, which IsContentSpace leaves out.
bool IsPrescanSpace(std::uint8_t b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }
bool IsContentSpace(char b) { return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }
bool IsAsciiLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
std::uint8_t AsciiToLower(std::uint8_t b) { return b >= 'A' && b <= 'Z' ? std::uint8_t(b + 32) : b; }

// d[0] is a '<' with five bytes after it: "meta" in any letter case, then a byte that lets the
// tag open a meta element.
bool OpensMeta(const std::uint8_t* d) {
  // Setting bit 0x20 folds the case: 'M' is 0x4D and becomes 0x6D, 'm', and no byte but these two
  // gives 0x6D.
  return (d[1] | 0x20) == 'm' && (d[2] | 0x20) == 'e' && (d[3] | 0x20) == 't' && (d[4] | 0x20) == 'a' &&
         (IsPrescanSpace(d[5]) || d[5] == '/');
}

// A cursor over the input bytes; every read checks what is left.
class ByteStream {
public:
  explicit ByteStream(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  bool AtEnd() const { return m_pos >= m_bytes.size(); }
  std::uint8_t Peek(std::size_t ahead = 0) const {
    // Gives 0 past the end. Since the input may hold real 0 bytes, callers that must tell the two
    // apart ask AtEnd(). The min keeps the subtraction from wrapping.
    return ahead < m_bytes.size() - std::min(m_pos, m_bytes.size()) ? m_bytes[m_pos + ahead] : 0;
  }
  void NextByte() {
    if (!AtEnd()) ++m_pos;
  }
  // Moves to the next occurrence of b (or the end); true when found.
  bool SkipTo(std::uint8_t b) {
    if (AtEnd()) return false;
    const void* hit = std::memchr(m_bytes.data() + m_pos, b, m_bytes.size() - m_pos);
    if (hit == nullptr) {
      m_pos = m_bytes.size();
      return false;
    }
    // The cursor rests on the byte found, not after it.
    m_pos = std::size_t(static_cast<const std::uint8_t*>(hit) - m_bytes.data());
    return true;
  }
  std::span<const std::uint8_t> Rest() const { return m_bytes.subspan(std::min(m_pos, m_bytes.size())); }
  std::span<const std::uint8_t> All() const { return m_bytes; }
  std::size_t Position() const { return m_pos; }
  void Advance(std::size_t n) { m_pos = std::min(m_bytes.size(), m_pos + n); }

private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

// Tag covers start and end tags, Other is markup skipped to its next '>', and Nothing is a '<'
// that opens no markup.
enum class Markup { Comment = 0, Meta = 1, Tag = 2, Other = 3, Nothing = 4 };

// Where the name and value of the attribute being read of a meta element go.
struct AttributeSink {
  std::string* name;
  std::string* value;
};

void SkipWhitespace(ByteStream& s) {
  while (!s.AtEnd() && IsPrescanSpace(s.Peek())) s.NextByte();
}

Markup ClassifyMarkup(ByteStream& s) {
  // Nothing but the '<' is consumed, whatever the result, so each handler starts on the byte after
  // it.
  s.NextByte();  // the '<'
  const std::uint8_t a = s.Peek(), b = s.Peek(1), c = s.Peek(2), d = s.Peek(3), e = s.Peek(4);
  if (a == '!' && b == '-' && c == '-') return Markup::Comment;
  // Tested before the general tag case, which would take the 'm' as a letter. The fifth byte
  // decides: "<metadata" has a 'd' there and is a Tag.
  if (AsciiToLower(a) == 'm' && AsciiToLower(b) == 'e' && AsciiToLower(c) == 't' && AsciiToLower(d) == 'a' &&
      (IsPrescanSpace(e) || e == '/'))
    return Markup::Meta;
  if ((a == '/' && IsAsciiLetter(b)) || IsAsciiLetter(a)) return Markup::Tag;
  if (a == '!' || a == '/' || a == '?') return Markup::Other;
  return Markup::Nothing;
}

void Append(std::string* out, std::uint8_t b) { out->push_back(char(AsciiToLower(b))); }

// Starts just after the '=' and appends the value in lower case, so later comparisons can be
// exact. Input that ends inside the value sets done.
void GetAttributeValue(ByteStream& s, bool& done, std::string* value) {
  SkipWhitespace(s);
  if (s.AtEnd()) {
    done = true;
    return;
  }
  const std::uint8_t first = s.Peek();
  if (first == '"' || first == '\'') {
    s.NextByte();
    for (;;) {
      if (s.AtEnd()) {
        done = true;
        return;
      }
      const std::uint8_t b = s.Peek();
      // Stepping before the comparison consumes the closing quote too, so the next attribute
      // starts after it.
      s.NextByte();
      if (b == first) return;
      Append(value, b);
    }
  }
  // An empty value: the '>' is left in place for the next GetAttribute call, which then reports
  // the end of the tag.
  if (first == '>') return;
  for (;;) {
    if (s.AtEnd()) {
      done = true;
      return;
    }
    const std::uint8_t b = s.Peek();
    if (IsPrescanSpace(b) || b == '>') return;
    Append(value, b);
    s.NextByte();
  }
}

// Returns false when there is no attribute (the next byte is '>' or the input ended).
bool GetAttribute(ByteStream& s, bool& done, AttributeSink sink) {
  while (!s.AtEnd() && (IsPrescanSpace(s.Peek()) || s.Peek() == '/')) s.NextByte();
  if (s.AtEnd()) {
    done = true;
    return false;
  }
  if (s.Peek() == '>') return false;
  // Until the name has a byte, '=' counts as part of it: "=a=b" is read as the name "=a" with the
  // value "b".
  bool named = false;
  for (;;) {
    if (s.AtEnd()) {
      done = true;
      return named;
    }
    const std::uint8_t b = s.Peek();
    if (named && b == '=') break;
    if (IsPrescanSpace(b)) {
      SkipWhitespace(s);
      // No '=' after the spaces means an attribute without a value; the cursor is already on
      // whatever follows it.
      if (s.Peek() != '=' || s.AtEnd()) return true;
      break;
    }
    if (b == '/' || b == '>') return named;
    Append(sink.name, b);
    named = true;
    s.NextByte();
  }
  s.NextByte();  // the '='
  if (!s.AtEnd()) GetAttributeValue(s, done, sink.value);
  return true;
}

// The attributes of a tag that is only skipped: GetAttribute without sinks until it finds
// none, run over the bytes directly since nearly every tag of a part comes through here.
void SkipAttributes(ByteStream& s, bool& done) {
  // Must stop where GetAttribute would stop, as both leave the cursor on the '>' of the tag or at
  // the end of the input. Quotes matter here: a '>' inside a quoted value does not close the tag.
  const std::span<const std::uint8_t> all = s.All();
  const std::uint8_t* const begin = all.data();
  const std::uint8_t* const end = begin + all.size();
  const std::uint8_t* p = begin + std::min(s.Position(), all.size());
  for (;;) {
    while (p != end && (IsPrescanSpace(*p) || *p == '/')) ++p;
    if (p == end) {
      done = true;
      break;
    }
    if (*p == '>') break;
    ++p;  // the first byte of the name, whatever it is
    bool valueFollows = false;
    while (p != end) {
      const std::uint8_t b = *p;
      if (b == '=') {
        valueFollows = true;
        break;
      }
      if (IsPrescanSpace(b)) {
        while (p != end && IsPrescanSpace(*p)) ++p;
        valueFollows = p != end && *p == '=';
        break;
      }
      if (b == '/' || b == '>') break;
      ++p;
    }
    if (p == end) {
      done = true;
      break;
    }
    // The outer loop deals with the byte that ended the name, be it '/', '>' or the start of
    // another attribute.
    if (!valueFollows) continue;
    ++p;  // the '='
    while (p != end && IsPrescanSpace(*p)) ++p;
    if (p == end) {
      done = true;
      break;
    }
    const std::uint8_t first = *p;
    if (first == '"' || first == '\'') {
      // With the quote as the last byte the length is 0, which finds nothing and ends the scan
      // like any unclosed value.
      const void* close = std::memchr(p + 1, first, std::size_t(end - p - 1));
      if (close == nullptr) {
        p = end;
        done = true;
        break;
      }
      p = static_cast<const std::uint8_t*>(close) + 1;
      continue;
    }
    while (p != end && !IsPrescanSpace(*p) && *p != '>') ++p;
    if (p == end) {
      done = true;
      break;
    }
  }
  // Advance takes a distance, so the old position is subtracted from the new one; p only moves
  // forward.
  s.Advance(std::size_t(p - begin) - std::min(s.Position(), all.size()));
}

void SkipTag(ByteStream& s, bool& done) {
  while (!s.AtEnd() && !IsPrescanSpace(s.Peek()) && s.Peek() != '>') s.NextByte();
  // A '/' does not end the tag name here, so the cursor is now on a space, on '>' or at the end.
  if (s.AtEnd()) {
    done = true;
    return;
  }
  SkipAttributes(s, done);
}

const EncodingLabel* ProcessMetaElement(ByteStream& s, bool& done) {
  while (!s.AtEnd() && !IsPrescanSpace(s.Peek()) && s.Peek() != '/') s.NextByte();
  const EncodingLabel* charset = nullptr;
  // True means the label came from content and counts only beside http-equiv="content-type"; False
  // means a charset attribute gave it, which needs no such partner. Unset means no label was
  // found.
  enum class Pragma { Unset, False, True } needPragma = Pragma::Unset;
  bool gotPragma = false;
  bool seenContent = false, seenCharset = false, seenHttpEquiv = false;
  std::string name, value;
  for (;;) {
    // GetAttribute appends to both strings, so they must be emptied for each attribute.
    name.clear();
    value.clear();
    const bool got = GetAttribute(s, done, {&name, &value});
    if (!got || name.empty() || s.AtEnd()) break;
    if (name == "content") {
      // The first attribute of a name counts, even when it gave no label; repeats are ignored.
      if (seenContent) continue;
      seenContent = true;
      charset = ExtractCharsetFromContent(value);
      if (charset != nullptr) needPragma = Pragma::True;
    } else if (name == "charset") {
      if (seenCharset) continue;
      seenCharset = true;
      charset = LookupEncodingLabel(value.data(), std::int32_t(value.size()));
      if (charset != nullptr && needPragma == Pragma::Unset) needPragma = Pragma::False;
    } else if (name == "http-equiv") {
      if (seenHttpEquiv) continue;
      seenHttpEquiv = true;
      if (value == "content-type") gotPragma = true;
    }
  }
  // A tag cut off by the end of the input yields nothing, whatever its attributes said.
  if (s.AtEnd()) {
    done = true;
    return nullptr;
  }
  if (needPragma == Pragma::Unset) return nullptr;
  if (needPragma == Pragma::True && !gotPragma) return nullptr;
  return charset;
}

}  // namespace

const EncodingLabel* LookupEncodingLabel(const char* label, std::int32_t length) {
  // Also turns away negative lengths before the cast to size_t below.
  if (length < 2 || length > 45) return nullptr;
  const std::string_view key(label, std::size_t(length));
  // The binary search needs kEncodingLabels sorted by the bytes of the labels. The match is
  // case-sensitive; the prescan passes values that Append has put in lower case.
  const EncodingLabel* it = std::lower_bound(std::begin(kEncodingLabels), std::end(kEncodingLabels), key,
                                             [](const EncodingLabel& e, std::string_view k) {
                                               return std::string_view(e.label, e.length) < k;
                                             });
  // lower_bound gives the first label not less than the key, which may be a different one.
  if (it == std::end(kEncodingLabels) || std::string_view(it->label, it->length) != key) return nullptr;
  return it;
}

const EncodingLabel* ExtractCharsetFromContent(std::string_view s) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = s.find("charset", pos);
    if (at == std::string_view::npos) return nullptr;
    std::size_t p = at + 7;
    while (p < s.size() && IsContentSpace(s[p])) ++p;
    if (p >= s.size()) return nullptr;
    if (s[p] != '=') {
      // Tries again from the byte that was not '='. In "charset charset=utf-8" the first hit stops
      // at index 8, the second search finds the word there, and the label is "utf-8".
      pos = p;
      continue;
    }
    ++p;
    while (p < s.size() && IsContentSpace(s[p])) ++p;
    if (p >= s.size()) return nullptr;
    std::string_view label;
    if (s[p] == '"' || s[p] == '\'') {
      const std::size_t close = s.find(s[p], p + 1);
      // An unclosed quote gives no label, rather than the rest of the string.
      if (close == std::string_view::npos) return nullptr;
      label = s.substr(p + 1, close - p - 1);
    } else {
      std::size_t end = p;
      while (end < s.size() && !IsContentSpace(s[end]) && s[end] != ';') ++end;
      label = s.substr(p, end - p);
    }
    // An empty label ends here as null, being shorter than the lookup accepts.
    return LookupEncodingLabel(label.data(), std::int32_t(label.size()));
  }
}

// False rules a meta element out; true is just a hint, as the match may lie inside a comment or a
// quoted value.
bool MayHoldMetaElement(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  if (n < 6) return false;
  const std::uint8_t* const d = bytes.data();
  std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  // Sixteen positions at a time for a '<' with an 'm' or 'M' after it, which parts without a
  // meta element rarely hold; each such pair is then looked at whole. Every position of a block
  // has its five bytes after it inside the input.
  const __m128i lessThan = _mm_set1_epi8('<');
  const __m128i letterM = _mm_set1_epi8('m');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  // 21 is 16 positions plus the five bytes OpensMeta reads after the last: position i + 15 reads
  // up to i + 20. The same bound keeps n - i from wrapping.
  for (; n - i >= 21; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
    const __m128i pairs =
        _mm_and_si128(_mm_cmpeq_epi8(here, lessThan), _mm_cmpeq_epi8(_mm_or_si128(next, caseBit), letterM));
    // Bit k stands for position i + k, and mask & (mask - 1) drops the lowest set bit: 0b0101
    // gives positions 0 and 2.
    for (auto mask = unsigned(_mm_movemask_epi8(pairs)); mask != 0; mask &= mask - 1)
      if (OpensMeta(d + i + unsigned(std::countr_zero(mask)))) return true;
  }
#endif
  // A '<' in the last five bytes has no room for "meta" and the byte after it.
  const std::size_t candidates = n - 5;
  // Carries on from where the block loop stopped, or covers the whole input without SSE2. With n =
  // 6 position 0 is the one candidate.
  while (i < candidates) {
    const void* hit = std::memchr(d + i, '<', candidates - i);
    if (hit == nullptr) return false;
    i = std::size_t(static_cast<const std::uint8_t*>(hit) - d);
    if (OpensMeta(d + i)) return true;
    ++i;
  }
  return false;
}

void PrescanEncoding(Parser& parser) {
  // Nothing but a meta element can lead to a decode here, so input without one needs no scan.
  if (!MayHoldMetaElement({parser.data(), parser.byteLength()})) return;
  ByteStream s({parser.data(), parser.byteLength()});
  bool done = false;
  while (!done && !s.AtEnd()) {
    if (!s.SkipTo('<')) break;
    switch (ClassifyMarkup(s)) {
      case Markup::Comment: {
        // The opener's own hyphens may close it ("<!-->"); a 0 byte ends the scan.
        const std::span<const std::uint8_t> rest = s.Rest();
        std::size_t i = 0;
        bool closed = false;
        // Rest starts at the '!', so "<!-->" matches at i = 1 and the Advance by i + 3 = 4 lands
        // after the '>'. Writing i + 2 < size avoids a subtraction that would wrap on short input.
        for (; i + 2 < rest.size() && rest[i] != 0; ++i) {
          if (rest[i] == '-' && rest[i + 1] == '-' && rest[i + 2] == '>') {
            closed = true;
            break;
          }
        }
        if (!closed) return;
        s.Advance(i + 3);
        break;
      }
      case Markup::Meta:
        if (const EncodingLabel* label = ProcessMetaElement(s, done)) {
          // The first meta element that yields a label decides, and the scan ends.
          DecodeToUtf16(parser, label->codePage, label->secondCodePage);
          return;
        }
        s.NextByte();
        break;
      case Markup::Tag:
        SkipTag(s, done);
        // SkipTag stops on the '>', which is stepped over here; at the end of the input this does
        // nothing.
        s.NextByte();
        break;
      case Markup::Other:
        if (!s.SkipTo('>')) return;
        s.NextByte();
        break;
      case Markup::Nothing:
        s.NextByte();
        break;
    }
  }
}

}  // namespace Parsers
