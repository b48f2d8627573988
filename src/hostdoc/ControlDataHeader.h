// ControlDataHeader.h - the 16-byte head in front of a hosted control's data (charts, barcodes,
// stored drawings): u32 version (100), u32 header size (16), u32 data length, u32 reserved (0).
// The import writes it before the data; the export reads it back out of a record body.
#pragma once

#include <cstdint>
#include <span>

namespace ql {

struct ControlDataHeader {
  static constexpr std::uint32_t kVersion = 100;
  static constexpr std::uint32_t kSize = 16;

  std::uint32_t version = kVersion;
  std::uint32_t headerSize = kSize;
  std::uint32_t length = 0;
  std::uint32_t reserved = 0;

  // The header at the start of body. Throws shortCode when the body is shorter than the head,
  // when the header size is below 16 or past the body, or when the data would run past it;
  // a larger header size is allowed (its extra bytes are skipped by Data).
  static ControlDataHeader Read(std::span<const std::uint8_t> body, std::uint32_t shortCode);
  // The data a header read from body declares: length bytes from headerSize on.
  std::span<const std::uint8_t> Data(std::span<const std::uint8_t> body) const;
  // Writes the 16 bytes at the start of out (at least 16 bytes long).
  void Write(std::span<std::uint8_t> out) const;
};

}  // namespace ql
