// CRIdOwner.cpp - the relationship-id counter and the id text.
#include "package/CRIdOwner.h"

#include <ios>

#include "frame/NumberFormatting.h"

namespace ql {
namespace {

// Not reset between exports: a later export continues the numbering. Exports never run
// at the same time, so the counter needs no lock.
std::uint32_t g_relationshipIds = 0;

}  // namespace

std::uint32_t NextRelationshipId() noexcept { return ++g_relationshipIds; }

std::u16string FormatRelId(std::uint32_t id) {
  std::u16string digits;
  FormatUInt(&digits, id, 5, '0', std::ios_base::fmtflags{});
  return u"rId" + digits;
}

}  // namespace ql
