// ZipRecords.h - field offsets of the ZIP records and little-endian access to them.
// Only fixed-size header images and bounds-checked spans are read through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zip {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDigitalSignature = 0x05054B50;

// Local file header, 30 bytes.
namespace local {
constexpr std::size_t kSignature = 0, kVersionNeeded = 4, kFlags = 6, kMethod = 8, kTime = 10, kDate = 12,
                      kCrc = 14, kCompressed = 18, kUncompressed = 22, kNameLength = 26, kExtraLength = 28;
}
// Central-directory header, 46 bytes.
namespace central {
constexpr std::size_t kSignature = 0, kVersionMadeBy = 4, kVersionNeeded = 6, kFlags = 8, kMethod = 10,
                      kTime = 12, kDate = 14, kCrc = 16, kCompressed = 20, kUncompressed = 24,
                      kNameLength = 28, kExtraLength = 30, kCommentLength = 32, kDiskStart = 34,
                      kInternalAttributes = 36, kExternalAttributes = 38, kLocalOffset = 42;
}
// End of central directory, 22 bytes.
namespace end {
constexpr std::size_t kSize = 22;
constexpr std::size_t kSignature = 0, kDisk = 4, kDirectoryDisk = 6, kDiskEntries = 8, kTotalEntries = 10,
                      kDirectorySize = 12, kDirectoryOffset = 16, kCommentLength = 20;
}

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

inline std::uint16_t Load16(const std::uint8_t* p) noexcept { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t Load32(const std::uint8_t* p) noexcept {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// A field of a span, or 0 when the span is too short to hold it.
inline std::uint16_t Field16(std::span<const std::uint8_t> s, std::size_t at) noexcept {
  return s.size() >= 2 && at <= s.size() - 2 ? Load16(s.data() + at) : 0;
}
inline std::uint32_t Field32(std::span<const std::uint8_t> s, std::size_t at) noexcept {
  return s.size() >= 4 && at <= s.size() - 4 ? Load32(s.data() + at) : 0;
}

}  // namespace zip
