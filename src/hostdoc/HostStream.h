// HostStream.h - the host document stream as a whole: the import assembles header, body
// blocks, object records, document record and section records into one global-memory
// block; the export checks a stream's header and finds its parts again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hostdoc/SectionRecords.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlockView.h"

namespace ql {

class CWpxImporter;

namespace stream {
constexpr std::size_t kHeaderSize = 14;
constexpr std::uint16_t kVersion = 1800;
}  // namespace stream

struct HostStreamHeader {
  std::uint16_t version = 0;
  std::uint16_t blockCount = 0;
  std::uint32_t firstBlock = 0;
  std::uint16_t objectCount = 0;
  std::uint32_t objectOffset = 0;
};

// Every part of a stream, each span inside the stream's bytes.
struct HostStreamView {
  HostStreamHeader header;
  TextBlockList blocks;
  std::vector<std::span<std::uint8_t>> objects;  // whole anchored records
  std::span<std::uint8_t> docRecord;             // behind its size word, as long as the word says
  std::uint16_t sectionCount = 0;
  std::vector<SectionView> sections;
};

// Assembles the stream into the importer's output block, releasing what it held.
void WriteHostStream(CWpxImporter* importer);
// Puts the text block of every referenced note behind its note-data record.
void InlineNoteData(CWpxImporter* importer, std::span<std::shared_ptr<TBlock>> blocks);
// The header of a stream the host handed over: fewer than 15 bytes, no blocks or a first
// block inside the header fail with code 1, a version other than 1800 with code 10.
HostStreamHeader ReadHostStreamHeader(std::span<const std::uint8_t> stream);
// Checks the header and reads every part of the stream into *out, the blocks parsed with
// blockFlags (TextBlockView::Parse). Parts that do not fit the stream fail with code 1,
// section records that do not with code 9.
void ReadHostStream(std::span<std::uint8_t> stream, HostStreamView* out, std::uint32_t blockFlags = 0);

}  // namespace ql
