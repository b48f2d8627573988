// HostObjectRecord.h - byte layout of the host object record headers: version 0 (20 bytes,
// inline objects of a text block), 1 (60 bytes, a block's second object section) and 2
// (36 bytes, the stream's object table, with the object anchor block behind the body).
#pragma once

#include <cstddef>

namespace ql::objrec {

// Version 0.
constexpr std::size_t kV0HeaderSize = 20;
constexpr std::size_t kV0Kind = 0;          // u32
constexpr std::size_t kV0Flags = 4;         // u16 record flags
constexpr std::size_t kV0ScaleX = 6;        // u16
constexpr std::size_t kV0ScaleY = 8;        // u16
constexpr std::size_t kV0Width = 10;        // i16
constexpr std::size_t kV0Height = 12;       // i16
constexpr std::size_t kV0UniformScale = 14; // u16
constexpr std::size_t kV0BodyLength = 16;   // u32

// Version 1.
constexpr std::size_t kV1HeaderSize = 60;
constexpr std::size_t kV1Description = 2;   // u16 string id
constexpr std::size_t kV1Kind = 4;          // u16
constexpr std::size_t kV1Wrap = 6;          // u16
constexpr std::size_t kV1AnchorPos = 8;     // u16
constexpr std::size_t kV1X = 10;            // i32
constexpr std::size_t kV1Y = 14;            // i32
constexpr std::size_t kV1Width = 18;        // u32
constexpr std::size_t kV1Height = 22;       // u32
constexpr std::size_t kV1ScaleX = 26;       // u16
constexpr std::size_t kV1ScaleY = 28;       // u16
constexpr std::size_t kV1Alignment = 30;    // u16, OR the record flags
constexpr std::size_t kV1WrapDistance = 32; // 4 x u16
constexpr std::size_t kV1Reserved40 = 40;   // u32
constexpr std::size_t kV1Name = 44;         // u16 string id
constexpr std::size_t kV1ZOrder = 46;       // u32
constexpr std::size_t kV1Transparency = 50; // u16
constexpr std::size_t kV1Signature = 52;    // u16
constexpr std::size_t kV1Title = 54;        // u16 string id
constexpr std::size_t kV1BodyLength = 56;   // u32

// Version 2.
constexpr std::size_t kV2HeaderSize = 36;
constexpr std::size_t kV2AnchorBlockLength = 0;  // u32, 0 without an anchor block
constexpr std::size_t kV2Kind = 4;               // u16
constexpr std::size_t kV2Wrap = 6;               // u16
constexpr std::size_t kV2X = 8;                  // i16
constexpr std::size_t kV2Y = 10;                 // i32
constexpr std::size_t kV2ScaleX = 18;            // u16
constexpr std::size_t kV2Alignment = 20;         // u16, OR the record flags
constexpr std::size_t kV2RestLength = 22;        // u32: body plus anchor block
constexpr std::size_t kV2ScaleY = 26;            // u16
constexpr std::size_t kV2WrapDistance = 28;      // 4 x u16

// Object anchor block, the last bytes of a version-2 record.
constexpr std::size_t kAnchorBlockHead = 44;
constexpr std::size_t kAnchorNameLength = 8;     // u32, units with the terminator
constexpr std::size_t kAnchorZOrder = 12;        // u32
constexpr std::size_t kAnchorTransparency = 16;  // u16
constexpr std::size_t kAnchorWidth = 18;         // u32
constexpr std::size_t kAnchorHeight = 22;        // u32
constexpr std::size_t kAnchorCharPos = 26;       // u32
constexpr std::size_t kAnchorPosCodeH = 30;      // u16
constexpr std::size_t kAnchorPosCodeV = 32;      // u16
constexpr std::size_t kAnchorSignature = 34;     // u16
constexpr std::size_t kAnchorTitleLength = 36;   // u16
constexpr std::size_t kAnchorDescriptionLength = 38;  // u16

// Record flags.
constexpr unsigned kRecordPositionLocked = 0x100;
constexpr unsigned kRecordSizeLocked = 0x200;
constexpr unsigned kRecordOle = 0x4000;

}  // namespace ql::objrec
