// FontsTest.cpp - the system's font service as the font tables ask it, and the seam that puts
// another in its place. Answers depend on the fonts installed, so a test without a usable
// font skips.
#include "platform/Fonts.h"

#include <gtest/gtest.h>

#include "platform/Gdi.h"

namespace ql::platform {
namespace {

constexpr std::uint32_t kNameTag = 0x6E616D65;  // 'name'

FontRequest Request(const char16_t* face) {
  FontRequest r;
  r.height = -200;
  r.weight = 400;
  r.charset = 1;
  r.face = face;
  return r;
}

// The screen's device context, for the whole test program.
std::uint64_t Dc() {
  static const DcHandle dc = GetDC(nullptr);
  return reinterpret_cast<std::uintptr_t>(dc);
}

// An installed face, or empty when the system offers no font at all.
std::u16string SomeInstalledFace() {
  auto font = SystemFonts().Open(Dc(), Request(u"sans-serif"));
  std::u16string face;
  if (font && font->Face(face)) return face;
  return {};
}

TEST(SystemFonts, NothingIsOpenedWithoutADeviceContext) {
  EXPECT_EQ(SystemFonts().Open(0, Request(u"Arial")), nullptr);
}

TEST(SystemFonts, AnInstalledFaceAnswersEveryQuery) {
  const std::u16string face = SomeInstalledFace();
  if (face.empty()) GTEST_SKIP() << "no fonts installed";
  auto font = SystemFonts().Open(Dc(), Request(face.c_str()));
  ASSERT_NE(font, nullptr);
  std::u16string chosen;
  ASSERT_TRUE(font->Face(chosen));
  EXPECT_EQ(chosen, face.substr(0, 31));
  static constexpr char16_t kLatin[] = {u'A', u'z'};
  EXPECT_TRUE(font->HasGlyphs(kLatin));
  static constexpr char16_t kPrivate[] = {u'A', u'\uF8FF'};
  EXPECT_FALSE(font->HasGlyphs(kPrivate));
  std::uint8_t charset = 99;
  FontSignature signature;
  EXPECT_TRUE(font->CharsetInfo(charset, signature));
  FontMetrics metrics;
  ASSERT_TRUE(font->Metrics(metrics));
  EXPECT_GT(metrics.height, 0);
  EXPECT_GT(metrics.weight, 0);
  std::vector<std::uint8_t> name;
  if (font->Table(kNameTag, name)) { EXPECT_GE(name.size(), 6u); }
  std::vector<std::uint8_t> none;
  EXPECT_FALSE(font->Table(0x7A7A7A7A, none));  // 'zzzz'
}

TEST(SystemFonts, AFaceThatIsNotInstalledIsSubstituted) {
  if (SomeInstalledFace().empty()) GTEST_SKIP() << "no fonts installed";
  auto font = SystemFonts().Open(Dc(), Request(u"No Such Face Qm34"));
  if (!font) return;  // a system may also refuse
  std::u16string chosen;
  ASSERT_TRUE(font->Face(chosen));
  EXPECT_NE(chosen, u"No Such Face Qm34");
}

class NoFonts final : public FontService {
public:
  std::unique_ptr<OpenFont> Open(std::uint64_t, const FontRequest&) override {
    ++opens;
    return nullptr;
  }
  int opens = 0;
};

TEST(Fonts, AScopedServiceStandsInWhileItLives) {
  NoFonts outer, inner;
  EXPECT_EQ(&Fonts(), &SystemFonts());
  {
    ScopedFontService a(outer);
    {
      ScopedFontService b(inner);
      EXPECT_EQ(Fonts().Open(1, Request(u"Arial")), nullptr);
    }
    Fonts().Open(1, Request(u"Arial"));
  }
  EXPECT_EQ(&Fonts(), &SystemFonts());
  EXPECT_EQ(inner.opens, 1);
  EXPECT_EQ(outer.opens, 1);
}

}  // namespace
}  // namespace ql::platform
