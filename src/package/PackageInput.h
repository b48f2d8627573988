// PackageInput.h - the first step of an import: the host version, the package bytes from
// the one source the host gave, and the importer's ZIP container opened over them.
// Afterwards every part reader finds its part's entry through LoadPartBytes.
#pragma once

#include <cstdint>
#include <string>

#include "package/Part.h"

namespace ql {

class CWpxImporter;

// Settles the version, opens the input and prepares the importer; throws ql::exception.
void OpenInput(CWpxImporter& importer);
// The memory source: a copy of the host's bytes in the input holder, then opened.
void CopyInputFromMemory(CWpxImporter& importer);
// A compound file, or else a ZIP archive (whose refusal throws 1).
void OpenPackageBytes(CWpxImporter& importer, const std::uint8_t* bytes, std::uint64_t size);
// The compound file in the input holder's block and the ZIP archive of its "Package" stream.
void OpenCompoundPackage(CWpxImporter& importer, const std::uint8_t* bytes, std::uint64_t size);

// The package's entry for a part name, not yet extracted; false when there is none.
bool LoadPartBytes(CWpxImporter& importer, const std::u16string& partName, Part& out);

}  // namespace ql
