// TextBlock.h - edits of a finished text block in place (in its TBlock): its string list, one
// more string, an object record with its anchor character, an embedded object record and the
// note-reference marker before the text; and the moves of table cells these need. Every edit
// keeps the size word, the counts and the flags right.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hostdoc/Atoms.h"
#include "hostdoc/TBlock.h"

namespace ql::TextBlock {

// Replaces the block strings by the serialised table (an empty table removes the section).
void SetStrings(TBlock* block, const Atoms& strings);
// Turns *id, an id into source, into an id of the block's own strings, adding the string
// when new; true when the block changed.
bool InternString(TBlock* block, const std::vector<std::u16string>& source, std::uint32_t* id);
// Adds an object record (zeroed 20-byte header with the body size, then bodySize zero
// bytes) for a U+0001 at position: the pending U+FDD0 there with usePlaceholder, else a new
// character. With extension (or when the block has them) a zeroed object extension goes
// with it, handed back through *extension. Returns the new record.
std::span<std::uint8_t> InsertObjectAnchor(TBlock* block, std::uint64_t bodySize, std::uint32_t position,
                                           bool usePlaceholder, std::span<std::uint8_t>* extension);
// Appends a zeroed version-1 object record of bodySize body bytes (its body length written)
// and returns it; the caller fills the rest of the header.
std::span<std::uint8_t> AddEmbeddedObject(TBlock* block, std::uint64_t bodySize);
// The same for many records at once, in order, with one rewrite of the block.
std::vector<std::span<std::uint8_t>> AddEmbeddedObjects(TBlock* block, std::span<const std::uint64_t> bodySizes);
// Puts U+FDD1 (and with count 2 a paragraph end) before the text, with runs of their own.
void InsertLeadingMarker(TBlock* block, std::uint32_t count);

}  // namespace ql::TextBlock

namespace ql {

// Cell moves over the records of a table section (tables: u16 rows, u16 columns, 8 bytes,
// then 18-byte cells). Insert: a table behind position moves by one; the cell that takes the
// position grows by one and the cells after it move.
void ShiftTableCellsForInsert(std::span<std::uint8_t> tables, std::uint32_t tableCount, std::uint32_t position);
void ShiftTableCells(std::span<std::uint8_t> tables, std::uint32_t tableCount, std::uint16_t delta);

}  // namespace ql
