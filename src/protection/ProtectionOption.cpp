// ProtectionOption.cpp - the protection option of the host parameter block on export.
#include "protection/ProtectionOption.h"

#include "frame/HostParameterBlock.h"

namespace ql {
namespace {
constexpr std::uint32_t kKeptFlags = 0x3FF;
}  // namespace

std::uint32_t ReadProtectionOption(const void* parameters) {
  if (ReadParamString(parameters, params::kProtectionTextAt).empty()) return 0;
  std::uint32_t flags = 0;
  ReadParamU32(parameters, params::kProtectionFlagsAt, flags);
  return flags & kKeptFlags;
}

}  // namespace ql
