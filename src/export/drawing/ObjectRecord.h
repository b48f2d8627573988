// ObjectRecord.h - one host object as the export writes it (the header brought to one form
// whatever its version, and the parts and relationship ids made for it), and the per-story
// lists the collection step files the records in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hostdoc/Atoms.h"
#include "package/CRIdOwner.h"
#include "package/CWpxUri.h"

namespace ql::exp {

// The two relationship ids of a picture (picture, control data) or of an OLE object
// (presentation, embedding); 0 is none.
class ObjectIds : public CRIdOwner {
public:
  ObjectIds() { m_ids.assign(2, 0); }
  void Set(std::size_t index, std::uint32_t id) {
    if (index >= m_ids.size()) throw ErrBadIDIndex();
    m_ids[index] = id;
  }
};

struct ObjectState;
struct StoredDrawingState;

struct ObjectRecord {
  // Record kinds.
  static constexpr std::int32_t kNotWritten = -1;
  static constexpr std::int32_t kDrawing = 0;
  static constexpr std::int32_t kTextBox = 1;
  static constexpr std::int32_t kOle = 2;
  static constexpr std::int32_t kSignatureLine = 3;
  // Host flag word.
  static constexpr std::uint16_t kAlignLeft = 0x2, kAlignRight = 0x4, kAlignCenter = 0x8;
  static constexpr std::uint16_t kAlignMask = 0xE;
  static constexpr std::uint16_t kBehindText = 0x20;
  static constexpr std::uint16_t kPositionLocked = 0x100, kSizeLocked = 0x200, kHidden = 0x4000;

  // The head, in the order of the version-1 header.
  std::uint16_t descriptionString = 0;
  std::uint32_t objectKind = 0;
  std::uint16_t wrap = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t scaleX = 0, scaleY = 0;
  std::uint16_t hostFlags = 0;
  std::array<std::int16_t, 4> wrapDistance{};  // left, top, right, bottom
  std::uint16_t nameString = 0;
  std::int32_t zOrder = 0;
  std::uint16_t transparency = 0;
  std::uint16_t withoutPicture = 0;
  std::uint16_t titleString = 0;
  std::uint32_t bodyLength = 0;
  std::uint32_t position = 0;  // absolute character position of the anchor
  std::uint32_t nameId = 0, titleId = 0, descriptionId = 0;
  bool isSignatureLine = false;
  bool placeholder = false;

  std::int32_t recordKind = kNotWritten;
  std::uint32_t headerVersion = 0;
  std::uint32_t section = 0;  // 1-based for a header or footer object
  std::int32_t slot = -1;
  std::uint32_t relativeHeight = 0;
  bool pageFrame = false;
  // The block the record was read from, or the block of the header or footer whose object
  // list held it; the writers match a story's objects by it.
  const std::uint8_t* source = nullptr;

  // Pictures and hosted controls; the first two fields also serve OLE objects.
  ObjectIds ids;
  std::unique_ptr<ObjectRecord> fallback;  // the raster picture of an SVG
  CWpxUri target;                          // picture part, or the linked file
  std::u16string linkedPath;               // empty for a picture in the package
  std::span<const std::uint8_t> controlHeader;  // the control's 16-byte header, empty for none
  std::span<const std::uint8_t> controlData;
  CWpxUri customXml;
  std::int32_t controlKind = -1;  // 0 barcode, 1 chart, 2 drawing
  std::int32_t imageKind = -1;

  // OLE objects.
  CWpxUri oleImage, oleObject;
  std::u16string progId;

  // Text frames: the frame's own host document stream, the objects inside it, and what its
  // document record gives the box (insets in twips, fill and line).
  std::span<std::uint8_t> nested;
  std::shared_ptr<ObjectState> children;
  std::array<std::int32_t, 4> insets{144, 72, 144, 72};
  std::uint32_t fillColor = 0x40000000;
  std::int32_t lineWidth = 0;
  std::uint32_t lineColor = 0;
  bool doubleLine = false;
};

using ObjectList = std::vector<std::unique_ptr<ObjectRecord>>;

// Files an anchored record by its character position: before the first record from `first`
// on whose position is greater, when it falls before the last one; else at the end. Records
// of equal positions keep their collection order.
void InsertObjectSorted(ObjectList& list, std::size_t first, std::unique_ptr<ObjectRecord> record);

// The exporter's objects: the lists by story with their read positions, and in the root
// exporter the counters and name tables every list shares.
struct ObjectState {
  ObjectList mainInline, mainAnchored, headerFooterInline, headerFooterAnchored, noteInline;
  // The document-level text frame, written at the body's first paragraph; null when none.
  std::unique_ptr<ObjectRecord> pageFrame;
  std::size_t mainInlineRead = 0, mainAnchoredRead = 0, noteInlineRead = 0;
  // The first record of each header's or footer's block in the two lists.
  std::map<const std::uint8_t*, std::size_t> headerFooterInlineAt, headerFooterAnchoredAt;
  // The first inline record of each block of the main story and of each note.
  std::map<const std::uint8_t*, std::size_t> mainInlineAt, noteInlineAt;

  // Root only.
  std::uint32_t pictureCounter = 0, oleCounter = 0, controlCounter = 0;
  std::uint32_t relativeHeightCounter = 1000000;
  std::uint32_t textBoxCounter = 1;
  Atoms objectNames;
  std::uint32_t nameCounter = 0;
  Atoms titles, descriptions;
  // The story being written: the block its objects come from and, for a header or footer,
  // the next records of that block to look at.
  const std::uint8_t* storySource = nullptr;
  std::size_t storyInlineRead = 0, storyAnchoredRead = 0;
  // The stored drawing being rebuilt, from its parse until its drawing is written.
  std::shared_ptr<StoredDrawingState> storedDrawing;
};

}  // namespace ql::exp
