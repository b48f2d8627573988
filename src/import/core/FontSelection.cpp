// FontSelection.cpp - the font slot of a character, the charset and code page it needs.
#include "import/core/FontSelection.h"

#include "frame/CodePages.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TextFlow.h"
#include "import/core/generated/CharsetSignatures.h"
#include "platform/Charsets.h"
#include "platform/CodePages.h"

namespace ql {
namespace {

// Works out, one character at a time, the font, language, charset and code page of the text being
// imported. SelectFontForChar starts from a copy of the importer's stored selection, picks the
// slot and its font, takes the charset from the font or from the character's signature bits, and
// lets a right-to-left script override it. If font, charset or language then differ from the
// stored selection, the pending run is flushed, and only after that is the copy stored. The
// outcome depends on the previous character, so calls must follow text order.
constexpr std::uint32_t kAscii = 0, kEastAsia = 1, kHAnsi = 2, kCs = 3;
constexpr std::uint32_t kHintEastAsia = 2;
// 254 is a working value: step 6 of SelectFontForChar stores 0 in its place.
constexpr std::uint8_t kSymbol = 2, kMac = 77, kHebrew = 177, kArabic = 178, kWesternRtlFont = 254;
constexpr std::uint32_t kMacCodePage = 10000, kMacCodePageAlias = 2;

bool In(char16_t c, char16_t lo, char16_t hi) { return c >= lo && c <= hi; }

// Latin-1 characters that East Asian fonts carry: with the eastAsia hint these always take
// the eastAsia font, and the accented vowels of Chinese romanisation only in Chinese text.
bool EastAsianLatin1(char16_t c, bool chinese) {
  switch (c) {
    case 0xA1: case 0xA4: case 0xA7: case 0xA8: case 0xAA: case 0xAD: case 0xAF: case 0xD7: case 0xF7:
      return true;
    case 0xE0: case 0xE1: case 0xE8: case 0xE9: case 0xEA: case 0xEC: case 0xED: case 0xF2: case 0xF3:
    case 0xF9: case 0xFA: case 0xFC:
      return chinese;
    default:
      return In(c, 0xB0, 0xB4) || In(c, 0xB6, 0xBA) || In(c, 0xBC, 0xBF);
  }
}

std::uint8_t FontCharset(const CWpxImporter& importer, std::uint32_t font) {
  return font < importer.m_fontFaces.size() ? importer.m_fontFaces[font].Charset() : 0;
}

// The tests go up by code point, and later ones rely on the returns above them. With the hint,
// U+00E9 gives eastAsia for language 2052 but hAnsi for 1041, and U+0416 gives eastAsia for both;
// without the hint the two characters give hAnsi.
std::uint32_t SlotOf(const CWpxImporter& importer, const CharacterFormat& cf, char16_t c) {
  const bool h = cf.fontHint == kHintEastAsia;
  const bool chinese = cf.languages[1] == 1028 || cf.languages[1] == 2052;
  if (c < 0x80) return kAscii;
  if (c <= 0xFF) return h && c >= 0xA0 && EastAsianLatin1(c, chinese) ? kEastAsia : kHAnsi;
  if (c <= 0x2AF) {
    const std::uint8_t eastAsiaCharset = FontCharset(importer, cf.fonts[kEastAsia]);
    return h && (chinese || eastAsiaCharset == 134 || eastAsiaCharset == 136) ? kEastAsia : kHAnsi;
  }
  if (c <= 0x4FF) return h ? kEastAsia : kHAnsi;
  if (c <= 0x58F) return kHAnsi;
  if (c <= 0x7BF || In(c, 0xFB1D, 0xFDFF) || In(c, 0xFE70, 0xFEFE)) return kAscii;
  // Both halves of a surrogate pair fall in the same range here, so a pair is not split between
  // two slots.
  if (In(c, 0x1100, 0x11FF) || In(c, 0x2F00, 0x2FDF) || In(c, 0x2FF0, 0x319F) || In(c, 0x3200, 0x4DBF) ||
      In(c, 0x4E00, 0x9FAF) || In(c, 0xA000, 0xA4CF) || In(c, 0xAC00, 0xD7AF) || In(c, 0xD800, 0xDFFF) ||
      In(c, 0xF900, 0xFAFF) || In(c, 0xFE30, 0xFE6F) || In(c, 0xFF00, 0xFFEF))
    return kEastAsia;
  if (In(c, 0x1E00, 0x1EFF)) return h && chinese ? kEastAsia : kHAnsi;
  if (In(c, 0x2000, 0x27BF) || In(c, 0x2E80, 0x2EFF) || In(c, 0xE000, 0xF8FF) || In(c, 0xFB00, 0xFB1C))
    return h ? kEastAsia : kHAnsi;
  return kHAnsi;
}

// Charset, code page and signature are set together so that they stay in step. A charset other
// than kHebrew gets the Arabic values, so callers pass kHebrew or kArabic.
void SetScript(FontSelection& s, std::uint8_t charset) {
  s.charset = charset;
  s.codePage = charset == kHebrew ? 1255 : 1256;
  s.signature = charset == kHebrew ? 0x20 : 0x40;
}

void SetWestern(FontSelection& s, std::uint8_t charset) {
  s.codePage = 1252;
  s.signature = 0x1;
  s.charset = charset;
}

// A code page without a row gives 0, a signature that matches no character.
std::uint32_t SignatureOfCodePage(std::uint32_t codePage) {
  for (const CodePageRow& row : CodePageTable())
    if (row.codePage == codePage) return row.csbBit;
  return 0;
}

// The charset the system gives a right-to-left run's bidi language, else the charset of the
// story's last run when that is a right-to-left one; Arabic by default.
std::uint8_t RtlCharsetOfLanguage(CWpxImporter& importer, std::uint32_t language) {
  // The low ten bits are the primary language: 1037 is 0x40D and gives 0x0D, Hebrew; 1025 is 0x401
  // and gives 0x01, Arabic.
  const std::uint32_t primary = language & 0x3FF;
  if (primary == 0x01 || primary == 0x29) return kArabic;
  if (primary == 0x0D) return kHebrew;
  const std::uint32_t codePage = platform::LocaleAnsiCodePage(language);
  if (codePage == 1255) return kHebrew;
  if (codePage == 1256) return kArabic;
  const CStory& story = *importer.m_story;
  if (!story.m_charRuns.empty()) {
    // Format numbers are 1-based, hence the range check and the index format - 1.
    const std::uint16_t format = story.m_charRuns.back().Format();
    if (format >= 1 && format <= story.m_charFormats.size()) {
      const std::uint8_t last = story.m_charFormats[format - 1][13];
      if (last == kHebrew || last == kArabic) return last;
    }
  }
  return kArabic;
}

}  // namespace

std::uint32_t CharSignature(char16_t ch) {
  for (const SignatureRange& r : kSignatureRanges)
    if (ch >= r.first && ch <= r.last) return r.bits[ch - r.first];
  return 0;
}

std::uint32_t SystemCodePageMask() { return SignatureOfCodePage(platform::GetACP()); }

std::int32_t CharsetForChar(const FontSelection& current, FontSelection& candidate, char16_t ch, std::uint32_t mask,
                            std::uint32_t systemMask) {
  if (ch < 0xA0) return -1;
  const std::uint32_t bits = CharSignature(ch) & mask;
  if (bits == 0) return -1;
  // The current selection is tried before the candidate's own signature, so text in one font keeps
  // its code page instead of switching back and closing the run.
  if ((current.signature & bits) && current.font == candidate.font) {
    candidate.codePage = current.codePage;
    candidate.signature = current.signature;
    candidate.charset = current.charset;
    return candidate.charset;
  }
  if (candidate.signature & bits) return -1;
  // The system's code pages are preferred when they can encode the character: bits 0x6 with system
  // mask 0x4 leave 0x4, with system mask 0x1 they stay 0x6.
  const std::uint32_t wanted = (bits & systemMask) != 0 ? bits & systemMask : bits;
  std::uint32_t codePage = 0, bit = 0;
  std::uint8_t charset = 0;
  if (!CharsetFromCodePageBits(wanted, &codePage, &charset, &bit)) return -1;
  candidate.codePage = codePage;
  candidate.signature = bit;
  candidate.charset = charset;
  return charset;
}

void CodePageForCharset(CWpxImporter& importer, FontSelection& selection) {
  auto& cache = importer.m_codePageCache;
  // The symbol charset is seeded with 1252, so it is found in the cache and the system is not
  // asked for it.
  if (cache.empty()) cache.push_back({1252, SignatureOfCodePage(1252), kSymbol});
  for (const CodePageCacheEntry& e : cache) {
    if (e.charset == selection.charset && e.codePage != 0) {
      selection.codePage = e.codePage;
      selection.signature = e.signature;
      return;
    }
  }
  std::uint32_t codePage = 0, signature = 0;
  if (platform::CharsetCodePage(selection.charset, codePage)) {
    if (!platform::IsValidCodePage(codePage)) codePage = platform::GetACP();
    signature = SignatureOfCodePage(codePage);
  } else if (selection.charset == kMac) {
    // A negative value means not asked yet, 0 that the code page is not available; the answer is
    // kept for later calls.
    if (importer.m_macCodePage < 0)
      importer.m_macCodePage = platform::IsValidCodePage(kMacCodePage) ? static_cast<std::int32_t>(kMacCodePage) : 0;
    codePage = importer.m_macCodePage != 0 ? kMacCodePage : kMacCodePageAlias;
    // With every bit set, the signature matches any character that has signature bits at all.
    signature = 0xFFFFFFFFu;
  } else {
    codePage = platform::GetACP();
    signature = SignatureOfCodePage(codePage);
  }
  selection.codePage = codePage;
  selection.signature = signature;
  cache.push_back({codePage, signature, selection.charset});
}

char16_t SelectFontForChar(CWpxImporter& importer, char16_t ch) {
  CharacterFormat& cf = importer.m_characterFormat;
  const FontSelection& cur = importer.m_fontSelection;
  const bool rtlRun = (cf.flags & chr::kRtl) != 0;
  FontSelection next = cur;
  // 1. The slot of the character.
  next.fontSlot = rtlRun || (cf.flags & chr::kCs) ? kCs : SlotOf(importer, cf, ch);
  // The ascii and hAnsi slots share language 0.
  next.languageSlot = next.fontSlot == kCs ? 2 : next.fontSlot == kEastAsia ? 1 : 0;
  const std::uint8_t script = ch >= 0x590 ? RtlCharsetOf(ch) : 0;
  // 2. Font and language of the slot: the theme font the slot names, when the theme gave
  // that slot a font, else the slot's own.
  next.font = cf.fonts[next.fontSlot];
  // A negative index means no theme font. An entry beyond the font list means that the theme gave
  // this slot none.
  if (const std::int32_t theme = cf.themeFonts[next.fontSlot];
      theme >= 0 && static_cast<std::size_t>(theme) < importer.m_themeFonts.size() &&
      importer.m_themeFonts[static_cast<std::size_t>(theme)] < importer.m_fontFaces.size())
    next.font = importer.m_themeFonts[static_cast<std::size_t>(theme)];
  // The fields just stored are compared through these copies: a wide read of several
  // narrow fields stored a moment before would wait for the stores to complete.
  const auto language = static_cast<std::uint16_t>(cf.languages[next.languageSlot]);
  next.language = language;
  // 3. A symbol asked to be probed: a font without the glyphs gives way to the check-box font.
  if (cf.flags & kProbeGlyphs) {
    // The request holds for one character, so it is cleared in the importer's format before the
    // probe.
    cf.flags &= ~kProbeGlyphs;
    if (next.font < importer.m_fontFaces.size()) {
      FontRecord& font = importer.m_fontFaces[next.font];
      ProbeFontWithGdi(font);
      // m_checkBoxFont is 1-based with 0 for none: 5 stands for font index 4.
      if (!font.ballotBox && importer.m_checkBoxFont != 0) next.font = importer.m_checkBoxFont - 1;
    }
  }
  // Read only now, because the probe may have replaced the font.
  const std::uint32_t fontIndex = next.font;
  const FontRecord* font = fontIndex < importer.m_fontFaces.size() ? &importer.m_fontFaces[fontIndex] : nullptr;
  const std::uint8_t fontCharset = font ? font->Charset() : 0;
  next.fontCharset = fontCharset;
  // 4. Charset and code page.
  const bool same = fontIndex == cur.font && language == cur.language && fontCharset == cur.fontCharset &&
                    cur.charset != 0xFF;
  // A font of charset 0 has its code page chosen by character, so from U+00A0 on the stored one is
  // not simply reused. Below that, CharsetForChar would change nothing.
  if (same && (fontCharset != 0 || ch < 0xA0)) {
    next.charset = cur.charset;
    next.codePage = cur.codePage;
    next.signature = cur.signature;
  } else if (fontCharset != 0) {
    next.charset = fontCharset;
    CodePageForCharset(importer, next);
  } else {
    // 1252 is the starting point, and CharsetForChar moves away from it only for a font with a
    // signature that covers the character.
    SetWestern(next, 0);
    if (font && font->hasSignature) CharsetForChar(cur, next, ch, font->signature.csb[0], SystemCodePageMask());
  }
  // 5. The script of right-to-left characters and runs.
  if (script == kHebrew || script == kArabic) {
    if (script != next.charset) SetScript(next, script);
  } else if (!rtlRun) {
    // A left-to-right character after Hebrew text in the same font has just copied charset 177
    // from the stored selection; here it goes back to Western values.
    if (next.charset == kHebrew || next.charset == kArabic)
      SetWestern(next, fontCharset == kHebrew || fontCharset == kArabic ? kWesternRtlFont : 0);
  } else if (!(importer.m_stateFlags & kReadingStyles) && next.charset != kHebrew && next.charset != kArabic &&
             next.charset != kSymbol) {
    // Digits, spaces and Latin letters in a right-to-left run have no such script of their own, so
    // the run's bidi language decides.
    SetScript(next, RtlCharsetOfLanguage(importer, cf.languages[2]));
  }
  // 6. A change of font, charset or language closes the run written so far.
  if (next.font != cur.font || next.charset != cur.charset || language != cur.language) {
    // The stored selection is still the old one during the flush, which is the one the pending run
    // was written with.
    FlushRunFormat(importer, 0);
    if (next.charset == kWesternRtlFont) next.charset = 0;
  }
  importer.m_fontSelection = next;
  return ch;
}

}  // namespace ql
