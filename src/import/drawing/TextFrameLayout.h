// TextFrameLayout.h - a frame holding text becomes one text-frame object record: its blocks
// packed into a nested host document stream, measured by the host window and grown to what
// the content needs, then written inline, moving with the text, or floating.
#pragma once

#include <cstdint>
#include <span>

namespace ql {

class CFIShape;
class CWpxImporter;
struct TBlock;

// The messages the host window answers for a text frame's nested stream.
constexpr std::uint32_t kPrepareFrameLayoutMessage = 0x0491;  // wParam 16, once per import
constexpr std::uint32_t kTakeFrameStreamMessage = 0x0659;     // lParam: the 72-byte request
constexpr std::uint32_t kFrameNeedMessage = 0x0774;           // lParam: two i32, width and height
constexpr std::uint32_t kGetMinMaxInfoMessage = 0x0024;       // lParam: a MinMaxInfo
constexpr std::uint32_t kFrameMeasureMessage = 0x0514;        // wParam: the stream's handle; lParam: a Rect
constexpr std::size_t kFrameStreamRequestSize = 72;
constexpr std::size_t kFrameStreamRequestAddress = 18;  // u64, unaligned
constexpr std::size_t kFrameStreamRequestWord34 = 34;   // u16 10
constexpr std::uint32_t kFrameLayoutPrepared = 0x100000;  // importer state word: 0x491 was sent

// Writes the frame's text-frame record into the block, the object table or its header or
// footer slot; false when nothing was written. The frame's blocks are released either way.
bool WriteTextFrame(CWpxImporter& importer, CFIShape* frame, TBlock* block);
// Asks the host window what the frame's content needs (the nested stream is in the
// importer's scratch block) and grows the frame's extent, wrap distances and text area.
void MeasureTextFrame(CWpxImporter& importer, CFIShape* frame);
// The inline record of a top-level text frame, its U+FDD0 (or a new character) becoming its
// U+0001; what comes behind it in the body's ranges and object table moves on. The span
// the nested stream of dataSize bytes goes into.
std::span<std::uint8_t> InsertInlineTextFrame(CWpxImporter& importer, CFIShape* frame, TBlock* block,
                                              std::uint32_t dataSize);

}  // namespace ql
