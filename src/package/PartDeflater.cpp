// PartDeflater.cpp - the streaming twin of Part::Compress.
#include "package/PartDeflater.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "package/ZipRecords.h"
#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;
using namespace zip;

constexpr const char* kZlibVersion = "1.2.12";  // zlib compares only the first character
constexpr std::uint32_t kCompressedAttributes = 0x20;
constexpr std::size_t kFirstBlock = std::size_t(1) << 16;
// zlib counts its input and output in 32-bit units: a larger piece goes in slices.
constexpr std::size_t kMaxSlice = std::size_t(1) << 30;

// Compress refuses a length whose worst-case output would not fit the 32-bit sizes; the same
// lengths are refused here, so both ways of writing an entry accept the same parts.
bool FitsAnEntry(std::uint64_t length) noexcept {
  return length + 12 + length * 1001 / 1000 <= 0xFFFFFFFFu;
}

}  // namespace

PartDeflater::~PartDeflater() {
  if (m_started) deflateEnd(&m_stream);
  pf::GlobalFree(m_block);
}

bool PartDeflater::Start() noexcept {
  m_block = static_cast<std::uint8_t*>(pf::GlobalAlloc(pf::kGMEM_FIXED, kFirstBlock));
  if (!m_block) {
    m_error = kZipNoMemory;
    return false;
  }
  m_capacity = kFirstBlock;
  if (deflateInit2_(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, kZlibVersion,
                    int(sizeof m_stream)) != Z_OK) {
    m_error = kZipInitFailed;
    return false;
  }
  m_started = true;
  m_stream.next_out = m_block;
  m_stream.avail_out = std::uint32_t(m_capacity);
  return true;
}

bool PartDeflater::Grow() noexcept {
  const std::size_t written = m_capacity - m_stream.avail_out;
  const std::size_t capacity = m_capacity * 2;
  auto* block = static_cast<std::uint8_t*>(pf::GlobalAlloc(pf::kGMEM_FIXED, capacity));
  if (!block) {
    m_error = kZipNoMemory;
    return false;
  }
  std::memcpy(block, m_block, written);
  pf::GlobalFree(m_block);
  m_block = block;
  m_capacity = capacity;
  m_stream.next_out = block + written;
  // Never more than zlib's 32-bit count: the rest is offered once that much is used.
  m_stream.avail_out = std::uint32_t(std::min<std::size_t>(capacity - written, 0xFFFFFFFFu));
  return true;
}

bool PartDeflater::Run(int flush) noexcept {
  for (;;) {
    if (m_stream.avail_out == 0 && !Grow()) return false;
    const int status = deflate(&m_stream, flush);
    if (status == Z_STREAM_END) return true;
    if (status != Z_OK && status != Z_BUF_ERROR) break;
    if (flush != Z_FINISH && m_stream.avail_in == 0) return true;
    if (status == Z_BUF_ERROR && m_stream.avail_out != 0) break;  // no progress with room to write
  }
  m_error = kZipCodecFailed;
  return false;
}

void PartDeflater::Append(const void* data, std::size_t length) noexcept {
  m_length += length;
  if (m_error != kZipOk || length == 0) return;
  if (!FitsAnEntry(m_length)) {
    m_error = kZipNoMemory;
    return;
  }
  if (!m_started && !Start()) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (length > 0) {
    const std::size_t slice = std::min(length, kMaxSlice);
    m_crc = std::uint32_t(crc32(m_crc, bytes, std::uint32_t(slice)));
    m_stream.next_in = const_cast<Bytef*>(bytes);
    m_stream.avail_in = std::uint32_t(slice);
    if (!Run(Z_NO_FLUSH)) return;
    bytes += slice;
    length -= slice;
  }
}

ZipError PartDeflater::Finish(Part& part) noexcept {
  if (m_error != kZipOk) return m_error;
  if (m_length == 0) {
    part.FreeData();
    return kZipOk;
  }
  if (!Run(Z_FINISH)) return m_error;
  const std::uint64_t written = m_capacity - m_stream.avail_out;
  if (written != m_stream.total_out || deflateEnd(&m_stream) != Z_OK) {
    m_started = false;
    return m_error = kZipCodecFailed;
  }
  m_started = false;
  const auto length = std::uint32_t(m_length);
  part.FreeData();
  part.m_data = std::exchange(m_block, nullptr);
  part.m_available = m_capacity;
  part.m_ownsData = true;
  part.m_descriptorUncompressed = length;
  part.m_descriptorCompressed = std::uint32_t(written);
  part.m_descriptorCrc = m_crc;
  std::uint8_t* const l = part.m_local;
  std::uint8_t* const c = part.m_central;
  Store32(l + local::kUncompressed, length);
  Store32(c + central::kUncompressed, length);
  Store32(l + local::kCompressed, std::uint32_t(written));
  Store32(c + central::kCompressed, std::uint32_t(written));
  Store16(l + local::kMethod, 8);
  Store16(c + central::kMethod, 8);
  Store32(c + central::kExternalAttributes, kCompressedAttributes);
  Store32(l + local::kCrc, m_crc);
  Store32(c + central::kCrc, m_crc);
  return kZipOk;
}
