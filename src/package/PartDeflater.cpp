// PartDeflater.cpp - the streaming twin of Part::Compress.
#include "package/PartDeflater.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;

constexpr std::size_t kFirstBlock = std::size_t(1) << 16;
// zlib counts its input and output in 32-bit units: a larger piece goes in slices.
constexpr std::size_t kMaxSlice = std::size_t(1) << 30;

// Compress refuses a length whose worst-case output would not fit the 32-bit sizes; the same
// lengths are refused here, so both ways of writing an entry accept the same parts.
bool FitsAnEntry(std::uint64_t length) noexcept { return Part::DeflateBound(length) <= 0xFFFFFFFFu; }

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
  if (Part::BeginDeflate(m_stream) != Z_OK) {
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
  // The stream is ended whatever the count says, so that zlib's state is never left behind.
  const bool ended = deflateEnd(&m_stream) == Z_OK;
  m_started = false;
  if (!ended || written != m_stream.total_out) return m_error = kZipCodecFailed;
  part.TakeDeflated(std::exchange(m_block, nullptr), m_capacity, std::uint32_t(m_length), std::uint32_t(written), m_crc);
  return kZipOk;
}
