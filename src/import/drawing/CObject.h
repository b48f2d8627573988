// CObject.h - the payload of one imported drawing object: what the object is (kind, picture
// format and bytes, linked path, control data, OLE description, natural size and scale) and
// the values its host object record and the block's object extension take from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/CGlobalMem.h"
#include "frame/CSharedBuffer.h"

namespace ql {

class COleObject;

// Bytes held elsewhere, with their length.
struct ByteView {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
};

class CObject {
public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  ~CObject() { Clear(); }

  // Back to the defaults, releasing what the payload owns.
  void Clear() noexcept;
  // True, with kUnknownFormat set, when linkedPath is exactly "Unknown Format"; otherwise the
  // flag is cleared.
  bool CheckUnknownFormat() noexcept;

  // Bits of flags.
  static constexpr std::uint32_t kPositionLocked = 0x8;
  static constexpr std::uint32_t kSizeLocked = 0x10;
  static constexpr std::uint32_t kUnknownFormat = 0x20;
  static constexpr std::uint32_t kFromDrawingML = 0x400;
  static constexpr std::uint32_t kMakePlaceholder = 0x800;
  static constexpr std::uint32_t kHasPlaceableHeader = 0x2000;
  static constexpr std::uint32_t kExporterPlaceholder = 0x8000;
  static constexpr std::uint32_t kSignaturePicture = 0x10000;
  // Bit of objectFlags: a signature line that carries it is not flagged in the extension.
  static constexpr std::uint8_t kObjectFlag0 = 0x1;
  // Bit of internFlags: the string ids already name the block's own strings.
  static constexpr std::uint32_t kStringsInterned = 0x80;

  static constexpr std::uint32_t kSignatureLine = 32792;
  static constexpr std::uint32_t kNoFillColor = 0xFF000000;

  std::uint32_t id = 0;
  std::uint32_t kind = 0;
  std::int32_t imageKind = -1;
  std::uint32_t nameAtom = 0, titleAtom = 0, descriptionAtom = 0;
  std::u16string partName;
  std::u16string hyperlink;
  std::uint32_t width = 0, height = 0;
  std::uint32_t scaleX = 100, scaleY = 100;
  std::uint32_t controlHeader[4] = {100, 16, 0, 0};
  CGlobalMem controlData;
  ByteView controlView;
  std::string controlText;
  std::shared_ptr<COleObject> oleObject;
  std::array<std::uint8_t, 22> placeableHeader{0xD7, 0xCD, 0xC6, 0x9A};
  std::u16string linkedPath;
  CSharedBuffer pictureBuffer;
  ByteView pictureData;
  std::uint32_t charPos = 0;
  std::uint32_t plainPlaceholder = 0;
  std::uint32_t fillColor = 0xFF000000;
  std::uint32_t flags = 0;

  // Carried into the text block's object extension.
  std::uint8_t objectFlags = 0;
  std::uint32_t internFlags = 0;
  std::uint32_t extensionValues[2] = {0, 0};
};

// The payload's picture becomes the placeholder metafile of width x height (each held to
// 1..32767) with a placeable header at 1440 units per inch that the record writer puts in
// front of it; the image kind becomes 80 (WMF) and a linked path is dropped.
void InitPlaceableMetafileHeader(CObject& payload, std::int64_t width, std::int64_t height);

}  // namespace ql
