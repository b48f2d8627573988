// Fonts.cpp - fonts through fontconfig and FreeType. fontconfig chooses the installed font for
// a request as the system would substitute one; the chosen face is the matched font's family
// that equals the request (32 units, ASCII letters folded), else its first family. FreeType
// opens the font file for glyphs, the OS/2 ranges, metrics and tables.
#include "platform/Fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/CodePages.h"
#include "platform/posix/FontLoader.h"

namespace ql::platform {
namespace {

// Face names are cut to this many UTF-16 units, both when sent to fontconfig and when reported by
// Face.
constexpr std::size_t kFaceUnits = 31;
// A table larger than this is not one a font table needs, whatever the file claims.
constexpr FT_ULong kTableLimit = 64u << 20;

// Encodes UTF-16 as UTF-8 for fontconfig. A surrogate pair becomes one four-byte character, and a
// surrogate without its partner becomes U+FFFD, so the output is always well formed.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i in the sum consumes the
    // low half, so the loop does not meet it again.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The shift binds tighter than the or: for 0xE9 the lead byte is 0xC0 | 3 = 0xC3, and the
      // next is 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A family name from fontconfig, through the decoder every UTF-8 reader of the filter shares.
std::u16string FromUtf8(const FcChar8* text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const auto n = static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(text)));
  // The first call, without a buffer, only measures; the second fills the string, which is then
  // trimmed to the count written.
  std::u16string out(MultiByteToWideChar(kCP_UTF8, bytes, n, nullptr, 0), u'\0');
  if (!out.empty()) out.resize(MultiByteToWideChar(kCP_UTF8, bytes, n, out.data(), static_cast<std::uint32_t>(out.size())));
  return out;
}

// Compares two names in their first 32 units, so names that differ only beyond that count as
// equal. Letters outside ASCII must match exactly.
bool SameFace(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  a = a.substr(0, 32);
  b = b.substr(0, 32);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// The charset of each code-page bit, as the system's charset table pairs them.
std::uint8_t CharsetOfCodePageBit(int bit) {
  static constexpr std::uint8_t kLow[] = {0, 238, 204, 161, 162, 177, 178, 186, 163};
  if (bit >= 0 && bit <= 8) return kLow[bit];
  switch (bit) {
    case 16: return 222;
    case 17: return 128;
    case 18: return 134;
    case 19: return 129;
    case 20: return 136;
    case 21: return 130;
    case 29: return 77;
    case 31: return 2;
    default: return 0;
  }
}

// The reverse of CharsetOfCodePageBit: 128 gives bit 17, and a charset with no bit gives -1.
// Unassigned bits such as 9 also map to charset 0, so that charset may match bit 0 alone.
int CodePageBitOfCharset(std::uint8_t charset) {
  for (int bit = 0; bit < 32; ++bit)
    if (CharsetOfCodePageBit(bit) == charset && (charset != 0 || bit == 0)) return bit;
  return -1;
}

// Patterns come only from the loaded functions, so they are there when one is dropped.
struct PatternDrop {
  // Load returns the same table on every call, so a pattern is freed by the library that made it.
  // unique_ptr does not call this for null.
  void operator()(FcPattern* p) const noexcept { fonts::Load()->patternDestroy(p); }
};
using PatternHolder = std::unique_ptr<FcPattern, PatternDrop>;

// One opened face together with the FreeType library instance made for it. The object owns both
// from construction on. Metrics changes the face's current pixel size, so the methods are not
// independent of each other's state.
class FreeTypeFont final : public OpenFont {
public:
  FreeTypeFont(const fonts::Api& api, FT_Library library, FT_Face face, std::u16string chosen,
               const FontRequest& request)
      : m_api(api), m_library(library), m_face(face), m_chosen(std::move(chosen)), m_request(request) {}
  ~FreeTypeFont() override {
    // The face goes first: closing the library also destroys the faces still open in it, and
    // doneFace would then be given a dead pointer.
    m_api.doneFace(m_face);
    m_api.doneFreeType(m_library);
  }

  bool Face(std::u16string& face) override {
    face = m_chosen.substr(0, kFaceUnits);
    return true;
  }

  // True only if each character has a glyph; the first one mapped to glyph index 0, the missing
  // glyph, ends the search. An empty span gives true.
  bool HasGlyphs(std::span<const char16_t> characters) override {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      std::uint32_t c = characters[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < characters.size() && characters[i + 1] >= 0xDC00 &&
          characters[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (characters[++i] - 0xDC00);
      if (m_api.getCharIndex(m_face, c) == 0) return false;
    }
    return true;
  }

  // Fills the signature from the OS/2 table and picks a charset from its code-page bits. FreeType
  // marks an absent table with version 0xFFFF, and version 0 tables carry no code-page ranges,
  // hence the two version tests.
  bool CharsetInfo(std::uint8_t& charset, FontSignature& signature) override {
    signature = FontSignature{};
    if (const auto* os2 = static_cast<const TT_OS2*>(m_api.getSfntTable(m_face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
      signature.usb = {static_cast<std::uint32_t>(os2->ulUnicodeRange1), static_cast<std::uint32_t>(os2->ulUnicodeRange2),
                       static_cast<std::uint32_t>(os2->ulUnicodeRange3), static_cast<std::uint32_t>(os2->ulUnicodeRange4)};
      if (os2->version >= 1)
        signature.csb = {static_cast<std::uint32_t>(os2->ulCodePageRange1),
                         static_cast<std::uint32_t>(os2->ulCodePageRange2)};
    }
    // The charset asked for when the font covers it, else the font's first one.
    const int asked = CodePageBitOfCharset(m_request.charset);
    const std::uint32_t pages = signature.csb[0];
    charset = 0;
    // With bits 0 and 17 set, a request for charset 128 (bit 17) is granted, while one for 204
    // (bit 2) falls to the lowest set bit, 0, and gives charset 0. The test on asked also keeps -1
    // out of the shift.
    if (asked >= 0 && (pages >> asked & 1)) {
      charset = m_request.charset;
    } else {
      for (int bit = 0; bit < 32; ++bit) {
        if (pages >> bit & 1) {
          charset = CharsetOfCodePageBit(bit);
          break;
        }
      }
    }
    return true;
  }

  // Measures the face at the requested height, whose sign is ignored, and fails only when that
  // size cannot be set.
  bool Metrics(FontMetrics& metrics) override {
    metrics = FontMetrics{};
    const auto* os2 = static_cast<const TT_OS2*>(m_api.getSfntTable(m_face, FT_SFNT_OS2));
    if (FT_IS_SCALABLE(m_face)) {
      // The request is taken as pixels per em: -16 and 16 both give 16, and 0 becomes 1. A face
      // that is not scalable skips this and reports the size it already has.
      const FT_UInt pixels = static_cast<FT_UInt>(std::clamp(std::abs(m_request.height), 1, 16384));
      if (m_api.setPixelSizes(m_face, 0, pixels) != 0) return false;
    }
    const FT_Size_Metrics& m = m_face->size->metrics;
    // FreeType gives these in 1/64 pixel, so the shift keeps whole pixels. Its descender is
    // normally negative below the baseline and is negated before the shift: 960 and -256 give
    // ascent 15, descent 4 and height 19.
    metrics.ascent = static_cast<std::int32_t>(m.ascender >> 6);
    metrics.descent = static_cast<std::int32_t>(-m.descender >> 6);
    metrics.height = metrics.ascent + metrics.descent;
    metrics.maxWidth = static_cast<std::int32_t>(m.max_advance >> 6);
    // xAvgCharWidth is in font units and is scaled to pixels: 1100 at 16 pixels per em and 2048
    // units per em gives 17600 / 2048 = 8. The test on units_per_EM also prevents a division by
    // zero.
    metrics.averageWidth = os2 && m_face->units_per_EM
                               ? static_cast<std::int32_t>(os2->xAvgCharWidth * static_cast<long>(m.x_ppem) /
                                                           m_face->units_per_EM)
                               : metrics.maxWidth;
    metrics.weight = os2 && os2->usWeightClass ? os2->usWeightClass
                                                 : (m_face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    metrics.italic = (m_face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    // Fixed pitch is decided first, so panose counts only for proportional faces. Panose starting
    // 2, 11 gives 0x20 and 2, 5 gives 0x10; a first byte other than 2, 3 or 4 leaves 0.
    std::uint8_t family = 0;
    if (FT_IS_FIXED_WIDTH(m_face)) {
      family = 0x30;
    } else if (os2) {
      switch (os2->panose[0]) {
        case 2: family = os2->panose[1] >= 11 && os2->panose[1] <= 13 ? 0x20 : 0x10; break;
        case 3: family = 0x40; break;
        case 4: family = 0x50; break;
        default: break;
      }
    }
    // Bit 0 marks a variable pitch; 2 and 4 outline and TrueType fonts.
    metrics.pitchAndFamily = static_cast<std::uint8_t>(family | (FT_IS_FIXED_WIDTH(m_face) ? 0 : 1) |
                                                       (FT_IS_SCALABLE(m_face) ? 2 : 0) | (FT_IS_SFNT(m_face) ? 4 : 0));
    std::uint8_t charset = 0;
    FontSignature signature;
    // Uses the same choice as a direct call, so both report one charset for the font.
    CharsetInfo(charset, signature);
    metrics.charset = charset;
    return true;
  }

  bool Panose(std::array<std::uint8_t, 10>& panose) override {
    const auto* os2 = static_cast<const TT_OS2*>(m_api.getSfntTable(m_face, FT_SFNT_OS2));
    if (!os2 || os2->version == 0xFFFF) return false;
    std::copy(os2->panose, os2->panose + 10, panose.begin());
    return true;
  }

  // Asks for the length with a null buffer, then loads that many bytes. An empty table succeeds
  // with empty bytes. The tag goes to FreeType as it is, so its first letter belongs in the high
  // byte: OS/2 is 0x4F532F32.
  bool Table(std::uint32_t tag, std::vector<std::uint8_t>& bytes) override {
    FT_ULong length = 0;
    if (m_api.loadSfntTable(m_face, tag, 0, nullptr, &length) != 0 || length > kTableLimit) return false;
    bytes.resize(length);
    return length == 0 || m_api.loadSfntTable(m_face, tag, 0, bytes.data(), &length) == 0;
  }

private:
  const fonts::Api& m_api;
  FT_Library m_library;
  FT_Face m_face;
  std::u16string m_chosen;
  // Kept by value because CharsetInfo and Metrics read the charset and height long after Open has
  // returned.
  FontRequest m_request;
};

// Turns a request into an open font: fontconfig picks the file, FreeType opens it, and the
// FreeTypeFont returned carries the result.
class FontconfigFonts final : public FontService {
public:
  // A configuration of its own, loaded with the service (on first use, once, whatever the
  // thread) and freed with it, so the filter neither shares nor leaves behind the process's
  // current one. The libraries are opened here too, so nothing maps them before a font is
  // asked for; without them no font opens.
  FontconfigFonts() noexcept : m_api(fonts::Load()), m_config(m_api ? m_api->initLoadConfigAndFonts() : nullptr) {}
  ~FontconfigFonts() override {
    if (m_config) m_api->configDestroy(m_config);
  }

  // Returns null at the first step that fails. The device context is only tested for zero and
  // plays no part in the match.
  std::unique_ptr<OpenFont> Open(std::uint64_t deviceContext, const FontRequest& request) override {
    if (deviceContext == 0 || request.face.empty()) return nullptr;
    if (!m_config) return nullptr;
    const fonts::Api& api = *m_api;
    PatternHolder pattern(api.patternCreate());
    if (!pattern) return nullptr;
    const std::string family = ToUtf8(std::u16string_view(request.face).substr(0, kFaceUnits));
    // fontconfig copies the string into the pattern, so family need not outlive this call.
    api.patternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (request.weight > 0)
      api.patternAddInteger(pattern.get(), FC_WEIGHT, api.weightFromOpenType(std::clamp(request.weight, 1, 1000)));
    if (request.italic) api.patternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ITALIC);
    // fontconfig expects both substitutions, the configured rules and then the defaults, before a
    // match; without them the result can be wrong.
    if (!api.configSubstitute(m_config, pattern.get(), FcMatchPattern)) return nullptr;
    api.defaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternHolder match(api.fontMatch(m_config, pattern.get(), &result));
    if (!match) return nullptr;
    // Will point into match's own storage, so match must stay alive until newFace has used the
    // path.
    FcChar8* file = nullptr;
    int index = 0;
    if (api.patternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    // The result is not tested: a match without an index keeps 0, the first face in the file.
    api.patternGetInteger(match.get(), FC_INDEX, 0, &index);
    std::u16string chosen;
    FcChar8* name = nullptr;
    for (int n = 0; api.patternGetString(match.get(), FC_FAMILY, n, &name) == FcResultMatch; ++n) {
      std::u16string candidate = FromUtf8(name);
      // Copied rather than moved, because candidate is still compared below. With families DejaVu
      // Sans and DejaVu Sans Condensed, a request for dejavu sans condensed replaces the first by
      // the second.
      if (n == 0) chosen = candidate;
      if (SameFace(candidate, request.face)) {
        chosen = std::move(candidate);
        break;
      }
    }
    FT_Library library = nullptr;
    if (api.initFreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (api.newFace(library, reinterpret_cast<const char*>(file), index, &face) != 0) {
      api.doneFreeType(library);
      return nullptr;
    }
    // On success the font owns face and library. If the allocation fails its constructor has not
    // run, so both are still to be released here, face first.
    std::unique_ptr<OpenFont> open(new (std::nothrow) FreeTypeFont(api, library, face, std::move(chosen), request));
    if (!open) {
      api.doneFace(face);
      api.doneFreeType(library);
    }
    return open;
  }

private:
  // Must stay declared before m_config, whose initializer reads it; members are initialized in
  // order of declaration.
  const fonts::Api* m_api;
  FcConfig* m_config;
};

}  // namespace

FontService& SystemFonts() {
  // Built on the first call, and the language makes that safe when several threads arrive
  // together.
  static FontconfigFonts service;
  return service;
}

}  // namespace ql::platform
