// DocumentPropertiesPart.cpp - docProps/core.xml, app.xml and custom.xml into the importer's
// property texts, dates, title and custom-property list.
#include "import/parts/DocumentPropertiesPart.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/Errors.h"
#include "frame/TextServices.h"
#include "frame/W3cdtf.h"
#include "import/core/CWpxImporter.h"
#include "import/core/OptionalOutputs.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
#include "import/parts/PartReading.h"
#include "ooxml/TextValues.h"

namespace ql {
namespace {

// Walks the core, extended and custom property parts in turn, each through a root handler that
// pushes a second handler for its children. A wanted child goes to CollectInto, which points the
// walk's one text target at a field of the importer and pushes the end handler that finishes the
// value. Conversion waits for an end: dates are parsed when the core root closes, the producer
// version when Application closes, and a custom property is checked and listed when its own
// element closes. Bits in m_propertyFlags record what was read. ParseProducerVersion also serves
// settings text and stops at the first version accepted, so the order of its callers matters.
constexpr std::size_t kCoreSlot = 1, kAppSlot = 2, kCustomSlot = 3;
// The importer's property texts, by index.
constexpr std::size_t kCreated = 0, kModified = 1, kCreator = 2, kSubject = 3, kApplication = 4, kKeywords = 5;
constexpr std::uint32_t kProducerKnown = 0x400;  // importer state word
constexpr std::u16string_view kUserDefinedFmtid = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Appends rather than assigns, so text that arrives in several pieces adds up. With no target set
// the text is dropped.
void CollectText(CWpxImporter& importer, const char16_t* text, std::uint32_t count) {
  if (auto* target = static_cast<std::u16string*>(WalkState(importer).textTarget)) target->append(text, count);
}

// Stands as the handler while a text element is open, so that elements nested in it start nothing.
void PassOver(CWpxImporter&) {}

// Takes the element being dispatched: its text replaces *target, its end goes to end.
void CollectInto(CWpxImporter& importer, std::u16string* target, EndHandler end) {
  // A repeated element starts afresh: the last one's text wins, even when it is empty.
  target->clear();
  PushHandler(importer, PassOver, end);
  PartWalkState& walk = WalkState(importer);
  walk.textCallback = CollectText;
  walk.textTarget = target;
}

// The element being dispatched in one of the namespaces.
bool IsElement(CWpxImporter& importer, std::int32_t local, std::int32_t ns, std::int32_t strictNs = kNoName) {
  const ElementRecord& top = WalkState(importer).Top();
  // The kNoName test keeps an omitted strict namespace from matching an element whose own
  // namespace index is kNoName.
  return top.localIndex == local && (top.namespaceIndex == ns || (strictNs != kNoName && top.namespaceIndex == strictNs));
}

// ---- core properties

void EndTitle(CWpxImporter& importer) {
  // Taken before ClearTextHandler runs, so the title does not depend on what the walk state holds
  // afterwards.
  auto* title = static_cast<std::u16string*>(WalkState(importer).textTarget);
  ClearTextHandler(importer);
  if (title) importer.m_docData->SetTitle(*title);
}

// xsi:type names dcterms:W3CDTF.
bool IsW3cdtfTyped(CWpxImporter& importer) {
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (cursor.currentLocalIndex != kAttr_type || cursor.currentNamespaceIndex != kNs_xsi) continue;
    std::u16string local;
    // The first xsi:type decides. The prefix is resolved to its namespace, so another prefix bound
    // to the dcterms namespace passes as well.
    return ResolveQNameValue(importer, local) == kNs_dcterms && local == u"W3CDTF";
  }
  return false;
}

void CorePropertiesHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  auto& strings = importer.m_propertyStrings;
  std::uint32_t& flags = importer.m_propertyFlags;
  if (top.namespaceIndex == kNs_dc) {
    switch (top.localIndex) {
      // Here and below the flag is set when the element starts, so an empty element counts as
      // read, with an empty text.
      case kEl_title: flags |= kPropTitleRead; CollectInto(importer, &importer.m_titleText, EndTitle); break;
      case kEl_subject: flags |= kPropSubjectRead; CollectInto(importer, &strings[kSubject], ClearTextHandler); break;
      case kEl_creator: flags |= kPropCreatorRead; CollectInto(importer, &strings[kCreator], ClearTextHandler); break;
      default: break;
    }
  } else if (top.namespaceIndex == kNs_cp && top.localIndex == kEl_keywords) {
    flags |= kPropKeywordsRead;
    CollectInto(importer, &strings[kKeywords], ClearTextHandler);
  } else if (top.namespaceIndex == kNs_dcterms && (top.localIndex == kEl_created || top.localIndex == kEl_modified)) {
    // A date without the type is passed over before its flag or text is touched, so an earlier
    // valid one stays.
    if (!IsW3cdtfTyped(importer)) return;
    const bool created = top.localIndex == kEl_created;
    flags |= created ? kPropCreatedRead : kPropModifiedRead;
    CollectInto(importer, &strings[created ? kCreated : kModified], ClearTextHandler);
  }
}

// A date text that is no W3CDTF date is dropped with its flag.
void ParseDate(CWpxImporter& importer, std::size_t index, std::uint32_t flag, W3cdtfDate& date) {
  // Without the flag the date field is left as it was.
  if (!(importer.m_propertyFlags & flag)) return;
  if (ParseW3cdtf(&date, importer.m_propertyStrings[index], 0)) return;
  importer.m_propertyFlags &= ~flag;
  importer.m_propertyStrings[index].clear();
}

// Parsing waits for the root's end, when both texts are complete. If an element was repeated, only
// its last text is parsed.
void EndCoreProperties(CWpxImporter& importer) {
  ParseDate(importer, kCreated, kPropCreatedRead, importer.m_createdDate);
  ParseDate(importer, kModified, kPropModifiedRead, importer.m_modifiedDate);
}

void CoreRootHandler(CWpxImporter& importer) {
  if (IsElement(importer, kEl_coreProperties, kNs_cp)) PushHandler(importer, CorePropertiesHandler, EndCoreProperties);
}

// ---- extended properties

void EndApplication(CWpxImporter& importer) {
  ClearTextHandler(importer);
  // The text itself stays in the property strings. Only the producer's own prefix makes it a
  // version too.
  ParseProducerVersion(importer, importer.m_propertyStrings[kApplication], false);
}

void ExtendedPropertiesHandler(CWpxImporter& importer) {
  if (IsElement(importer, kEl_Application, kNs_extProps, kNs_extPropsStrict)) {
    importer.m_propertyFlags |= kPropApplicationRead;
    CollectInto(importer, &importer.m_propertyStrings[kApplication], EndApplication);
  } else if (IsElement(importer, kEl_HyperlinkBase, kNs_extProps, kNs_extPropsStrict)) {
    importer.m_propertyFlags |= kPropHyperlinkBaseRead;
    CollectInto(importer, &importer.m_hyperlinkBase, ClearTextHandler);
  }
}

void ExtendedRootHandler(CWpxImporter& importer) {
  if (IsElement(importer, kEl_Properties, kNs_extProps, kNs_extPropsStrict))
    PushHandler(importer, ExtendedPropertiesHandler, RestoreHandler);
}

// ---- custom properties

bool IsCustomNamespace(std::int32_t ns) { return ns == kNs_customProps || ns == kNs_customPropsStrict; }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value as the host keeps it, or false when the property is to be dropped.
bool CheckValue(CustomProperty& p) {
  std::u16string& v = p.m_value;
  switch (p.m_type) {
    case CustomProperty::kBoolean:
      TrimSpaces(v);
      if (v == u"0" || v == u"false") v = u"False";
      else if (v == u"1" || v == u"true") v = u"True";
      else return false;
      // Reads the rewritten text: " 1 " has become "True" by now and gives true. The comparison
      // above is case-sensitive, so "TRUE" drops the property.
      p.m_boolean = v == u"True";
      p.m_typeName = u"Boolean";
      return true;
    case CustomProperty::kDouble:
      TrimSpaces(v);
      if (v.empty()) return false;
      // A decimal comma becomes a point: "1,5" is kept as "1.5". The value stays text.
      std::replace(v.begin(), v.end(), u',', u'.');
      p.m_typeName = u"Double";
      return true;
    case CustomProperty::kInt32: {
      TrimSpaces(v);
      // Skips one leading minus, after which a digit must follow: "-" and "+5" are dropped.
      // "-12abc" stops at index 3 and is cut to "-12".
      std::size_t i = !v.empty() && v[0] == u'-' ? 1 : 0;
      if (i >= v.size() || !IsAsciiDigit(v[i])) return false;
      while (i < v.size() && IsAsciiDigit(v[i])) ++i;
      v.resize(i);
      p.m_typeName = u"Int32";
      return true;
    }
    case CustomProperty::kString:
      // Strings are not trimmed, and an empty one is kept. Only this type has its escapes decoded.
      DecodeXmlEscapes(v);
      p.m_typeName = u"String";
      return true;
    default: return false;
  }
}

void ValueHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_vt && top.namespaceIndex != kNs_vtStrict) return;
  std::uint32_t type;
  switch (top.localIndex) {
    case kEl_bool: type = CustomProperty::kBoolean; break;
    case kEl_r4:
    case kEl_r8: type = CustomProperty::kDouble; break;
    case kEl_i1:
    case kEl_i2:
    case kEl_i4: type = CustomProperty::kInt32; break;
    case kEl_lpstr:
    case kEl_lpwstr: type = CustomProperty::kString; break;
    default: return;
  }
  // A second value element in the same property replaces both type and text, because CollectInto
  // clears the text first.
  importer.m_customProperty.m_type = type;
  CollectInto(importer, &importer.m_customProperty.m_value, ClearTextHandler);
}

void EndProperty(CWpxImporter& importer) {
  CustomProperty& p = importer.m_customProperty;
  if (CheckValue(p)) {
    importer.m_customProperties.push_back(std::move(p));
    importer.m_propertyFlags |= kPropCustomRead;
  }
  // Resets the scratch record whether it was moved into the list or dropped, so nothing reaches
  // the next property.
  p = CustomProperty{};
}

void CustomPropertiesHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.localIndex != kEl_property || !IsCustomNamespace(top.namespaceIndex)) return;
  CustomProperty& p = importer.m_customProperty;
  p = CustomProperty{};
  std::u16string fmtid;
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (!IsCustomNamespace(cursor.currentNamespaceIndex)) continue;
    if (cursor.currentLocalIndex == kAttr_name) {
      p.m_name = cursor.Value();
      TrimSpaces(p.m_name);
    } else if (cursor.currentLocalIndex == kAttr_fmtid) {
      fmtid = cursor.Value();
      TrimSpaces(fmtid);
    }
  }
  // The identifier is compared in upper case, so one written with lower-case hex letters matches.
  for (char16_t& c : fmtid) c = FoldAsciiUpper(c);
  // A property without a name or from another property set is skipped whole: with no handler
  // pushed, ValueHandler does not see its value.
  if (p.m_name.empty() || fmtid != kUserDefinedFmtid) {
    p = CustomProperty{};
    return;
  }
  PushHandler(importer, ValueHandler, EndProperty);
}

void CustomRootHandler(CWpxImporter& importer) {
  if (IsElement(importer, kEl_Properties, kNs_customProps, kNs_customPropsStrict))
    PushHandler(importer, CustomPropertiesHandler, RestoreHandler);
}

// Up to four numbers separated by '.'; false at the first violation, the numbers read
// before it kept.
bool ReadVersionNumbers(std::u16string_view text, std::array<std::uint32_t, 4>& version) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < 4; ++n) {
    if (at >= text.size() || !IsAsciiDigit(text[at])) return false;
    std::uint32_t value = 0;  // wraps on overflow, as the producer's reader does
    while (at < text.size() && IsAsciiDigit(text[at])) value = value * 10u + (text[at++] - u'0');
    version[n] = value;
    if (n == 3) return true;
    if (at >= text.size() || text[at] != u'.') return false;
    // Fewer than four numbers succeed only with a closing point: "24.8." gives true, while "24.8"
    // gives false with 24 and 8 stored.
    if (++at == text.size()) return true;
  }
  return true;
}

}  // namespace

void ParseProducerVersion(CWpxImporter& importer, const std::u16string& text, bool fromSettings) {
  if (importer.m_stateFlags & kProducerKnown) return;
  std::u16string s = text;
  TrimSpaces(s);
  if (s.empty()) return;
  std::u16string_view rest = s;
  if (!fromSettings) {
    constexpr std::u16string_view kProducer = u"QM_WPX ";
    // The prefix is 7 units long, so 8 demands at least one unit of version after it.
    if (rest.size() < 8 || rest.substr(0, kProducer.size()) != kProducer) return;
    rest.remove_prefix(kProducer.size());
  }
  auto& version = importer.m_producerVersion;
  const bool read = ReadVersionNumbers(rest, version);
  if (fromSettings && (version[0] < 24 || version[2] < 310)) {
    version = {};
    return;
  }
  // Set even when the numbers do not read: the producer is then known with version zero, and later
  // texts are ignored.
  importer.m_stateFlags |= kProducerKnown;
  importer.m_compatibilityOptions |= 0x4;
  if (!read) {
    version = {};
    return;
  }
  const std::uint32_t major = version[0], third = version[2];
  if (major == 14) {
    importer.m_stateFlags &= ~0x20000u;
    if (version == std::array<std::uint32_t, 4>{14, 0, 100, 500}) importer.m_stateFlags &= ~0x40000u;
  } else if (major >= 28 && third >= 400) {
    importer.m_compatibilityOptions |= 0x8;
    if (major >= 34 && third >= 450) importer.m_compatibilityOptions |= 0x10;
  } else {
    importer.m_stateFlags &= ~0x20000u;
  }
  if (major < 29) importer.m_stateFlags |= 0x400000;
}

void ReadDocumentProperties(CWpxImporter& importer) {
  // The importer has one part walk, so no other part may be in progress when this is called.
  if (importer.m_partWalk.partKind != kPartIdle) ThrowInternalError();
  ReadKnownPart(importer, kCoreSlot, kPartCoreProperties, CoreRootHandler);
  ReadKnownPart(importer, kAppSlot, kPartExtendedProperties, ExtendedRootHandler);
  if (importer.m_options & params::kOptCustomProperties)
    ReadKnownPart(importer, kCustomSlot, kPartCustomProperties, CustomRootHandler);
}

}  // namespace ql
