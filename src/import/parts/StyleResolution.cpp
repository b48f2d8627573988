// StyleResolution.cpp - references, unique names, inheritance and host style records.
#include "import/parts/StyleResolution.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "frame/Errors.h"
#include "hostdoc/BuiltinStyles.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FontSelection.h"
#include "import/core/HostParagraphFormat.h"
#include "import/core/TextFlow.h"

namespace ql {
namespace {

namespace hs = hoststyle;

// The name counts as reserved when any of the built-in or host tables knows it. The built-in
// lookups answer with a negative number for an unknown name, the host lookup with 0xFFFFFFFF.
bool IsReservedStyleName(const std::u16string& name) {
  return BuiltinStyleId(name) >= 0 || BuiltinStyleByStyleId(name) >= 0 || BuiltinStyleByDisplayName(name) >= 0 ||
         HostStyleId(name) != 0xFFFFFFFFu;
}

// Every numbered candidate tried once stays in the name table, so a later call for the same
// name can start after the last number tried: many styles of one reserved name stay linear.
using SuffixCache = std::unordered_map<std::u16string, std::uint32_t>;

// A name that is not reserved is added as it stands, without a number. A reserved one gets 1, 2, 3
// and so on appended until the result is neither in the name table nor reserved itself, so
// "heading 1" first tries "heading 11".
std::uint32_t UniqueName(CWpxImporter& importer, const std::u16string& name, SuffixCache* cache) {
  Atoms& names = importer.m_styleNameAtoms;
  if (!IsReservedStyleName(name)) return names.Add(name);
  // A name not yet in the cache is entered with 0, so its first candidate is number 1.
  std::uint32_t n = cache ? (*cache)[name] : 0;
  for (;;) {
    ++n;
    std::u16string candidate = name;
    for (char c : std::to_string(n)) candidate.push_back(static_cast<char16_t>(c));
    if (names.Find(candidate) != 0) continue;
    const std::uint32_t id = names.Add(candidate);
    if (IsReservedStyleName(candidate)) continue;
    // Each number up to n has been found in the table or added to it, so the next call for this
    // name may start at n + 1 without missing a free one.
    if (cache) (*cache)[name] = n;
    return id;
  }
}

// Atom ids are 1-based. Id 0 and ids past the table give an empty string. The result refers into
// the table, so copy it before adding to that same table.
const std::u16string& AtomText(const Atoms& atoms, std::uint32_t id) {
  static const std::u16string kEmpty;
  return id >= 1 && id <= atoms.Count() ? atoms.Strings()[id - 1] : kEmpty;
}

// The record a reference atom names: the first with that style id; 0 none.
std::uint32_t Referenced(const CWpxImporter& importer, std::uint32_t referenceId) {
  if (referenceId == 0) return 0;
  // Reference atoms and style-id atoms are separate tables, so the id is translated through its
  // text. An unknown text finds 0, and slot 0 of the index holds 0, which means no style.
  const std::uint32_t id = importer.m_styleIdAtoms.Find(AtomText(importer.m_styleReferenceAtoms, referenceId));
  return id < importer.m_firstStyleOfId.size() ? importer.m_firstStyleOfId[id] : 0;
}

// Maps each style-id atom to the 1-based index of its record. With duplicates the first record
// wins: ids 5, 7, 5 give slot 5 the value 1 and slot 7 the value 2. Run it again after adding
// records or id atoms, as the size is fixed here.
void IndexStyleIds(CWpxImporter& importer) {
  auto& first = importer.m_firstStyleOfId;
  first.assign(std::size_t(importer.m_styleIdAtoms.Count()) + 1, 0);
  for (std::uint32_t i = 0; i < importer.m_styleCount; ++i) {
    const std::uint32_t id = importer.m_styles[i].styleId;
    if (id != 0 && first[id] == 0) first[id] = i + 1;
  }
}

// Puts the base's tokens ahead of the style's own, so a reader going front to back meets the
// ancestors' properties first. The two lists must be different objects.
void Prepend(PropertyTokenList& list, const PropertyTokenList& front) { list.insert(list.begin(), front.begin(), front.end()); }

// The host number a reference stores: the style's own, else the default paragraph style's.
std::uint16_t HostNumberOf(const CWpxImporter& importer, std::uint32_t index) {
  // The index must name a record, since 0 would reach in front of the first one.
  const StyleRecord& s = importer.m_styles[index - 1];
  if (s.hostNumber != 0 || importer.m_defaultParagraphStyle == 0) return static_cast<std::uint16_t>(s.hostNumber);
  return static_cast<std::uint16_t>(importer.m_styles[importer.m_defaultParagraphStyle - 1].hostNumber);
}

// A character style's record keeps only the fields its properties give.
void ApplyRunMask(std::span<std::uint8_t> r, std::uint32_t mask) {
  // An empty mask leaves the record as whole as a full one does. Clearing happens only for a mask
  // in between.
  if (mask == 0 || mask == runmask::kAll) return;
  const std::size_t f = hs::kFont;
  if (!(mask & runmask::kFonts)) {
    r[f + 13] = 1;  // the default charset
    std::fill(r.begin() + f + 17, r.begin() + f + 50, 0);
    std::fill(r.begin() + f + 66, r.begin() + f + 130, 0);
  }
  if (!(mask & runmask::kSize)) le::PutU16(r, f + 0, 0);
  if (!(mask & runmask::kBold)) le::PutU16(r, f + 8, 0);
  if (!(mask & runmask::kItalic)) r[f + 10] = 0;
  if (!(mask & runmask::kUnderline)) r[f + 11] = 0;
  if (!(mask & runmask::kStrike)) r[f + 12] = 0;
  if (!(mask & runmask::kPosition)) le::PutU16(r, hs::kPosition, 0);
  if (!(mask & runmask::kColor)) le::PutU32(r, hs::kColor, 0);
  if (!(mask & runmask::kShading)) le::PutU32(r, hs::kBackground, 0);
  if (!(mask & runmask::kLanguage)) le::PutU16(r, hs::kLanguage, 0);
  // Three properties share this byte: vertical alignment has the low four bits, capitals bits 4 to
  // 6 and the note mark bit 7. Each mask clears one share only, so 0x92 without kCaps becomes
  // 0x82.
  if (!(mask & runmask::kVertAlign)) r[hs::kCharFlags] &= 0xF0;
  if (!(mask & runmask::kCaps)) r[hs::kCharFlags] &= 0x8F;
  if (!(mask & runmask::kSpacing)) le::PutU16(r, hs::kSpacing, 0);
  // The neutral scale is 100, not 0 as for the other numbers.
  if (!(mask & runmask::kScale)) le::PutU16(r, hs::kScale, 100);
  if (!(mask & runmask::kNoteMark)) r[hs::kCharFlags] &= 0x7F;
}

// The host paragraph format's tab stops (bytes 52-107) in the record's packed form.
void PackTabs(std::span<std::uint8_t> r, const StoryParaFormat& p) {
  // Each host stop has four bytes: the leader in the low nibble of the first, then the kind and a
  // two-byte position. Stop 2 is at bytes 60 to 63. The leaders go two to a byte and are merged
  // with an OR, so their bytes must start clear.
  for (std::size_t k = 0; k < hs::kTabCount; ++k) {
    r[hs::PackedTabAt(k)] = p[52 + 4 * k + 1];
    r[hs::PackedTabAt(k) + 1] = p[52 + 4 * k + 2];
    r[hs::PackedTabAt(k) + 2] = p[52 + 4 * k + 3];
    r[hs::LeaderByteAt(k)] |= static_cast<std::uint8_t>((p[52 + 4 * k] & 0xF) << hs::LeaderShift(k));
  }
}

// The record of one host style, built through the body's own format builders.
void AppendHostRecord(CWpxImporter& importer, std::uint32_t index, std::vector<std::uint8_t>& out) {
  StyleRecord& style = importer.m_styles[index - 1];
  const bool character = style.type == StyleRecord::kCharacter;
  if (character) importer.m_stateFlags |= kBuildingCharacterStyle;
  // The format builders work on the importer's current formats, so the style's are copied there
  // first. ResetParagraphState below ends this borrowing.
  importer.m_paragraphFormat = style.paragraphFormat;
  importer.m_characterFormat = style.characterFormat;
  if (importer.m_paragraphFormat.numId != 0) ApplyNumberingToParagraph(importer, true);
  ResetHostParagraph(importer);
  BuildHostParagraphFormat(importer);
  SelectFontForChar(importer, u'\x01');
  StoryCharFormat font{};
  CharacterRun run;
  BuildHostRun(importer, font, run);
  // Copied before the reset, because the record is filled from it afterwards.
  const StoryParaFormat paragraph = importer.m_hostParagraph;
  ResetParagraphState(importer);

  std::u16string name = AtomText(importer.m_styleNameAtoms, style.name);
  if (name.size() > hs::kMaxNameLength) name.resize(hs::kMaxNameLength);
  // Counts the terminating zero: "Normal" takes (6 + 1) * 2 = 14 bytes. Only the record's copy of
  // a long name is cut, the atom keeps all of it.
  const std::size_t nameBytes = (name.size() + 1) * 2;
  const std::size_t at = out.size();
  // The new bytes are zero, which supplies the name's terminator and the value of each field not
  // written below. Growing can move the buffer, so the span is made only after it.
  out.resize(at + hs::kHeadSize + nameBytes, 0);
  const std::span<std::uint8_t> r(out.data() + at, hs::kHeadSize + nameBytes);
  le::PutU32(r, hs::kSize, static_cast<std::uint32_t>(hs::kHeadSize + nameBytes));
  le::PutU16(r, hs::kKind, character ? hs::kCharacterKind : hs::kParagraphKind);
  if (style.builtin >= 0 && style.builtin < static_cast<std::int32_t>(kBuiltinStyleCount)) {
    le::PutU16(r, hs::kBuiltinMarker, hs::kHasBuiltin);
    le::PutU16(r, hs::kBuiltin, static_cast<std::uint16_t>(style.builtin));
  }
  if (style.basedOn != 0) le::PutU16(r, hs::kBasedOn, HostNumberOf(importer, style.basedOn));
  // The field stays 0 when the next style is the style itself. The host numbers are compared as
  // well, because a next style without a host record takes the default paragraph style's number,
  // which may be this style's own.
  if (!character && style.next != 0 && style.next != index) {
    const std::uint16_t next = HostNumberOf(importer, style.next);
    if (next != style.hostNumber) le::PutU16(r, hs::kNext, next);
  }
  std::copy(font.begin(), font.end(), r.begin() + hs::kFont);
  le::PutU16(r, hs::kPosition, le::U16(run.tail, CharacterRun::kPosition));
  le::PutU32(r, hs::kColor, run.Colour());
  le::PutU32(r, hs::kBackground, run.Highlight());
  std::copy_n(paragraph.begin(), hs::kParagraphHeadSize, r.begin() + hs::kParagraphHead);
  std::copy_n(paragraph.begin() + hs::kParagraphHeadSize, hs::kParagraphMiddleSize, r.begin() + hs::kParagraphMiddle);
  PackTabs(r, paragraph);
  le::PutU16(r, hs::kNameBytes, static_cast<std::uint16_t>(nameBytes));
  r[hs::kCharFlags] = run.tail[CharacterRun::kExt + 17];
  r[hs::kCharByte0] = font[0];
  le::PutU16(r, hs::kLanguage, le::U16(run.tail, CharacterRun::kExt + 4));
  le::PutU16(r, hs::kScale, le::U16(run.tail, CharacterRun::kExt + 13));
  le::PutU16(r, hs::kSpacing, le::U16(run.tail, CharacterRun::kExt + 15));
  if (character) {
    std::uint32_t mask = style.runMask;
    // The note reference style always marks its text as a note reference.
    if (style.builtin == 38) {
      // The bit has to be in the mask too, or ApplyRunMask would clear the flag set here. It also
      // turns an empty mask into 0x4000, so the fields the style does not give are cleared instead
      // of all being kept.
      mask |= runmask::kNoteMark;
      r[hs::kCharFlags] |= 0x80;
    }
    le::PutU32(r, hs::kRunMask, mask);
    // Must come after the field writes above, since it clears what they have filled in.
    ApplyRunMask(r, mask);
    importer.m_stateFlags &= ~kBuildingCharacterStyle;
  }
  for (std::size_t i = 0; i < name.size(); ++i) le::PutU16(r, hs::kHeadSize + 2 * i, name[i]);
  // An offset rather than a pointer, because later records can move the buffer.
  // TransferTabsToStyle finds the record by it.
  style.hostRecordOffset = static_cast<std::uint32_t>(at);
}

}  // namespace

std::uint32_t MakeUniqueStyleName(CWpxImporter& importer, const std::u16string& name) {
  return UniqueName(importer, name, nullptr);
}

bool ResolveStyleInheritance(CWpxImporter& importer, std::uint32_t index) {
  auto& styles = importer.m_styles;
  StyleRecord& first = styles[index - 1];
  if (first.flags & StyleRecord::kResolving) return false;
  // A style without a base needs no kResolved flag to count as finished. For one with a base the
  // flag matters: a second pass would prepend the ancestors' tokens again.
  if ((first.flags & StyleRecord::kResolved) || first.basedOn == 0) return true;
  // The chain goes down to the first ancestor that is resolved or has no base; a base that is
  // being resolved closes a cycle, and the ancestor at the depth limit is cut like one.
  std::vector<std::uint32_t> chain{index};
  first.flags |= StyleRecord::kResolving;
  for (;;) {
    StyleRecord& current = styles[chain.back() - 1];
    StyleRecord& base = styles[current.basedOn - 1];
    // The cut takes the base from the last style of the chain. If A is based on B and B on A,
    // resolving A gives the chain A, B, then B loses its base and A still inherits from B. At the
    // limit the chain holds the style and 100 ancestors, and the hundredth ancestor loses its
    // base.
    if ((base.flags & StyleRecord::kResolving) || chain.size() > kMaxStyleAncestors) {
      current.basedOn = 0;
      break;
    }
    // Only a base that has a base itself is pushed, so basedOn - 1 above never starts from 0.
    if ((base.flags & StyleRecord::kResolved) || base.basedOn == 0) break;
    base.flags |= StyleRecord::kResolving;
    chain.push_back(current.basedOn);
  }
  // Runs from the oldest ancestor back to the style, so each base is complete before it is copied.
  // For C based on B based on A, B takes A's tokens first and C then gets the order A, B, C.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    StyleRecord& style = styles[*it - 1];
    if (style.basedOn != 0) {
      const StyleRecord& base = styles[style.basedOn - 1];
      Prepend(style.paragraphTokens, base.paragraphTokens);
      Prepend(style.runTokens, base.runTokens);
      style.runMask |= base.runMask;
      style.runMask2 |= base.runMask2;
      style.flags |= StyleRecord::kResolved;
    }
    style.flags &= ~StyleRecord::kResolving;
  }
  return true;
}

void EndStylesElement(CWpxImporter& importer) {
  auto& styles = importer.m_styles;
  importer.m_styleCount = static_cast<std::uint32_t>(styles.size());
  if (importer.m_styleCount != 0) {
    // The spare record lies past m_styleCount, so loops must go by the count and not by the size
    // of the list.
    styles.emplace_back();  // the reserve for CreateNormalStyle
  } else {
    CreateNormalStyle(importer);
  }
  IndexStyleIds(importer);
  SuffixCache suffixes;
  for (std::uint32_t i = 1; i <= importer.m_styleCount; ++i) {
    StyleRecord& style = styles[i - 1];
    // A base counts only when it exists, is another record and has the same type, which must be
    // character, paragraph or table. Otherwise basedOn stays 0 and the style is a root.
    if (const std::uint32_t b = Referenced(importer, style.basedOnId);
        b != 0 && b != i && (style.type == 0 || style.type == 2 || style.type == 3) && styles[b - 1].type == style.type)
      style.basedOn = b;
    style.next = Referenced(importer, style.nextId);
    if (const std::uint32_t l = Referenced(importer, style.linkId); l != i) style.link = l;
    if (style.name == 0 && !(style.flags & StyleRecord::kRename)) {
      // A style without w:name takes its style id as its name.
      const std::u16string& id = AtomText(importer.m_styleIdAtoms, style.styleId);
      style.name = UniqueName(importer, id.empty() ? u"s" : id, &suffixes);
    }
    if (style.flags & StyleRecord::kRename) {
      if (style.name == 0) style.name = importer.m_styleNameAtoms.Add(u"s");
      // A copy, because UniqueName adds to the table this text comes from.
      const std::u16string name = AtomText(importer.m_styleNameAtoms, style.name);
      style.name = UniqueName(importer, name, &suffixes);
    }
  }
  // A second pass, because a base may stand later in the list and its own references must be
  // resolved first. No style is left marked as resolving between calls, so the result needs no
  // check.
  for (std::uint32_t i = 1; i <= importer.m_styleCount; ++i) {
    ResolveStyleInheritance(importer, i);
    StyleRecord& style = styles[i - 1];
    // The formats are built from the token lists only after inheritance, so they include what the
    // ancestors give. Styles inherit tokens from each other, not finished formats.
    if (style.type != StyleRecord::kCharacter) ApplyParagraphProperties(style.paragraphFormat, style.paragraphTokens);
    ApplyRunProperties(style.characterFormat, style.runTokens, true);
  }
}

void CreateNormalStyle(CWpxImporter& importer) {
  auto& styles = importer.m_styles;
  // Uses the spare record that EndStylesElement leaves. An empty list gets its first record, and a
  // filled list without a spare is an internal error, since growing it could move the records.
  if (importer.m_styleCount < styles.size()) {
    styles[importer.m_styleCount] = StyleRecord{};
  } else if (styles.empty()) {
    styles.emplace_back();
  } else {
    ThrowInternalError();
  }
  const std::uint32_t index = ++importer.m_styleCount;
  StyleRecord& style = styles[index - 1];
  style.type = StyleRecord::kParagraph;
  style.flags = StyleRecord::kHostStyle;
  style.styleId = importer.m_styleIdAtoms.Add(u"Normal");
  std::u16string name = u"Normal";
  // Tries "Normal", then "Normal1", "Normal2" and so on until the name is not in the table. Unlike
  // UniqueName it does not ask whether the name is reserved.
  for (std::uint32_t n = 1; importer.m_styleNameAtoms.Find(name) != 0; ++n) {
    name = u"Normal";
    for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
  }
  style.name = importer.m_styleNameAtoms.Add(name);
  importer.m_defaultParagraphStyle = index;
  // The added id atom may lie past the end of the old index. If an earlier record has the id
  // "Normal" too, lookups keep finding that one.
  IndexStyleIds(importer);
}

void FinishStyles(CWpxImporter& importer) {
  auto& styles = importer.m_styles;
  // The default has to be settled before the numbering, because a style created here needs a host
  // number and a record as well.
  if (importer.m_defaultParagraphStyle == 0) importer.m_defaultParagraphStyle = importer.m_normalStyle;
  if (importer.m_defaultParagraphStyle == 0) CreateNormalStyle(importer);
  std::uint32_t hostCount = 0;
  // All numbers are given before the first record is written, since a based-on or next reference
  // may point to a later style. They count from 1 in list order, the order in which the records
  // are appended.
  for (std::uint32_t i = 0; i < importer.m_styleCount; ++i)
    if (styles[i].flags & StyleRecord::kHostStyle) styles[i].hostNumber = ++hostCount;
  if (hostCount > kMaxHostStyles) ThrowInternalError();
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t i = 1; i <= importer.m_styleCount; ++i) {
    StyleRecord& style = styles[i - 1];
    if (!(style.flags & StyleRecord::kHostStyle)) {
      // References to table, numbering and other styles land on the default paragraph style.
      if (style.hostNumber == 0) style.hostNumber = HostNumberOf(importer, importer.m_defaultParagraphStyle);
      continue;
    }
    AppendHostRecord(importer, i, bytes);
  }
  // Building the records ran the font selection for each style, so what follows starts from a
  // fresh one.
  importer.m_fontSelection = FontSelection{};
  importer.m_styleRecords.Assign(bytes.data(), bytes.size());
  importer.m_styleRecordCount = static_cast<std::uint16_t>(hostCount);
  importer.m_docData->SetStyleRecords(importer.m_styleRecordCount, importer.m_styleRecords);
  importer.m_docData->SetAtoms(importer.m_styleNames);
}

void DropStyleData(CWpxImporter& importer) {
  importer.m_stateFlags |= kStylesUnavailable;
  importer.m_styles.clear();
  // With a count of 0, ApplyStyleByIndex and TransferTabsToStyle refuse every index, and the empty
  // id index makes FindStyleByName give 0.
  importer.m_styleCount = importer.m_acceptedStyles = 0;
  importer.m_defaultParagraphStyle = importer.m_normalStyle = 0;
  importer.m_defaultCharacterStyle = importer.m_defaultParagraphFontStyle = 0;
  importer.m_builtinSlots.clear();
  importer.m_hostNameSlots.fill(0);
  importer.m_firstStyleOfId.clear();
  importer.m_styleNameAtoms = Atoms{};
  importer.m_styleIdAtoms = Atoms{};
  importer.m_styleReferenceAtoms = Atoms{};
  importer.m_propertyTokens.clear();
  importer.m_styleRecords.Clear();
  importer.m_styleRecordCount = 0;
  importer.m_styleNames = Atoms{};
  // The document record is given the emptied data too, so that it does not keep records or names
  // set earlier.
  importer.m_docData->SetStyleRecords(0, importer.m_styleRecords);
  importer.m_docData->SetAtoms(importer.m_styleNames);
  importer.m_defaultParagraphFormat.style = 0;
  importer.m_defaultCharacterFormat.style = 0;
}

std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view styleId) {
  if (styleId.empty()) return 0;
  const std::uint32_t id = importer.m_styleIdAtoms.Find(std::u16string(styleId));
  // An id atom added after the last IndexStyleIds lies past the end of the index and counts as not
  // found.
  return id != 0 && id < importer.m_firstStyleOfId.size() ? importer.m_firstStyleOfId[id] : 0;
}

bool ApplyStyleByIndex(CWpxImporter& importer, std::uint32_t index) {
  if (index == 0 || index > importer.m_styleCount) return false;
  const StyleRecord& style = importer.m_styles[index - 1];
  // Set before the type check, so a character or numbering style changes it although the result is
  // false. An index that names no style leaves the old value.
  importer.m_paragraphBuiltinIndex = style.builtin;
  if (style.type != StyleRecord::kParagraph && style.type != StyleRecord::kTable) return false;
  importer.m_paragraphFormat = style.paragraphFormat;
  importer.m_characterFormat = style.characterFormat;
  return true;
}

void TransferTabsToStyle(CWpxImporter& importer, std::uint32_t index, const HostTabStops& stops, std::size_t count) {
  if (index == 0 || index > importer.m_styleCount) return;
  const StyleRecord& style = importer.m_styles[index - 1];
  // A style without a host record keeps offset 0, which would lead to the first style's record.
  if (!(style.flags & StyleRecord::kHostStyle)) return;
  CSharedBuffer& records = importer.m_styleRecords;
  // The offset is compared first, so the subtraction cannot wrap around. The whole head must fit,
  // as the span below covers it.
  if (style.hostRecordOffset > records.Size() || records.Size() - style.hostRecordOffset < hs::kHeadSize) return;
  // The document record and every nested one share these bytes, so all of them see the stops.
  const std::span<std::uint8_t> r(records.Data() + style.hostRecordOffset, hs::kHeadSize);
  // Writes every slot whatever the count is, so stops must be filled up to kTabCount and the
  // unused ones replace old stops.
  for (std::size_t k = 0; k < hs::kTabCount; ++k) {
    r[hs::PackedTabAt(k)] = stops[k].kind;
    le::PutU16(r, hs::PackedTabAt(k) + 1, stops[k].position);
  }
  // Seven bytes hold two leaders each. They are cleared first because the OR below would mix old
  // and new: an old 2 and a new 1 would give 3. Slots from count on keep leader 0.
  std::fill_n(r.begin() + hs::kTabLeaders, 7, 0);
  for (std::size_t k = 0; k < count && k < hs::kTabCount; ++k)
    r[hs::LeaderByteAt(k)] |= static_cast<std::uint8_t>((stops[k].leader & 0xF) << hs::LeaderShift(k));
}

}  // namespace ql
