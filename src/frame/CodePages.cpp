// CodePages.cpp - code-page table, right-to-left ranges, charset names and UTF conversions.
#include "frame/CodePages.h"

#include <algorithm>
#include <iterator>

#include "frame/TextServices.h"
#include "platform/CodePages.h"

namespace ql {
namespace {

// Ties code pages, font-signature bits, charsets and encoding names together through constant
// tables, and converts single characters and whole texts between encodings. The code-page lookups
// scan one shared table from the top and take the first match, while encoding names go through a
// sorted table of their own and yield a charset, which CodePageFromCharset can then turn into a
// page. The converters empty their output before working and turn exceptions into false, so a
// caller needs only the result and the output string. No function here changes shared state.
constexpr CodePageRow kCodePages[18] = {
    {1252, 0x00000001, 0, u" Western"},    {1250, 0x00000002, 238, u" CE"},
    {1251, 0x00000004, 204, u" Cyr"},      {1253, 0x00000008, 161, u" Greek"},
    {1254, 0x00000010, 162, u" Tur"},      {1255, 0x00000020, 177, u" (Hebrew)"},
    {1256, 0x00000040, 178, u" (Arabic)"}, {1257, 0x00000080, 186, u" Baltic"},
    {1258, 0x00000100, 163, u" (Vietnamese)"}, {874, 0x00010000, 222, u" (Thai)"},
    {932, 0x00020000, 128, u""},           {936, 0x00040000, 134, u""},
    {949, 0x00080000, 129, u""},           {950, 0x00100000, 136, u""},
    {1361, 0x00200000, 130, u""},          {10000, 0x20000000, 77, u""},
    {42, 0x80000000, 2, u""},              {0, 0, 1, u""},
};

// Both ends are inclusive. The ranges must stay ascending and disjoint, because RtlCharsetOf gives
// up at the first range that starts above the character.
struct RtlRange {
  std::uint16_t first, last;
  std::uint8_t charset;
};

constexpr RtlRange kRtlRanges[] = {
    {0x0590, 0x05FF, 177}, {0x0600, 0x077F, 178}, {0x08A0, 0x08FF, 178}, {0xFB1D, 0xFB4F, 177},
    {0xFB50, 0xFDCF, 178}, {0xFDF0, 0xFDFF, 178}, {0xFE70, 0xFEFE, 178},
};

// Windows-1252 bytes 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t k1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::uint32_t kSymbolPage = 42;

// A row with charset 0 still counts as a hit: it ends the lookup at the exact name, and
// CharsetToCodePage then reports false.
struct CharsetName {
  std::u16string_view name;  // lower case, as looked up
  std::uint8_t charset;      // 0: the name is known but gives no charset
};

// The encoding names that lead to a code page, sorted; both the folded name and its loose
// form are looked up here. Names of 1252 are known but give no charset.
constexpr CharsetName kCharsetNames[] = {
    {u"big5", 136},
    {u"gb2312", 134},
    {u"gbk", 134},
    {u"ibm437", 254},
    {u"ibm850", 255},
    {u"iso-8859-1", 0},
    {u"iso-8859-9", 162},
    {u"iso88591", 0},
    {u"iso88599", 162},
    {u"johab", 130},
    {u"ks c-5601-1992", 130},
    {u"ks_c-5601-1987", 129},
    {u"ks_c_5601-1987", 129},
    {u"ksc56011987", 129},
    {u"ksc56011992", 130},
    {u"macintosh", 77},
    {u"shift_jis", 128},
    {u"shiftjis", 128},
    {u"windows-1250", 238},
    {u"windows-1251", 204},
    {u"windows-1252", 0},
    {u"windows-1253", 161},
    {u"windows-1254", 162},
    {u"windows-1255", 177},
    {u"windows-1256", 178},
    {u"windows-1257", 186},
    {u"windows-1258", 163},
    {u"windows-874", 222},
    {u"x-mac-arabic", 84},
    {u"x-mac-ce", 88},
    {u"x-mac-chinesesimp", 80},
    {u"x-mac-chinesetrad", 81},
    {u"x-mac-cyrillic", 89},
    {u"x-mac-greek", 85},
    {u"x-mac-hebrew", 83},
    {u"x-mac-japanese", 78},
    {u"x-mac-korean", 79},
    {u"x-mac-thai", 87},
    {u"x-mac-turkish", 86},
};

// Encoding names are short; anything longer names nothing we know.
constexpr std::size_t kMaxCharsetName = 64;

// Binary search, so a row added out of code-unit order could be missed. lower_bound gives the
// first row not less than the key, hence the equality test before it counts as a hit.
const CharsetName* FindCharsetName(std::u16string_view name) {
  const auto* end = std::end(kCharsetNames);
  const auto* p = std::lower_bound(std::begin(kCharsetNames), end, name,
                                   [](const CharsetName& row, std::u16string_view key) { return row.name < key; });
  return p != end && p->name == name ? p : nullptr;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::span<const CodePageRow> CodePageTable() noexcept { return kCodePages; }

// Works from length alone, so the name needs no terminator. For "Arial CE" (8 units) and " CE"
// (3), the comparison starts at unit 5.
bool EndsWithCharsetSuffix(const char16_t* fontName, std::uint32_t length) noexcept {
  if (!fontName || length == 0) return false;
  for (const CodePageRow& row : kCodePages) {
    const std::size_t n = row.suffix.size();
    // An empty suffix would match every name, and a name that is nothing but the suffix has no
    // font name in front of it.
    if (n == 0 || length <= n) continue;
    if (EqualsNoCaseN(fontName + (length - n), row.suffix.data(), n)) return true;
  }
  return false;
}

// Rows stand in ascending bit order, so the lowest known bit wins: mask 0x6 gives page 1250,
// charset 238 and bit 0x2. When no row matches, the outputs keep their values.
bool CharsetFromCodePageBits(std::uint32_t csbMask, std::uint32_t* codePage, std::uint8_t* charset,
                             std::uint32_t* csbBit) noexcept {
  if (csbMask == 0) return false;
  for (const CodePageRow& row : kCodePages) {
    if ((row.csbBit & csbMask) == 0) continue;
    if (codePage) *codePage = row.codePage;
    if (charset) *charset = row.charset;
    if (csbBit) *csbBit = row.csbBit;
    return true;
  }
  return false;
}

// A result of 0 is ambiguous: charset 1 has a row whose page is 0, and charsets without a row also
// give 0, such as the 254 that CharsetToCodePage returns for "ibm437".
std::uint32_t CodePageFromCharset(std::uint8_t charset) noexcept {
  for (const CodePageRow& row : kCodePages) {
    if (row.charset == charset) return row.codePage;
  }
  return 0;
}

std::uint8_t RtlCharsetOf(std::uint16_t ch) noexcept {
  for (const RtlRange& r : kRtlRanges) {
    // For 0x0780 the first two ranges end too early and the third starts at 0x08A0, so the search
    // ends here with 0.
    if (r.first > ch) return 0;
    if (ch <= r.last) return r.charset;
  }
  return 0;
}

// Only 0x80-0x9F needs the table: 0x80 reads entry 0 and gives 0x20AC, while 0xE9 stays 0x00E9.
char16_t Windows1252ToUtf16(std::uint8_t byte) noexcept {
  return byte >= 0x80 && byte <= 0x9F ? k1252C1[byte - 0x80] : char16_t(byte);
}

bool ConvertCharFromCodePage(CByteArray& scratch, std::u16string* out, const std::uint8_t* bytes, std::uint32_t,
                             std::uint32_t codePage) noexcept {
  try {
    out->clear();
    if (scratch.Size() < 4) scratch.Allocate(4);
    if (codePage == 1252) {
      out->assign(1, Windows1252ToUtf16(bytes[0]));
      return true;
    }
    // Symbol bytes keep their value as the UTF-16 unit, except that 0 becomes a space so that no
    // NUL enters the text.
    if (codePage == kSymbolPage) {
      out->assign(1, bytes[0] == 0 ? u' ' : char16_t(bytes[0]));
      return true;
    }
    // Page 0 selects the system ANSI page rather than naming one, so it skips the validity test.
    if (codePage != 0 && !platform::IsValidCodePage(codePage)) return false;
    char16_t unit = 0;
    // One byte goes in and there is room for one unit; on a result of 0, out is still empty from
    // the clear above.
    if (platform::MultiByteToWideChar(codePage, bytes, 1, &unit, 1) == 0) return false;
    out->assign(1, unit);
    return true;
  } catch (...) {
    // Only exhaustion of memory can get here, and callers expect false, never a throw.
    out->clear();
    return false;
  }
}

// Builds two keys in one pass: the folded name, and a loose form holding only its letters and
// significant digits. "Shift-JIS" misses as "shift-jis" but hits as "shiftjis", giving 128.
bool CharsetToCodePage(std::u16string_view name, std::uint32_t* charset) noexcept {
  // The length limit also keeps the writes to both fixed buffers within bounds.
  if (name.empty() || name.size() > kMaxCharsetName) return false;
  char16_t folded[kMaxCharsetName], loose[kMaxCharsetName];
  std::size_t looseLength = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = FoldAsciiLower(name[i]);
    folded[i] = c;
    const bool digit = c >= u'0' && c <= u'9';
    if (!digit && !(c >= u'a' && c <= u'z')) continue;
    // A "0" that does not follow a digit is not significant, as in UTS #22 matching.
    const bool afterDigit = looseLength > 0 && loose[looseLength - 1] >= u'0' && loose[looseLength - 1] <= u'9';
    // "BIG-05" thus becomes "big5", while the zero in "windows-1250" stays because it follows a 5.
    if (c == u'0' && !afterDigit) continue;
    loose[looseLength++] = c;
  }
  // The exact form goes first because names such as "windows-1250" are listed only with their
  // hyphen.
  const CharsetName* hit = FindCharsetName(std::u16string_view(folded, name.size()));
  if (!hit) hit = FindCharsetName(std::u16string_view(loose, looseLength));
  if (!hit || hit->charset == 0) return false;
  *charset = hit->charset;
  return true;
}

bool Utf16ToUtf8(const char16_t* text, std::size_t length, std::string* out) noexcept {
  try {
    out->clear();
    if (!text) return false;
    // A length of 0 asks for measuring, so a caller cannot use it to pass an empty piece of a
    // longer text.
    if (length == 0) {
      const std::int64_t n = WStrLen(text);
      if (n < 0) return false;
      length = static_cast<std::size_t>(n);
    }
    // At most three bytes per unit (a pair of units gives four); written in place and
    // cut to what was written on every exit.
    out->resize(length * 3);
    char* const begin = out->data();
    char* w = begin;
    bool ok = true;
    for (std::size_t i = 0; i < length; ++i) {
      const char16_t c = text[i];
      // A NUL ends the text even inside an explicit length, and the result is still true.
      if (c == 0) break;
      if (c < 0x80) {
        *w++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (!IsHighSurrogate(c) && !IsLowSurrogate(c)) {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
        const std::uint32_t cp = 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
        // Steps over the low surrogate, which the pair has already used up.
        ++i;
      } else if (i + 1 < length) {
        // A lone surrogate is dropped, unless what follows it cannot start a character.
        const char16_t next = text[i + 1];
        // DC00 before the pair D83D DE00 is dropped and the pair converted; D800 D800 0041 stops
        // at the first unit. A lone surrogate in the last position is dropped without failing.
        if (IsLowSurrogate(next) || (IsHighSurrogate(next) && !(i + 2 < length && IsLowSurrogate(text[i + 2])))) {
          ok = false;
          break;
        }
      }
    }
    out->resize(static_cast<std::size_t>(w - begin));
    return ok;
  } catch (...) {
    // Unlike a stop at a malformed pair, an exception leaves no partial text.
    out->clear();
    return false;
  }
}

// codePoint must not be null. 0x1F600 becomes D83D DE00, the reverse of the pair arithmetic in
// Utf16ToUtf8.
bool CodePointToUtf16(const std::uint32_t* codePoint, std::uint32_t, std::u16string* out) noexcept {
  try {
    out->clear();
    const std::uint32_t v = *codePoint;
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    if (v > 0xFFFF) {
      out->push_back(static_cast<char16_t>(((v - 0x10000) >> 10) + 0xD800));
      // The 0x10000 offset has no bits in the low ten, so it need not be subtracted here.
      out->push_back(static_cast<char16_t>((v & 0x3FF) + 0xDC00));
    } else {
      out->push_back(static_cast<char16_t>(v));
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ql
