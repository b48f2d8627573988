// HostObjectRecord.h - byte layout of the host object records: the headers of version 0 (20
// bytes, inline objects of a text block), 1 (60 bytes, a block's second object section) and 2
// (36 bytes, the stream's object table, with the object anchor block behind the body), the
// object extension, and the bodies: picture part, control-data header and OLE item archive.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Object extension of a version-0 record (the block's object-extension section).
constexpr std::size_t kExtensionSize = 42;
constexpr std::size_t kExtensionV1Word40 = 4;     // u32
constexpr std::size_t kExtensionName = 8;         // u16 string id
constexpr std::size_t kExtensionTransparency = 10; // u16
constexpr std::size_t kExtensionWidth = 12;       // u32
constexpr std::size_t kExtensionHeight = 16;      // u32
constexpr std::size_t kExtensionFlags = 20;       // u16, bit 0 signature line without its picture
constexpr std::size_t kExtensionTitle = 22;       // u16 string id
constexpr std::size_t kExtensionDescription = 24; // u16 string id

// Object kinds that have a record.
constexpr std::uint32_t kKindPicture = 32768;
constexpr std::uint32_t kKindOle = 32769;
constexpr std::uint32_t kKindChart = 32777;
constexpr std::uint32_t kKindBarcode = 32784;
constexpr std::uint32_t kKindDrawing = 32785;
constexpr std::uint32_t kKindSignatureLine = 32792;

// Picture part: a 24-byte header, the 8-bit linked path with two zero bytes, then either the
// (placeable header and) picture bytes or, for a linked picture, tagged entries.
constexpr std::size_t kPictureHeaderSize = 24;
constexpr std::size_t kPictureVersion = 2;        // u16, 220
constexpr std::size_t kPictureLength = 4;         // u32, the whole part
constexpr std::size_t kPictureScaleX = 8;         // u16
constexpr std::size_t kPictureScaleY = 10;        // u16
constexpr std::size_t kPicturePathLength = 16;    // u16, bytes without the terminator
constexpr std::size_t kPictureExtra = 18;         // u16, 0
constexpr std::size_t kPictureTypeLetters = 20;      // 3 bytes
constexpr std::uint16_t kPictureVersionValue = 220;
constexpr std::size_t kEntryHeadSize = 12;        // u32 type, u32 data length, u32 0
constexpr std::uint32_t kEntryUnicodePath = 1;
// A path longer than this would wrap a u16 length; it is cut to it.
constexpr std::size_t kMaxPathBytes = 0xFFFF;

// Control-data header of charts, barcodes and drawings: u32 100, u32 16, u32 data length, u32 0.
constexpr std::size_t kControlHeaderSize = 16;
constexpr std::size_t kControlDataLength = 8;

// OLE item archive: s storage bytes and 58 bytes around them.
constexpr std::size_t kOleArchiveOverhead = 58;
constexpr std::size_t kOleRestLength = 0;         // u32, s + 54
constexpr std::size_t kOleTag = 4;                // u16 0xFFFF
constexpr std::size_t kOleClassNameLength = 8;    // u16 10
constexpr std::size_t kOleClassName = 10;         // 10 bytes
constexpr std::size_t kOleByte21 = 21;            // u8 1
constexpr std::size_t kOleItemNumber = 24;        // u32
constexpr std::size_t kOleWord28 = 28;            // u32 1
constexpr std::size_t kOleWord34 = 34;            // u16 1
constexpr std::size_t kOleStorageLength = 38;     // u32 s
constexpr std::size_t kOleStorage = 42;           // s bytes, then u64 0
constexpr std::size_t kOleWidthAfterStorage = 8;  // u32 pixels, at 42 + s + 8
constexpr std::size_t kOleHeightAfterStorage = 12; // u32 pixels
constexpr char kOleClass[] = "CQmobjItem";

// Record flags.
constexpr unsigned kRecordPositionLocked = 0x100;
constexpr unsigned kRecordSizeLocked = 0x200;
constexpr unsigned kRecordOle = 0x4000;

}  // namespace ql::objrec
