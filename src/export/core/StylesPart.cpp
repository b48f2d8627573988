// StylesPart.cpp - "/word/styles.xml": every host style first gets its final name and
// styleId, built-in ones where its claim holds, then one w:style per style record with its
// base, next style and properties written as differences from its base.
#include "export/core/CWpxExporter.h"

#include <algorithm>

#include "export/core/PropertyWriters.h"
#include "export/core/StyleNames.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/BuiltinStyles.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;

namespace hs = hoststyle;

// Settles the final name and styleId of each style, then writes the records as the styles part.
// NamingPass lets claims of different strength compete for the built-in strings and numbers the
// losers. Only after that are bases resolved, because BaseOf compares styleIds. All paragraph
// formats are expanded before the first style is written, as a base may come later in the list
// than the style that names it. The writing loop then passes the current style's format, list
// source and colours through exporter members.
constexpr std::uint32_t kAutomatic = 0xFF000000;
constexpr std::uint16_t kNoTab = 32767;

std::uint16_t Kind(const ExportStyleRecord& r) { return le::U16(r.host, hs::kKind); }

// Outcome of the name and styleId checks against another holder O of the built-in's strings.
enum class Against { kTaken, kRefused };
Against CheckHolder(CWpxExporter& ex, std::uint32_t holder, std::uint32_t self, std::uint32_t r, std::int32_t s,
                    const std::vector<std::uint32_t>& map) {
  // Holder 0 means that no unmerged style carries the string.
  if (holder == 0 || holder == self) return Against::kTaken;
  std::int32_t s2 = -1;
  const std::uint32_t r2 = ClassifyStyleName(ex, holder - 1, map, &s2);
  // On a tie the holder gives way too: with claims of 3 and 3, or 3 against 4, it is renamed and
  // the claimant gets the string.
  if (r2 == 0 || r2 <= r) {
    MakeStyleNameUnique(ex, holder - 1);
    return Against::kTaken;
  }
  // A stronger holder keeps the string if it claims the same built-in or rests on its texts alone;
  // one with claim 4 or 5 to another built-in does not block.
  if (s2 == s || r2 < 4) return Against::kRefused;
  return Against::kTaken;
}

void NamingPass(CWpxExporter& ex) {
  CWpxExporter& root = *ex.m_root;
  root.m_styleIds.Reset();
  // The styleId table starts as a copy of the name table: same strings, same ids.
  for (const std::u16string& s : root.m_styleNames.Strings()) root.m_styleIds.Add(s);
  std::vector<std::uint32_t> map(kBuiltinStyleCount, 0);
  const std::uint32_t count = static_cast<std::uint32_t>(ex.m_styles.size());
  for (std::uint32_t i = 1; i <= count; ++i) {
    ExportStyleRecord& rec = ex.m_styles[i - 1];
    // The default style keeps its host name in this loop, but the loop at the end still checks it
    // for duplicates.
    if (i == ex.m_defaultStyle || rec.mergedInto != 0) continue;
    std::int32_t s = -1;
    const std::uint32_t r = ClassifyStyleName(ex, i - 1, map, &s);
    if (r == 0) continue;
    const BuiltinStyleRow& row = kBuiltinStyles[s];
    // The counts before and after tell whether the built-in's strings were new; if both were, no
    // style can carry them and the search is skipped.
    const std::uint32_t names = root.m_styleNames.Count(), ids = root.m_styleIds.Count();
    const std::uint32_t nameId = root.m_styleNames.Add(row.name);
    const std::uint32_t styleIdId = root.m_styleIds.Add(row.styleId);
    const bool newName = root.m_styleNames.Count() > names, newId = root.m_styleIds.Count() > ids;
    bool refused = (Kind(rec) != 1 && Kind(rec) != 2) || Kind(rec) != row.kind;
    // A built-in goes to one record: the holder stays when its claim is at least as strong, so 4
    // against 4 refuses the newcomer, while 3 against 4 numbers the holder.
    if (!refused && map[s] != 0 && map[s] != i) {
      ExportStyleRecord& o = ex.m_styles[map[s] - 1];
      if (o.claim >= r) refused = true;
      else MakeStyleNameUnique(ex, map[s] - 1);
    }
    if (!refused && !(newId && newName)) {
      if (!newId && CheckHolder(ex, FindStyleByStyleId(ex, styleIdId), i, r, s, map) == Against::kRefused) refused = true;
      if (!refused && !newName && CheckHolder(ex, FindStyleByNameId(ex, nameId), i, r, s, map) == Against::kRefused)
        refused = true;
    }
    // Set even when refused, because MakeStyleNameUnique numbers the texts the record has now: a
    // refused style becomes a variant of the built-in's name, not of its host name.
    rec.nameId = nameId;
    rec.styleIdId = styleIdId;
    rec.claim = r;
    if (refused) {
      MakeStyleNameUnique(ex, i - 1);
    } else {
      rec.SetSti(s);
      map[s] = i;
    }
  }
  // Two styles of one custom name would share a styleId: the later is numbered.
  for (std::uint32_t i = 1; i <= count; ++i) {
    const ExportStyleRecord& rec = ex.m_styles[i - 1];
    if (rec.mergedInto != 0) continue;
    // Both lookups return the lowest index, so the first holder keeps its texts.
    if (FindStyleByStyleId(ex, rec.styleIdId) != i || FindStyleByNameId(ex, rec.nameId) != i)
      MakeStyleNameUnique(ex, i - 1);
  }
}

// The record a host style number names (1-based); the default style beyond the records.
std::uint32_t HostStyle(const CWpxExporter& ex, std::uint32_t number) {
  const std::uint32_t count = static_cast<std::uint32_t>(ex.m_styles.size());
  if (number == 0) return 0;
  // Going through the map sends a merged tenth TOC level to the ninth.
  return number <= count ? ex.m_hostIndexMap[number] : ex.m_defaultStyle;
}

// The style record i is based on before the checks that drop a base: 0 none.
std::uint32_t RawBase(const CWpxExporter& ex, std::uint32_t i) {
  // Read as signed, so that 0 and values from 0x8000 up both mean the default style.
  const std::int16_t k = static_cast<std::int16_t>(le::U16(ex.m_styles[i - 1].host, hs::kBasedOn));
  return k <= 0 ? ex.m_defaultStyle : HostStyle(ex, static_cast<std::uint32_t>(k));
}

// The base style written for record i, 0 none.
std::uint32_t BaseOf(const CWpxExporter& ex, std::uint32_t i) {
  const ExportStyleRecord& rec = ex.m_styles[i - 1];
  // The style with the styleId of built-in 0 heads the inheritance and has no base.
  if (BuiltinStyleByStyleId(StyleIdText(ex, rec.styleIdId)) == 0) return 0;
  const std::uint32_t b = RawBase(ex, i);
  if (b == 0 || b == i) return 0;
  const ExportStyleRecord& base = ex.m_styles[b - 1];
  // A base of another kind is dropped, which also leaves a character style without one when its
  // number fell back to a paragraph default.
  if (Kind(base) != Kind(rec) || base.styleIdId == rec.styleIdId) return 0;
  return b;
}

// Bases that lead back to a style: the ring is cut at its member of lowest index.
std::vector<std::uint32_t> Bases(const CWpxExporter& ex) {
  const std::uint32_t count = static_cast<std::uint32_t>(ex.m_styles.size());
  std::vector<std::uint32_t> bases(count + 1, 0);
  for (std::uint32_t i = 1; i <= count; ++i) bases[i] = BaseOf(ex, i);
  for (std::uint32_t i = 1; i <= count; ++i) {
    std::uint32_t at = bases[i], lowest = i, steps = 0;
    // The step limit ends a walk that runs into a ring without i.
    while (at != 0 && at != i && steps++ < count) {
      lowest = std::min(lowest, at);
      at = bases[at];
    }
    // With 2 based on 5, 5 on 3 and 3 on 2, only the walk from 2 has lowest 2, so 2 loses its
    // base; the walks from 3 and 5 then end there and both keep theirs.
    if (at == i && lowest == i) bases[i] = 0;
  }
  return bases;
}

void ExpandStyleParagraph(ExportStyleRecord& rec) {
  const auto h = rec.host;
  ExpandParagraphFormat(rec.paragraph, h.subspan(hs::kParagraphHead, blk::kParaFormatSize),
                        h.subspan(hs::kParagraphMiddle, hs::kParagraphMiddleSize), h.subspan(hs::kTabLeaders, 7), 0);
  auto& p = rec.paragraph;
  bool cleared = false;
  for (std::size_t k = 0; k < blk::kTabStops; ++k) {
    const std::size_t at = 52 + 4 * k;
    // The first stop whose second byte is 5 ends the list: it and all stops behind it get the same
    // empty form, whatever they held.
    if (p[at + 1] == 5) cleared = true;
    if (cleared) {
      p[at] = 0;
      p[at + 1] = 1;
      le::PutU16(p, at + 2, kNoTab);
    }
  }
  // Drops the bits 0x3800 and 0x0004. If one of the bits in 0xE0 is set, all three are, so 0x20
  // becomes 0xE0.
  std::uint16_t flags = le::U16(p, 0) & 0xC7FB;
  if (flags & 0xE0) flags |= 0xE0;
  le::PutU16(p, 0, flags);
}

}  // namespace

void CWpxExporter::WriteStylesPart() {
  if (m_styles.empty()) return;
  NamingPass(*this);
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = AddPartWithRelationship(u"/word/styles.xml", kCt_stylesXml, &rel);
  if (tree == nullptr) return;
  const NamespaceRow& w = kNamespaces[kNs_w];
  tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_styles), u"w", 1, w.uri, w.length, {}, nullptr, 0));
  CWpxDomNode* defaults = Add(Add(Add(tree, kEl_docDefaults), kEl_rPrDefault), kEl_rPr);
  Set(Add(defaults, kEl_rFonts), kAttr_ascii, u"Arial");
  Set(Add(defaults, kEl_sz), kAttr_val, u"24");

  const std::vector<std::uint32_t> bases = Bases(*this);
  const ExportStyleRecord* savedParagraph = m_paragraphStyle;
  const ExportStyleRecord* savedCharacter = m_characterStyle;
  // No current style of the caller stays in force while the style records themselves are written;
  // both are restored at the end.
  m_paragraphStyle = m_characterStyle = nullptr;
  // Paragraph formats first: a base is compared with its expanded format.
  for (ExportStyleRecord& rec : m_styles)
    if (Kind(rec) == hs::kParagraphKind) ExpandStyleParagraph(rec);
  for (std::uint32_t i = 1; i <= m_styles.size(); ++i) {
    ExportStyleRecord& rec = m_styles[i - 1];
    if (rec.mergedInto != 0) continue;
    std::array<std::uint8_t, blk::kStoryCharFormatSize> font{};
    ExpandCharFormat(font, rec.host.subspan(hs::kFont, blk::kCharFormatSize),
                     rec.host.subspan(hs::kFont + blk::kCharFormatSize, blk::kCharFormatExtSize), 0);
    const std::uint16_t kind = Kind(rec);
    if (kind != hs::kParagraphKind && kind != hs::kCharacterKind) ThrowInternalError();
    CWpxDomNode* style = Add(tree, kEl_style);
    Set(style, kAttr_type, kind == hs::kParagraphKind ? u"paragraph" : u"character");
    Set(style, kAttr_styleId, StyleIdText(*this, rec.styleIdId));
    if (rec.sti < 0 || rec.sti >= static_cast<std::int32_t>(kBuiltinStyleCount)) Set(style, kAttr_customStyle, u"1");
    // Children are added in the order the schema fixes: name, basedOn, next, qFormat, pPr, rPr.
    Set(Add(style, kEl_name), kAttr_val, StyleNameText(*this, rec.nameId));
    const ExportStyleRecord* base = bases[i] ? &m_styles[bases[i] - 1] : nullptr;
    if (base) Set(Add(style, kEl_basedOn), kAttr_val, StyleIdText(*this, base->styleIdId));
    if (kind == hs::kParagraphKind) {
      const std::uint32_t nextNumber = le::U16(rec.host, hs::kNext);
      // A next number of 0 means that the style is followed by itself.
      const std::uint32_t next = nextNumber == 0 ? i : HostStyle(*this, nextNumber);
      Set(Add(style, kEl_next), kAttr_val, StyleIdText(*this, m_styles[(next ? next : i) - 1].styleIdId));
      Add(style, kEl_qFormat);
      m_paragraphFormat = rec.paragraph;
      // Cleared before BuildNumbering may run, so that a style without a list does not carry
      // numbering over from the one before.
      m_numId = m_ilvl = 0;
      if (const std::uint16_t listKind = le::U16(rec.paragraph, 20); listKind >= 2 && listKind <= 7) {
        m_listSource = ListSource{};
        m_listSource.style = &rec;
        m_listSource.paragraph = rec.paragraph;
        m_listSource.character = font;
        m_listSource.hasCharacter = true;
        m_listSource.styleIndex = i;
        m_listSource.strings = m_docStrings;
        m_listSource.fontId = AddFontFromHostRecord(font, false);
        // The style's own colours, as a paragraph's come from its mark run: inherited,
        // automatic and no colour are all none to a list level.
        auto listColour = [](std::uint32_t c) { return c & 0xFF000000u ? 0xFF000000u : c; };
        m_listSource.textColor = listColour(le::U32(rec.host, hs::kColor));
        m_listSource.backgroundColor = listColour(le::U32(rec.host, hs::kBackground));
        BuildNumbering();
      }
      m_borderColor = m_shadingColor = kAutomatic;
      if (le::U16(rec.paragraph, 14) & 0x200) {
        // A non-zero top byte makes the colour automatic: 0x40000000 becomes 0xFF000000, while
        // 0x00112233 stays.
        auto colour = [](std::uint32_t c) { return c & 0xFF000000 ? kAutomatic : c; };
        m_borderColor = rec.borderColor = colour(le::U32(rec.paragraph, 44));
        m_shadingColor = rec.shadingColor = colour(le::U32(rec.paragraph, 48));
      } else {
        rec.borderColor = rec.shadingColor = kAutomatic;
      }
      WriteParagraphProperties(*this, Add(style, kEl_pPr), base);
    } else {
      Add(style, kEl_qFormat);
    }
    const std::u16string face = CharFormatFace(font);
    rec.fontId = face.empty() ? 0 : RegisterFont(face, font[17], font[13]);
    WriteRunProperties(*this, Add(style, kEl_rPr), font, &rec, base);
  }
  m_paragraphStyle = savedParagraph;
  m_characterStyle = savedCharacter;
  tree->Attach(true);
  tree->Release();
}

}  // namespace ql
