// ZipWriter.h - builds ZIP archives in tests, sound or forged field by field, so that a
// fixture shows its fault in the test itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

class ZipWriter {
public:
  // One entry as it will be written. Add() fills every field consistently; a test then
  // forges the fields it needs.
  struct Entry {
    std::string name;       // written in both headers
    Bytes stored;           // the bytes behind the local header
    std::uint16_t method = 8;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;  // central header
    std::uint32_t localCrc = 0, localCompressed = 0, localUncompressed = 0;
    Bytes localExtra;
    std::optional<std::uint16_t> localExtraLength;  // the field's value, when not the bytes' length
    std::optional<std::uint32_t> localOffset;       // the central record's, when forged
    Bytes afterData;                                // written behind the stored bytes

    // Flag bit 3: zeros in the local header and a descriptor behind the data.
    Entry& UseDataDescriptor();
  };

  static constexpr std::uint16_t kStored = 0;
  static constexpr std::uint16_t kDeflated = 8;

  Entry& Add(std::string name, std::string_view content, std::uint16_t method = kDeflated);

  // Bytes written between the last entry and the central directory.
  Bytes beforeDirectory;
  // A digital-signature record behind the central records.
  bool digitalSignature = false;
  std::optional<std::uint16_t> totalEntries;
  std::optional<std::uint32_t> directorySize, directoryOffset;
  std::string comment;
  Bytes trailing;  // behind the end record

  test::Bytes Build() const;

  static test::Bytes Deflate(std::string_view content);
  static std::uint32_t Crc(std::string_view content);

private:
  std::vector<Entry> m_entries;
};

// An end record (22 bytes) with the given fields, for planting false ones in data.
Bytes EndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                std::uint16_t commentLength = 0);

}  // namespace test
