// CustomPropertyBlock.cpp - the custom property record and both directions of its block.
#include "hostdoc/CustomPropertyBlock.h"

#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "frame/SortedTable.h"
#include "hostdoc/LittleEndian.h"
#include "platform/GlobalMemory.h"

namespace ql {

namespace {

// Indexed by type; bisected, so sorted by code unit.
constexpr const char16_t* kTypeNames[] = {u"Boolean", u"Double", u"Int32", u"String"};
constexpr bool TypeNamesAscend() {
  for (std::size_t i = 1; i < std::size(kTypeNames); ++i)
    if (std::u16string_view(kTypeNames[i - 1]) >= std::u16string_view(kTypeNames[i])) return false;
  return true;
}
static_assert(TypeNamesAscend(), "type names must ascend strictly for the bisection");

constexpr char16_t kFieldMark = u'\u0001';
constexpr char16_t kEntryEnd = u'\0';

// A name or type name loses U+0000 and U+0001, a value U+0000: either would end the field
// early for whoever reads the block.
bool Kept(char16_t c, bool inValue) { return inValue ? c != kEntryEnd : c != kEntryEnd && c != kFieldMark; }

std::size_t KeptLength(const std::u16string& s, bool inValue) {
  std::size_t n = 0;
  for (char16_t c : s) n += Kept(c, inValue) ? 1 : 0;
  return n;
}

class UnitWriter {
public:
  explicit UnitWriter(std::span<std::uint8_t> b) : m_b(b) {}
  void Put(char16_t c) {
    le::PutU16(m_b, m_at, c);
    m_at += 2;
  }
  void PutKept(const std::u16string& s, bool inValue) {
    for (char16_t c : s)
      if (Kept(c, inValue)) Put(c);
  }

private:
  std::span<std::uint8_t> m_b;
  std::size_t m_at = 0;
};

}  // namespace

bool CustomProperty::SetType(std::uint32_t type) {
  if (type > kString) return false;
  m_type = type;
  m_typeName = kTypeNames[type];
  return true;
}

bool CustomProperty::SetTypeName(const std::u16string& name) {
  const std::uint32_t type = FindInSortedPtrTable(name.c_str(), kTypeNames, std::size(kTypeNames));
  // The table search stops at a U+0000, so "Int32" and a name that merely begins so would meet.
  if (type == kNotFound || name != kTypeNames[type]) {
    // A stale name beside no type would be written out as if it were still valid.
    m_type = kNoType;
    m_typeName.clear();
    return false;
  }
  m_type = type;
  m_typeName = kTypeNames[type];
  return true;
}

bool CustomProperty::SetValue(const std::u16string& value) {
  switch (m_type) {
    case kBoolean:
      if (value == u"False") {
        m_boolean = 0;
      } else if (value == u"True") {
        m_boolean = 1;
      } else {
        return false;
      }
      break;
    case kDouble:
    case kInt32:
      if (value.empty()) return false;
      m_boolean = 0;
      break;
    case kString:
      m_boolean = 0;
      break;
    default:
      return false;
  }
  m_value = value;
  return true;
}

void WriteCustomPropertyBlock(const std::vector<CustomProperty>& properties, CGlobalMem* out) {
  out->Free();
  if (properties.empty()) return;
  // Per property its three texts and four marks, then the list's final U+0000.
  std::size_t units = 1;
  for (const CustomProperty& p : properties) {
    const std::size_t entry =
        KeptLength(p.m_name, false) + KeptLength(p.m_typeName, false) + KeptLength(p.m_value, true) + 4;
    if (entry > std::numeric_limits<std::size_t>::max() / 2 - units) throw std::bad_alloc();
    units += entry;
  }
  const std::size_t bytes = units * 2;
  void* p = out->AllocateLocked(bytes, platform::kGMEM_FIXED | platform::kGMEM_ZEROINIT);
  UnitWriter w(std::span<std::uint8_t>(static_cast<std::uint8_t*>(p), bytes));
  for (const CustomProperty& prop : properties) {
    w.PutKept(prop.m_name, false);
    w.Put(kFieldMark);
    w.PutKept(prop.m_typeName, false);
    w.Put(kFieldMark);
    w.Put(kFieldMark);
    w.PutKept(prop.m_value, true);
    w.Put(kEntryEnd);
  }
  w.Put(kEntryEnd);
}

void ParseCustomPropertyBlock(std::vector<CustomProperty>* out, QM_HGLOBAL block) {
  out->clear();
  if (!block) return;
  CGlobalMem mem;
  std::uint32_t flags = CGlobalMem::kNotOwned;  // the block stays the host's
  mem.Attach(block, flags);
  const void* data = mem.Lock(false);
  if (!data) return;
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), platform::GlobalSize(block));
  std::u16string text(bytes.size() / 2, u'\0');  // an odd last byte holds no unit
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = le::U16(bytes, 2 * i);

  std::u16string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find(kEntryEnd);
    // An entry that runs to the end of the block has lost its terminator; what follows its
    // last unit in the host's memory is unknown, so the entry is not trusted.
    if (end == std::u16string_view::npos || end == 0) return;
    const std::u16string_view entry = rest.substr(0, end);
    rest.remove_prefix(end + 1);

    const std::size_t nameEnd = entry.find(kFieldMark);
    if (nameEnd == std::u16string_view::npos) return;
    const std::size_t typeEnd = entry.find(kFieldMark, nameEnd + 1);
    if (typeEnd == std::u16string_view::npos) return;
    // What stands between the second and third mark is ignored.
    const std::size_t valueStart = entry.find(kFieldMark, typeEnd + 1);
    if (valueStart == std::u16string_view::npos) return;

    CustomProperty p;
    if (!p.SetTypeName(std::u16string(entry.substr(nameEnd + 1, typeEnd - nameEnd - 1)))) return;
    if (!p.SetValue(std::u16string(entry.substr(valueStart + 1)))) return;
    if (nameEnd == 0) continue;
    p.m_name = entry.substr(0, nameEnd);
    out->push_back(std::move(p));
  }
}

}  // namespace ql
