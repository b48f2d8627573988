// StyleResolution.h - the style records completed at the end of w:styles (references, unique
// names, inheritance, formats) and turned into the host style records of the document record,
// and the two lookups the body readers use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import/core/HostParameters.h"

namespace ql {

class CWpxImporter;

// The longest based-on chain resolved; the ancestor at this depth is cut off like a cycle.
inline constexpr std::size_t kMaxStyleAncestors = 100;
// More host styles than their u16 numbers can count fail FinishStyles.
inline constexpr std::size_t kMaxHostStyles = 65535;

// End of w:styles: counts the records, resolves references, names and inheritance.
void EndStylesElement(CWpxImporter& importer);
// The style-name atom of name, or of the first numbered form of it ("heading 11") that is
// new and not a name the built-in styles or the host reserve.
std::uint32_t MakeUniqueStyleName(CWpxImporter& importer, const std::u16string& name);
// Resolves the inheritance of the style (1-based) without recursion; false only when it is
// being resolved already (a cycle).
bool ResolveStyleInheritance(CWpxImporter& importer, std::uint32_t index);
// Numbers the host styles and writes their host style records into the document record.
void FinishStyles(CWpxImporter& importer);
// The "Normal" paragraph style of a document without one; it becomes the default.
void CreateNormalStyle(CWpxImporter& importer);
// The styles-unavailable state: no record, no host style, no lookup finds anything.
void DropStyleData(CWpxImporter& importer);

// The 1-based index of the first style record with that style id; 0 when none.
std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view styleId);
// Takes the style's built-in index as the current paragraph's; for a paragraph or table style
// also copies its formats into the current ones and gives true. False for an index that names
// no style and for the other types.
bool ApplyStyleByIndex(CWpxImporter& importer, std::uint32_t index);
// The tab stops a body paragraph hands to its style's host record (the tab transfer of the
// "toc" and "TOC Heading" styles): into the record's packed area and its leader nibbles.
void TransferTabsToStyle(CWpxImporter& importer, std::uint32_t index, const HostTabStops& stops, std::size_t count);

}  // namespace ql
