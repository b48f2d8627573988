// HostParameters.h - the host parameter block as the import reads and writes it: a
// byte-packed record without alignment, every field at its fixed offset. The block is the
// host's; each read and write checks the host memory first, and a null block means no
// options and nothing written back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/HostParameterBlock.h"
#include "platform/Types.h"

namespace ql {

class CWpxImporter;


// One tab stop in the host's 4-byte form.
struct HostTabStop {
  std::uint8_t leader = 0;
  std::uint8_t kind = 1;          // 1 left, 2 right
  std::uint16_t position = 32767;  // 32767: no tab
  bool operator==(const HostTabStop&) const = default;
};
using HostTabStops = std::array<HostTabStop, 14>;

// Options, device context, window, the three location strings, the host field filter and
// the window resolution; the version only while the importer's is below the current one.
void ReadImportParameters(CWpxImporter& importer);
// The document record's base path from the first of the location candidates that counts.
void ComputeBasePath(CWpxImporter& importer);
// The default tab interval and the left and right default tab stops.
void SetDefaultTabStops(CWpxImporter& importer, std::int32_t interval);
// The first section's page values and the page colour go into the block.
void WritePageValues(CWpxImporter& importer);

}  // namespace ql
