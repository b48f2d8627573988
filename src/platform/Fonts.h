// Fonts.h - the system's fonts as the font table of an import or export asks for them: a font
// opened from a LOGFONT-like request, the face the system chose, its glyph coverage, charset
// and signature, metrics, PANOSE and raw OpenType tables. Windows answers through GDI and the
// host's device context; elsewhere fontconfig chooses the font and FreeType reads it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ql::platform {

// The fields of a LOGFONTW; the face holds at most 31 units.
struct FontRequest {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0, charset = 0;
  std::uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::u16string face;
};

// A FONTSIGNATURE: Unicode subset bits, then code-page bits.
struct FontSignature {
  std::array<std::uint32_t, 4> usb{};
  std::array<std::uint32_t, 2> csb{};
  bool operator==(const FontSignature&) const = default;
};

// What TEXTMETRICW tells the font tables. pitchAndFamily keeps the system's sense of bit 0:
// set for a variable-pitch font.
struct FontMetrics {
  std::int32_t height = 0, ascent = 0, descent = 0, averageWidth = 0, maxWidth = 0;
  std::int32_t weight = 0;
  std::uint8_t italic = 0, pitchAndFamily = 0, charset = 0;
};

// A font selected for queries; the destructor selects the previous font back and deletes it.
class OpenFont {
public:
  virtual ~OpenFont() = default;
  // The face the system chose for the request (GetTextFaceW), at most 31 units.
  virtual bool Face(std::u16string& face) = 0;
  // Whether the font has a glyph for every one of the characters.
  virtual bool HasGlyphs(std::span<const char16_t> characters) = 0;
  // The charset and signature (GetTextCharsetInfo); a font without the OS/2 ranges has zeros.
  virtual bool CharsetInfo(std::uint8_t& charset, FontSignature& signature) = 0;
  virtual bool Metrics(FontMetrics& metrics) = 0;
  // The ten PANOSE bytes of the outline metrics; false for a font without them.
  virtual bool Panose(std::array<std::uint8_t, 10>& panose) = 0;
  // The whole table of that tag ('name' = 0x6E616D65, read big-endian as GetFontData does);
  // false when the font has none.
  virtual bool Table(std::uint32_t tag, std::vector<std::uint8_t>& bytes) = 0;
};

class FontService {
public:
  virtual ~FontService() = default;
  // Creates the font and selects it into the device context; null when either fails. Off
  // Windows the context only says that fonts may be asked for and is never dereferenced.
  virtual std::unique_ptr<OpenFont> Open(std::uint64_t deviceContext, const FontRequest& request) = 0;
};

// The service in use: the system's, unless a test has put another in its place.
FontService& Fonts();

// Puts a service in place of the system's while it lives (tests only; not thread-safe).
class ScopedFontService {
public:
  explicit ScopedFontService(FontService& service) noexcept;
  ~ScopedFontService();
  ScopedFontService(const ScopedFontService&) = delete;
  ScopedFontService& operator=(const ScopedFontService&) = delete;

private:
  FontService* m_previous;
};

// The system's own service, whatever is in place.
FontService& SystemFonts();

}  // namespace ql::platform
