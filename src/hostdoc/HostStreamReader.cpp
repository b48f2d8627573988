// HostStreamReader.cpp - checking the header of a host document stream from the host and
// finding its blocks, object records, document record and section records.
#include "hostdoc/HostStream.h"

#include "frame/Errors.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"

namespace ql {

// Reads a stream front to back, checking that one part fits before looking for the next. The
// header gives the block count and the place of the first block and of the objects; the document
// record and the sections have no offset there and are found from where the previous part ended.
// The resulting spans point into the caller's stream, so it must outlive the view.
HostStreamHeader ReadHostStreamHeader(std::span<const std::uint8_t> stream) {
  if (stream.size() <= stream::kHeaderSize) ThrowBadInput();
  ByteReader r(stream, kBadInput);
  HostStreamHeader h;
  h.version = r.U16();
  h.blockCount = r.U16();
  h.firstBlock = r.U32();
  h.objectCount = r.U16();
  h.objectOffset = r.U32();
  if (h.version != stream::kVersion) ThrowBadVersion();
  if (h.blockCount == 0 || h.firstBlock < stream::kHeaderSize) ThrowBadInput();
  return h;
}

void ReadHostStream(std::span<std::uint8_t> stream, HostStreamView* out, std::uint32_t blockFlags) {
  out->header = ReadHostStreamHeader(stream);
  const HostStreamHeader& h = out->header;
  if (h.firstBlock > stream.size()) ThrowBadInput();
  out->blocks.ParseBlocks(stream.subspan(h.firstBlock), h.blockCount, blockFlags);
  // Blocks of 100 and 40 bytes from offset 14 give 154, the lowest object offset accepted below.
  std::size_t end = h.firstBlock;
  for (const auto& v : out->blocks.Views()) end += v->Block().size();

  out->objects.clear();
  if (h.objectCount != 0) {
    if (h.objectOffset < end || h.objectOffset > stream.size()) ThrowBadInput();
    ByteReader r(stream.subspan(h.objectOffset), kBadInput);
    for (std::uint16_t i = 0; i < h.objectCount; ++i) {
      const std::size_t at = r.Pos();
      const auto head = r.Take(objrec::kV2HeaderSize);
      // The stored length leaves out the 36-byte header: a value of 50 makes a record of 86 bytes.
      r.Take(le::U32(head, objrec::kV2RestLength));
      out->objects.push_back(stream.subspan(h.objectOffset + at, r.Pos() - at));
    }
    end = h.objectOffset + r.Pos();
  }
  ByteReader r(stream.subspan(end), kBadInput);
  r.U32();  // the u32 0 between the objects and the document record
  const std::uint32_t docSize = r.U32();
  // Taken before the record is consumed, so it points just behind the size word.
  const std::size_t docAt = end + r.Pos();
  r.Take(docSize);
  out->docRecord = stream.subspan(docAt, docSize);
  out->sectionCount = r.U16();
  const std::size_t sectionsAt = end + r.Pos();
  ReadHostSections(&out->sections, stream.subspan(sectionsAt), out->sectionCount);
}

}  // namespace ql
