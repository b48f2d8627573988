// ControlDataHeader.cpp - checked read and write of the control-data header.
#include "hostdoc/ControlDataHeader.h"

#include "frame/Errors.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/LittleEndian.h"

namespace ql {

ControlDataHeader ControlDataHeader::Read(std::span<const std::uint8_t> body, std::uint32_t shortCode) {
  ByteReader r(body, shortCode);
  ControlDataHeader h;
  h.version = r.U32();
  h.headerSize = r.U32();
  h.length = r.U32();
  h.reserved = r.U32();
  // Both values come from the record: compare against what is there, never add them.
  if (h.headerSize < kSize || h.headerSize > body.size() || h.length > body.size() - h.headerSize)
    ThrowError(shortCode);
  return h;
}

std::span<const std::uint8_t> ControlDataHeader::Data(std::span<const std::uint8_t> body) const {
  if (headerSize > body.size() || length > body.size() - headerSize) ThrowInternalError();
  return body.subspan(headerSize, length);
}

void ControlDataHeader::Write(std::span<std::uint8_t> out) const {
  le::PutU32(out, 0, version);
  le::PutU32(out, 4, headerSize);
  le::PutU32(out, 8, length);
  le::PutU32(out, 12, reserved);
}

}  // namespace ql
