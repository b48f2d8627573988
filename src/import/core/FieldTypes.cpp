// FieldTypes.cpp - field-name lookup and the host field filter.
#include "import/core/FieldTypes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/PointerChecks.h"
#include "frame/TextServices.h"
#include "import/core/CWpxImporter.h"
#include "import/core/HostParameters.h"

namespace ql {
namespace {

constexpr std::int32_t kStoryHeaderFooter = 2;
constexpr std::uint32_t kTocOpen = 0x1000000;  // importer state word
// The host's list names field types; more than this is not a list it means.
constexpr std::size_t kMaxListUnits = 32768;

// The types that dedicated readers import, which the default set leaves out.
constexpr std::uint32_t kDedicated[] = {kFieldTOC,   kFieldNUMPAGES,       kFieldPAGE,      kFieldPAGEREF, kFieldSYMBOL,
                                        kFieldEMBED, kFieldINCLUDEPICTURE, kFieldHYPERLINK, kFieldSHAPE};
constexpr std::uint32_t kFormFields[] = {kFieldFORMTEXT, kFieldFORMCHECKBOX, kFieldFORMDROPDOWN};

void DefaultSet(CWpxImporter& importer) {
  HostFieldFilter& f = importer.m_fieldFilter;
  f.fill(1);
  f[0] = 0;
  for (std::uint32_t code : kDedicated) f[code] = 0;
  if (importer.m_options & params::kOptControlsAsFormFields)
    for (std::uint32_t code : kFormFields) f[code] = 0;
}

// The names of the host's list, each ended by U+0000, the list by an empty name; the list
// also ends where readable memory does.
void ListedSet(CWpxImporter& importer, const char16_t* list) {
  const std::size_t units = ReadableExtent(list, kMaxListUnits * sizeof(char16_t)) / sizeof(char16_t);
  std::u16string name;
  for (std::size_t i = 0; i < units;) {
    name.clear();
    for (; i < units; ++i) {
      char16_t unit;
      std::memcpy(&unit, list + i, sizeof unit);  // host strings need not be aligned
      if (unit == 0) break;
      name.push_back(unit);
    }
    if (i == units || name.empty()) return;  // no terminator, or the empty name that ends the list
    ++i;
    TrimSpaces(name);
    if (name.empty()) continue;
    const std::uint32_t code = LookupFieldCode(name);
    if (code == kNoSuchField || code == kFieldEMBED || code >= kFirstTextInputType) continue;
    importer.m_fieldFilter[code] = 1;
  }
}

}  // namespace

void ApplyFieldNameFilter(CWpxImporter& importer) {
  if (!importer.m_params || !(importer.m_options & params::kOptFieldNames)) return;
  importer.m_options &= ~params::kOptFieldFilterApplied;
  std::uint64_t pointer = 0;
  // An unreadable pointer field counts as no list.
  ReadParamU64(importer.m_params, params::kFieldNamesAt, pointer);
  if (pointer == 0) DefaultSet(importer);
  else ListedSet(importer, reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(pointer)));
}

bool IsFieldCarried(CWpxImporter& importer, std::uint32_t code) {
  if (!(importer.m_options & params::kOptFieldNames) || code >= kFirstTextInputType) return false;
  // Page counts outside headers and footers have no dedicated reader.
  if (importer.m_fieldFilter[code] == 0 && !(code == kFieldNUMPAGES && importer.m_storyKind != kStoryHeaderFooter))
    return false;
  if ((importer.m_stateFlags & kTocOpen) && (code == kFieldPAGEREF || code == kFieldGOTOBUTTON || code == kFieldHYPERLINK))
    return false;
  return true;
}

}  // namespace ql
