// CompoundFileWriter.h - OLE compound files for tests, written by libgsf, and the few
// in-place forgeries (directory sizes, FAT links) that hand-made faults need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ZipWriter.h"

namespace test {

// The class of an embedded package document, in its stored byte order.
extern const std::uint8_t kPackageClassId[16];

struct CompoundChild {
  std::string name;
  Bytes data;
  bool storage = false;  // a storage (with one small stream in it) instead of a stream
};

Bytes CompoundFile(const std::uint8_t (&rootClass)[16], const std::vector<CompoundChild>& children);

// Forgeries of a file written with 512-byte sectors. Each finds the directory entry of
// `name` in the first directory sector.
void SetStreamSize(Bytes& file, const std::string& name, std::uint32_t size);
std::uint32_t StartSector(const Bytes& file, const std::string& name);
void SetFatLink(Bytes& file, std::uint32_t sector, std::uint32_t next);

}  // namespace test
