// COleObject.h - one o:OLEObject as read, waiting to be paired with the payload of the
// shape it belongs to: by name for VML, by drawing id for DrawingML.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ql {

class COleObject {
public:
  explicit COleObject(std::uint8_t fromDrawingMLFlag) : fromDrawingML(fromDrawingMLFlag) {}

  std::uint32_t shapeId = 0;
  std::int32_t type = 0;        // 0 "Embed", 1 "Link", -1 other
  std::int32_t drawAspect = 0;  // 0 "Content", 1 "Icon", -1 other
  std::int32_t relationshipType = -1;
  std::u16string partName;
  std::uint8_t fromDrawingML = 0;
  // The size of the OLE item archive once its storage is in the payload (0 until then), so
  // that later size queries answer the same without building again.
  std::uint32_t archiveSize = 0;
};

inline std::shared_ptr<COleObject> MakeOleObject(std::uint8_t fromDrawingML) {
  return std::make_shared<COleObject>(fromDrawingML);
}

}  // namespace ql
