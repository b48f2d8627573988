// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// Face names compare with only the ASCII letters folded.
std::u16string FoldedFace(std::u16string_view face) {
  std::u16string folded(face);
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return folded;
}

}  // namespace

std::span<const std::uint32_t> FontFaceIndex::Find(const std::vector<FontRecord>& fonts, std::u16string_view face) {
  if (fonts.size() < m_indexed) Clear();
  for (; m_indexed < fonts.size(); ++m_indexed)
    m_byFace[FoldedFace(fonts[m_indexed].face)].push_back(static_cast<std::uint32_t>(m_indexed));
  const auto it = m_byFace.find(FoldedFace(face));
  if (it == m_byFace.end()) return {};
  return it->second;
}

void FontFaceIndex::Clear() noexcept {
  m_byFace.clear();
  m_indexed = 0;
}

std::uint32_t StyleIdIndex::Find(const std::vector<StyleRecord>& styles, std::u16string_view id) {
  if (styles.size() < m_indexed) Clear();
  for (; m_indexed < styles.size(); ++m_indexed)
    m_byId.try_emplace(styles[m_indexed].id, static_cast<std::uint32_t>(m_indexed + 1));
  const auto it = m_byId.find(std::u16string(id));
  return it == m_byId.end() ? 0 : it->second;
}

void StyleIdIndex::Clear() noexcept {
  m_byId.clear();
  m_indexed = 0;
}

void ReadDocumentProperties(CWpxImporter&) {}

void ImportFontTablePart(CWpxImporter& importer) {
  importer.m_fontFaces.clear();
  importer.m_fontFaceIndex.Clear();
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
  for (const std::uint32_t i : importer.m_fontFaceIndex.Find(fonts, font.face)) {
    if (fonts[i].charset == 2 || fonts[i].charset == font.charset) return i + 1;
    if (fallback == 0 || fonts[i].charset == 0) fallback = i + 1;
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
    const auto same = importer.m_fontFaceIndex.Find(fonts, face);
    if (!same.empty()) return same.front();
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
void ReadSettingsPart(CWpxImporter&) {}
void NumberingRootHandler(CWpxImporter&) {}
void ResetListCounters(CWpxImporter&) {}
void ReadStylesPart(CWpxImporter& importer) { importer.m_stateFlags |= kStylesUnavailable; }
void ImportComments(CWpxImporter&) {}
void FootnotesRootHandler(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter& importer) { importer.m_footnotesPart.Release(); }
void ReadFootnoteReference(CWpxImporter& importer) { MarkHandled(importer); }

std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view id) {
  if (id.empty()) return 0;
  return importer.m_styleIdIndex.Find(importer.m_styles, id);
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
