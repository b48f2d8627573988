// ContentControlState.h - what an exporter keeps of the content control it is writing: the
// encoded properties (a token stream), the range and level the control takes in the block,
// and the w:sdt and w:sdtContent nodes while it is open.
#pragma once

#include <cstdint>
#include <vector>

#include "ooxml/generated/OoxmlNames.h"

namespace ql {

class CWpxDomNode;
class TextBlockView;

namespace exp {

// Levels of a content control: 0 none.
inline constexpr std::uint32_t kSdtCell = 100, kSdtRun = 101, kSdtBlock = 102, kSdtRow = 103;

// Units of the token stream that are no names: an element opens with kTokenElement, an
// attribute with kTokenAttribute, and kTokenEnd closes an element's level (and a text
// attribute's value); a count of kTokenEnd is an attribute set to "1".
inline constexpr std::uint16_t kTokenAttribute = 0xFFFD, kTokenElement = 0xFFFE, kTokenEnd = 0xFFFF;
// Values of this many units or more are dropped: their count would reach the flag form.
inline constexpr std::size_t kMaxTokenValue = 65534;

struct ContentControlState {
  // Bits of the exporter's flag word.
  static constexpr std::uint32_t kOpen = 0x80000;
  static constexpr std::uint32_t kToBlockEnd = 0x100000;
  static constexpr std::uint32_t kContinues = 0x200000;  // into the story's next block
  static constexpr std::uint32_t kPlaceholder = 0x400000;
  static constexpr std::uint32_t kAllBits = kOpen | kToBlockEnd | kContinues | kPlaceholder;
  static constexpr std::uint32_t kNoType = 0xFFFFFFFF;
  static constexpr std::uint32_t kToNextBlock = 0xFFFFFFFF;  // the end of a continuing control

  std::vector<std::uint16_t> stream;
  std::size_t cursor = 0;
  std::uint32_t typeElement = kNoType;
  // Written for w: names; a nested exporter takes its parent's.
  std::uint32_t wordNamespace = static_cast<std::uint32_t>(kNs_w);
  CWpxDomNode* sdt = nullptr;
  CWpxDomNode* content = nullptr;
  std::uint32_t level = 0;
  std::uint16_t fieldId = 0;
  std::size_t searchIndex = 0;
  std::uint32_t depth = 0;
  std::uint32_t start = 0;  // 1-based block position; 0 once the control is open
  std::uint32_t end = 0;
  // The paragraph or cell being written, and the story's block after the current one.
  std::uint32_t position = 0;
  const TextBlockView* nextBlock = nullptr;
};

}  // namespace exp
}  // namespace ql
