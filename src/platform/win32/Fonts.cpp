// Fonts.cpp - fonts through GDI: created from the request, selected into the host's device
// context for the queries, and deselected and deleted again when the holder goes.
#include "platform/Fonts.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ql::platform {
namespace {

// Answers questions about a font by selecting it into the host's device context and querying that
// context. GdiFonts::Open creates the font, selects it and passes it with the previously selected
// object to a GdiFont, whose destructor puts the old object back before deleting the font, because
// a font must not be deleted while selected. The queries see whatever font the context holds at
// that moment. Two fonts open on one context therefore disturb each other, and they must be closed
// in reverse order.
class GdiFont final : public OpenFont {
public:
  GdiFont(HDC dc, HFONT font, HGDIOBJ previous) noexcept : m_dc(dc), m_font(font), m_previous(previous) {}
  ~GdiFont() override {
    ::SelectObject(m_dc, m_previous);
    ::DeleteObject(m_font);
  }

  // Reports the face GDI really chose, which can differ from the requested one because the font
  // mapper substitutes missing faces.
  bool Face(std::u16string& face) override {
    wchar_t buffer[32] = {};
    if (::GetTextFaceW(m_dc, 32, buffer) <= 0) return false;
    buffer[31] = 0;
    face.assign(reinterpret_cast<const char16_t*>(buffer), std::wcslen(buffer));
    return true;
  }

  // True when the font has a glyph for every character; an empty list is trivially covered.
  bool HasGlyphs(std::span<const char16_t> characters) override {
    if (characters.empty()) return true;
    std::vector<WORD> indexes(characters.size());
    // The flag makes GDI write 0xFFFF for a missing glyph instead of the font's default glyph,
    // which could not be told apart from a real one.
    const DWORD n = ::GetGlyphIndicesW(m_dc, reinterpret_cast<LPCWSTR>(characters.data()),
                                       static_cast<int>(characters.size()), indexes.data(), GGI_MARK_NONEXISTING_GLYPHS);
    if (n == GDI_ERROR) return false;
    return std::find(indexes.begin(), indexes.end(), WORD(0xFFFF)) == indexes.end();
  }

  bool CharsetInfo(std::uint8_t& charset, FontSignature& signature) override {
    FONTSIGNATURE fs{};
    charset = static_cast<std::uint8_t>(::GetTextCharsetInfo(m_dc, &fs, 0));
    // The signature is four 32-bit words of Unicode subset bits followed by two words of code page
    // bits.
    for (int i = 0; i < 4; ++i) signature.usb[i] = fs.fsUsb[i];
    for (int i = 0; i < 2; ++i) signature.csb[i] = fs.fsCsb[i];
    return true;
  }

  bool Metrics(FontMetrics& metrics) override {
    TEXTMETRICW tm{};
    if (!::GetTextMetricsW(m_dc, &tm)) return false;
    metrics.height = tm.tmHeight;
    metrics.ascent = tm.tmAscent;
    metrics.descent = tm.tmDescent;
    metrics.averageWidth = tm.tmAveCharWidth;
    metrics.maxWidth = tm.tmMaxCharWidth;
    metrics.weight = tm.tmWeight;
    metrics.italic = tm.tmItalic;
    metrics.pitchAndFamily = tm.tmPitchAndFamily;
    metrics.charset = tm.tmCharSet;
    return true;
  }

  bool Panose(std::array<std::uint8_t, 10>& panose) override {
    // The first call returns the needed size, which exceeds the structure because name strings
    // follow it. Fonts without outline metrics give 0 and end here with false.
    const UINT size = ::GetOutlineTextMetricsW(m_dc, 0, nullptr);
    if (size < sizeof(OUTLINETEXTMETRICW)) return false;
    std::vector<std::uint8_t> buffer(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (::GetOutlineTextMetricsW(m_dc, size, otm) == 0) return false;
    std::memcpy(panose.data(), &otm->otmPanoseNumber, panose.size());
    return true;
  }

  // Reads a whole font table. The tag's bytes are reversed for GDI, so head, 0x68656164, is passed
  // as 0x64616568.
  bool Table(std::uint32_t tag, std::vector<std::uint8_t>& bytes) override {
    // GDI takes the tag's four letters in memory order.
    const DWORD gdiTag = (tag >> 24) | (tag >> 8 & 0xFF00) | (tag << 8 & 0xFF0000) | (tag << 24);
    const DWORD size = ::GetFontData(m_dc, gdiTag, 0, nullptr, 0);
    if (size == GDI_ERROR) return false;
    bytes.resize(size);
    // An empty table succeeds with no bytes; otherwise the second call must deliver exactly the
    // size announced by the first.
    return size == 0 || ::GetFontData(m_dc, gdiTag, 0, bytes.data(), size) == size;
  }

private:
  // Borrowed from the host and not released here, so it must outlive this object.
  HDC m_dc;
  HFONT m_font;
  HGDIOBJ m_previous;
};

class GdiFonts final : public FontService {
public:
  // Returns null when the context is null or when creating, selecting or holding the font fails;
  // in those cases the context keeps its earlier font.
  std::unique_ptr<OpenFont> Open(std::uint64_t deviceContext, const FontRequest& request) override {
    HDC dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(deviceContext));
    if (!dc) return nullptr;
    LOGFONTW lf{};
    lf.lfHeight = request.height;
    lf.lfWidth = request.width;
    lf.lfEscapement = request.escapement;
    lf.lfOrientation = request.orientation;
    lf.lfWeight = request.weight;
    lf.lfItalic = request.italic;
    lf.lfUnderline = request.underline;
    lf.lfStrikeOut = request.strikeOut;
    lf.lfCharSet = request.charset;
    lf.lfOutPrecision = request.outPrecision;
    lf.lfClipPrecision = request.clipPrecision;
    lf.lfQuality = request.quality;
    lf.lfPitchAndFamily = request.pitchAndFamily;
    // The name is cut to 31 units, so the last element of the zeroed 32-unit field remains the
    // terminator.
    const std::size_t n = std::min<std::size_t>(request.face.size(), 31);
    std::memcpy(lf.lfFaceName, request.face.data(), n * sizeof(wchar_t));
    HFONT font = ::CreateFontIndirectW(&lf);
    if (!font) return nullptr;
    HGDIOBJ previous = ::SelectObject(dc, font);
    if (!previous || previous == HGDI_ERROR) {
      ::DeleteObject(font);
      return nullptr;
    }
    // Without a holder nobody would undo the selection, so a failed allocation is rolled back by
    // hand in the destructor's order.
    std::unique_ptr<OpenFont> open(new (std::nothrow) GdiFont(dc, font, previous));
    if (!open) {
      ::SelectObject(dc, previous);
      ::DeleteObject(font);
    }
    return open;
  }
};

}  // namespace

// The service has no state of its own; one static instance serves all callers and lives until the
// module's statics are destroyed.
FontService& SystemFonts() {
  static GdiFonts service;
  return service;
}

}  // namespace ql::platform
