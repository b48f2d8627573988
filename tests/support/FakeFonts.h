// FakeFonts.h - a font service with a fixed set of installed fonts, in place of the system's
// while it lives: a request for a face that is not installed gets the first installed font,
// as the system substitutes one, and every open is counted.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Fonts.h"

namespace ql::test {

struct FakeFont {
  FakeFont(std::u16string f, std::u16string g = {}, std::uint8_t c = 0, platform::FontSignature s = {})
      : face(std::move(f)), glyphs(std::move(g)), charset(c), signature(s) {}
  std::u16string face;
  std::u16string glyphs;  // the characters it has glyphs for
  std::uint8_t charset = 0;
  platform::FontSignature signature;
  platform::FontMetrics metrics;
  std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
};

class FakeFonts final : public platform::FontService {
public:
  FakeFonts(std::initializer_list<FakeFont> installed) : m_installed(installed), m_scope(*this) {}
  std::unique_ptr<platform::OpenFont> Open(std::uint64_t deviceContext, const platform::FontRequest& request) override;
  // The faces asked for, in order.
  const std::vector<std::u16string>& Requests() const { return m_requests; }

private:
  std::vector<FakeFont> m_installed;
  std::vector<std::u16string> m_requests;
  platform::ScopedFontService m_scope;
};

}  // namespace ql::test
