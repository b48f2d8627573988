// StylesPart.cpp - the styles part's handlers: defaults, style records, their properties.
#include "import/parts/StylesPart.h"

#include <algorithm>
#include <string_view>

#include "frame/Errors.h"
#include "hostdoc/BuiltinStyles.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ParagraphProperties.h"
#include "import/core/PropertyListReaders.h"
#include "import/core/RunProperties.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/StyleResolution.h"
#include "package/PackageInput.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Walks w:styles through a chain of pushed handlers, turning w:docDefaults into the importer's
// default formats and each accepted w:style into a record at the end of m_styles. ReadStylesPart
// prepares the flags and built-in slots, ParseStyles runs the walk, and FinishStyles follows only
// when at least one style was read; otherwise the style data are dropped. A handler pushed for an
// element is paired with an end handler that stores what was collected and restores the one
// before. Styles are numbered from 1 in the slots kept on the importer, so 0 means no style.
constexpr std::size_t kStylesSlot = 4;

// w:tblStylePr types in name order, with the bit each sets in the condition masks.
constexpr std::u16string_view kConditionNames[StyleRecord::kConditions] = {
    u"band1Horz"sv, u"band1Vert"sv, u"band2Horz"sv, u"band2Vert"sv, u"firstCol"sv, u"firstRow"sv, u"lastCol"sv,
    u"lastRow"sv,   u"neCell"sv,    u"nwCell"sv,    u"seCell"sv,    u"swCell"sv,   u"wholeTable"sv};
// Runs parallel to kConditionNames, so the two tables must be changed together: firstRow is entry
// 5 in both and sets 0x800.
constexpr std::uint32_t kConditionBits[StyleRecord::kConditions] = {0x20,  0x80, 0x10, 0x40, 0x200, 0x800, 0x100,
                                                                    0x400, 0x8,  0x4,  0x2,  0x1,   0x1000};

// The built-in kind a style type needs: paragraph 1, character 2, table 3, numbering 4.
constexpr std::uint32_t KindOfType(std::int32_t type) {
  switch (type) {
    case StyleRecord::kParagraph: return 1;
    case StyleRecord::kCharacter: return 2;
    case StyleRecord::kTable: return 3;
    case StyleRecord::kNumbering: return 4;
    default: return 0;
  }
}

// The host style name a built-in index is renamed to, as its host id; 0xFFFFFFFF none.
std::uint32_t HostNameOfBuiltin(std::int32_t builtin) {
  // The range shifts down by 18: built-in 19 gives host id 1 and built-in 27 gives 9.
  if (builtin >= 19 && builtin <= 27) return static_cast<std::uint32_t>(builtin - 18);
  switch (builtin) {
    case 29: return 13;
    case 38: return 12;
    case 266: return 11;
    default: return 0xFFFFFFFFu;
  }
}

// The style being read is the last record. The reference holds only until m_styles grows or
// shrinks, so it is fetched afresh in each handler.
StyleRecord& Current(CWpxImporter& importer) { return importer.m_styles.back(); }
// The size serves as the one-based number of the style being read, which is why slot users
// subtract 1 to index m_styles.
std::uint32_t CurrentIndex(CWpxImporter& importer) { return static_cast<std::uint32_t>(importer.m_styles.size()); }

bool IsOff(std::u16string_view v) { return v == u"0"sv || v == u"false"sv || v == u"off"sv; }

// The element's "val" in a WordprocessingML namespace.
bool FindWordVal(CWpxImporter& importer) {
  // The search goes on from the cursor's position, so a val in a foreign namespace is passed over
  // and the next one tried. On success the cursor stays on the match, where the callers read the
  // value.
  while (FindAttribute(importer, kAttr_val))
    if (IsWNamespace(Cursor(importer).currentNamespaceIndex)) return true;
  return false;
}

// Copies the collected list into the slot at its length and empties the importer's list,
// which keeps its capacity: a list moved out made the next one grow again from nothing.
void TakeList(CWpxImporter& importer, PropertyTokenList& slot) {
  slot.assign(importer.m_propertyTokens.begin(), importer.m_propertyTokens.end());
  importer.m_propertyTokens.clear();
}

// The default case stands for w:tcPr: ListReaderOf has already turned away everything but the five
// property elements.
PropertyTokenList& OwnList(StyleRecord& style, std::int32_t local) {
  switch (local) {
    case kEl_pPr: return style.paragraphTokens;
    case kEl_rPr: return style.runTokens;
    case kEl_tblPr: return style.tableTokens;
    case kEl_trPr: return style.rowTokens;
    default: return style.cellTokens;
  }
}

// Here the default case stands for w:rPr, again because BeginList lets only the five property
// elements through.
std::size_t ListKindOf(std::int32_t local) {
  switch (local) {
    case kEl_tblPr: return StyleRecord::kTableList;
    case kEl_trPr: return StyleRecord::kRowList;
    case kEl_tcPr: return StyleRecord::kCellList;
    case kEl_pPr: return StyleRecord::kParagraphList;
    default: return StyleRecord::kRunList;
  }
}

// Besides picking the reader, this is the filter for both callers of BeginList: a null result
// means no handler is pushed.
ChildHandler ListReaderOf(std::int32_t local) {
  switch (local) {
    case kEl_pPr: return ParagraphPropertiesChildHandler;
    case kEl_rPr: return RunPropertiesChildHandler;
    case kEl_tblPr: return TablePropertiesChildHandler;
    case kEl_trPr: return RowPropertiesChildHandler;
    case kEl_tcPr: return CellPropertiesChildHandler;
    default: return nullptr;
  }
}

void EndOwnList(CWpxImporter& importer) {
  // At the end of the element it is still the top of the walk, so its name selects the list. The
  // slot is overwritten, so a second w:pPr in one style replaces the first.
  TakeList(importer, OwnList(Current(importer), WalkState(importer).Top().localIndex));
  RestoreHandler(importer);
}

void EndConditionList(CWpxImporter& importer) {
  StyleRecord& style = Current(importer);
  const std::size_t kind = ListKindOf(WalkState(importer).Top().localIndex);
  // Not negative here, since ReadConditionElement sets it before pushing the handler that leads to
  // this one.
  const auto condition = static_cast<std::size_t>(style.currentCondition);
  if (!importer.m_propertyTokens.empty()) {
    // A mask bit records that a list of this kind has content for the condition, so an empty
    // property element sets none.
    const std::uint32_t bit = kConditionBits[condition];
    style.conditionMasks[kind] |= bit;
    // Relies on the numeric order of the list kinds: only those up to kCellList count towards the
    // union.
    if (kind <= StyleRecord::kCellList) style.conditionUnion |= bit;
  }
  // An empty list over a row never written leaves it unwritten: it reads empty either way.
  if (!importer.m_propertyTokens.empty() || style.conditionTokens.HasRow(kind))
    TakeList(importer, style.conditionTokens[kind][condition]);
  RestoreHandler(importer);
}

// Starts collecting a property element; false when it is none of the five.
bool BeginList(CWpxImporter& importer, EndHandler end) {
  const ChildHandler reader = ListReaderOf(WalkState(importer).Top().localIndex);
  if (!reader) return false;
  // One token list is shared by all property elements, so leftovers must go before the reader
  // starts or they would be stored as part of this element.
  importer.m_propertyTokens.clear();
  PushHandler(importer, reader, end);
  return true;
}

void ConditionChildHandler(CWpxImporter& importer) {
  // The namespace is checked here because ListReaderOf looks at the local name alone. The result
  // can be ignored: for other elements nothing was pushed.
  if (IsWNamespace(WalkState(importer).Top().namespaceIndex)) BeginList(importer, EndConditionList);
}

void EndCondition(CWpxImporter& importer) {
  Current(importer).currentCondition = -1;
  RestoreHandler(importer);
}

void ReadConditionElement(CWpxImporter& importer) {
  // The type attribute must be in the element's own namespace, not merely in one of the two
  // WordprocessingML ones.
  const std::int32_t ns = WalkState(importer).Top().namespaceIndex;
  std::int32_t condition = -1;
  while (FindAttribute(importer, kAttr_type)) {
    if (Cursor(importer).currentNamespaceIndex != ns) continue;
    const std::u16string& v = Cursor(importer).Value();
    const auto it = std::find(std::begin(kConditionNames), std::end(kConditionNames), v);
    // The position in the name table becomes the condition number: lastCol gives 6, which
    // EndConditionList turns into bit 0x100. An unknown name leaves -1, and the search stops
    // either way.
    if (it != std::end(kConditionNames)) condition = static_cast<std::int32_t>(it - std::begin(kConditionNames));
    break;
  }
  if (condition < 0) {
    MarkHandled(importer);  // skipped with everything inside it
    return;
  }
  Current(importer).currentCondition = condition;
  // The condition number is set before the push because the property elements inside file their
  // lists under it.
  PushHandler(importer, ConditionChildHandler, EndCondition);
}

// The built-in and host-name rules of a style's w:name.
void ReadStyleName(CWpxImporter& importer) {
  MarkHandled(importer);
  std::u16string text;
  if (FindWordVal(importer)) text = Cursor(importer).Value();
  StyleRecord& style = Current(importer);
  const std::uint32_t index = CurrentIndex(importer);
  Atoms& names = importer.m_styleNameAtoms;
  // Comparing the count before and after Add tells a new name from one already held, as only a new
  // name makes the table grow.
  const std::uint32_t before = names.Count();
  style.name = names.Add(text);
  // An empty or repeated name claims no built-in or host slot; the style is only marked for
  // renaming.
  if (text.empty() || names.Count() == before) {
    style.flags |= StyleRecord::kRename;
    return;
  }
  const std::int32_t builtin = BuiltinStyleId(text);
  if (builtin < 0) {
    // A name that is neither built-in nor a host name stays as written. A host name is marked for
    // renaming, except that the first paragraph style with host id 0 may keep it and take the
    // slot.
    const std::uint32_t host = HostStyleId(text);
    if (host == 0xFFFFFFFFu) return;
    if (host == 0 && style.type == StyleRecord::kParagraph && importer.m_hostNameSlots[0] == 0) {
      importer.m_hostNameSlots[0] = index;
      return;
    }
    style.flags |= StyleRecord::kRename;
    return;
  }
  std::uint32_t& slot = importer.m_builtinSlots[static_cast<std::size_t>(builtin)];
  // A built-in belongs to the first style that names it with the matching type. A later one, or
  // for example a table style using a paragraph built-in's name, stays an ordinary style to be
  // renamed.
  if (slot != 0 || kBuiltinStyles[builtin].kind != KindOfType(style.type)) {
    style.flags |= StyleRecord::kRename;
    return;
  }
  style.builtin = builtin;
  slot = index;
  if (builtin == 0 && style.type == StyleRecord::kParagraph) importer.m_normalStyle = index;
  if (builtin == 65 && style.type == StyleRecord::kCharacter) {
    importer.m_defaultParagraphFontStyle = index;
    // Takes back the flag ReadStyleElement gave to every character style.
    style.flags &= ~StyleRecord::kHostStyle;
  }
  if (builtin >= 19 && builtin <= 27) style.flags |= StyleRecord::kTabTransfer;
  if (builtin == 266) style.flags |= StyleRecord::kTabTransferIfRightMargin;

  const std::uint32_t host = HostNameOfBuiltin(builtin);
  // A built-in gets its host name if it has one, else its display name: built-in 19 takes the name
  // at row 1 of kHostStyleNames.
  const std::u16string renamed = host != 0xFFFFFFFFu ? std::u16string(kHostStyleNames[host].name)
                                                     : std::u16string(kBuiltinStyles[builtin].displayName);
  const std::uint32_t count = names.Count();
  const std::uint32_t id = names.Add(renamed);
  style.name = id;
  // No clash if the new name was not in the table, or if it is the very text this style came with,
  // which the first Add put there.
  if (names.Count() != count || renamed == text) {
    if (host != 0xFFFFFFFFu) importer.m_hostNameSlots[host] = index;
    return;
  }
  // The new name was another style's already.
  if (host != 0xFFFFFFFFu && importer.m_hostNameSlots[host] != 0 && importer.m_hostNameSlots[host] != index) {
    importer.m_styles[importer.m_hostNameSlots[host] - 1].flags |= StyleRecord::kRename;
    importer.m_hostNameSlots[host] = index;
    return;
  }
  // Looks through the earlier styles only; with index 4 it checks records 0 to 2, as record 3 is
  // the current style. It may find nobody, because the table also keeps names that styles gave up
  // when they were renamed.
  for (std::uint32_t k = 0; k + 1 < index; ++k) {
    if (importer.m_styles[k].name == id) {
      importer.m_styles[k].flags |= StyleRecord::kRename;
      break;
    }
  }
  if (host != 0xFFFFFFFFu) importer.m_hostNameSlots[host] = index;
}

// w:basedOn, w:next and w:link: the val into the reference atoms.
void ReadReference(CWpxImporter& importer, std::uint32_t& slot) {
  MarkHandled(importer);
  // The reference is kept as an id of its text, not as a style number, so it can name a style that
  // comes later in the part. Without a val the slot is left alone.
  if (FindWordVal(importer)) slot = importer.m_styleReferenceAtoms.Add(Cursor(importer).Value());
}

void StyleChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  StyleRecord& style = Current(importer);
  switch (top.localIndex) {
    case kEl_name: ReadStyleName(importer); break;
    case kEl_basedOn:
      // The type is already known here, as the attributes are read before any child. A numbering
      // style keeps no base.
      if (style.type != StyleRecord::kNumbering) ReadReference(importer, style.basedOnId);
      break;
    case kEl_next: ReadReference(importer, style.nextId); break;
    case kEl_link: ReadReference(importer, style.linkId); break;
    case kEl_pPr: case kEl_rPr: case kEl_tblPr: case kEl_trPr: case kEl_tcPr: BeginList(importer, EndOwnList); break;
    case kEl_tblStylePr: ReadConditionElement(importer); break;
    default: break;
  }
}

void EndStyleElement(CWpxImporter& importer) {
  // Counted at the end of the element, so while a style is being read the count is one less than
  // its own number.
  ++importer.m_acceptedStyles;
  RestoreHandler(importer);
}

void ReadStyleElement(CWpxImporter& importer) {
  MarkHandled(importer);
  // The record is appended before its attributes are known and taken off again if the style is
  // refused.
  StyleRecord& style = importer.m_styles.emplace_back();
  // Copies the defaults as they stand now, so w:docDefaults has to come before the styles for
  // these copies to include it.
  style.paragraphFormat = importer.m_defaultParagraphFormat;
  style.characterFormat = importer.m_defaultCharacterFormat;
  // Stays false both for a missing w:styleId and for one that an earlier style already used.
  bool newId = false;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_type:
        style.type = v == u"character"sv   ? StyleRecord::kCharacter
                     : v == u"numbering"sv ? StyleRecord::kNumbering
                     : v == u"paragraph"sv ? StyleRecord::kParagraph
                     : v == u"table"sv     ? StyleRecord::kTable
                                           : StyleRecord::kOther;
        break;
      case kAttr_styleId: {
        const std::uint32_t before = importer.m_styleIdAtoms.Count();
        style.styleId = importer.m_styleIdAtoms.Add(v);
        newId = importer.m_styleIdAtoms.Count() != before;
        break;
      }
      case kAttr_default:
        // Only 0, false and off clear the flag; other text, an empty value included, sets it.
        style.flags = IsOff(v) ? style.flags & ~StyleRecord::kDefault : style.flags | StyleRecord::kDefault;
        break;
      case kAttr_customStyle:
        style.flags = IsOff(v) ? style.flags & ~StyleRecord::kCustom : style.flags | StyleRecord::kCustom;
        break;
      default: break;
    }
  }
  // A style without an id of its own is kept only if it is a default style. It then gets id 0 and
  // a flag that matters if a later default replaces it.
  if (!newId) {
    if (!(style.flags & StyleRecord::kDefault)) {
      // This ends the life of the reference held in style, so the function must return at once.
      // With no child handler pushed, nothing inside is read into the previous record.
      importer.m_styles.pop_back();  // dropped with everything inside it
      return;
    }
    style.flags |= StyleRecord::kDefaultWithoutId;
    style.styleId = 0;
  }
  if (style.type == StyleRecord::kCharacter || style.type == StyleRecord::kParagraph) {
    style.flags |= StyleRecord::kHostStyle;
    if (style.flags & StyleRecord::kDefault) {
      std::uint32_t& slot = style.type == StyleRecord::kCharacter ? importer.m_defaultCharacterStyle
                                                                  : importer.m_defaultParagraphStyle;
      // The last default of a type wins. If style 2 was the default paragraph style and style 5
      // claims it, style 2 loses kDefault, and also kHostStyle if being the default was all that
      // kept it without an id.
      if (slot != 0) {
        StyleRecord& previous = importer.m_styles[slot - 1];
        previous.flags &= ~StyleRecord::kDefault;
        if (previous.flags & StyleRecord::kDefaultWithoutId) previous.flags &= ~StyleRecord::kHostStyle;
      }
      // The number of the style being read, which EndStyleElement has not counted yet.
      slot = importer.m_acceptedStyles + 1;
    }
  }
  PushHandler(importer, StyleChildHandler, EndStyleElement);
}

// w:rPrDefault and w:pPrDefault start from a fresh paragraph format and the character defaults.
void BeginDefaults(CWpxImporter& importer) {
  // The tab vector is moved out and back so that resetting the format does not throw away its
  // allocated memory.
  std::vector<TabStop> tabs = std::move(importer.m_paragraphFormat.tabs);
  tabs.clear();
  importer.m_paragraphFormat = ParagraphFormat{};
  importer.m_paragraphFormat.tabs = std::move(tabs);
  importer.m_characterFormat = importer.m_defaultCharacterFormat;
}

void RunDefaultsChildHandler(CWpxImporter& importer) {
  // Unlike a style's w:rPr, which is collected as tokens, this one is applied straight to
  // m_characterFormat.
  if (IsW(importer, kEl_rPr)) PushHandler(importer, RunPropertiesHandler, RestoreHandler);
}

void ParagraphDefaultsChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_pPr)) PushHandler(importer, ParagraphPropertiesHandler, RestoreHandler);
}

void EndRunDefaults(CWpxImporter& importer) {
  importer.m_defaultCharacterFormat = importer.m_characterFormat;
  RestoreHandler(importer);
}

void EndParagraphDefaults(CWpxImporter& importer) {
  // Without a w:pPr inside, this stores the fresh format set by BeginDefaults.
  importer.m_defaultParagraphFormat = importer.m_paragraphFormat;
  RestoreHandler(importer);
}

void DefaultsChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_rPrDefault)) {
    BeginDefaults(importer);
    PushHandler(importer, RunDefaultsChildHandler, EndRunDefaults);
  } else if (IsW(importer, kEl_pPrDefault)) {
    BeginDefaults(importer);
    PushHandler(importer, ParagraphDefaultsChildHandler, EndParagraphDefaults);
  }
}

void StylesChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_docDefaults)) PushHandler(importer, DefaultsChildHandler, RestoreHandler);
  else if (IsW(importer, kEl_style)) ReadStyleElement(importer);
}

void EndStyles(CWpxImporter& importer) {
  EndStylesElement(importer);
  RestoreHandler(importer);
}

// Parses the part; false when there is none or it gave no style.
bool ParseStyles(CWpxImporter& importer) {
  const std::u16string& name = importer.m_knownParts[kStylesSlot].partName;
  Part entry;
  if (name.empty() || !LoadPartBytes(importer, name, entry)) return false;
  // One part is walked at a time. The throw is caught in ReadStylesPart and treated like any other
  // failure of this part.
  if (importer.m_partWalk.partKind != kPartIdle) ThrowInternalError();
  // The part's namespace scopes go with it, also when the walk fails.
  struct Scopes {
    ScopeStore& store;
    std::size_t size;
    ~Scopes() { store.CutBack(size); }
  } scopes{importer.m_partWalk.scopes, importer.m_partWalk.scopes.Size()};
  importer.m_partWalk.partKind = kPartStyles;
  importer.m_partWalk.childHandler = StylesRootHandler;
  KeptPart part;
  part.release = ReleaseKeptPart;
  // A blank part reads as a missing one.
  const bool parsed = ParseOptionalPart(importer, entry, &part.parser, &part.document, false);
  // Mask recording belongs to the walk alone and must be off before FinishStyles runs.
  importer.m_stateFlags &= ~kRecordingStyleMasks;
  // A part holding only w:docDefaults also returns false and so goes the way of a missing one.
  return parsed && !importer.m_styles.empty();
}

}  // namespace

void StylesRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_styles)) PushHandler(importer, StylesChildHandler, EndStyles);
}

void ReadStylesPart(CWpxImporter& importer) {
  bool read = false;
  // Nothing in the styles part ends the import: whatever fails, the style data are dropped.
  try {
    // ReadStyleName indexes this table by built-in id, so it needs its full size, with every slot
    // unclaimed, before the walk starts.
    importer.m_builtinSlots.assign(kBuiltinStyleCount, 0);
    importer.m_stateFlags |= kReadingStyles | kRecordingStyleMasks;
    importer.m_acceptedStyles = 0;
    read = ParseStyles(importer);
    if (read) FinishStyles(importer);
  } catch (...) {
    read = false;
    // The failed walk may have stopped midway. Without this reset the next part reader would find
    // the walk busy and throw.
    importer.m_partWalk.partKind = kPartIdle;
    importer.m_partWalk.childHandler = nullptr;
  }
  if (!read) DropStyleData(importer);
  importer.m_stateFlags &= ~(kReadingStyles | kBuildingCharacterStyle | kRecordingStyleMasks);
  importer.m_fontSelection = FontSelection{};  // also after a failure halfway through a record
  // The working formats were used as scratch space for the defaults, so they are set back on every
  // path before the rest of the import uses them.
  importer.m_paragraphFormat = importer.m_defaultParagraphFormat;
  importer.m_characterFormat = importer.m_defaultCharacterFormat;
}

}  // namespace ql
