// AttributeCursor.h - the attributes of the element being dispatched, as records with their
// indexes and values, and the readers of the values many elements share.
// Handlers read attributes only through the cursor: the records are what is left after
// namespace declarations and markup-compatibility attributes have been taken out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/NameTables.h"

namespace Parsers {
class BasicAttribute;
class Element;
}  // namespace Parsers

namespace ql {

// What an attribute is to the markup-compatibility rules; only ordinary ones stay in the
// cursor once the element's scope is built.
enum AttributeKind : std::uint32_t {
  kAttributeOrdinary = 0,
  kAttributeDrop = 1,
  kAttributeNamespaceDeclaration = 2,
  kAttributeIgnorable = 3,
  kAttributeMustUnderstand = 4,
  kAttributeRequires = 6,
};

struct AttributeRecord {
  Parsers::BasicAttribute* attribute = nullptr;
  std::int32_t localIndex = kNoName;
  std::int32_t namespaceIndex = kNoName;
  std::uint32_t kind = kAttributeOrdinary;
  // The URI in the namespace table, or the one the attribute or its element keeps: valid
  // while the element's tree lives.
  std::u16string_view namespaceUri;
  std::u16string value;
  // Built only where the classification needs it: for namespace declarations and names
  // beginning with "x"; empty otherwise.
  std::u16string qualifiedName;
  bool prefixed = false;
};

struct AttributeCursor {
  Parsers::Element* element = nullptr;
  std::int32_t elementLocalIndex = kNoName;
  std::int32_t elementNamespaceIndex = kNoName;
  // Reused from element to element, so that their strings keep their storage; only the
  // first `count` are the current element's.
  std::vector<AttributeRecord> records;
  std::uint32_t count = 0;
  std::int64_t position = -1;  // -1 before the first record, count after the last
  const AttributeRecord* current = nullptr;
  std::int32_t currentLocalIndex = kNoName;
  std::int32_t currentNamespaceIndex = kNoName;
  std::int32_t valueSlot = 0;  // filled by ReadValInt

  // The value of the current record, or an empty string when there is none.
  const std::u16string& Value() const noexcept { return current ? current->value : m_empty; }
  std::uint32_t Token() const noexcept { return MakeToken(currentNamespaceIndex, currentLocalIndex); }
  // Before the first record, with none current.
  void Rewind() noexcept;
  // No element and no records.
  void Reset() noexcept;

private:
  std::u16string m_empty;
};

// The next record whose name is in the attribute table and whose namespace is not unknown.
bool NextAttribute(AttributeCursor& cursor);
// Forward from the current position to the next such record with that local index, in any
// namespace; it never moves back.
bool FindAttribute(AttributeCursor& cursor, std::int32_t localIndex);
// Finds val: the value slot gets defaultValue, then the value when it is a 32-bit integer.
// False, with the slot untouched, when there is no val.
bool ReadValInt(AttributeCursor& cursor, std::int32_t defaultValue);
// True unless val is "0", "false" or "off" (an absent or unlisted val counts as on).
bool ReadValOnOff(AttributeCursor& cursor);
// Finds val and tells whether it is in a WordprocessingML namespace.
bool FindWVal(AttributeCursor& cursor);
// The flag sets of w:tblLook and w:cnfStyle; a w:val drops the flags gathered before it.
std::uint16_t ReadTableLook(AttributeCursor& cursor);
std::uint32_t ReadCnfStyle(AttributeCursor& cursor);
// The row of w:val in the ST_NumberFormat table, or -1; the last w:val decides.
std::int32_t ReadNumberFormat(AttributeCursor& cursor);

}  // namespace ql
