// FieldRecords.h - the life of fields on import: entries of the field stack open and end,
// and the host field record that the runs written while it is current carry, with the
// data item the host reads it by.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Host field kinds that import makes.
inline constexpr std::uint8_t kHostFieldAddress = 1;     // hyperlink to an address
inline constexpr std::uint8_t kHostFieldBookmark = 2;    // hyperlink to a bookmark
inline constexpr std::uint8_t kHostFieldPageNumber = 3;
inline constexpr std::uint8_t kHostFieldInstruction = 7;  // carried by its type name and items
inline constexpr std::uint8_t kHostFieldPageCount = 9;
inline constexpr std::uint8_t kHostFieldCheckBox = 14;
inline constexpr std::uint8_t kHostFieldDropDown = 15;
inline constexpr std::uint8_t kHostFieldText = 16;
inline constexpr std::uint8_t kHostFieldDate = 17;

// Modes of CloseFieldRecord: take over an empty last run, keep an empty field as one blank,
// drop an empty field.
inline constexpr std::uint32_t kCloseTakeEmptyRun = 0x1;
inline constexpr std::uint32_t kCloseKeepBlank = 0x2;
inline constexpr std::uint32_t kCloseDropEmpty = 0x4;

// Pushes a field entry in state 19 (instruction) or 20 (result); false when the field lives
// in another field's instruction or suppressed result (it is pushed all the same).
bool OpenField(CWpxImporter& importer, std::uint8_t state);
// Pops the innermost field and finishes the record it made.
void EndField(CWpxImporter& importer);
// Makes a record of the kind current; its id, or 0 when the story has issued all 16-bit ids
// (the field then keeps its result as plain text).
std::uint32_t BeginFieldRecord(CWpxImporter& importer, std::uint8_t kind, std::uint8_t subkind);
// The same, with the data-item descriptor started for it.
std::uint32_t BeginDataFieldRecord(CWpxImporter& importer, std::uint8_t kind, std::uint8_t subkind);
// Adds the descriptor as the story's data item of the record (nothing for kind 0).
void AddFieldDataItem(CWpxImporter& importer);
void CloseFieldRecord(CWpxImporter& importer, std::uint32_t mode);
// U+0002 closed as a field-mark run carrying the record's display width.
void AppendFieldMark(CWpxImporter& importer);
// The placeholder a form result owes before its first text.
void EmitPendingFieldMark(CWpxImporter& importer);
// The pending-placeholder record is cleared; its leading U+0002 goes when its runs hold more.
void DropPendingPlaceholder(CWpxImporter& importer);
// The record made for a field leaves its runs (failed analysis, a field absorbed elsewhere).
// With dropEmptyRuns, runs left empty go too.
void DropFieldRecord(CWpxImporter& importer, std::uint32_t id, bool dropEmptyRuns = false);
// Field work state of a new story: no record, counter 0, nothing pending.
void ResetFieldRecords(CWpxImporter& importer);

}  // namespace ql
