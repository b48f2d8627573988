// HostStyleRecord.h - the layout of one host style record of the document record's style
// section: a fixed 274-byte head and the style's name. The import writes these records and
// the export reads them, so both take the offsets from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql::hoststyle {

inline constexpr std::size_t kSize = 0;               // u32: kHeadSize + name bytes
inline constexpr std::size_t kKind = 4;               // u16: 1 paragraph, 2 character style
inline constexpr std::size_t kBuiltinMarker = 6;      // u16: kHasBuiltin when kBuiltin is valid
inline constexpr std::size_t kBasedOn = 8;            // u16: host number, 0 none
inline constexpr std::size_t kFont = 10;              // the 130-byte host font entry
inline constexpr std::size_t kPosition = 140;         // u16
inline constexpr std::size_t kColor = 142;            // u32
inline constexpr std::size_t kBackground = 146;       // u32
inline constexpr std::size_t kParagraphHead = 150;    // host paragraph format bytes 0-19
inline constexpr std::size_t kPackedTabs = 170;       // host paragraph format bytes 52-107, packed
inline constexpr std::size_t kParagraphMiddle = 212;  // host paragraph format bytes 20-51 (list part)
inline constexpr std::size_t kNext = 244;             // u16: host number, 0 none or the style itself
inline constexpr std::size_t kNameBytes = 246;        // u16: (name length + 1) * 2
inline constexpr std::size_t kRunMask = 248;          // u32: character styles only
inline constexpr std::size_t kBuiltin = 256;          // u16: built-in index, 0 none
inline constexpr std::size_t kCharFlags = 259;        // u8
inline constexpr std::size_t kCharByte0 = 260;        // u8
inline constexpr std::size_t kTabLeaders = 261;       // 7 bytes: two leaders each, low nibble first
inline constexpr std::size_t kLanguage = 268;         // u16
inline constexpr std::size_t kScale = 270;            // u16: 100 = 100 %
inline constexpr std::size_t kSpacing = 272;          // u16
inline constexpr std::size_t kHeadSize = 274;         // the name follows

inline constexpr std::size_t kFontSize = 130;
inline constexpr std::size_t kParagraphHeadSize = 20, kParagraphMiddleSize = 32;
inline constexpr std::size_t kPackedTabsSize = 42, kTabCount = 14;
inline constexpr std::uint16_t kParagraphKind = 1, kCharacterKind = 2, kHasBuiltin = 3;
// The longest name whose byte count fits the u16 at kNameBytes.
inline constexpr std::size_t kMaxNameLength = 32766;

// Where tab stop k (0-13, host form {leader, kind, u16 position}) keeps its kind and
// position (3 bytes) and its leader (a nibble).
constexpr std::size_t PackedTabAt(std::size_t k) noexcept { return kPackedTabs + 3 * k; }
constexpr std::size_t LeaderByteAt(std::size_t k) noexcept { return kTabLeaders + k / 2; }
constexpr unsigned LeaderShift(std::size_t k) noexcept { return k % 2 ? 4u : 0u; }

}  // namespace ql::hoststyle
