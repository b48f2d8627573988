// ZipWriter.cpp - the test-side ZIP writer, over zlib.
#include "support/ZipWriter.h"

#include <stdexcept>

#include <zlib.h>

namespace test {
namespace {

// Assembles a ZIP archive in memory from a list of entries. Adding an entry compresses or copies
// its content and fills matching local and central fields, which a test may then change before
// building. Building writes the local headers with their data, then the central directory, then
// the end record, using the overrides where they are set and computed values elsewhere.
void Put16(test::Bytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(test::Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void PutBytes(test::Bytes& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

}  // namespace

ZipWriter::Entry& ZipWriter::Entry::UseDataDescriptor() {
  flags |= 0x0008;
  // The descriptor copies the central CRC and sizes as they stand now, so values forged after this
  // call do not reach it.
  localCrc = localCompressed = localUncompressed = 0;
  afterData.clear();
  Put32(afterData, 0x08074B50);
  Put32(afterData, crc);
  Put32(afterData, compressedSize);
  Put32(afterData, uncompressedSize);
  return *this;
}

Bytes ZipWriter::Deflate(std::string_view content) {
  z_stream s{};
  // Negative window bits give raw deflate data without the zlib header and checksum, as ZIP
  // entries need.
  if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  test::Bytes out(deflateBound(&s, uLong(content.size())) + 16);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  s.avail_in = uInt(content.size());
  s.next_out = out.data();
  s.avail_out = uInt(out.size());
  const int rc = deflate(&s, Z_FINISH);
  // Freed before the result is tested, so that the throw does not leak the stream.
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  return out;
}

std::uint32_t ZipWriter::Crc(std::string_view content) {
  return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.data()), uInt(content.size())));
}

ZipWriter::Entry& ZipWriter::Add(std::string name, std::string_view content, std::uint16_t method) {
  Entry e;
  e.name = std::move(name);
  e.method = method;
  if (method == kDeflated)
    e.stored = Deflate(content);
  else
    e.stored.assign(content.begin(), content.end());
  e.crc = e.localCrc = Crc(content);
  e.compressedSize = e.localCompressed = std::uint32_t(e.stored.size());
  e.uncompressedSize = e.localUncompressed = std::uint32_t(content.size());
  m_entries.push_back(std::move(e));
  // The reference points into a vector: another Add may move the entries, so forge this one first.
  return m_entries.back();
}

Bytes ZipWriter::Build() const {
  test::Bytes out;
  std::vector<std::uint32_t> offsets;
  for (const Entry& e : m_entries) {
    offsets.push_back(std::uint32_t(out.size()));
    Put32(out, 0x04034B50);
    Put16(out, e.versionNeeded);
    Put16(out, e.flags);
    Put16(out, e.method);
    // Modification time and date, left at zero.
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, e.localCrc);
    Put32(out, e.localCompressed);
    Put32(out, e.localUncompressed);
    Put16(out, std::uint32_t(e.name.size()));
    // A forged length changes this field alone; the bytes written below are still those of
    // localExtra.
    Put16(out, e.localExtraLength.value_or(std::uint16_t(e.localExtra.size())));
    PutBytes(out, e.name.data(), e.name.size());
    PutBytes(out, e.localExtra.data(), e.localExtra.size());
    PutBytes(out, e.stored.data(), e.stored.size());
    PutBytes(out, e.afterData.data(), e.afterData.size());
  }
  PutBytes(out, beforeDirectory.data(), beforeDirectory.size());
  // Taken after the extra bytes, so the default directory offset points at the first central
  // record.
  const auto start = std::uint32_t(out.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    Put32(out, 0x02014B50);
    Put16(out, 20);
    Put16(out, e.versionNeeded);
    Put16(out, e.flags);
    Put16(out, e.method);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, e.crc);
    Put32(out, e.compressedSize);
    Put32(out, e.uncompressedSize);
    Put16(out, std::uint32_t(e.name.size()));
    // Zero for the extra and comment lengths, the disk number and both attribute fields.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, e.localOffset.value_or(offsets[i]));
    PutBytes(out, e.name.data(), e.name.size());
  }
  if (digitalSignature) {
    Put32(out, 0x05054B50);
    Put16(out, 0);
  }
  // The size counts the digital-signature record as part of the directory.
  const auto size = std::uint32_t(out.size()) - start;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  // The count for this disk and the overall count share one override, so they always agree.
  Put16(out, totalEntries.value_or(std::uint16_t(m_entries.size())));
  Put16(out, totalEntries.value_or(std::uint16_t(m_entries.size())));
  Put32(out, directorySize.value_or(size));
  Put32(out, directoryOffset.value_or(start));
  // Counts the comment only; trailing bytes lie outside the length the archive declares.
  Put16(out, std::uint32_t(comment.size()));
  PutBytes(out, comment.data(), comment.size());
  PutBytes(out, trailing.data(), trailing.size());
  return out;
}

Bytes EndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                std::uint16_t commentLength) {
  test::Bytes out;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, entries);
  Put16(out, entries);
  Put32(out, directorySize);
  Put32(out, directoryOffset);
  // Only the length is declared; no comment bytes follow, so the caller supplies what comes after.
  Put16(out, commentLength);
  return out;
}

}  // namespace test
