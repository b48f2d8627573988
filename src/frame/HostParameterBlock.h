// HostParameterBlock.h - the host parameter block's field offsets and option bits, and the
// checked readers and writers of its fields. The block is byte-packed without alignment and
// belongs to the host: every access checks the host memory first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ql {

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

}  // namespace ql
