// BlockListFinishing.h - the last step before a list of text blocks goes into the host
// stream: continuous character numbers, the blocks' drawing objects laid out, and every
// anchor character that no object record claimed deleted with the positions behind it moved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hostdoc/StoryRecords.h"
#include "hostdoc/TBlock.h"

namespace ql {

class CWpxImporter;

// A block's character runs widened to 38 bytes (the 20-byte run and its 18-byte extension)
// and its character formats in their 130-byte story form, as character deletions edit them.
struct ExpandedRuns {
  std::vector<std::array<std::uint8_t, 38>> runs;
  std::vector<StoryCharFormat> formats;
};

// Mode 1 for the body (the document record's ranges and the anchored object records follow
// the deletions), 0 for the blocks of one header or footer slot. Returns the blocks' bytes.
std::uint64_t FinishBlockList(CWpxImporter* importer, std::span<std::shared_ptr<TBlock>> blocks, std::uint32_t mode);
// A block without run extensions gets the default one (character scale 100).
ExpandedRuns ExpandBlockRuns(const TBlock& block);
// Deletes character `position` (1-based) and moves every position behind it. False, with
// nothing changed, for 0, a position beyond the text, U+0001, U+000A or 8-bit text.
// `expanded` are the block's expanded runs (made here when null) and are kept up to date.
bool DeleteBlockCharacter(TBlock* block, std::uint16_t position, ExpandedRuns* expanded = nullptr);

}  // namespace ql
