// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include <algorithm>

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// Face names compare with only the ASCII letters folded.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool SameFace(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::uint32_t FaceHash(std::u16string_view face) {
  std::uint64_t h = 14695981039346656037u;  // FNV-1a over the folded units, then mixed
  for (const char16_t c : face) h = (h ^ Fold(c)) * 1099511628211u;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

}  // namespace

FontFaceIndex::Slot* FontFaceIndex::Probe(const std::vector<FontRecord>& fonts, std::u16string_view face,
                                          std::uint32_t hash) noexcept {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = m_slots[i];
    if (slot.first == kNone || (slot.hash == hash && SameFace(fonts[slot.first].face, face))) return &slot;
  }
}

void FontFaceIndex::Grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
  old.swap(m_slots);
  const std::size_t mask = m_slots.size() - 1;
  // The faces in the table are distinct: each goes to the first free slot of its run.
  for (const Slot& slot : old) {
    if (slot.first == kNone) continue;
    std::size_t i = slot.hash & mask;
    while (m_slots[i].first != kNone) i = (i + 1) & mask;
    m_slots[i] = slot;
  }
}

std::uint32_t FontFaceIndex::Find(const std::vector<FontRecord>& fonts, std::u16string_view face) {
  if (fonts.size() < m_next.size()) Clear();
  while (m_next.size() < fonts.size()) {
    if ((m_faces + 1) * 2 > m_slots.size()) Grow();
    const auto record = static_cast<std::uint32_t>(m_next.size());
    m_next.push_back(kNone);
    const std::uint32_t hash = FaceHash(fonts[record].face);
    Slot& slot = *Probe(fonts, fonts[record].face, hash);
    if (slot.first == kNone) {
      slot.first = record;
      slot.hash = hash;
      ++m_faces;
    } else {
      m_next[slot.last] = record;
    }
    slot.last = record;
  }
  return m_slots.empty() ? kNone : Probe(fonts, face, FaceHash(face))->first;
}

void FontFaceIndex::Clear() noexcept {
  m_slots.clear();
  m_next.clear();
  m_faces = 0;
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
  FontFaceIndex& index = importer.m_fontFaceIndex;
  for (std::uint32_t i = index.Find(fonts, font.face); i != FontFaceIndex::kNone; i = index.Next(i)) {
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
    const std::uint32_t same = importer.m_fontFaceIndex.Find(fonts, face);
    if (same != FontFaceIndex::kNone) return same;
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
void ImportComments(CWpxImporter&) {}
void FootnotesRootHandler(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter& importer) { importer.m_footnotesPart.Release(); }
void ReadFootnoteReference(CWpxImporter& importer) { MarkHandled(importer); }

void ApplyNumberingToParagraph(CWpxImporter&, bool) {}

std::uint32_t ResolveThemeColor(CWpxImporter&, const ThemeColorRef&) { return kColorAuto; }

}  // namespace ql
