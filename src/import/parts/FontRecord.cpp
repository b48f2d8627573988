// FontRecord.cpp - fresh font records and the font list's index.
#include "import/parts/FontRecord.h"

#include <algorithm>

namespace ql {
namespace {

// Stores font records in one growing array and finds them by name through two hash maps, one on
// faces and one on alternate names. Append fills both from the record as it is at that moment, so
// a record must have its final names and charset by then. Lookups combine indices with std::min,
// which works because kNone is the largest index value.
constexpr std::size_t kCompareUnits = 32;

char16_t Fold(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

FontRecord::FontRecord(std::u16string_view text, std::uint8_t charset) : FontRecord() {
  SetFace(text);
  SetCharset(charset);
}

void FontRecord::SetFace(std::u16string_view text) {
  face.assign(text.substr(0, kFaceUnits));
  // Clears both names to the end of the entry, so a shorter face leaves no tail of the old one.
  // The 31st wide unit ends at byte 128, which leaves the last two of the 130 bytes as a zero
  // terminator.
  std::fill(head.begin() + kNarrowFace, head.end(), 0);
  // The host's narrow name beside the wide one: ASCII as it is, every other unit a '?'.
  for (std::size_t i = 0; i < face.size(); ++i) {
    head[kNarrowFace + i] = face[i] < 0x80 ? static_cast<std::uint8_t>(face[i]) : '?';
    le::PutU16(head, kFace + 2 * i, face[i]);
  }
}

bool SameFontFace(std::u16string_view a, std::u16string_view b) noexcept {
  a = a.substr(0, kCompareUnits);
  b = b.substr(0, kCompareUnits);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

bool FontFaceMatches(const FontRecord& record, std::u16string_view name) noexcept {
  // The empty test keeps a record without an alternate name from matching an empty name.
  return SameFontFace(record.face, name) || (!record.altFace.empty() && SameFontFace(record.altFace, name));
}

std::uint32_t FontList::Bucket::FirstOf(std::uint8_t charset) const noexcept {
  for (const auto& [c, at] : firstOfCharset)
    if (c == charset) return at;
  return kNone;
}

// Must cut and fold exactly as SameFontFace does, or the index and the direct comparison would
// disagree.
std::u16string FontList::Key(std::u16string_view name) {
  std::u16string key(name.substr(0, kCompareUnits));
  for (char16_t& c : key) c = Fold(c);
  return key;
}

const FontList::Bucket* FontList::Find(const Index& index, std::u16string_view name) {
  const auto it = index.find(Key(name));
  return it == index.end() ? nullptr : &it->second;
}

void FontList::Add(Index& index, std::u16string_view name, std::uint8_t charset, std::uint32_t at) {
  Bucket& b = index[Key(name)];
  // Indices only grow, so the first is set once, while the last of charset 0 is overwritten each
  // time.
  if (b.first == kNone) b.first = at;
  if (charset == 0) b.lastWestern = at;
  // At most 256 entries, one per charset.
  if (b.FirstOf(charset) == kNone) b.firstOfCharset.emplace_back(charset, at);
}

void FontList::clear() noexcept {
  m_records.clear();
  m_byFace.clear();
  m_byAlternate.clear();
}

std::uint32_t FontList::Append(const FontRecord& record) {
  const auto at = static_cast<std::uint32_t>(m_records.size());
  m_records.push_back(record);
  Add(m_byFace, record.face, record.Charset(), at);
  if (!record.altFace.empty()) Add(m_byAlternate, record.altFace, record.Charset(), at);
  return at;
}

std::uint32_t FontList::FindByName(std::u16string_view name) const {
  std::uint32_t best = kNone;
  for (const Bucket* b : {Find(m_byFace, name), Find(m_byAlternate, name)})
    if (b) best = std::min(best, b->first);
  return best;
}

std::uint32_t FontList::FindByName(std::u16string_view name, std::uint8_t charset) const {
  std::uint32_t best = kNone;
  for (const Bucket* b : {Find(m_byFace, name), Find(m_byAlternate, name)})
    if (b) best = std::min(best, b->FirstOf(charset));
  return best;
}

// Both names are looked up among faces. With charset 204 asked for and records 3 and 5 of charset
// 0 and 7 of charset 238, the result is 5; a record 9 of charset 2 would win instead.
std::uint32_t FontList::FindForCharset(std::u16string_view face, std::u16string_view alternate,
                                       std::uint8_t charset) const {
  const Bucket* buckets[2] = {Find(m_byFace, face), alternate.empty() ? nullptr : Find(m_byFace, alternate)};
  std::uint32_t best = kNone, western = kNone, first = kNone;
  for (const Bucket* b : buckets) {
    if (!b) continue;
    best = std::min({best, b->FirstOf(2), b->FirstOf(charset)});
    // kNone has to be tested apart here, since std::max would pick it over a real index.
    if (b->lastWestern != kNone) western = western == kNone ? b->lastWestern : std::max(western, b->lastWestern);
    first = std::min(first, b->first);
  }
  if (best != kNone) return best;
  return western != kNone ? western : first;
}

}  // namespace ql
