// FakeFonts.cpp - the fake font service's answers.
#include "support/FakeFonts.h"

#include <algorithm>

namespace ql::test {
namespace {

// Answers font requests from a fixed list: a face is matched without regard to ASCII case, and the
// opened font reads its answers from the entry found.
bool SameFace(const std::u16string& a, const std::u16string& b) {
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
}

class Open final : public platform::OpenFont {
public:
  explicit Open(const FakeFont& font) : m_font(font) {}
  bool Face(std::u16string& face) override {
    // Cuts the name to 31 characters, so a longer face reads back shortened and differs from the
    // one installed.
    face = m_font.face.substr(0, 31);
    return true;
  }
  // True only if every character has a glyph; an empty span gives true as well.
  bool HasGlyphs(std::span<const char16_t> characters) override {
    return std::all_of(characters.begin(), characters.end(),
                       [&](char16_t c) { return m_font.glyphs.find(c) != std::u16string::npos; });
  }
  bool CharsetInfo(std::uint8_t& charset, platform::FontSignature& signature) override {
    charset = m_font.charset;
    signature = m_font.signature;
    return true;
  }
  bool Metrics(platform::FontMetrics& metrics) override {
    metrics = m_font.metrics;
    return true;
  }
  bool Panose(std::array<std::uint8_t, 10>&) override { return false; }
  bool Table(std::uint32_t tag, std::vector<std::uint8_t>& bytes) override {
    const auto it = m_font.tables.find(tag);
    if (it == m_font.tables.end()) return false;
    bytes = it->second;
    return true;
  }

private:
  // A reference into the FakeFonts list, so an opened font must not outlive the service.
  const FakeFont& m_font;
};

}  // namespace

std::unique_ptr<platform::OpenFont> FakeFonts::Open(std::uint64_t deviceContext, const platform::FontRequest& request) {
  // Recorded before the checks, so requests that get no font are listed too.
  m_requests.push_back(request.face);
  if (deviceContext == 0 || m_installed.empty()) return nullptr;
  for (const FakeFont& f : m_installed)
    if (SameFace(f.face, request.face)) return std::make_unique<test::Open>(f);
  return std::make_unique<test::Open>(m_installed.front());
}

}  // namespace ql::test
