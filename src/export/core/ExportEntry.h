// ExportEntry.h - QM_Export's work inside the call guard: one exporter over the host's
// arguments, run and destroyed however the export ends.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql {

std::uint16_t ExportDocument(QM_HGLOBAL stream, QM_HANDLE file, QM_HGLOBAL* outBlock, void* parameters,
                             std::uint32_t* outSize) noexcept;

}  // namespace ql
