// DrawingOperations.h - what the host document model asks of the drawing import: erasing
// and moving anchored object records, laying out a block's frames, ranking z-order, and
// sizing and writing host object records. The drawing import defines them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ql {

class CObject;
class CWpxImporter;
struct TBlock;

// Main body only: anchored records anchored in first..last are erased, later ones move down
// by last - first + 1; a record without an anchor block, or anchored at 0, is passed over.
void RemoveObjectRecordsInRange(CWpxImporter* importer, std::uint32_t first, std::uint32_t last);
// Positions the block's frames, writes their object records and resolves their anchors.
void LayoutBlockObjects(CWpxImporter* importer, TBlock* block, std::uint32_t mode);
// Ranks the z-order of every frame of the blocks.
void AssignZOrder(CWpxImporter* importer, std::span<const std::shared_ptr<TBlock>> blocks, std::uint32_t mode);
// The byte size of the version-0 records that WriteHostObjectRecord writes for payloads.
std::uint32_t TotalHostObjectRecordSize(CWpxImporter* importer, std::span<const std::shared_ptr<CObject>> payloads);
// Writes one object record at the start of out; returns what follows it.
std::span<std::uint8_t> WriteHostObjectRecord(CWpxImporter* importer, std::span<std::uint8_t> out, CObject* payload,
                                              std::uint32_t headerVersion);

}  // namespace ql
