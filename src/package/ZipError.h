// ZipError.h - the result codes of the ZIP container's entry operations.
// The container never throws for a bad archive; its callers turn these codes into errors.
#pragma once

#include <cstdint>

enum ZipError : std::uint32_t {
  kZipOk = 0,
  kZipNoCentralHeader = 1,  // no central-directory header given
  kZipBadSignature = 2,     // wrong signature in the central or the local header
  kZipNoData = 3,           // no local header or no bytes given, or stored bytes past the input
  kZipNoMemory = 4,         // no global-memory block of the needed size
  kZipCodecFailed = 5,      // deflate or inflate failed, or a declared size no stream can reach
  kZipUnsupported = 6,      // unsupported method or version needed
  kZipBadCrc = 7,           // CRC-32 mismatch
  kZipInitFailed = 8,       // zlib refused to initialise the stream
};
