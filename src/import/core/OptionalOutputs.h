// OptionalOutputs.h - the results an import hands the host besides the document stream,
// each in a new global-memory block at its offset of the parameter block, as the host's
// option bits ask: the title, six document-property strings, the custom-property block
// and the protection text with its flags.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// The importer's document-property flags: what the property readers found.
inline constexpr std::uint32_t kPropCreatedRead = 0x1;
inline constexpr std::uint32_t kPropModifiedRead = 0x2;
inline constexpr std::uint32_t kPropCreatorRead = 0x4;
inline constexpr std::uint32_t kPropSubjectRead = 0x8;
inline constexpr std::uint32_t kPropApplicationRead = 0x10;
inline constexpr std::uint32_t kPropKeywordsRead = 0x20;
inline constexpr std::uint32_t kPropTitleRead = 0x40;
inline constexpr std::uint32_t kPropHyperlinkBaseRead = 0x80;
inline constexpr std::uint32_t kPropCustomRead = 0x400;

// Builds every asked-for block first and stores them together; a failure frees them and
// stores none.
void WriteOptionalOutputs(CWpxImporter& importer);

}  // namespace ql
