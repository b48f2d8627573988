// ImportEntry.h - the body of QM_Import: one importer over the host's six arguments, run
// inside the call guard, every ending mapped to its result code.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql {

std::uint16_t ImportPackage(QM_HGLOBAL block, QM_HANDLE file, const void* bytes, std::uint64_t* resultSlot,
                            void* parameters, std::uint64_t sixth) noexcept;

}  // namespace ql
