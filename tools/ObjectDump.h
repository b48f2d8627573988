// ObjectDump.h - the sample host's dump of host object records: the inline and embedded
// records of a block and the anchored ones of the stream and of header and footer slots,
// each with its picture's type, length and CRC-32.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace ql {
class TextBlockView;
}

namespace qmhost {

// The version-0 records (with their extensions) and version-1 records of a block.
void DumpBlockObjects(const ql::TextBlockView& v, const ql::TextBlockView& strings, std::FILE* out);
// One version-2 record (header, body and anchor block).
void DumpAnchoredRecord(std::span<const std::uint8_t> record, const char* label, std::FILE* out);
// A header or footer slot's list of version-2 records, back to back.
void DumpAnchoredList(std::span<const std::uint8_t> list, unsigned count, const char* label, std::FILE* out);

}  // namespace qmhost
