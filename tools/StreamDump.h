// StreamDump.h - prints a host document stream in a readable form, read through the
// library's own stream readers (the sample host's `dump`).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qmhost {

// Returns 0 when the stream reads back, else the result code its readers failed with.
std::uint32_t DumpStream(std::vector<std::uint8_t>& stream, std::FILE* out);

}  // namespace qmhost
