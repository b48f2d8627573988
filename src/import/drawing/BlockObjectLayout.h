// BlockObjectLayout.h - the object records a committed block's frames become: inline records
// in the block, records that move with the text in its second object section, floating ones
// in the stream's object table or their header or footer slot; and the object table kept
// right when body characters are deleted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ql {

class CFIShape;
class CObject;
class CWpxImporter;
struct SectionRecord;
struct TBlock;

// One record per leaf of the group; the number written.
std::uint32_t WriteGroupChildren(CWpxImporter& importer, CFIShape* group, TBlock* block);
// The frame's payload as the record its placement asks for; the payload is released.
bool WritePictureObject(CWpxImporter& importer, CFIShape* frame, TBlock* block);
// A floating frame's version-2 record with its anchor block.
bool WriteAnchoredObject(CWpxImporter& importer, CFIShape* frame, CObject* payload);
// The object anchor block of the frame (natural size and signature word left to the caller).
std::uint32_t BuildAnchorBlock(const CWpxImporter& importer, const CFIShape* frame, std::vector<std::uint8_t>* out);
// U+0001 at position (or the U+FDD0 before it with replace) with a version-0 record of
// 20 + dataSize bytes and its object extension filled; later frames of the block move on.
std::span<std::uint8_t> InsertInlineObject(TBlock* block, std::uint32_t dataSize, std::uint32_t position, std::uint32_t nameId,
                                           std::uint32_t titleId, std::uint32_t descriptionId, std::uint32_t alpha,
                                           std::uint32_t width, std::uint32_t height, bool replace);
std::span<std::uint8_t> InsertInlineFrameObject(TBlock* block, CFIShape* frame, std::uint32_t dataSize);
// Appends the record to the slot's object list; its 1-based index in the list.
std::uint32_t AddHeaderFooterObjectRecord(SectionRecord* section, std::vector<std::uint8_t> record, std::uint32_t slot);
// Transparency 0..255 of a frame's alpha (0x10000 and more: opaque).
std::uint16_t TransparencyOf(std::uint32_t alpha);
// The record's wrap code of a frame's wrap mode: 1 none, 2 top and bottom, 3 square.
std::uint16_t ObjectWrapCode(std::uint32_t wrapMode);

}  // namespace ql
