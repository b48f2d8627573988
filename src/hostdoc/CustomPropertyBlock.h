// CustomPropertyBlock.h - custom document properties and the UTF-16 block the host keeps
// them in: per property name, U+0001, type name, U+0001, U+0001, value, U+0000, and one more
// U+0000 after the last. Import writes the block for the host; export parses the host's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/CGlobalMem.h"
#include "platform/Types.h"

namespace ql {

struct CustomProperty {
  enum Type : std::uint32_t {
    kBoolean = 0,  // "Boolean"
    kDouble = 1,   // "Double"
    kInt32 = 2,    // "Int32"
    kString = 3,   // "String"
    kNoType = 0xFFFFFFFFu,
  };

  // False for a type above kString, which changes nothing.
  bool SetType(std::uint32_t type);
  // False for a name that is none of the four; the record is then left without a type.
  bool SetTypeName(const std::u16string& name);
  // Boolean takes only "False" and "True" (exact case), Double and Int32 any non-empty text
  // (kept as text, not checked), String anything. False without a type.
  bool SetValue(const std::u16string& value);

  bool operator==(const CustomProperty&) const = default;

  std::u16string m_name;
  std::u16string m_typeName;
  std::u16string m_value;
  std::uint32_t m_type = kNoType;
  std::uint8_t m_boolean = 0;  // 1 when the type is Boolean and the value "True"
};

// *out first frees what it holds; an empty list leaves it empty, otherwise it receives a new
// fixed, zeroed block for the caller to hand to the host. Units that would end a field early
// for a reader (U+0000 and U+0001 in a name or type name, U+0000 in a value) are left out.
void WriteCustomPropertyBlock(const std::vector<CustomProperty>& properties, CGlobalMem* out);

// Reads the host's block (which stays the host's) into *out, emptied first. Never fails:
// reading stops at the first malformed entry and keeps the properties before it. Nothing is
// read past the block's size.
void ParseCustomPropertyBlock(std::vector<CustomProperty>* out, QM_HGLOBAL block);

}  // namespace ql
