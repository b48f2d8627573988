// FontSelection.cpp - the font slot of a character and the script charset it needs.
#include "import/core/FontSelection.h"

#include "frame/CodePages.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TextFlow.h"
#include "import/core/generated/CharsetSignatures.h"

namespace ql {
namespace {

constexpr std::uint32_t kAscii = 0, kEastAsia = 1, kHAnsi = 2, kCs = 3;
constexpr std::uint32_t kHintEastAsia = 2;
constexpr std::uint8_t kHebrew = 177, kArabic = 178;

bool In(char16_t c, char16_t lo, char16_t hi) { return c >= lo && c <= hi; }

std::uint32_t SlotOf(const CharacterFormat& cf, char16_t c) {
  const bool h = cf.fontHint == kHintEastAsia;
  const bool chinese = cf.languages[1] == 1028 || cf.languages[1] == 2052;
  if (c < 0x80) return kAscii;
  if (c <= 0xFF) return h && chinese && c >= 0xA0 ? kEastAsia : kHAnsi;
  if (c <= 0x2AF) return h && chinese ? kEastAsia : kHAnsi;
  if (c <= 0x4FF) return h ? kEastAsia : kHAnsi;
  if (c <= 0x58F) return kHAnsi;
  if (c <= 0x7BF || In(c, 0xFB1D, 0xFDFF) || In(c, 0xFE70, 0xFEFE)) return kAscii;
  if (In(c, 0x1100, 0x11FF) || In(c, 0x2F00, 0x2FDF) || In(c, 0x2FF0, 0x319F) || In(c, 0x3200, 0x4DBF) ||
      In(c, 0x4E00, 0x9FAF) || In(c, 0xA000, 0xA4CF) || In(c, 0xAC00, 0xD7AF) || In(c, 0xD800, 0xDFFF) ||
      In(c, 0xF900, 0xFAFF) || In(c, 0xFE30, 0xFE6F) || In(c, 0xFF00, 0xFFEF))
    return kEastAsia;
  if (In(c, 0x1E00, 0x1EFF)) return h && chinese ? kEastAsia : kHAnsi;
  if (In(c, 0x2000, 0x27BF) || In(c, 0x2E80, 0x2EFF) || In(c, 0xE000, 0xF8FF) || In(c, 0xFB00, 0xFB1C))
    return h ? kEastAsia : kHAnsi;
  return kHAnsi;
}

void SetScript(FontSelection& s, std::uint8_t charset) {
  s.charset = charset;
  s.codePage = charset == kHebrew ? 1255 : 1256;
  s.signature = charset == kHebrew ? 0x20 : 0x40;
}

}  // namespace

std::uint32_t CharSignature(char16_t ch) {
  for (const SignatureRange& r : kSignatureRanges)
    if (ch >= r.first && ch <= r.last) return r.bits[ch - r.first];
  return 0;
}

std::int32_t CharsetForChar(const FontSelection& current, FontSelection& candidate, char16_t ch, std::uint32_t mask,
                            std::uint32_t systemMask) {
  if (ch < 0xA0) return -1;
  const std::uint32_t bits = CharSignature(ch) & mask;
  if (bits == 0) return -1;
  if ((current.signature & bits) && current.font == candidate.font) {
    candidate.codePage = current.codePage;
    candidate.signature = current.signature;
    candidate.charset = current.charset;
    return candidate.charset;
  }
  if (candidate.signature & bits) return -1;
  const std::uint32_t wanted = (bits & systemMask) != 0 ? bits & systemMask : bits;
  std::uint32_t codePage = 0, bit = 0;
  std::uint8_t charset = 0;
  if (!CharsetFromCodePageBits(wanted, &codePage, &charset, &bit)) return -1;
  candidate.codePage = codePage;
  candidate.signature = bit;
  candidate.charset = charset;
  return charset;
}

char16_t SelectFontForChar(CWpxImporter& importer, char16_t ch) {
  const CharacterFormat& cf = importer.m_characterFormat;
  const bool complex = (cf.flags & (chr::kRtl | chr::kCs)) != 0;
  FontSelection next = importer.m_fontSelection;
  next.fontSlot = complex ? kCs : SlotOf(cf, ch);
  next.languageSlot = complex ? 2 : next.fontSlot == kEastAsia ? 1 : 0;
  const std::uint8_t script = ch >= 0x590 ? RtlCharsetOf(ch) : 0;
  next.font = cf.fonts[next.fontSlot];
  next.language = static_cast<std::uint16_t>(cf.languages[next.languageSlot]);
  // The fonts come without charsets of their own: the Western code page, unless the
  // script asks for another.
  next.fontCharset = 0;
  next.codePage = 1252;
  next.signature = 0x1;
  next.charset = 0;
  if (script == kHebrew || script == kArabic) {
    SetScript(next, script);
  } else if ((cf.flags & chr::kRtl) && !(importer.m_stateFlags & kReadingStyles)) {
    const std::uint32_t primary = cf.languages[2] & 0x3FF;
    SetScript(next, primary == 0x0D ? kHebrew : kArabic);
  }
  const FontSelection& cur = importer.m_fontSelection;
  if (next.font != cur.font || next.charset != cur.charset || next.language != cur.language) {
    FlushRunFormat(importer, 0);
  }
  importer.m_fontSelection = next;
  return ch;
}

}  // namespace ql
