// StyleNames.cpp - host style records read into the exporter's style records: reserved host
// names, built-in claims the host records carry, the default paragraph style, and the
// numbered names that keep names and styleIds unique.
#include "export/core/StyleNames.h"

#include "frame/Errors.h"
#include "frame/NumberFormatting.h"
#include "hostdoc/BuiltinStyles.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"

namespace ql {
namespace {

namespace hs = hoststyle;

// Turns the host's style section into one export record per host style and holds the naming rules
// applied to those records afterwards. ReadHostStyles runs first: it enters each name in the root
// exporter's name table, then settles built-in indices, the default style and a tenth TOC level.
// ClassifyStyleName and MakeStyleNameUnique then work on the filled records and on the root's two
// string tables. String ids and style indices count from 1 with 0 for none, while the record
// arguments of those two functions count from 0.
constexpr std::uint32_t kNoHostId = 0xFFFFFFFFu;
constexpr std::uint32_t kTocLevel9 = 9, kTocLevel10 = 10;

// The built-in index the reserved host name id stands for; -1 none.
std::int32_t ReservedSti(std::int32_t hostId) {
  if (hostId < 0 || hostId >= static_cast<std::int32_t>(kHostStyleNameCount)) return -1;
  return kHostStyleNames[hostId].builtinIndex;
}

const std::u16string& Text(const Atoms& atoms, std::uint32_t id) {
  static const std::u16string kEmpty;
  return id >= 1 && id <= atoms.Count() ? atoms.Strings()[id - 1] : kEmpty;
}

}  // namespace

std::u16string HostStyleName(std::span<const std::uint8_t> record) {
  std::u16string name;
  // A record no longer than its head gives an empty name, and an odd last byte is ignored.
  for (std::size_t at = hs::kHeadSize; at + 1 < record.size(); at += 2) {
    const char16_t c = le::U16(record, at);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

const std::u16string& StyleNameText(const CWpxExporter& exporter, std::uint32_t nameId) {
  return Text(exporter.m_root->m_styleNames, nameId);
}

const std::u16string& StyleIdText(const CWpxExporter& exporter, std::uint32_t styleIdId) {
  return Text(exporter.m_root->m_styleIds, styleIdId);
}

void ReadHostStyles(CWpxExporter& ex, std::span<const std::uint8_t> styles, std::uint32_t count) {
  ex.m_styles.clear();
  ex.m_hostIndexMap.clear();
  ex.m_defaultStyle = ex.m_normalStyle = ex.m_fnTextStyle = ex.m_fnNumberStyle = 0;
  if (count == 0) return;
  CWpxExporter& root = *ex.m_root;
  // Both root tables begin alike, so that the styleId table can start as a copy.
  if (&root == &ex) root.m_styleNames.Reset();
  ex.m_defaultStyle = 1;
  std::vector<std::uint32_t> map(kBuiltinStyleCount, 0);
  ex.m_hostIndexMap.resize(count + 1);
  for (std::uint32_t k = 0; k <= count; ++k) ex.m_hostIndexMap[k] = k;
  ex.m_styles.resize(count);

  std::size_t at = 0;
  bool claimsStopped = false;
  std::uint32_t fixedDefault = 0, candidate = 0, tocLevel9 = 0, tocLevel10 = 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    ExportStyleRecord& r = ex.m_styles[i - 1];
    if (at + hs::kHeadSize > styles.size()) ThrowInternalError();
    const std::uint32_t size = le::U32(styles, at);
    const std::uint32_t nameBytes = le::U16(styles, at + hs::kNameBytes);
    // The check above keeps styles.size() - at from wrapping, and since size covers at least the
    // head, at moves forward on each turn.
    if (size < hs::kHeadSize + nameBytes || size > styles.size() - at) ThrowInternalError();
    // A view, not a copy: the style section must outlive the records, as the styles part reads
    // kind, base and formats from it later.
    r.host = styles.subspan(at, size);
    at += size;
    const std::u16string name = HostStyleName(r.host.first(hs::kHeadSize + nameBytes));

    // 1-2: reserved host names.
    const std::uint32_t hostId = HostStyleId(name);
    r.hostStyleId = hostId == kNoHostId ? -1 : static_cast<std::int32_t>(hostId);
    // Host ids 1 to 8 map to built-ins 19 to 26, so id 3 gives 21, and id 9 goes on to 27. Id 0
    // only notes the normal style; id 10 gets no index here and waits for the end of the reading.
    std::int32_t reserved = -1;
    if (hostId == 0) ex.m_normalStyle = i;
    else if (hostId >= 1 && hostId <= 8) reserved = static_cast<std::int32_t>(18 + hostId);
    else if (hostId == kTocLevel9) {
      reserved = 27;
      if (tocLevel9 == 0) tocLevel9 = i;
    } else if (hostId == kTocLevel10) {
      if (tocLevel10 == 0) tocLevel10 = i;
    } else if (hostId == 11) reserved = 266;
    else if (hostId == 12) reserved = 38, ex.m_fnNumberStyle = i;
    else if (hostId == 13) reserved = 29, ex.m_fnTextStyle = i;
    if (reserved >= 0) {
      if (const std::uint32_t holder = map[reserved]; holder != 0) ex.m_styles[holder - 1].SetSti(-1);
      r.SetSti(reserved);
      map[reserved] = i;
    }
    // 3: the name is its first styleId too.
    r.nameId = r.styleIdId = root.m_styleNames.Add(name);

    // 4: the built-in the name stands for.
    std::int32_t named = -1;
    std::uint32_t namedType = 0;
    // Once a carried claim has fixed the default style, names are no longer looked up, and later
    // claims go unchecked against them.
    if (fixedDefault == 0) {
      named = reserved >= 0 ? reserved : BuiltinStyleId(name);
      if (named < 0) named = BuiltinStyleByDisplayName(name);
      if (named >= 0) {
        namedType = kBuiltinStyles[named].kind;
        if (named == 0 && candidate == 0) candidate = i;
      }
    }
    // 5: the built-in index the host record carries.
    const std::uint16_t marker = le::U16(r.host, hs::kBuiltinMarker);
    const std::uint32_t k = le::U16(r.host, hs::kBuiltin);
    if (claimsStopped || (marker & hs::kHasBuiltin) != hs::kHasBuiltin || k >= kBuiltinStyleCount) continue;
    const std::uint32_t other = map[k];
    if (other == 0 || other == i) {
      map[k] = i;
      if (named >= 0) {
        // A name that stands for one built-in and a carried index for another, say 2 against 5,
        // ends the reading of carried claims for all later records too.
        if (named != static_cast<std::int32_t>(k)) {
          claimsStopped = true;
          continue;
        }
        if (namedType == 0 || namedType > 2) {
          if (k == 0) claimsStopped = true;
          continue;
        }
      }
      if (k == 0) {
        if (namedType >= 2) {
          claimsStopped = true;
          continue;
        }
        fixedDefault = i;
      }
      r.SetSti(static_cast<std::int32_t>(k));
      continue;
    }
    // Another record holds k. If only the new one has a reserved host name, the holder loses its
    // index; if only the holder has one, nothing changes; if both or neither have, later carried
    // claims are ignored.
    ExportStyleRecord& o = ex.m_styles[other - 1];
    const bool oReserved = o.hostStyleId >= 0, rReserved = r.hostStyleId >= 0;
    if (oReserved && rReserved) claimsStopped = true;
    else if (rReserved) o.SetSti(-1);
    else if (!oReserved) claimsStopped = true;
  }

  // 3: the default paragraph style.
  ex.m_defaultStyle = fixedDefault ? fixedDefault : candidate ? candidate : 1;
  // A carried claim to index 0 wins over the first style whose name stands for it, and record 1 is
  // the last resort.
  ex.m_styles[ex.m_defaultStyle - 1].SetSti(0);

  // 4: a tenth TOC level joins the ninth, or becomes it.
  if (tocLevel10 != 0) {
    if (tocLevel9 != 0) {
      // References to the tenth level now lead to the ninth, while the merged record keeps its
      // place so that the other indices stay valid.
      ex.m_hostIndexMap[tocLevel10] = tocLevel9;
      ex.m_styles[tocLevel10 - 1].mergedInto = tocLevel9;
    } else {
      ExportStyleRecord& r = ex.m_styles[tocLevel10 - 1];
      r.hostStyleId = static_cast<std::int32_t>(kTocLevel9);
      r.SetSti(27);
      r.nameId = r.styleIdId = root.m_styleNames.Add(u"TOC_Level9");
    }
  }
}

std::uint32_t ClassifyStyleName(const CWpxExporter& ex, std::uint32_t record, const std::vector<std::uint32_t>& map,
                                std::int32_t* sti) {
  const ExportStyleRecord& r = ex.m_styles[record];
  *sti = -1;
  if (const std::int32_t s = ReservedSti(r.hostStyleId); s >= 0) {
    *sti = s;
    return 5;
  }
  if (r.sti >= 0 && r.sti < static_cast<std::int32_t>(kBuiltinStyleCount)) {
    // An index already held by a record with claim 4 or 5 does not count again; the record is then
    // judged by its texts, which can give at most 3.
    const std::uint32_t holder = map.empty() ? 0 : map[r.sti];
    if (holder == 0 || ex.m_styles[holder - 1].claim < 4) {
      *sti = r.sti;
      return 4;
    }
  }
  if (const std::int32_t s = BuiltinStyleId(StyleNameText(ex, r.nameId)); s >= 0) return *sti = s, 3;
  if (const std::int32_t s = BuiltinStyleByStyleId(StyleIdText(ex, r.styleIdId)); s >= 0) return *sti = s, 2;
  if (const std::int32_t s = BuiltinStyleByDisplayName(StyleNameText(ex, r.nameId)); s >= 0) return *sti = s, 1;
  return 0;
}

void MakeStyleNameUnique(CWpxExporter& ex, std::uint32_t record) {
  CWpxExporter& root = *ex.m_root;
  ExportStyleRecord& r = ex.m_styles[record];
  // Copies, since r's ids change on each turn while the numbering has to start from the original
  // texts.
  const std::u16string name = StyleNameText(ex, r.nameId), styleId = StyleIdText(ex, r.styleIdId);
  std::u16string candidateName = name, candidateId = styleId;
  for (std::uint32_t n = 0;;) {
    const std::uint32_t names = root.m_styleNames.Count(), ids = root.m_styleIds.Count();
    r.nameId = root.m_styleNames.Add(candidateName);
    r.styleIdId = root.m_styleIds.Add(candidateId);
    // A rising count shows that the string was new, and both must be. The record's own texts are
    // normally in the tables already, so the first turn fails and numbering starts.
    const bool fresh = root.m_styleNames.Count() > names && root.m_styleIds.Count() > ids;
    if (fresh && BuiltinStyleId(candidateName) < 0 && BuiltinStyleByStyleId(candidateId) < 0) break;
    n = AppendNumberedName(name, &candidateName, n + 1) - 1;
    AppendNumberedName(styleId, &candidateId, n);
  }
  // A numbered style is a custom one, and claim 0 lets any later claimant outrank it.
  r.sti = -1;
  r.flags &= ~(ExportStyleRecord::kTocLevel | ExportStyleRecord::kTocHeading);
  r.claim = 0;
}

std::uint32_t FindStyleByNameId(const CWpxExporter& ex, std::uint32_t nameId) {
  for (std::size_t i = 0; i < ex.m_styles.size(); ++i)
    if (ex.m_styles[i].mergedInto == 0 && ex.m_styles[i].nameId == nameId) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

std::uint32_t FindStyleByStyleId(const CWpxExporter& ex, std::uint32_t styleIdId) {
  for (std::size_t i = 0; i < ex.m_styles.size(); ++i)
    if (ex.m_styles[i].mergedInto == 0 && ex.m_styles[i].styleIdId == styleIdId)
      return static_cast<std::uint32_t>(i + 1);
  return 0;
}

void SplitTabFields(std::u16string_view text, std::vector<std::u16string>* out) {
  out->clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\t') {
      out->emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  // A TAB at the very end opens no field of its own; only the padding may supply one. So a, TAB,
  // TAB, b gives a, empty, b, empty.
  if (start < text.size()) out->emplace_back(text.substr(start));
  while (out->size() < 4) out->emplace_back();
}

}  // namespace ql
