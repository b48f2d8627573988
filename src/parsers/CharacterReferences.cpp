// CharacterReferences.cpp - lookup in the named-reference table and numeric replacements.
#include "parsers/CharacterReferences.h"

#include <algorithm>
#include <iterator>

#include "parsers/Tokenizer.h"

namespace Parsers {

namespace {

// Numbers 0x80-0x9F read as windows-1252 bytes; 0 means no replacement.
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

const NamedReference* findLongestNamedReference(std::span<const char16_t> text) {
  const std::size_t limit = std::min(text.size(), kMaxReferenceNameLength);
  if (limit < 2) return nullptr;
  // Narrow the range of names that share the first k units of text; the names of length k
  // sort first within it, so an exact match is the range's first entry.
  const NamedReference* lo = std::begin(kNamedReferences);
  const NamedReference* hi = std::end(kNamedReferences);
  const NamedReference* best = nullptr;
  for (std::size_t k = 0; k < limit && lo != hi; ++k) {
    const char16_t c = text[k];
    lo = std::lower_bound(lo, hi, c, [k](const NamedReference& r, char16_t v) {
      return r.nameLength <= k || r.name[k] < v;
    });
    hi = std::upper_bound(lo, hi, c, [k](char16_t v, const NamedReference& r) {
      return r.nameLength > k && v < r.name[k];
    });
    if (lo != hi && lo->nameLength == k + 1 && k + 1 >= 2) best = lo;
  }
  return best;
}

std::int32_t digitValue(std::uint16_t c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t numericReferenceValue(std::uint32_t number, char16_t out[2]) {
  if (number == 0x00) {
    out[0] = 0xFFFD;
    return 1;
  }
  if (number >= 0x80 && number <= 0x9F && kC1Replacements[number - 0x80] != 0) {
    out[0] = kC1Replacements[number - 0x80];
    return 1;
  }
  if ((number >= 0xD800 && number <= 0xDFFF) || number > 0x10FFFF) {
    out[0] = 0xFFFD;
    return 1;
  }
  if (number > 0xFFFF) {
    out[0] = char16_t(0xD800 + ((number - 0x10000) >> 10));
    out[1] = char16_t(0xDC00 + (number & 0x3FF));
    return 2;
  }
  out[0] = char16_t(number);
  return 1;
}

void Tokenizer::consumeCharacterReference(std::u16string& out) {
  out.clear();
  const char16_t next = m_input.available(1) != 0 ? m_input.cursor()[0] : char16_t(0);
  if (next == m_additionalAllowed) {
    m_additionalAllowed = 0;
    return;
  }
  if (m_input.available(1) == 0) return;
  switch (next) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u' ':
    case u'<':
    case u'&':
      return;
    case u'#': {
      m_input.consume();
      bool hex = false;
      if (m_input.available(1) != 0 && (m_input.cursor()[0] == u'x' || m_input.cursor()[0] == u'X')) {
        m_input.consume();
        hex = true;
      }
      const std::int32_t number = consumeNumericReference(hex);
      if (number < 0) {
        if (hex) m_input.unconsume();
        m_input.unconsume();
        return;
      }
      if (m_input.available(1) != 0 && m_input.cursor()[0] == u';') m_input.consume();
      char16_t value[2];
      out.assign(value, numericReferenceValue(std::uint32_t(number), value));
      return;
    }
    default:
      consumeNamedReference(out);
      return;
  }
}

std::int32_t Tokenizer::consumeNumericReference(bool hex) {
  if (m_input.available(1) == 0 || digitValue(m_input.cursor()[0], hex) < 0) return -1;
  const std::int32_t base = hex ? 16 : 10;
  // Past U+10FFFF the value only has to stay out of range, however many digits follow.
  constexpr std::int32_t kOutOfRange = 0x110000;
  std::int32_t number = 0;
  while (m_input.available(1) != 0) {
    const std::int32_t d = digitValue(m_input.cursor()[0], hex);
    if (d < 0) break;
    m_input.consume();
    number = std::min(number * base + d, kOutOfRange);
  }
  return number;
}

namespace {

// The references XML itself defines, which are nearly all a part holds: their table rows,
// found once. Each ends in ';', and no name continues past a ';', so each is the longest match
// for text that begins with it.
const NamedReference* findXmlReference(std::span<const char16_t> text) {
  struct Row {
    std::u16string_view name;
    const NamedReference* reference;
  };
  static const Row rows[] = {
      {u"amp;", findLongestNamedReference(std::u16string_view(u"amp;"))},
      {u"lt;", findLongestNamedReference(std::u16string_view(u"lt;"))},
      {u"gt;", findLongestNamedReference(std::u16string_view(u"gt;"))},
      {u"quot;", findLongestNamedReference(std::u16string_view(u"quot;"))},
      {u"apos;", findLongestNamedReference(std::u16string_view(u"apos;"))},
  };
  const std::u16string_view at(text.data(), text.size());
  for (const Row& row : rows)
    if (at.starts_with(row.name)) return row.reference;
  return nullptr;
}

}  // namespace

void Tokenizer::consumeNamedReference(std::u16string& out) {
  const std::size_t ahead = m_input.available(kMaxReferenceNameLength + 1);
  const NamedReference* r = findXmlReference({m_input.cursor(), ahead});
  if (r == nullptr) r = findLongestNamedReference({m_input.cursor(), ahead});
  if (r == nullptr) return;
  if (m_state == TokenizerState::CharacterReferenceInAttributeValue && r->name[r->nameLength - 1] != u';' &&
      r->nameLength < ahead) {
    // A legacy name inside a value followed by more name-like text is not a reference (a=1&copy=2).
    const char16_t after = m_input.cursor()[r->nameLength];
    if (after == u'=' || (after >= u'0' && after <= u'9') || (after >= u'a' && after <= u'z') ||
        (after >= u'A' && after <= u'Z'))
      return;
  }
  for (std::uint8_t i = 0; i < r->nameLength; ++i) m_input.consume();
  out.assign(r->value, r->valueLength);
}

}  // namespace Parsers
