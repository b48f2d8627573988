// SdtRecord.h - one content control (w:sdt) as the structure pass records it, with its
// properties and what becomes of it, and the content pass's state while it meets them again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ooxml/generated/OoxmlNames.h"

namespace Parsers {
class Element;
}  // namespace Parsers

namespace ql {

class CWpxImporter;

struct SdtRecord {
  enum Level : std::uint32_t { kCell = 0, kRun = 1, kBlock = 2, kRow = 3 };
  // What the content pass makes of the control.
  enum Disposition : std::uint32_t {
    kNeutral = 0,        // encloses a form field
    kCapture = 1,        // a host field carrying the control's markup
    kFormField = 2,      // a host form field
    kInCapture = 3,      // inside a captured control
    kInFormField = 4,    // inside a form field
    kNotKept = 5,        // its content flows as if it were absent
  };
  // Indexes of w:lock in its value names.
  static constexpr std::int32_t kSdtContentLocked = 1, kSdtLocked = 2;
  static constexpr std::int32_t kAbsent = static_cast<std::int32_t>(0x80000000u);

  SdtRecord* parent = nullptr;
  Parsers::Element* element = nullptr;         // the w:sdt
  Parsers::Element* contentElement = nullptr;  // its w:sdtContent
  std::int32_t typeElement = kEl_richText;     // local index of the child naming the kind
  std::uint32_t level = kBlock;
  std::uint32_t hostType = 102;  // 100 + level
  std::uint32_t depth = 0;       // 1 when not inside another control
  std::uint32_t listIndex = 0;
  std::uint32_t disposition = kNotKept;
  std::uint32_t fieldId = 0;     // of the host field made for it
  std::int32_t gallery = -1;     // index in the gallery names; -1: galleryText holds it
  std::u16string galleryText;
  std::u16string category;
  bool docPartUnique = false;
  bool eligible = true;          // false inside a table-of-contents gallery
  // As for the default kind, rich text.
  bool formFieldType = true;
  bool textType = true;
  bool propertiesFinished = false;
  bool closed = false;           // the structure pass has met its end
  std::u16string alias;
  std::u16string tag;
  std::int32_t id = kAbsent;
  std::int32_t lock = -1;
  std::u16string placeholder;
  bool temporary = false;
  bool showingPlaceholder = false;
  bool webExtensionCreated = false;
  bool webExtensionLinked = false;
  std::u16string prefixMappings;
  std::u16string xpath;
  std::u16string storeItemId;
  std::u16string storeItemChecksum;
  std::int32_t label = kAbsent;
  std::uint32_t tabIndex = 0xFFFFFFFFu;
  std::uint32_t color = 0xFF000000u;  // automatic
  std::uint32_t themeColor = 14;      // none
  std::uint32_t themeShade = 0xFFFFFFFFu;
  std::uint32_t themeTint = 0xFFFFFFFFu;
  std::int32_t appearance = -1;
  std::vector<std::pair<std::u16string, std::u16string>> listItems;  // display text, value
  std::u16string listText;
  std::u16string checkedFont = u"MS Gothic";
  std::u16string uncheckedFont = u"MS Gothic";
  char16_t checkedChar = 0x2612;
  char16_t uncheckedChar = 0x2610;
  bool checked = false;
  std::u16string fullDate;
  std::u16string dateFormat;
  std::int32_t calendar = -1;
};

// The content pass's work fields for controls.
struct ContentControlState {
  enum Mode : std::uint32_t { kNone = 0, kCapturing = 1, kFormFieldOpen = 2 };
  // One per w:sdt being walked: its record (null when none matched) and the content
  // handler of its level.
  struct Frame {
    SdtRecord* record = nullptr;
    void (*levelContent)(CWpxImporter&) = nullptr;
  };
  std::unordered_map<const Parsers::Element*, SdtRecord*> byElement;  // the story's records
  std::vector<Frame> frames;
  SdtRecord* current = nullptr;
  std::uint32_t depth = 0;
  std::uint32_t mode = kNone;
  std::uint32_t modeDepth = 0;
  std::uint32_t hostType = 0;
  std::uint8_t formFieldKind = 0;  // of the form field open
  SdtRecord* capture = nullptr;
  std::u16string capturedXml;
};

}  // namespace ql
