// ExportEntry.cpp - QM_Export's work inside the call guard.
#include "export/core/ExportEntry.h"

#include <memory>

#include "export/core/CWpxExporter.h"
#include "frame/CallGuard.h"
#include "platform/SysColor.h"

namespace ql {
namespace {
constexpr std::int32_t kColorWindow = 5;
constexpr std::int32_t kColorWindowText = 8;
}  // namespace

std::uint16_t ExportDocument(QM_HGLOBAL stream, QM_HANDLE file, QM_HGLOBAL* outBlock, void* parameters,
                             std::uint32_t* outSize) noexcept {
  return RunGuarded([&] {
    // Large, on the heap, and destroyed however the export ends.
    auto exporter = std::make_unique<CWpxExporter>();
    exporter->m_root = exporter.get();
    std::uint32_t notOwned = CGlobalMem::kNotOwned;
    exporter->m_hostMemory.Attach(stream, notOwned);
    exporter->m_file = file;
    exporter->m_outBlock = outBlock;
    exporter->m_params = parameters;
    exporter->m_outSize = outSize;
    exporter->m_windowColor = platform::GetSysColor(kColorWindow);
    exporter->m_windowTextColor = platform::GetSysColor(kColorWindowText);
    exporter->Run();
  });
}

}  // namespace ql
