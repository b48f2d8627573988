// SdtTokenStream.cpp - a content control's w:sdt markup parsed once and encoded into the
// exporter's token stream by a table of element rules (which elements, attributes and
// values survive), and the stream written back as export-tree elements.
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "export/drawing/ContentControls.h"
#include "frame/NumberParsing.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/NameTables.h"
#include "ooxml/PartParser.h"
#include "ooxml/TextValues.h"
#include "ooxml/generated/OoxmlValues.h"
#include "parsers/BasicAttribute.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace ql::exp {
namespace {

// The vocabulary of an element or attribute: WordprocessingML (strict or transitional on
// reading, the exporter's namespace on writing), or one of the two extension namespaces.
enum class Vocab : std::uint8_t { kW, kW14, kW15 };

// Cuts the XML out of a host string, parses it and walks the tree against the rule tables, so that
// only listed elements and attributes reach the stream. EncodeSdtXml resets the shared
// ContentControlState and calls EncodeMarkup; below that, EncodeChildren looks for a rule for each
// child element, and EncodeElement writes the child and goes down into the group its rule names.
// Each level of the stream closes with an end unit. WriteTokenStreamElements later reads the same
// units from the state's cursor, one call per level, so the push functions and the reader must
// agree on the layout unit by unit.
enum class Value : std::uint8_t {
  kAsIs,      // copied, also when empty
  kNonEmpty,  // dropped when empty
  kOnOff,     // the six on/off words, "on" and "off" written "true" and "false"
  kBoolean,   // exactly "0", "1", "false" or "true"
  kList,      // exactly one of the words of a list
  kBorder,    // a border style that draws a line
};

// Lets one attribute through, found by its local name. The word list and its length are read for
// Value::kList only, so the other rules leave them at their defaults.
struct AttributeRule {
  std::int32_t attribute;
  Value value;
  const NameRow* words = nullptr;
  std::uint32_t wordCount = 0;
};

// Names the table of children an element may have. A rule stores the group and not the table
// itself, and Rules turns it into rows when the encoder goes down a level.
enum class Group : std::uint8_t {
  kNone, kSdtPr, kSdtEndPr, kListItems, kDate, kDocPart, kPlaceholder, kRunProperties, kInnerRunProperties,
  kRunPropertiesChange, kCheckBox, kRepeatingSection
};

// One row per element allowed in a group. The element and its vocabulary together make the match,
// while the attributes have a vocabulary of their own because w15:color carries its values in
// WordprocessingML attributes.
struct ElementRule {
  std::int32_t element;
  Vocab vocab;
  Vocab attributeVocab;
  std::span<const AttributeRule> attributes;
  Group children = Group::kNone;
  // The encoder does not even look at attributes or children of such an element, so whatever the
  // markup put there is lost without failing the control.
  bool empty = false;        // written with no attributes and no children
  bool typeElement = false;  // names the control's kind
};

// Takes the row count from the array's type, so a list rule cannot get out of step with the length
// of its name table.
template <std::uint32_t N>
constexpr AttributeRule Words(std::int32_t attribute, const NameRow (&rows)[N]) {
  return {attribute, Value::kList, rows, N};
}

// Keeps an empty value: a w:tag whose w:val is empty still gets the attribute, where kValNonEmpty
// would leave the element bare.
constexpr AttributeRule kVal[] = {{kAttr_val, Value::kAsIs}};
constexpr AttributeRule kValNonEmpty[] = {{kAttr_val, Value::kNonEmpty}};
constexpr AttributeRule kValOnOff[] = {{kAttr_val, Value::kOnOff}};
constexpr AttributeRule kValBoolean[] = {{kAttr_val, Value::kBoolean}};
constexpr AttributeRule kLastValue[] = {{kAttr_lastValue, Value::kAsIs}};
constexpr AttributeRule kListItem[] = {{kAttr_displayText, Value::kAsIs}, {kAttr_value, Value::kAsIs}};
constexpr AttributeRule kDataBinding[] = {
    {kAttr_prefixMappings, Value::kAsIs}, {kAttr_xpath, Value::kAsIs}, {kAttr_storeItemID, Value::kAsIs}};
// The w15 binding drops empty attributes, unlike the w binding above, which copies them as they
// are.
constexpr AttributeRule kDataBinding15[] = {
    {kAttr_prefixMappings, Value::kNonEmpty}, {kAttr_xpath, Value::kNonEmpty}, {kAttr_storeItemID, Value::kNonEmpty}};
constexpr AttributeRule kFullDate[] = {{kAttr_fullDate, Value::kNonEmpty}};
constexpr AttributeRule kCalendar[] = {Words(kAttr_val, kSdtCalendarNames)};
constexpr AttributeRule kDateStorage[] = {Words(kAttr_val, kSdtDateStorageNames)};
constexpr AttributeRule kLock[] = {Words(kAttr_val, kSdtLockNames)};
constexpr AttributeRule kAppearance[] = {Words(kAttr_val, kSdtAppearanceNames)};
constexpr AttributeRule kCheckState[] = {{kAttr_val, Value::kNonEmpty}, {kAttr_font, Value::kNonEmpty}};
constexpr AttributeRule kColor[] = {{kAttr_val, Value::kNonEmpty},
                                    {kAttr_themeColor, Value::kNonEmpty},
                                    {kAttr_themeShade, Value::kNonEmpty},
                                    {kAttr_themeTint, Value::kNonEmpty}};
// Each attribute is judged alone. A border style that draws no line loses w:val, but the colour,
// size and spacing beside it still pass.
constexpr AttributeRule kBorder[] = {{kAttr_val, Value::kBorder},          {kAttr_color, Value::kNonEmpty},
                                     {kAttr_sz, Value::kNonEmpty},         {kAttr_space, Value::kNonEmpty},
                                     {kAttr_themeColor, Value::kNonEmpty}, {kAttr_themeShade, Value::kNonEmpty},
                                     {kAttr_themeTint, Value::kNonEmpty},  {kAttr_frame, Value::kOnOff},
                                     {kAttr_shadow, Value::kOnOff}};
constexpr AttributeRule kEastAsianLayout[] = {{kAttr_id, Value::kNonEmpty},
                                              {kAttr_combine, Value::kOnOff},
                                              {kAttr_vert, Value::kOnOff},
                                              {kAttr_vertCompress, Value::kOnOff},
                                              Words(kAttr_combineBrackets, kCombineBracketNames)};
constexpr AttributeRule kEffect[] = {Words(kAttr_val, kTextEffectNames)};
constexpr AttributeRule kEmphasis[] = {Words(kAttr_val, kEmphasisMarkNames)};
constexpr AttributeRule kFitText[] = {{kAttr_val, Value::kNonEmpty}, {kAttr_id, Value::kNonEmpty}};
constexpr AttributeRule kHighlight[] = {Words(kAttr_val, kHighlightColorNames)};
constexpr AttributeRule kLang[] = {
    {kAttr_val, Value::kNonEmpty}, {kAttr_eastAsia, Value::kNonEmpty}, {kAttr_bidi, Value::kNonEmpty}};
constexpr AttributeRule kFonts[] = {{kAttr_ascii, Value::kNonEmpty},
                                    {kAttr_cs, Value::kNonEmpty},
                                    {kAttr_eastAsia, Value::kNonEmpty},
                                    {kAttr_hAnsi, Value::kNonEmpty},
                                    Words(kAttr_hint, kFontHintNames)};
constexpr AttributeRule kChange[] = {
    {kAttr_author, Value::kNonEmpty}, {kAttr_date, Value::kNonEmpty}, {kAttr_id, Value::kNonEmpty}};
constexpr AttributeRule kShading[] = {Words(kAttr_val, kShadingPatternNames), {kAttr_color, Value::kNonEmpty},
                                      {kAttr_fill, Value::kNonEmpty},         {kAttr_themeColor, Value::kNonEmpty},
                                      {kAttr_themeFill, Value::kNonEmpty},    {kAttr_themeFillShade, Value::kNonEmpty},
                                      {kAttr_themeFillTint, Value::kNonEmpty}, {kAttr_themeShade, Value::kNonEmpty},
                                      {kAttr_themeTint, Value::kNonEmpty}};
constexpr AttributeRule kUnderline[] = {Words(kAttr_val, kUnderlineStyleNames),
                                        {kAttr_color, Value::kNonEmpty},
                                        {kAttr_themeColor, Value::kNonEmpty},
                                        {kAttr_themeShade, Value::kNonEmpty},
                                        {kAttr_themeTint, Value::kNonEmpty}};
constexpr AttributeRule kVertAlign[] = {Words(kAttr_val, kVerticalAlignNames)};

constexpr Vocab W = Vocab::kW, W14 = Vocab::kW14, W15 = Vocab::kW15;

// Both w:dataBinding and w15:dataBinding are listed and only the vocabulary tells them apart. The
// first matching row wins, so the order decides for an element without a namespace, which takes
// the w row. Only this table has type elements.
constexpr ElementRule kSdtPrRules[] = {
    {kEl_alias, W, W, kVal},
    {kEl_bibliography, W, W, {}, Group::kNone, true, true},
    {kEl_citation, W, W, {}, Group::kNone, true, true},
    {kEl_equation, W, W, {}, Group::kNone, true, true},
    {kEl_group, W, W, {}, Group::kNone, true, true},
    {kEl_picture, W, W, {}, Group::kNone, true, true},
    {kEl_richText, W, W, {}, Group::kNone, true, true},
    {kEl_text, W, W, {}, Group::kNone, true, true},
    {kEl_comboBox, W, W, kLastValue, Group::kListItems, false, true},
    {kEl_dropDownList, W, W, kLastValue, Group::kListItems, false, true},
    {kEl_dataBinding, W, W, kDataBinding},
    {kEl_date, W, W, kFullDate, Group::kDate, false, true},
    {kEl_docPartList, W, W, {}, Group::kDocPart, false, true},
    {kEl_docPartObj, W, W, {}, Group::kDocPart, false, true},
    {kEl_id, W, W, kValNonEmpty},
    {kEl_label, W, W, kValNonEmpty},
    {kEl_tabIndex, W, W, kValNonEmpty},
    {kEl_lock, W, W, kLock},
    {kEl_placeholder, W, W, {}, Group::kPlaceholder},
    {kEl_rPr, W, W, {}, Group::kRunProperties},
    {kEl_showingPlcHdr, W, W, kValOnOff},
    {kEl_tag, W, W, kVal},
    {kEl_temporary, W, W, {}, Group::kNone, true},
    {kEl_checkbox, W14, W14, {}, Group::kCheckBox, false, true},
    {kEl_entityPicker, W14, W14, {}, Group::kNone, true, true},
    {kEl_appearance, W15, W15, kAppearance},
    {kEl_color, W15, W, kColor},
    {kEl_dataBinding, W15, W15, kDataBinding15},
    {kEl_repeatingSection, W15, W15, {}, Group::kRepeatingSection, false, true},
    {kEl_repeatingSectionItem, W15, W15, {}, Group::kNone, true, true},
    {kEl_webExtensionCreated, W15, W15, kValBoolean},
    {kEl_webExtensionLinked, W15, W15, kValBoolean},
};
constexpr ElementRule kSdtEndPrRules[] = {{kEl_rPr, W, W, {}, Group::kRunProperties}};
constexpr ElementRule kListItemRules[] = {{kEl_listItem, W, W, kListItem}};
constexpr ElementRule kDateRules[] = {
    {kEl_calendar, W, W, kCalendar},
    {kEl_dateFormat, W, W, kVal},
    {kEl_lid, W, W, kValNonEmpty},
    {kEl_storeMappedDataAs, W, W, kDateStorage},
};
constexpr ElementRule kDocPartRules[] = {
    {kEl_docPartGallery, W, W, kVal},
    {kEl_docPartCategory, W, W, kVal},
    {kEl_docPartUnique, W, W, {}, Group::kNone, true},
};
constexpr ElementRule kPlaceholderRules[] = {{kEl_docPart, W, W, kVal}};
constexpr ElementRule kCheckBoxRules[] = {
    {kEl_checked, W14, W14, kValBoolean},
    {kEl_checkedState, W14, W14, kCheckState},
    {kEl_uncheckedState, W14, W14, kCheckState},
};
constexpr ElementRule kRepeatingSectionRules[] = {
    {kEl_sectionTitle, W15, W15, kValNonEmpty},
    {kEl_doNotAllowInsertDeleteSection, W15, W15, kValBoolean},
};
// The earlier formatting inside a tracked change goes to the inner group, which has no w:rPrChange
// row.
constexpr ElementRule kChangeRules[] = {{kEl_rPr, W, W, {}, Group::kInnerRunProperties}};

// The run properties; the outer w:rPr also knows w:rPrChange (the last row), whose own
// w:rPr does not: the rule nesting ends there, so no markup drives the encoder deeper.
#define QM_ON_OFF(e) {e, W, W, kValOnOff}
constexpr ElementRule kRunPropertyRules[] = {
    QM_ON_OFF(kEl_b), QM_ON_OFF(kEl_bCs), QM_ON_OFF(kEl_caps), QM_ON_OFF(kEl_cs), QM_ON_OFF(kEl_dstrike),
    QM_ON_OFF(kEl_emboss), QM_ON_OFF(kEl_i), QM_ON_OFF(kEl_iCs), QM_ON_OFF(kEl_imprint), QM_ON_OFF(kEl_noProof),
    QM_ON_OFF(kEl_oMath), QM_ON_OFF(kEl_outline), QM_ON_OFF(kEl_rtl), QM_ON_OFF(kEl_shadow),
    QM_ON_OFF(kEl_smallCaps), QM_ON_OFF(kEl_snapToGrid), QM_ON_OFF(kEl_specVanish), QM_ON_OFF(kEl_strike),
    QM_ON_OFF(kEl_vanish), QM_ON_OFF(kEl_webHidden),
    {kEl_bdr, W, W, kBorder},
    {kEl_color, W, W, kColor},
    {kEl_eastAsianLayout, W, W, kEastAsianLayout},
    {kEl_effect, W, W, kEffect},
    {kEl_em, W, W, kEmphasis},
    {kEl_fitText, W, W, kFitText},
    {kEl_highlight, W, W, kHighlight},
    {kEl_kern, W, W, kValNonEmpty},
    {kEl_position, W, W, kValNonEmpty},
    {kEl_rStyle, W, W, kValNonEmpty},
    {kEl_spacing, W, W, kValNonEmpty},
    {kEl_sz, W, W, kValNonEmpty},
    {kEl_szCs, W, W, kValNonEmpty},
    {kEl_w, W, W, kValNonEmpty},
    {kEl_lang, W, W, kLang},
    {kEl_rFonts, W, W, kFonts},
    {kEl_shd, W, W, kShading},
    {kEl_u, W, W, kUnderline},
    {kEl_vertAlign, W, W, kVertAlign},
    {kEl_rPrChange, W, W, kChange, Group::kRunPropertiesChange},
};
#undef QM_ON_OFF

// Maps a group to its rows. The spans point into the constant tables, so they stay valid for the
// whole run.
std::span<const ElementRule> Rules(Group group) {
  switch (group) {
    case Group::kSdtPr: return kSdtPrRules;
    case Group::kSdtEndPr: return kSdtEndPrRules;
    case Group::kListItems: return kListItemRules;
    case Group::kDate: return kDateRules;
    case Group::kDocPart: return kDocPartRules;
    case Group::kPlaceholder: return kPlaceholderRules;
    case Group::kRunProperties: return kRunPropertyRules;
    // Cuts off the last row by count, not by name, so w:rPrChange must remain the last row. With
    // another row after it, that row would be lost and w:rPrChange could nest inside itself to the
    // depth of the markup.
    case Group::kInnerRunProperties: return std::span(kRunPropertyRules).first(std::size(kRunPropertyRules) - 1);
    case Group::kRunPropertiesChange: return kChangeRules;
    case Group::kCheckBox: return kCheckBoxRules;
    case Group::kRepeatingSection: return kRepeatingSectionRules;
    case Group::kNone: break;
  }
  // No rows means no child matches, so all children would be passed over.
  return {};
}

// Whether a namespace index read from the markup belongs to the vocabulary; no namespace
// at all is accepted for every vocabulary.
bool InVocab(std::int32_t ns, Vocab vocab) {
  if (ns == kNoName) return true;
  switch (vocab) {
    // Strict and transitional names count as the same vocabulary here; WrittenNamespace later
    // gives both the one namespace the exporter uses.
    case Vocab::kW: return ns == kNs_w || ns == kNs_wStrict;
    case Vocab::kW14: return ns == kNs_w14;
    case Vocab::kW15: return ns == kNs_w15;
  }
  return false;
}

// Chooses the namespace by the rule's vocabulary and not by what the markup had, so a name read as
// strict or without a namespace still comes out in a definite one.
std::uint16_t WrittenNamespace(const ContentControlState& state, Vocab vocab) {
  switch (vocab) {
    case Vocab::kW: return static_cast<std::uint16_t>(state.wordNamespace);
    case Vocab::kW14: return static_cast<std::uint16_t>(kNs_w14);
    case Vocab::kW15: return static_cast<std::uint16_t>(kNs_w15);
  }
  return static_cast<std::uint16_t>(state.wordNamespace);
}

// The value rule; value may be rewritten (on/off).
bool PassesRule(const AttributeRule& rule, std::u16string& value) {
  // A false result costs the caller's attribute only, not the element that holds it.
  switch (rule.value) {
    case Value::kAsIs: return true;
    case Value::kNonEmpty: return !value.empty();
    case Value::kOnOff: return !value.empty() && NormaliseOnOffValue(value);
    // Narrower than the on/off rule: "on" and "off" fail here, and a value that passes is never
    // rewritten.
    case Value::kBoolean: return value == u"0" || value == u"1" || value == u"false" || value == u"true";
    // FindNameRow gives a row index, with a negative one for a word that is not in the list; row 0
    // is a valid match.
    case Value::kList: return !value.empty() && FindNameRow(value, rule.words, rule.wordCount) >= 0;
    case Value::kBorder:
      return !value.empty() && IsLineBorderStyle(FindNameRow(value, kBorderStyleNames, kBorderStyleNamesCount));
  }
  return false;
}

// Declared ahead because EncodeChildren and EncodeElement call each other. The tables bound the
// depth: below w:sdtPr the longest chain is w:rPr, w:rPrChange, w:rPr and one run property.
bool EncodeElement(ContentControlState& state, Parsers::Element& element, const ElementRule& rule);

// The element's known children in document order; stops after the first that fails.
bool EncodeChildren(ContentControlState& state, Parsers::Element& element, Group group) {
  const std::span<const ElementRule> rules = Rules(group);
  bool result = true;
  for (Parsers::Node* n = element.firstChild(); n != nullptr; n = n->nextSibling()) {
    // Text and other non-element nodes add nothing to the stream.
    if (n->nodeType() != Parsers::NodeType::Element) continue;
    auto& child = static_cast<Parsers::Element&>(*n);
    const std::int32_t local = ElementLocalId(child);
    const std::int32_t ns = ElementNamespaceId(child);
    const ElementRule* found = nullptr;
    for (const ElementRule& r : rules)
      if (r.element == local && InVocab(ns, r.vocab)) {
        found = &r;
        break;
      }
    // An element without a rule goes with its whole subtree, since its children are never visited.
    // It does not count as a failure.
    if (found == nullptr) continue;
    if (found->typeElement) {
      // Only the first type element of a control counts; later ones go whole.
      if (state.typeElement != ContentControlState::kNoType) continue;
      // Noted before the element is encoded, so the next type element among the siblings already
      // finds it set. With w:text followed by w:comboBox, the control is a w:text and the
      // w:comboBox leaves no units.
      state.typeElement = static_cast<std::uint32_t>(found->element);
    }
    result = EncodeElement(state, child, *found);
    if (!result) break;
  }
  return result;
}

// Writes one matched element as its start, the attributes that pass, the children its group allows
// and the closing unit.
bool EncodeElement(ContentControlState& state, Parsers::Element& element, const ElementRule& rule) {
  PushElementStart(state, static_cast<std::uint16_t>(rule.element), WrittenNamespace(state, rule.vocab));
  bool result = true;
  if (!rule.empty) {
    std::vector<Parsers::BasicAttribute*> attributes;
    element.getAttributes(attributes);
    for (Parsers::BasicAttribute* a : attributes) {
      if (a == nullptr) continue;
      const std::int32_t local = AttributeLocalId(*a);
      // Looks the attribute up by local name first, then checks its namespace against the rule's
      // attribute vocabulary. An unprefixed attribute has no namespace and is accepted as well.
      const auto it = std::find_if(rule.attributes.begin(), rule.attributes.end(),
                                   [&](const AttributeRule& r) { return r.attribute == local; });
      if (it == rule.attributes.end() || !InVocab(AttributeNamespaceId(*a), rule.attributeVocab)) continue;
      // Works on a copy because PassesRule may change the text, and the changed text is what goes
      // into the stream.
      std::u16string value(a->value().begin(), a->value().end());
      // The element's start is already in the stream, so a w:highlight with an unknown colour name
      // is still written, only without its w:val.
      if (!PassesRule(*it, value)) continue;
      // A value too long for the stream is dropped in the same way: PushAttribute then adds
      // nothing and the element goes on.
      PushAttribute(state, static_cast<std::uint16_t>(local), WrittenNamespace(state, rule.attributeVocab), value);
    }
    if (rule.children != Group::kNone) result = EncodeChildren(state, element, rule.children);
  }
  // Pushed whatever the children returned, so that starts and ends stay balanced.
  state.stream.push_back(kTokenEnd);
  return result;
}

// Ties the parser's life to a scope, so it is destroyed on each early return and also when parsing
// or encoding throws.
struct ParserHolder {
  Parsers::Parser* parser = nullptr;
  ~ParserHolder() {
    if (parser != nullptr) Parsers::Parser::destroy(parser);
  }
};

// Takes the text after leadingIndex up to the next U+0000, parses it and encodes its w:sdt. It may
// return false or throw with units already pushed; EncodeSdtXml clears them.
bool EncodeMarkup(ContentControlState& state, std::u16string_view text, std::size_t leadingIndex) {
  const std::size_t begin = leadingIndex + 1;
  // The first test also covers the largest possible index, for which adding 1 wraps begin round to
  // 0 and would let the second test pass.
  if (leadingIndex >= text.size() || begin >= text.size()) return false;
  const std::u16string_view rest = text.substr(begin);
  // When there is no U+0000, find gives npos and the minimum becomes the full size, which the next
  // line takes as an unterminated string and turns down. An empty string is turned down there too.
  const std::size_t length = std::min(rest.find(u'\0'), rest.size());
  if (length == 0 || length >= rest.size()) return false;
  std::u16string markup(rest.substr(0, length));
  const std::size_t open = markup.find(u'<');
  if (open == std::u16string::npos) return false;
  // Whatever stands before the first '<' is dropped, so the parser starts on markup.
  markup.erase(0, open);
  // The parser takes bytes, so each unit is laid out low byte first whatever the machine's own
  // order: '<', 0x003C, becomes 3C 00. The buffer is declared before the parser's holder and so
  // outlives the parser.
  std::vector<std::uint8_t> bytes(markup.size() * 2);
  for (std::size_t i = 0; i < markup.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(markup[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(markup[i] >> 8);
  }
  std::uint8_t* data = bytes.data();
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  const bool utf16 = DetectTextEncoding(data, size);
  // The size is tested again because DetectTextEncoding is handed both variables and they go on to
  // the parser as it leaves them.
  if (size == 0) return false;
  ParserHolder holder;
  holder.parser = Parsers::Parser::create();
  if (holder.parser == nullptr) return false;
  Parsers::Document* document = holder.parser->parse(data, size, 0, utf16);
  if (document == nullptr) return false;
  Parsers::Element* root = nullptr;
  // Stops at the first element, passing over any other nodes that stand before it.
  for (Parsers::Node* n = document->firstChild(); n != nullptr && root == nullptr; n = n->nextSibling())
    if (n->nodeType() == Parsers::NodeType::Element) root = static_cast<Parsers::Element*>(n);
  if (root == nullptr || ElementLocalId(*root) != kEl_sdt) return false;
  const std::int32_t rootNs = ElementNamespaceId(*root);
  // Stricter than InVocab: a root without a namespace is refused, although its descendants may
  // lack one.
  if (rootNs != kNs_w && rootNs != kNs_wStrict) return false;
  // A strict root is written in the exporter's namespace as its descendants are: a strict
  // w:sdt around transitional content would leave the content in no known namespace.
  PushElementStart(state, static_cast<std::uint16_t>(kEl_sdt), static_cast<std::uint16_t>(state.wordNamespace));
  // Stays false when the root has neither w:sdtPr nor w:sdtEndPr, and EncodeSdtXml then reports no
  // control.
  bool result = false;
  for (Parsers::Node* n = root->firstChild(); n != nullptr; n = n->nextSibling()) {
    if (n->nodeType() != Parsers::NodeType::Element) continue;
    auto& child = static_cast<Parsers::Element&>(*n);
    const std::int32_t local = ElementLocalId(child);
    if (!InVocab(ElementNamespaceId(child), Vocab::kW)) continue;
    // Only the two property elements are encoded. Other children, w:sdtContent among them, leave
    // nothing in the stream.
    if (local == kEl_sdtPr) {
      PushElementStart(state, static_cast<std::uint16_t>(kEl_sdtPr), static_cast<std::uint16_t>(state.wordNamespace));
      result = EncodeChildren(state, child, Group::kSdtPr);
      state.stream.push_back(kTokenEnd);
    } else if (local == kEl_sdtEndPr) {
      PushElementStart(state, static_cast<std::uint16_t>(kEl_sdtEndPr),
                       static_cast<std::uint16_t>(state.wordNamespace));
      result = EncodeChildren(state, child, Group::kSdtEndPr);
      state.stream.push_back(kTokenEnd);
    }
  }
  // Two ends are needed: the first closes w:sdt, the second the top level that holds it. Without
  // the second, WriteTokenStreamElements would run off the stream after w:sdt and return false. A
  // w:sdt with a w:sdtPr holding only w:text thus takes three starts of three units and four ends,
  // 13 units.
  state.stream.push_back(kTokenEnd);
  state.stream.push_back(kTokenEnd);
  return result;
}

}  // namespace

// Opens a level that the caller must close with kTokenEnd once the attributes and children are in.
void PushElementStart(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex) {
  state.stream.insert(state.stream.end(), {kTokenElement, localIndex, namespaceIndex});
}

// Takes four units, the start and its end, and leaves no level open.
void PushEmptyElement(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex) {
  PushElementStart(state, localIndex, namespaceIndex);
  state.stream.push_back(kTokenEnd);
}

// The count covers the value and its closing zero. A value of three letters is stored with count
// 4, then the letters, the zero and the end unit, nine units in all.
bool PushAttribute(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex,
                   std::u16string_view value) {
  // Refused before anything is pushed, so the stream stays readable and the caller may simply go
  // on.
  if (value.size() >= kMaxTokenValue) return false;
  state.stream.insert(state.stream.end(),
                      {kTokenAttribute, localIndex, namespaceIndex, static_cast<std::uint16_t>(value.size() + 1)});
  state.stream.insert(state.stream.end(), value.begin(), value.end());
  state.stream.insert(state.stream.end(), {0, kTokenEnd});
  return true;
}

// Starts the state afresh for one control. On success the stream is full and the cursor at its
// start; on failure the stream is empty.
bool EncodeSdtXml(ContentControlState& state, std::u16string_view text, std::size_t leadingIndex) {
  state.stream.clear();
  state.cursor = 0;
  state.typeElement = ContentControlState::kNoType;
  state.sdt = state.content = nullptr;
  bool result = false;
  try {
    result = EncodeMarkup(state, text, leadingIndex);
  } catch (...) {
    // Markup that does not parse, or memory that ran out while encoding it: no control.
    result = false;
  }
  if (result && !state.stream.empty()) {
    // Markup that names no kind counts as rich text. Only the state says so: no w:richText element
    // is added to the stream.
    if (state.typeElement == ContentControlState::kNoType) state.typeElement = static_cast<std::uint32_t>(kEl_richText);
    state.cursor = 0;
    return true;
  }
  // Units pushed before the failure are thrown away, so a later write cannot find half a control.
  state.stream.clear();
  state.cursor = 0;
  return false;
}

// Writes one level of the stream under parent, from the cursor to that level's end unit, and calls
// itself for each element found. The cursor lives in the state, so nested calls carry it forward
// and a second call goes on where the first stopped. False means the stream ended too early or
// holds a bad count; elements made before that stay in the tree.
bool WriteTokenStreamElements(ContentControlState& state, CWpxDomNode* parent, CWpxDomNode** firstElement) {
  const std::vector<std::uint16_t>& s = state.stream;
  auto next = [&](std::uint16_t* unit) {
    if (state.cursor >= s.size()) return false;
    *unit = s[state.cursor++];
    return true;
  };
  std::uint16_t unit = 0;
  if (!next(&unit)) return false;
  // A level that ends at once belongs to an element with no attributes or children, which is a
  // normal case.
  if (unit == kTokenEnd) return true;
  bool result = true;
  for (;;) {
    std::uint16_t local = 0, ns = 0;
    if (!next(&local) || !next(&ns)) return false;
    // The indexes come from the stream and are checked before they are used on the name tables. A
    // name out of range is skipped, not treated as a failure.
    const bool nameOk = ns < kNamespaceCount;
    if (unit == kTokenElement) {
      CWpxDomNode* child = nullptr;
      if (parent != nullptr && nameOk && local < kElementNameCount) {
        const NamespaceRow& row = kNamespaces[ns];
        const PrefixRecord* prefix = row.prefix;
        child = parent->AddChildQualified(local, prefix ? prefix->text : nullptr, prefix ? prefix->length : 0, row.uri,
                                          row.length);
      }
      // An element that cannot be made still has its level read past.
      const bool inner = WriteTokenStreamElements(state, child, nullptr);
      // A broken inner level leaves the cursor at no known place, so the outer levels give up too.
      if (!inner) return false;
      // Reports the first element actually made at this level. The nested calls pass null, so a
      // descendant is never reported.
      if (firstElement != nullptr && *firstElement == nullptr) *firstElement = child;
    } else {
      std::uint16_t count = 0;
      if (!next(&count)) return false;
      // An attribute belongs to the element whose level is being read, which is parent here. Under
      // a null parent its units are passed over without effect.
      Parsers::Element* element = parent != nullptr ? parent->Element() : nullptr;
      const bool attributeOk = element != nullptr && nameOk && local < kAttributeNameCount;
      const PrefixRecord* prefix = nameOk ? kNamespaces[ns].prefix : nullptr;
      // An end unit in the count's place marks an attribute without a stored value, written as
      // true. That unit closes it, so there is nothing more to skip.
      if (count == kTokenEnd) {
        if (attributeOk) SetAttributeBool(*element, local, true, prefix ? prefix->text : nullptr, prefix ? prefix->length : 0);
      } else {
        // The count's units, the last a U+0000, then the closing unit: all within the stream.
        if (count == 0 || s.size() - state.cursor < std::size_t{count} + 1) return false;
        if (attributeOk) {
          // Leaves out the closing zero: a count of 4 gives a value of three units.
          const std::u16string value(s.begin() + static_cast<std::ptrdiff_t>(state.cursor),
                                     s.begin() + static_cast<std::ptrdiff_t>(state.cursor + count - 1));
          SetAttribute(*element, local, value, prefix ? prefix->text : nullptr, prefix ? prefix->length : 0);
        }
        // Moves past the value, its zero and the end unit, five units for a count of 4, whether or
        // not the attribute was set. Otherwise the end unit left behind would be taken for the end
        // of the level.
        state.cursor += std::size_t{count} + 1;
      }
    }
    if (!next(&unit)) return false;
    if (unit == kTokenEnd) return result;
  }
}

}  // namespace ql::exp
