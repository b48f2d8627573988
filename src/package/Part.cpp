// Part.cpp - reading, extracting and compressing one ZIP entry.
#include "package/Part.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <zlib.h>

#include "package/ZipRecords.h"
#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;
using namespace zip;

constexpr const char* kZlibVersion = "1.2.12";  // zlib compares only the first character
// Deflate cannot expand past about 1032:1 (a 258-byte match in two bits), so a declared
// size beyond that is a lie that must not be allowed to size an allocation.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint32_t kCompressedAttributes = 0x20;

}  // namespace

// Starts as a borrower that shares the other's pointer, which is all a non-owning entry needs;
// such a copy depends on the archive's bytes staying alive. Ownership is set last, once the new
// block is filled.
Part::Part(const Part& other)
    : m_data(other.m_data),
      m_available(other.m_available),
      m_descriptorCrc(other.m_descriptorCrc),
      m_descriptorCompressed(other.m_descriptorCompressed),
      m_descriptorUncompressed(other.m_descriptorUncompressed),
      m_name(other.m_name),
      m_ownsData(false) {
  std::memcpy(m_central, other.m_central, sizeof m_central);
  std::memcpy(m_local, other.m_local, sizeof m_local);
  if (!other.m_ownsData) return;
  // Only the compressed bytes are copied, not the spare room behind them. If Compress made 300
  // bytes in a block of 2013, the copy's block has 300 and m_available becomes 300.
  const std::uint32_t size = other.CompressedSize();
  auto* block = static_cast<std::uint8_t*>(pf::GlobalAlloc(pf::kGMEM_FIXED | pf::kGMEM_ZEROINIT, size));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, other.m_data, size);
  m_data = block;
  m_available = size;
  m_ownsData = true;
}

Part& Part::operator=(const Part& other) {
  if (this == &other) return *this;
  // The copy is made before anything here is released, so a bad_alloc leaves this entry as it was.
  Part copy(other);
  FreeData();
  std::memcpy(m_central, copy.m_central, sizeof m_central);
  std::memcpy(m_local, copy.m_local, sizeof m_local);
  m_data = std::exchange(copy.m_data, nullptr);
  m_available = copy.m_available;
  m_descriptorCrc = copy.m_descriptorCrc;
  m_descriptorCompressed = copy.m_descriptorCompressed;
  m_descriptorUncompressed = copy.m_descriptorUncompressed;
  m_name = std::move(copy.m_name);
  // Together with the nulled pointer this keeps the temporary's destructor from freeing the block
  // that now belongs here.
  m_ownsData = std::exchange(copy.m_ownsData, false);
  return *this;
}

// The default constructor runs first because the assignment calls FreeData, which needs a valid
// pointer and ownership flag.
Part::Part(Part&& other) noexcept : Part() { *this = std::move(other); }

Part& Part::operator=(Part&& other) noexcept {
  if (this == &other) return *this;
  FreeData();
  std::memcpy(m_central, other.m_central, sizeof m_central);
  std::memcpy(m_local, other.m_local, sizeof m_local);
  m_data = std::exchange(other.m_data, nullptr);
  m_available = std::exchange(other.m_available, 0);
  m_descriptorCrc = other.m_descriptorCrc;
  m_descriptorCompressed = other.m_descriptorCompressed;
  m_descriptorUncompressed = other.m_descriptorUncompressed;
  m_name = std::move(other.m_name);
  m_ownsData = std::exchange(other.m_ownsData, false);
  other.ResetHeaders();
  other.m_descriptorCrc = other.m_descriptorCompressed = other.m_descriptorUncompressed = 0;
  other.m_name.clear();
  return *this;
}

std::uint32_t Part::CompressedSize() const noexcept { return Load32(m_central + central::kCompressed); }
// The size and CRC are read from the local header, but the compressed size and method from the
// central one. ReadHeaders and TakeDeflated keep the two in step where a descriptor is used or an
// entry is compressed.
std::uint32_t Part::UncompressedSize() const noexcept { return Load32(m_local + local::kUncompressed); }
std::uint32_t Part::Crc() const noexcept { return Load32(m_local + local::kCrc); }
std::uint16_t Part::Method() const noexcept { return Load16(m_central + central::kMethod); }

std::span<const std::uint8_t> Part::StoredBytes() const noexcept {
  if (!m_data) return {};
  // Clipped to the readable bytes, so a central header that claims more than the input holds
  // yields a shorter span.
  return {m_data, static_cast<std::size_t>(std::min<std::uint64_t>(CompressedSize(), m_available))};
}

// Each record is measured before it is read. A failure part-way can leave header images already
// overwritten, but the data pointer and the name change only after the last check.
ZipError Part::ReadHeaders(std::span<const std::uint8_t> centralRecord, std::span<const std::uint8_t> localRecord) {
  if (!centralRecord.data() || centralRecord.size() < kCentralSize) return kZipNoCentralHeader;
  if (Load32(centralRecord.data()) != kCentralSignature) return kZipBadSignature;
  std::memcpy(m_central, centralRecord.data(), kCentralSize);
  if (!localRecord.data() || localRecord.size() < kLocalSize) return kZipNoData;
  std::memcpy(m_local, localRecord.data(), kLocalSize);
  if (Load32(m_local) != kLocalSignature) return kZipBadSignature;

  const std::uint64_t nameLength = Load16(m_local + local::kNameLength);
  // The subtraction cannot wrap, since the record was found to hold at least kLocalSize bytes.
  if (nameLength > localRecord.size() - kLocalSize) return kZipNoData;
  // The stored bytes start behind the extra field; an extra field that runs past the
  // input leaves the entry with no bytes, and extraction refuses it.
  const std::uint64_t dataOffset = kLocalSize + nameLength + Load16(m_local + local::kExtraLength);
  // Also sets the pointer to null and the available count to 0, the state kept when the offset
  // lies past the input. For a 19-byte name and no extra field the offset is 30 + 19 = 49.
  FreeData();
  if (dataOffset <= localRecord.size()) {
    m_data = localRecord.data() + dataOffset;
    // Counts to the end of the input, not of this entry; ExtractToGlobal compares the compressed
    // size with it.
    m_available = localRecord.size() - dataOffset;
  }
  m_name.assign(reinterpret_cast<const char*>(localRecord.data() + kLocalSize), static_cast<std::size_t>(nameLength));

  // With this flag the writer puts the CRC and sizes behind the data, and the local fields may be
  // 0. The central values are copied over them so that the accessors reading the local header
  // work.
  if (Load16(m_local + local::kFlags) & kDataDescriptorFlag) {
    m_descriptorCrc = Load32(m_central + central::kCrc);
    m_descriptorCompressed = Load32(m_central + central::kCompressed);
    m_descriptorUncompressed = Load32(m_central + central::kUncompressed);
    Store32(m_local + local::kCrc, m_descriptorCrc);
    Store32(m_local + local::kCompressed, m_descriptorCompressed);
    Store32(m_local + local::kUncompressed, m_descriptorUncompressed);
  }
  return kZipOk;
}

ZipError Part::ExtractToGlobal(QM_HGLOBAL& out, std::uint64_t* budget) const {
  out = nullptr;
  const std::uint16_t method = Method();
  // Some writers put their host system into the high byte of version needed, as they
  // do in version made by; the version is the low byte.
  const std::uint8_t needed = m_central[central::kVersionNeeded];
  // The mask lets through only method 0 (stored) and 8 (deflate). A version field of 0x0314 has
  // the low byte 20 and is accepted.
  if ((method & ~0x8u) != 0 || (needed != 10 && needed != 20)) return kZipUnsupported;

  const std::uint32_t size = UncompressedSize();
  const std::uint32_t compressed = CompressedSize();
  const std::uint32_t declared = Load32(m_central + central::kUncompressed);
  // Even an empty deflate stream takes some bytes, so zero compressed bytes can never reach its
  // end.
  if (method == 8 && compressed == 0) return kZipCodecFailed;
  if (compressed > m_available) return kZipNoData;
  // Computed in 64 bits because the product can pass 32. 100 deflated bytes allow up to 103200; a
  // stored entry allows no more than its own length.
  const std::uint64_t reachable = method == 8 ? std::uint64_t(compressed) * kMaxInflateRatio : compressed;
  if (size > reachable) return kZipCodecFailed;
  if (budget && size > *budget) return kZipCodecFailed;

  auto* block = static_cast<std::uint8_t*>(pf::GlobalAlloc(pf::kGMEM_FIXED | pf::kGMEM_ZEROINIT, size));
  if (!block) return kZipNoMemory;
  // Output is held to the smaller of the two declared sizes. With 80 in the central header and 100
  // in the local one, at most 80 bytes are written, the last 20 stay zero, and the CRC covers all
  // 100.
  const std::uint32_t room = std::min(declared, size);

  ZipError result = kZipOk;
  if (method == 8) {
    z_stream stream{};
    // Negative window bits select raw deflate, the form ZIP stores, without zlib's header and
    // checksum.
    if (inflateInit2_(&stream, -MAX_WBITS, kZlibVersion, int(sizeof stream)) != Z_OK) {
      result = kZipInitFailed;
    } else {
      stream.next_in = const_cast<Bytef*>(m_data);
      stream.avail_in = compressed;
      stream.next_out = block;
      stream.avail_out = room;
      // One call is enough, as all input and the whole output room are given at once. A stream
      // that is cut short or needs more room does not reach its end and fails.
      if (inflate(&stream, Z_NO_FLUSH) != Z_STREAM_END) result = kZipCodecFailed;
      inflateEnd(&stream);
    }
  } else if (room) {
    // Room is at most the local size, which was held to the compressed size, which was held to the
    // available bytes, so the read stays inside the input.
    std::memcpy(block, m_data, room);
  }
  if (result == kZipOk && crc32(0, block, size) != Crc()) result = kZipBadCrc;
  if (result != kZipOk) {
    pf::GlobalFree(block);
    return result;
  }
  // Charged only after the CRC matched, so an entry that fails costs the budget nothing.
  if (budget) *budget -= size;
  out = block;
  return kZipOk;
}

// Shared by Compress and PartDeflater so that both use the same settings. After Z_OK the caller
// must call deflateEnd.
int Part::BeginDeflate(z_stream_s& stream) noexcept {
  return deflateInit2_(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, kZlibVersion,
                       int(sizeof stream));
}

// Sizes, CRC and method go into both headers, because the accessors read some from one and some
// from the other. The available count is the block's capacity, not the bytes written; StoredBytes
// cuts it to the compressed size.
void Part::TakeDeflated(std::uint8_t* block, std::uint64_t available, std::uint32_t length, std::uint32_t written,
                        std::uint32_t crc) noexcept {
  FreeData();
  m_data = block;
  m_available = available;
  m_ownsData = true;
  m_descriptorUncompressed = length;
  m_descriptorCompressed = written;
  m_descriptorCrc = crc;
  Store32(m_local + local::kUncompressed, length);
  Store32(m_central + central::kUncompressed, length);
  Store32(m_local + local::kCompressed, written);
  Store32(m_central + central::kCompressed, written);
  Store16(m_local + local::kMethod, 8);
  Store16(m_central + central::kMethod, 8);
  Store32(m_central + central::kExternalAttributes, kCompressedAttributes);
  Store32(m_local + local::kCrc, crc);
  Store32(m_central + central::kCrc, crc);
}

ZipError Part::Compress(const void* data, std::uint32_t length) {
  if (!data) return kZipNoData;
  // The old data goes before the new is read, so the input must not lie in this entry's own block.
  FreeData();
  if (length == 0) return kZipOk;

  // For 1000 bytes the bound is 1000 + 12 + 1001 = 2013. The 32-bit limit on it therefore refuses
  // inputs from about 2.1 billion bytes up.
  const std::uint64_t room = DeflateBound(length);
  if (room > 0xFFFFFFFFu) return kZipNoMemory;  // the sizes are 32-bit
  auto* block = static_cast<std::uint8_t*>(pf::GlobalAlloc(pf::kGMEM_FIXED | pf::kGMEM_ZEROINIT, std::size_t(room)));
  if (!block) return kZipNoMemory;

  z_stream stream{};
  if (BeginDeflate(stream) != Z_OK) {
    pf::GlobalFree(block);
    return kZipInitFailed;
  }
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  stream.avail_in = length;
  stream.next_out = block;
  stream.avail_out = std::uint32_t(room);
  const bool ended = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  const auto written = std::uint32_t(stream.total_out);
  // deflateEnd stands first in the condition so that it runs even when deflate failed; otherwise
  // zlib's state would leak.
  if (deflateEnd(&stream) != Z_OK || !ended) {
    pf::GlobalFree(block);
    return kZipCodecFailed;
  }
  // The CRC is taken over the uncompressed input, which is what ExtractToGlobal checks after
  // inflating.
  TakeDeflated(block, room, length, written, std::uint32_t(crc32(0, static_cast<const Bytef*>(data), length)));
  return kZipOk;
}

bool Part::SetName(std::string name) {
  // The name-length fields are 16-bit: a longer name would make the archive unreadable.
  if (name.empty() || name.size() > 0xFFFF) return false;
  // The lengths below are read from m_name, since the parameter has been moved from. Both headers
  // must carry the same length.
  m_name = std::move(name);
  Store16(m_local + local::kNameLength, std::uint16_t(m_name.size()));
  Store16(m_central + central::kNameLength, std::uint16_t(m_name.size()));
  return true;
}
