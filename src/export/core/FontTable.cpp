// FontTable.cpp - the export's font table: fonts by name with their aliases, their metrics
// from the system's fonts when the host gives a device context (the face the system picks,
// the family names of its 'name' table, charset, signature, PANOSE), and the font table part.
#include "export/core/CWpxExporter.h"
#include "export/core/FontTable.h"

#include <algorithm>
#include <cstdio>

#include "frame/CodePages.h"
#include "frame/Errors.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/TextValues.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {

constexpr std::uint32_t kNameTag = 0x6E616D65;  // 'name'
// 31 units and a terminator fill the 32-unit face of a host record.
constexpr std::size_t kFaceUnits = 31;
constexpr std::size_t kHostFace = 66;            // UTF-16 face of a 130-byte host font record
// The face ends the record: 66 + 2 * 32 = 130.
constexpr std::size_t kHostFaceUnits = 32;

// Does no range check: the caller must know that at + 1 lies within b. The bytes 01 02 give 258.
std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Folds the letters a to z only. Accented or other letters must match exactly for two font names
// to count as the same.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// An odd last byte is dropped.
std::u16string Utf16Be(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(Be16(bytes, i));
  return out;
}

// A higher rank places a name nearer the front in ReadFontFamilyNames. A preferred language of 0
// means no preference: 0x411 ranks 4 when it is preferred and 2 when nothing is.
std::int32_t Rank(std::uint32_t language, std::uint32_t preferred) {
  if (preferred != 0 && language == preferred) return 4;
  if (language == 0x409) return 3;
  if (language == 0x404 || language == 0x804 || language == 0x411 || language == 0x412) return 2;
  return 1;
}

// The code-page bits an East Asian family name's language stands for; 0 for other languages.
std::uint32_t EastAsianBits(std::uint32_t language) {
  // 0x280000 is two bits, 0x80000 and 0x200000. The charset choice in AddFontWithMetrics tells
  // them apart.
  switch (language) {
    case 0x404: return 0x100000;
    case 0x411: return 0x20000;
    case 0x412: return 0x280000;
    case 0x804: return 0x40000;
    default: return 0;
  }
}

// The first row with the charset wins; -1 when there is none.
std::int32_t CharsetRow(std::uint8_t charset) {
  const auto table = CodePageTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].charset == charset) return static_cast<std::int32_t>(i);
  return -1;
}

// A face that fills its field has no terminator and comes back with 32 units, so font requests cut
// it to kFaceUnits.
std::u16string HostFace(std::span<const std::uint8_t, 130> record) {
  std::u16string face;
  for (std::size_t i = 0; i < kHostFaceUnits; ++i) {
    const char16_t c = static_cast<char16_t>(record[kHostFace + 2 * i] | record[kHostFace + 2 * i + 1] << 8);
    if (c == 0) break;
    face.push_back(c);
  }
  return face;
}

// Little-endian and signed: the bytes F4 FF give -12.
std::int16_t I16(std::span<const std::uint8_t, 130> r, std::size_t at) {
  return static_cast<std::int16_t>(r[at] | r[at + 1] << 8);
}

}  // namespace

// The first entry on input is the face the system chose, and it keeps its place. Names from the
// table follow it by falling rank. On false just that first entry is left, so the caller can go on
// with it.
bool ReadFontFamilyNames(std::span<const std::uint8_t> table, std::vector<FontFamilyName>* names,
                         std::uint32_t preferredLanguage) {
  if (names->size() > 1) names->resize(1);
  if (table.size() < 6) return false;
  const std::uint16_t format = Be16(table, 0), count = Be16(table, 2), strings = Be16(table, 4);
  if (count == 0 || format > 1) return false;
  // A header of 6 bytes and 12 for each record: 3 records end at 42, and the strings may not start
  // before that.
  const std::size_t recordsEnd = 6 + 12 * std::size_t{count};
  if (recordsEnd > table.size() || recordsEnd > strings || strings >= table.size()) return false;
  std::uint16_t tagCount = 0;
  // Format 1 has a list of language tags between the records and the strings: a count, then 4
  // bytes for each tag.
  if (format == 1) {
    if (recordsEnd + 2 > strings) return false;
    tagCount = Be16(table, recordsEnd);
    if (recordsEnd + 2 + 4 * std::size_t{tagCount} > strings) return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 12 * i;
    const std::uint16_t platform = Be16(table, at), encoding = Be16(table, at + 2), language = Be16(table, at + 4);
    const std::uint16_t nameId = Be16(table, at + 6), length = Be16(table, at + 8), offset = Be16(table, at + 10);
    const std::size_t begin = std::size_t{strings} + offset;
    // A string that runs past the table ends the reading, but names found up to then stay and the
    // result is still true.
    if (begin + length > table.size()) break;
    if (length < 2) continue;
    // Takes only family names of the Windows platform in encodings whose strings are UTF-16, the
    // form Utf16Be expects.
    if (nameId != 1 || platform != 3 || (encoding != 0 && encoding != 1 && encoding != 10)) continue;
    FontFamilyName entry;
    entry.name = Utf16Be(table.subspan(begin, length));
    // Language values from 0x8000 are not language ids but indexes into the tag list: 0x8002 means
    // tag 2.
    if (language < 0x8000) {
      entry.language = language;
    } else if (format == 1 && language - 0x8000u < tagCount) {
      // A tag only from a record that lies within the table.
      const std::size_t tagAt = recordsEnd + 2 + 4 * std::size_t(language - 0x8000u);
      const std::size_t tagBegin = std::size_t{strings} + Be16(table, tagAt + 2), tagLength = Be16(table, tagAt);
      if (tagBegin + tagLength <= table.size()) entry.tag = Utf16Be(table.subspan(tagBegin, tagLength));
    }
    entry.rank = Rank(entry.language, preferredLanguage);
    // Each name is held once, under its best-ranked language. The system's face comes in with rank
    // 0, so its own table record replaces it and supplies the language.
    auto same = std::find_if(names->begin(), names->end(), [&](const FontFamilyName& n) { return SameIgnoringCase(n.name, entry.name); });
    if (same != names->end()) {
      if (same->rank >= entry.rank) continue;
      const std::size_t j = static_cast<std::size_t>(same - names->begin());
      *same = entry;
      // The better entry stays put if it is the head, comes right behind it, or its predecessor
      // still outranks it. Otherwise it is taken out and inserted again below, which is why it was
      // copied and not moved.
      if (j == 0 || j - 1 == 0 || (*names)[j - 1].rank > entry.rank) continue;
      names->erase(names->begin() + static_cast<std::ptrdiff_t>(j));
    }
    if (names->empty()) {
      names->push_back(std::move(entry));
      continue;
    }
    // The search begins behind the head. A new name goes before those of equal rank: ranks 4, 2, 1
    // with a new 2 become 4, new 2, 2, 1.
    auto place = std::find_if(names->begin() + 1, names->end(), [&](const FontFamilyName& n) { return n.rank <= entry.rank; });
    names->insert(place, std::move(entry));
  }
  // True says that the table was readable, not that it held a family name.
  return true;
}

// The family sits in bits 4 to 6 and the pitch in the lowest two: 0x22 is swiss here and variable
// in FontPitchValue.
const char16_t* FontFamilyValue(std::uint8_t pitchAndFamily) noexcept {
  switch (pitchAndFamily & 0x70) {
    case 0x10: return u"roman";
    case 0x20: return u"swiss";
    case 0x30: return u"modern";
    case 0x40: return u"script";
    case 0x50: return u"decorative";
    default: return u"auto";
  }
}

const char16_t* FontPitchValue(std::uint8_t pitchAndFamily) noexcept {
  switch (pitchAndFamily & 3) {
    case 1: return u"fixed";
    case 2: return u"variable";
    default: return u"default";
  }
}

// Returns a 1-based index, 0 when the name is unknown. The flag is set for a match that differs in
// case but is not cleared otherwise, so the caller must start it at false.
std::uint32_t CWpxExporter::FindFontIndex(const std::u16string& name, bool* foundIgnoringCase) const {
  const auto& aliases = m_root->m_fontAliases;
  if (const auto it = aliases.find(name); it != aliases.end()) return it->second;
  for (const auto& [alias, index] : aliases)
    if (SameIgnoringCase(alias, name)) {
      if (foundIgnoringCase) *foundIgnoringCase = true;
      return index;
    }
  return 0;
}

// Aliases are kept in the root's map, the same one FindFontIndex searches.
void CWpxExporter::RegisterFontAlias(const std::u16string& name, std::uint32_t index) {
  m_root->m_fontAliases.emplace(name, index);
}

// Builds a host record, so that fonts given by name take the same path as the host's own. Its
// weight stays 0, which AddFontWithMetrics turns into 400, and cutting the face to 31 units leaves
// a terminator from the zeroed array.
std::uint32_t CWpxExporter::RegisterFont(const std::u16string& face, std::uint8_t pitchAndFamily, std::uint8_t charset) {
  std::array<std::uint8_t, 130> record{};
  record[13] = charset;
  record[17] = pitchAndFamily;
  const std::size_t units = std::min(face.size(), kFaceUnits);
  for (std::size_t i = 0; i < units; ++i) {
    record[kHostFace + 2 * i] = static_cast<std::uint8_t>(face[i]);
    record[kHostFace + 2 * i + 1] = static_cast<std::uint8_t>(face[i] >> 8);
  }
  return AddFontFromHostRecord(record, false);
}

std::uint32_t CWpxExporter::AddFontFromHostRecord(std::span<const std::uint8_t, 130> record, bool keepPitchFamily) {
  const std::u16string face = HostFace(record);
  if (face.empty()) return 0;
  bool ignoringCase = false;
  std::uint32_t index = FindFontIndex(face, &ignoringCase);
  // A name found only by ignoring case is registered in its new spelling too, so the next lookup
  // finds it directly.
  if (index == 0) index = AddFontWithMetrics(face, record);
  else if (ignoringCase) RegisterFontAlias(face, index);
  auto& fonts = m_root->m_fonts;
  // Only bits the font still lacks are filled in. A font with 0x02 and a record with 0x21 give
  // 0x22: the pitch stays, the family is added.
  const std::uint8_t pf = record[17];
  if (!keepPitchFamily && index != 0 && index <= fonts.size() && pf != 0) {
    ExportFontRecord& font = fonts[index - 1];
    if (pf != font.pitchAndFamily) {
      if (!(font.pitchAndFamily & 0x0B)) font.pitchAndFamily |= pf & 0x0B;
      if (!(font.pitchAndFamily & 0x70)) font.pitchAndFamily |= pf & 0x70;
    }
  }
  return index;
}

std::uint32_t CWpxExporter::AddFontWithMetrics(const std::u16string& name, std::span<const std::uint8_t, 130> record) {
  auto& fonts = m_root->m_fonts;
  ExportFontRecord font;
  font.name = name;
  const std::int16_t weight = I16(record, 8);
  font.weight = weight > 0 ? static_cast<std::uint32_t>(weight) : 400;
  font.charset = record[13];
  font.pitchAndFamily = record[17];
  // This is the place the font will have after the push_back at the end. Aliases are registered
  // with it before then, so nothing may be added to the fonts in between.
  const std::uint32_t index = static_cast<std::uint32_t>(fonts.size() + 1);
  bool consulted = false;
  if (m_root->m_deviceContext != 0) {
    platform::FontRequest request;
    request.height = I16(record, 0);
    request.width = I16(record, 2);
    request.escapement = I16(record, 4);
    request.orientation = I16(record, 6);
    // Charset 2 is passed on and anything else, say 128, is asked for as 1. The final charset is
    // worked out below from the font's signature and metrics.
    request.charset = record[13] == 2 ? 2 : 1;
    request.outPrecision = record[14];
    request.clipPrecision = record[15];
    request.quality = record[16];
    request.pitchAndFamily = record[17];
    request.face = HostFace(record).substr(0, kFaceUnits);
    const std::uint64_t dc = m_root->m_deviceContext;
    std::unique_ptr<platform::OpenFont> opened = platform::Fonts().Open(dc, request);
    std::u16string chosen;
    if (opened && opened->Face(chosen)) {
      consulted = true;
      // The chosen face goes in first with rank 0; if the table cannot be read it is the single
      // name to compare with.
      std::vector<FontFamilyName> names{{chosen, {}, 0, 0}};
      std::vector<std::uint8_t> table;
      const bool tableRead = opened->Table(kNameTag, table) && ReadFontFamilyNames(table, &names, m_root->m_userLanguage);
      std::ptrdiff_t match = -1;
      std::uint32_t languageBits = 0;
      std::vector<bool> eastAsian(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (match < 0 && SameIgnoringCase(names[i].name, name)) match = static_cast<std::ptrdiff_t>(i);
        if (const std::uint32_t bits = EastAsianBits(names[i].language)) {
          eastAsian[i] = true;
          languageBits |= bits;
        }
      }
      // None of the font's names is the one asked for, so the system has put another font in its
      // place. Its metrics would describe the wrong font; the record's own values stand.
      if (match < 0) {
        RegisterFontAlias(name, index);
      } else {
        // The font is filed under the head name, which may differ from the one asked for. If that
        // name is already known, the asked one becomes an alias of the existing font and no second
        // record is made.
        font.name = names[0].name;
        if (const std::uint32_t known = FindFontIndex(font.name, nullptr)) {
          RegisterFontAlias(name, known);
          return known;
        }
        RegisterFontAlias(font.name, index);
        if (EndsWithCharsetSuffix(font.name.c_str(), static_cast<std::uint32_t>(font.name.size())))
          font.flags |= ExportFontRecord::kCharsetSuffix;
        // Becomes 2 when the top bit of the signature's first code-page word is set; the charset
        // choice below needs both.
        std::uint8_t queried = 0;
        if (opened->CharsetInfo(queried, font.signature) && (font.signature.csb[0] & 0x80000000u)) queried = 2;
        platform::FontMetrics metrics;
        const bool haveMetrics = opened->Metrics(metrics);
        if (tableRead && haveMetrics) opened->Panose(font.panose);
        if (haveMetrics) {
          if (metrics.weight > 0) font.weight = static_cast<std::uint32_t>(metrics.weight);
          // In the metrics a set low bit means variable pitch, the reverse of what its name
          // suggests on Windows. So 1 becomes 2 and 0 becomes 1, the codes FontPitchValue reads.
          if (!(font.pitchAndFamily & 0x03)) font.pitchAndFamily |= (metrics.pitchAndFamily & 1) ? 2 : 1;
          if (!(font.pitchAndFamily & 0x70)) font.pitchAndFamily |= metrics.pitchAndFamily & 0x70;
          const std::uint32_t pages = font.signature.csb[0];
          std::uint8_t charset = metrics.charset;
          // The metrics' charset stands if it is 2 or if the signature names no code pages to
          // choose from.
          if (metrics.charset == 2 || pages == 0) {
            charset = metrics.charset;
          } else if ((pages & 0x80000000u) && queried == 2) {
            charset = 2;
          } else if (!(pages & 0x3E0000)) {
            // No East Asian bit is set, so the charset comes from the remaining code-page bits if
            // they yield one.
            if (!CharsetFromCodePageBits(pages, nullptr, &charset, nullptr)) charset = metrics.charset;
          } else {
            // A font may claim several East Asian code pages; the languages of its family names
            // narrow them down. With pages 0x60000 and a name in 0x804, only 0x40000 is left and
            // the charset is 134. Without that name 0x20000 is tested first and gives 128.
            std::uint32_t bits = pages & 0x3E0000;
            if (bits & languageBits) bits &= languageBits;
            if (bits & 0x20000) charset = 128;
            else if (!(bits & 0x280000)) charset = (bits & 0x40000) ? 134 : 136;
            else charset = (bits & 0x80000) ? 129 : 130;
          }
          if (charset != metrics.charset) {
            // The system must give this very font for that charset, or the metrics' one stands.
            platform::FontRequest again = request;
            again.charset = charset;
            again.face = font.name.substr(0, kFaceUnits);
            std::u16string face;
            auto second = platform::Fonts().Open(dc, again);
            // The lookup can succeed although the font is not in the list yet, because its name
            // was registered with this index above.
            if (!second || !second->Face(face) || FindFontIndex(face, nullptr) != index) charset = metrics.charset;
          }
          font.charset = charset;
        }
        // Further family names stay only as aliases the system resolves to this font.
        std::vector<FontFamilyName> kept;
        // Runs parallel to kept, since dropped names shift the positions.
        std::vector<bool> keptEastAsian;
        for (std::size_t i = 0; i < names.size(); ++i) {
          // The head and the name asked for are kept without a probe. Any other name is dropped if
          // it already belongs to a font or if the system opens a different font for it.
          if (i != 0 && static_cast<std::ptrdiff_t>(i) != match) {
            if (FindFontIndex(names[i].name, nullptr) != 0) continue;
            platform::FontRequest probe = request;
            probe.face = names[i].name.substr(0, kFaceUnits);
            std::u16string face;
            auto tried = platform::Fonts().Open(dc, probe);
            if (!tried || !tried->Face(face) || FindFontIndex(face, nullptr) != index) continue;
            RegisterFontAlias(names[i].name, index);
          }
          kept.push_back(names[i]);
          keptEastAsian.push_back(eastAsian[i]);
        }
        // An alternative name is given only where exactly one of the first two is East Asian, as
        // with an English name followed by a Japanese one. Entry 0 exists because the head is not
        // dropped.
        if (kept.size() >= 2 && keptEastAsian[0] != keptEastAsian[1]) font.altNames = {kept[1].name};
      }
    }
  }
  // Reached without a device context or when the system gave no face. The lookup avoids
  // registering a name that is already there.
  if (!consulted && FindFontIndex(name, nullptr) == 0) RegisterFontAlias(name, index);
  // A charset the table lacks gives -1, and the code page and rows keep their defaults.
  font.row = CharsetRow(font.charset);
  if (font.row >= 0) {
    const CodePageRow& row = CodePageTable()[static_cast<std::size_t>(font.row)];
    font.codePage = row.codePage;
    font.rows[static_cast<std::size_t>(font.row)] = index;
    if (font.flags & ExportFontRecord::kCharsetSuffix) font.charsetSuffix = std::u16string(row.suffix);
  }
  // Only now does the index the aliases carry point at a real entry.
  fonts.push_back(std::move(font));
  return index;
}

void CWpxExporter::WriteFontTablePart() {
  const auto& fonts = m_root->m_fonts;
  if (fonts.empty()) return;
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = AddPartWithRelationship(u"/word/fontTable.xml", kCt_fontTableXml, &rel);
  if (tree == nullptr) return;
  const NamespaceRow& w = kNamespaces[kNs_w];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_fonts), u"w", 1, w.uri, w.length, {}, nullptr, 0));
  // This and the next helper accept a null node, so an element that could not be added is left out
  // together with its attributes.
  auto add = [](CWpxDomNode* parent, std::int32_t element) {
    return parent ? parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(kNs_w), false) : nullptr;
  };
  auto set = [](CWpxDomNode* node, std::int32_t attribute, std::u16string_view value) {
    if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, u"w", 1);
  };
  // The caller must pass enough digits for the value, as just that many characters are copied: 2
  // for a one-byte charset, 8 for a signature word. The buffer holds 8 and the terminator.
  auto hex = [](std::uint32_t value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return std::u16string(text, text + digits);
  };
  // The children are added in the order the font element's schema asks for: altName, panose1,
  // charset, family, pitch, sig.
  for (const ExportFontRecord& f : fonts) {
    CWpxDomNode* font = add(tree, kEl_font);
    set(font, kAttr_name, f.name);
    if (!f.altNames.empty()) set(add(font, kEl_altName), kAttr_val, f.altNames[0]);
    // PANOSE bytes that are all zero mean that none were read, and the element is left out.
    if (std::any_of(f.panose.begin(), f.panose.end(), [](std::uint8_t b) { return b != 0; })) {
      // Ten bytes make 20 hex digits, with one more unit for the terminator.
      char16_t text[21];
      std::uint8_t bytes[10];
      std::copy(f.panose.begin(), f.panose.end(), bytes);
      FormatPanose(text, bytes);
      set(add(font, kEl_panose1), kAttr_val, std::u16string_view(text, 20));
    }
    set(add(font, kEl_charset), kAttr_val, hex(f.charset, 2));
    set(add(font, kEl_family), kAttr_val, FontFamilyValue(f.pitchAndFamily));
    set(add(font, kEl_pitch), kAttr_val, FontPitchValue(f.pitchAndFamily));
    const platform::FontSignature& s = f.signature;
    // A signature still at its default was not filled by the system, so no sig element is written.
    if (s != platform::FontSignature{}) {
      CWpxDomNode* sig = add(font, kEl_sig);
      set(sig, kAttr_usb0, hex(s.usb[0], 8));
      set(sig, kAttr_usb1, hex(s.usb[1], 8));
      set(sig, kAttr_usb2, hex(s.usb[2], 8));
      set(sig, kAttr_usb3, hex(s.usb[3], 8));
      set(sig, kAttr_csb0, hex(s.csb[0], 8));
      set(sig, kAttr_csb1, hex(s.csb[1], 8));
    }
  }
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
