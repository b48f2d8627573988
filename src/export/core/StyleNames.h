// StyleNames.h - the exporter's reading of the host style records and the rules that give
// every style a unique name and styleId, built-in ones where a host style stands for one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/core/CWpxExporter.h"

namespace ql {

// Fills the exporter's style records from the document record's style section of `count`
// records. A record shorter than its head and name fails with code 9.
void ReadHostStyles(CWpxExporter& exporter, std::span<const std::uint8_t> styles, std::uint32_t count);
// Which built-in style record (0-based index) stands for, and how strongly (0 none to 5);
// map sends a built-in index to the 1-based record that holds it.
std::uint32_t ClassifyStyleName(const CWpxExporter& exporter, std::uint32_t record,
                                const std::vector<std::uint32_t>& map, std::int32_t* sti);
// Gives record (0-based) the first free numbered variant of its name and styleId.
void MakeStyleNameUnique(CWpxExporter& exporter, std::uint32_t record);
// The 1-based index of the first record not merged that carries the id; 0 none.
std::uint32_t FindStyleByNameId(const CWpxExporter& exporter, std::uint32_t nameId);
std::uint32_t FindStyleByStyleId(const CWpxExporter& exporter, std::uint32_t styleIdId);
// The text split at every TAB, padded with empty fields to at least four.
void SplitTabFields(std::u16string_view text, std::vector<std::u16string>* out);

// The name of a host style record: its UTF-16 units up to the NUL, within the record.
std::u16string HostStyleName(std::span<const std::uint8_t> record);
const std::u16string& StyleNameText(const CWpxExporter& exporter, std::uint32_t nameId);
const std::u16string& StyleIdText(const CWpxExporter& exporter, std::uint32_t styleIdId);

}  // namespace ql
