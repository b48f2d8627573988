// ProtectionOption.h - the protection option of the host parameter block as an export takes
// it: the option flags the settings part reads later.
#pragma once

#include <cstdint>

namespace ql {

// The flags word masked to its low ten bits, when the block carries a protection text or
// password; 0 when it carries none. The protection record itself keeps its defaults until
// the hash of a protection text is carried over.
std::uint32_t ReadProtectionOption(const void* parameters);

}  // namespace ql
