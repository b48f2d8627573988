// PartDeflater.h - compressing an entry whose bytes arrive in pieces, straight into the
// entry's own block: the entry is the one Part::Compress makes of all the pieces joined, so
// a part's text never has to stand in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "package/Part.h"
#include "package/ZipError.h"

class PartDeflater {
public:
  PartDeflater() noexcept = default;
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;
  ~PartDeflater();

  // Compresses the next piece. Once a step has failed, or the bytes so far are more than
  // an entry's 32-bit sizes can carry, pieces are only counted and Finish reports it.
  void Append(const void* data, std::size_t length) noexcept;
  // Ends the stream and gives part, which must be new, the compressed bytes, sizes and
  // CRC; with no bytes at all it stays new (as Compress leaves it). The deflater is spent.
  ZipError Finish(Part& part) noexcept;

private:
  bool Start() noexcept;
  // Makes room behind what was written: the block doubles, its bytes moved once.
  bool Grow() noexcept;
  // Runs deflate until it has taken all its input (or, finishing, until the stream ends).
  bool Run(int flush) noexcept;

  z_stream m_stream{};
  bool m_started = false;
  ZipError m_error = kZipOk;
  std::uint64_t m_length = 0;  // uncompressed bytes appended
  std::uint32_t m_crc = 0;
  std::uint8_t* m_block = nullptr;  // a fixed global-memory block, its own handle
  std::size_t m_capacity = 0;
};
