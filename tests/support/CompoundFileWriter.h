// CompoundFileWriter.h - OLE compound files for tests, written by libgsf, and the few
// in-place forgeries (directory sizes, FAT links) that hand-made faults need.
#pragma once

#include <cstdint>
#include <map>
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
void SetStartSector(Bytes& file, const std::string& name, std::uint32_t sector);
void SetFatLink(Bytes& file, std::uint32_t sector, std::uint32_t next);

// The streams an embedded object's storage carries: "\001CompObj" naming the class
// `progId`, and a "\002OlePres" stream of a standard clipboard format (3 metafile, 8 bitmap)
// for an aspect (1 content, 4 icon) with its data.
Bytes CompObjStream(const std::string& progId);
Bytes OlePresStream(std::uint32_t format, std::uint32_t aspect, const Bytes& data);
// A packed bitmap: the 40-byte header, `colours` table entries, then `pixelBytes` bytes.
Bytes PackedDib(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t clrUsed,
                std::size_t colours, std::size_t pixelBytes, std::uint32_t compression = 0);

// Every stream of a compound file by its path ("storage/stream"), and the root's class;
// false when the file does not open.
struct CompoundContents {
  std::map<std::string, Bytes> streams;
  Bytes rootClass;
};
bool ReadCompoundFile(const Bytes& file, CompoundContents& out);

}  // namespace test
