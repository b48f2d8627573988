// TableStyles.h - a table style replayed onto the table being read: its whole-table part when
// the table names it, and the conditions (banding, first and last rows and columns, corners)
// that apply to each row and cell.
#pragma once

#include <cstdint>

#include "import/core/CTable.h"
#include "import/core/PropertyTokens.h"

namespace ql {

// Condition bits of a row or a cell.
namespace cond {
inline constexpr std::uint32_t kSwCell = 0x1, kSeCell = 0x2, kNwCell = 0x4, kNeCell = 0x8;
inline constexpr std::uint32_t kBand2Horz = 0x10, kBand1Horz = 0x20, kBand2Vert = 0x40, kBand1Vert = 0x80;
inline constexpr std::uint32_t kLastCol = 0x100, kFirstCol = 0x200, kLastRow = 0x400, kFirstRow = 0x800;
inline constexpr std::uint32_t kWholeTable = 0x1000;
inline constexpr std::size_t kWholeTableIndex = 12;
}  // namespace cond

// The 1-based style by name, 0 when unknown; a style that is not a table style leaves the
// table without one.
void ApplyTableStyle(CTable& table, std::uint32_t styleIndex);

// Replays a token list onto the current table, row or cell properties; borders go to target.
// True when a border side was stored.
bool ApplyTableTokens(CTable& table, const PropertyTokenList& list, BorderSet& target);
void ApplyRowTokens(CTable& table, const PropertyTokenList& list);
bool ApplyCellTokens(CTable& table, const PropertyTokenList& list, BorderSet& target);

// The conditions of the row just begun (its first- and last-row flags set) and the style's
// formatting for them.
void ApplyRowConditions(CTable& table, TableRow& row);
// The conditions of the cell just begun, the style's formatting for them and the formats its
// paragraphs start from.
void ApplyCellConditions(CTable& table, TableCell& cell);

}  // namespace ql
