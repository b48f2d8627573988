// HostParameters.h - the host parameter block as the import reads and writes it: a
// byte-packed record without alignment, every field at its fixed offset. The block is the
// host's; each read and write checks the host memory first, and a null block means no
// options and nothing written back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace ql {

class CWpxImporter;

namespace params {
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kDocumentLocationAt = 4;
inline constexpr std::size_t kBasePathAt = 12;
inline constexpr std::size_t kPageWidthAt = 20;
inline constexpr std::size_t kPageHeightAt = 24;
inline constexpr std::size_t kLeftMarginAt = 28;
inline constexpr std::size_t kTopMarginAt = 30;
inline constexpr std::size_t kRightMarginAt = 32;
inline constexpr std::size_t kBottomMarginAt = 34;
inline constexpr std::size_t kTitleAt = 36;
inline constexpr std::size_t kPageColorAt = 44;
inline constexpr std::size_t kReservedAt = 48;
inline constexpr std::size_t kOptionsAt = 194;
inline constexpr std::size_t kBasePath3At = 210;
inline constexpr std::size_t kSizeLimitAt = 234;
inline constexpr std::size_t kDeviceContextAt = 238;
inline constexpr std::size_t kWindowAt = 260;
inline constexpr std::size_t kProtectionFlagsAt = 268;
inline constexpr std::size_t kProtectionTextAt = 272;
inline constexpr std::size_t kFieldNamesAt = 314;
inline constexpr std::size_t kPropertyStringsAt = 350;
inline constexpr std::size_t kCustomPropertiesAt = 358;
inline constexpr std::size_t kProtectionOutAt = 366;
inline constexpr std::size_t kBlockSize = 374;  // the extent of the fields the filter uses

inline constexpr std::uint32_t kOptTitle = 0x80;
inline constexpr std::uint32_t kOptHyperlinkTargets = 0x400;
inline constexpr std::uint32_t kOptFieldNames = 0x80000;
inline constexpr std::uint32_t kOptFieldFilterApplied = 0x100000;
inline constexpr std::uint32_t kOptPropertyStrings = 0x2000000;
inline constexpr std::uint32_t kOptNoBookmarkFlag = 0x4000000;
inline constexpr std::uint32_t kOptCustomProperties = 0x8000000;
inline constexpr std::uint32_t kOptProtection = 0x10000000;
inline constexpr std::uint32_t kOptControlsAsFormFields = 0x20000000;
inline constexpr std::uint32_t kOptDrawing = 0x40000000;
}  // namespace params

// One tab stop in the host's 4-byte form.
struct HostTabStop {
  std::uint8_t leader = 0;
  std::uint8_t kind = 1;          // 1 left, 2 right
  std::uint16_t position = 32767;  // 32767: no tab
  bool operator==(const HostTabStop&) const = default;
};
using HostTabStops = std::array<HostTabStop, 14>;

// Reads a field of the block; false (out untouched) when the bytes cannot be read.
bool ReadParamU16(const void* block, std::size_t offset, std::uint16_t& out) noexcept;
bool ReadParamU32(const void* block, std::size_t offset, std::uint32_t& out) noexcept;
bool ReadParamU64(const void* block, std::size_t offset, std::uint64_t& out) noexcept;
// Writes a field; false when the bytes cannot be written.
bool WriteParamU16(void* block, std::size_t offset, std::uint16_t value) noexcept;
bool WriteParamU32(void* block, std::size_t offset, std::uint32_t value) noexcept;
bool WriteParamU64(void* block, std::size_t offset, std::uint64_t value) noexcept;
// The NUL-terminated string the pointer at offset names; empty for a null or unreadable
// pointer and for a string whose terminator lies beyond readable memory.
std::u16string ReadParamString(const void* block, std::size_t offset);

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
