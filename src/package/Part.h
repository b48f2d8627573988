// Part.h - one entry of a ZIP archive: its header images, its stored bytes and its name.
// An entry read from an archive points into the archive's bytes and owns nothing; an
// entry made by Compress owns a global-memory block with its compressed bytes.
// Construction and destruction are inline, so that holders of an empty archive (the
// importer) need not link the container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "package/ZipError.h"
#include "package/ZipRecords.h"
#include "platform/GlobalMemory.h"
#include "platform/Types.h"

struct z_stream_s;

class Part {
public:
  static constexpr std::size_t kCentralSize = 46;
  static constexpr std::size_t kLocalSize = 30;

  Part() noexcept { ResetHeaders(); }
  // A copy of an owning entry gets its own copy of the block; throws bad_alloc.
  Part(const Part& other);
  Part& operator=(const Part& other);
  // A moved entry takes the other's block; the other is left a new entry.
  Part(Part&& other) noexcept;
  Part& operator=(Part&& other) noexcept;
  virtual ~Part() { FreeData(); }

  // Fills a new entry from an archive's records. `central` runs from the central header
  // and `local` from the local header, each to the end of the input, so that nothing
  // outside the input is ever read.
  ZipError ReadHeaders(std::span<const std::uint8_t> central, std::span<const std::uint8_t> local);
  // The uncompressed bytes in a new fixed, zero-filled block the caller owns; out is
  // null on every failure. With a budget, the block is taken from it before it is
  // allocated: a declared size past what is left fails (5) with nothing allocated.
  ZipError ExtractToGlobal(QM_HGLOBAL& out, std::uint64_t* budget = nullptr) const;
  ZipError Compress(const void* data, std::uint32_t length);
  // The most deflate can make of length bytes; an entry whose bound passes the 32-bit sizes
  // is refused, however it is compressed.
  static std::uint64_t DeflateBound(std::uint64_t length) noexcept { return length + 12 + length * 1001 / 1000; }
  // Starts stream as raw deflate with every entry's settings; zlib's result code.
  static int BeginDeflate(z_stream_s& stream) noexcept;
  bool SetName(std::string name);

  const std::string& Name() const noexcept { return m_name; }
  const std::uint8_t* CentralHeader() const noexcept { return m_central; }
  const std::uint8_t* LocalHeader() const noexcept { return m_local; }
  std::uint32_t CompressedSize() const noexcept;
  std::uint32_t UncompressedSize() const noexcept;
  std::uint32_t Crc() const noexcept;
  std::uint16_t Method() const noexcept;
  // The stored bytes as they go into an archive (the central compressed size of them).
  std::span<const std::uint8_t> StoredBytes() const noexcept;
  bool OwnsData() const noexcept { return m_ownsData; }

private:
  friend class PartDeflater;  // fills a new entry as Compress does

  // Takes block (a fixed global-memory block of available bytes holding `written`
  // compressed bytes of `length`) as the entry's data, with its sizes, method and CRC.
  void TakeDeflated(std::uint8_t* block, std::uint64_t available, std::uint32_t length, std::uint32_t written,
                    std::uint32_t crc) noexcept;

  // The header images of a new entry: signatures and versions, every other byte 0.
  void ResetHeaders() noexcept {
    std::memset(m_central, 0, sizeof m_central);
    std::memset(m_local, 0, sizeof m_local);
    zip::Store32(m_central + zip::central::kSignature, zip::kCentralSignature);
    zip::Store16(m_central + zip::central::kVersionMadeBy, 20);
    zip::Store16(m_central + zip::central::kVersionNeeded, 20);
    zip::Store32(m_local + zip::local::kSignature, zip::kLocalSignature);
    zip::Store16(m_local + zip::local::kVersionNeeded, 20);
  }
  void FreeData() noexcept {
    if (m_ownsData) ql::platform::GlobalFree(const_cast<std::uint8_t*>(m_data));  // a fixed block is its handle
    m_ownsData = false;
    m_data = nullptr;
    m_available = 0;
  }

  std::uint8_t m_central[kCentralSize];
  std::uint8_t m_local[kLocalSize];
  const std::uint8_t* m_data = nullptr;
  std::uint64_t m_available = 0;  // bytes that may be read at m_data
  std::uint32_t m_descriptorCrc = 0;
  std::uint32_t m_descriptorCompressed = 0;
  std::uint32_t m_descriptorUncompressed = 0;
  std::string m_name;
  bool m_ownsData = false;
};
