// FieldInstructions.h - a field carried by its instruction reaches the host parsed: its
// name, then each argument and switch as an item of its own. Also the token readers the
// field readers share and the general-format switch with its localized names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

class CWpxImporter;

// Fills the instruction buffer with the name of the code and the parsed arguments and adds
// it as the current record's data item (kind 7).
void StoreFieldInstruction(CWpxImporter& importer, std::uint32_t code, std::u16string_view arguments);
// A recognised general-format name becomes its canonical spelling; its row in the
// general-format table, or -1 (argument unchanged).
std::int32_t NormalizeGeneralFormatSwitch(std::u16string& argument);
// The MS-DOC number format the first general-format switch names, or fallback.
std::uint8_t PageNumberFormatFromSwitches(std::u16string_view arguments, std::uint8_t fallback);
// The next argument from pos on (quoted with " or '), its length; 0 at a switch or the end.
std::size_t ReadArgument(std::u16string_view text, std::size_t& pos, std::u16string& out);
// The next switch name from pos on (without its backslash), its length; 0 when none follows.
std::size_t ReadSwitchName(std::u16string_view text, std::size_t& pos, std::u16string& out);
// The host page-number format of an MS-DOC number format.
std::uint16_t HostPageNumberFormat(std::uint32_t numberFormat);

}  // namespace ql
