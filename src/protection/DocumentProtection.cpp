// DocumentProtection.cpp - the protection record's text for the host.
#include "protection/DocumentProtection.h"

namespace ql {

std::int32_t FormatProtectionRecord(const DocumentProtection&, std::u16string* out) {
  // This build writes no protection text: every record gives an empty one, which hands
  // the host no protection output.
  out->clear();
  return 0;
}

}  // namespace ql
