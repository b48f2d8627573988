// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include <algorithm>

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// Face names compare with only the ASCII letters folded.
bool SameFace(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

}  // namespace

void ReadDocumentProperties(CWpxImporter&) {}

void ImportFontTablePart(CWpxImporter& importer) {
  importer.m_fontFaces.clear();
  for (const char16_t* face : {u"Times New Roman", u"MS Gothic"}) {
    FontRecord font;
    font.face = face;
    ProbeFontWithGdi(font);
    importer.m_fontFaces.push_back(font);
  }
  // The check-box font, when it has the ballot-box glyphs.
  const FontRecord& gothic = importer.m_fontFaces[1];
  importer.m_checkBoxFont = gothic.ballotBox ? 2 : 0;
  importer.m_checkBoxCharset = gothic.ballotBox ? gothic.charset : 0;
}

std::uint32_t AddFont(CWpxImporter& importer, std::u16string_view face) {
  FontRecord font;
  font.face = face.substr(0, 31);
  auto& fonts = importer.m_fontFaces;
  std::uint32_t fallback = 0;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (!SameFace(fonts[i].face, font.face)) continue;
    if (fonts[i].charset == 2 || fonts[i].charset == font.charset) return static_cast<std::uint32_t>(i + 1);
    if (fallback == 0 || fonts[i].charset == 0) fallback = static_cast<std::uint32_t>(i + 1);
  }
  if (fallback != 0) return fallback;
  ProbeFontWithGdi(font);
  fonts.push_back(font);
  return static_cast<std::uint32_t>(fonts.size());
}

std::uint32_t FindOrAddFont(CWpxImporter& importer, std::u16string_view face) {
  auto& fonts = importer.m_fontFaces;
  // A face too long for a record never matches.
  if (face.size() < 32) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
      if (SameFace(fonts[i].face, face)) return static_cast<std::uint32_t>(i);
  }
  FontRecord font;
  font.face = face.substr(0, 31);
  ProbeFontWithGdi(font);
  fonts.push_back(font);
  return static_cast<std::uint32_t>(fonts.size() - 1);
}

void ProbeFontWithGdi(FontRecord& font) {
  if (font.probed) return;
  font.probed = true;
  font.ballotBox = !font.face.empty();
}

void ReadThemePart(CWpxImporter&) {}
void NumberingRootHandler(CWpxImporter&) {}
void ResetListCounters(CWpxImporter&) {}
void ReadStylesPart(CWpxImporter& importer) { importer.m_stateFlags |= kStylesUnavailable; }
void ImportComments(CWpxImporter&) {}
void FootnotesRootHandler(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter& importer) { importer.m_footnotesPart.Release(); }
void ReadFootnoteReference(CWpxImporter& importer) { MarkHandled(importer); }

std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view id) {
  if (id.empty()) return 0;
  for (std::size_t i = 0; i < importer.m_styles.size(); ++i)
    if (importer.m_styles[i].id == id) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

bool ApplyStyleByIndex(CWpxImporter& importer, std::uint32_t index) {
  if (index == 0 || index > importer.m_styles.size()) return false;
  const StyleRecord& style = importer.m_styles[index - 1];
  importer.m_hostStyleNumber = style.hostNumber;
  if (style.type == StyleRecord::kParagraph || style.type == StyleRecord::kTable) {
    importer.m_paragraphFormat = style.paragraphFormat;
    importer.m_characterFormat = style.characterFormat;
  }
  return true;
}

void ApplyNumberingToParagraph(CWpxImporter&, bool) {}

std::uint32_t ResolveThemeColor(CWpxImporter&, const ThemeColorRef&) { return kColorAuto; }

}  // namespace ql
