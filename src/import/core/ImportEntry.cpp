// ImportEntry.cpp - QM_Import's work inside the guard.
#include "import/core/ImportEntry.h"

#include <memory>

#include "frame/CallGuard.h"
#include "frame/Errors.h"
#include "frame/PointerChecks.h"
#include "import/core/CWpxImporter.h"

namespace ql {

std::uint16_t ImportPackage(QM_HGLOBAL block, QM_HANDLE file, const void* bytes, std::uint64_t* resultSlot,
                            void* parameters, std::uint64_t sixth) noexcept {
  return RunGuarded([&] {
    // A slot the filter cannot write is a fault the host would otherwise take here.
    if (!resultSlot || IsWritable(resultSlot, sizeof *resultSlot) != 0) ThrowInternalError();
    // Large: on the heap, and destroyed however the import ends.
    auto importer = std::make_unique<CWpxImporter>(
        reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(file),
        reinterpret_cast<std::uintptr_t>(bytes), reinterpret_cast<std::uintptr_t>(resultSlot),
        reinterpret_cast<std::uintptr_t>(parameters), sixth);
    importer->Run();
  });
}

}  // namespace ql
