// CFIShape.h - the host frame of one imported drawing object: kind, anchoring, position,
// size, wrapping, line and fill, z-order, names and child frames. Made with make_shared;
// the readers of the drawing import fill it and the layout turns it into object records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Parsers {
class Element;
}

namespace ql {

class CDocData;
class CObject;
struct TBlock;

namespace ooxml {
struct CT_Anchor;
struct CT_Inline;
struct CT_WordprocessingShape;
struct CT_WordprocessingGroup;
struct CT_WordprocessingCanvas;
struct CT_Picture;
}  // namespace ooxml

struct FrameRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct FrameSides {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CFIShape {
public:
  CFIShape() = default;
  CFIShape(const CFIShape&) = default;
  CFIShape& operator=(const CFIShape&) = default;
  // Groups nest as deep as the document makes them: the subtree that goes with this frame is
  // released from one list, never by one destructor calling the next.
  ~CFIShape() {
    std::vector<std::shared_ptr<CFIShape>> pending = std::move(children);
    while (!pending.empty()) {
      std::shared_ptr<CFIShape> frame = std::move(pending.back());
      pending.pop_back();
      if (frame && frame.use_count() == 1) {
        for (auto& child : frame->children) pending.push_back(std::move(child));
        frame->children.clear();
      }
    }
  }

  // Bits of flags.
  static constexpr std::uint32_t kGroup = 0x1;
  static constexpr std::uint32_t kInline = 0x2;
  static constexpr std::uint32_t kAnchored = 0x4;
  static constexpr std::uint32_t kFloating = 0x8;
  static constexpr std::uint32_t kDropped = 0x10;
  static constexpr std::uint32_t kAnchorInCell = 0x20;
  static constexpr std::uint32_t kStandsInText = 0x40;
  static constexpr std::uint32_t kBehindText = 0x80;
  static constexpr std::uint32_t kHasLine = 0x100;
  static constexpr std::uint32_t kLayoutInCell = 0x200;
  static constexpr std::uint32_t kHasFill = 0x400;
  static constexpr std::uint32_t kWrittenInline = 0x2000;
  static constexpr std::uint32_t kReplaceBlocks = 0x4000;  // the next story block replaces the earlier ones
  static constexpr std::uint32_t kStringsInBlock = 0x8000;
  static constexpr std::uint32_t kNameState = 0x10000;
  static constexpr std::uint32_t kNameChecked = 0x20000;
  static constexpr std::uint32_t kMovesWithText = 0x40000;
  static constexpr std::uint32_t kPositionLocked = 0x80000;
  static constexpr std::uint32_t kSizeLocked = 0x100000;
  static constexpr std::uint32_t kStoryDone = 0x200000;  // its text-box story is not to be imported again
  static constexpr std::uint32_t kChild = 0x800000;
  static constexpr std::uint32_t kDirectGraphic = 0x1000000;
  static constexpr std::uint32_t kWrapGiven = 0x2000000;
  static constexpr std::uint32_t kFromDrawingML = 0x4000000;
  static constexpr std::uint32_t kCanvas = 0x8000000;
  static constexpr std::uint32_t kDocPrApplied = 0x10000000;

  // The object kind of a frame that holds a text-box story.
  static constexpr std::uint32_t kKindTextFrame = 32775;
  static constexpr std::int32_t kUnsetPercent = static_cast<std::int32_t>(0x80000000u);

  // The inner text area: the extent less the insets and less the larger of two device
  // pixels and, for a frame with a line, twice its width. Negative when nothing fits.
  static void ComputeTextArea(CFIShape* frame, std::int32_t dpi);

  // Sets the anchor character position of frame and of all its children (the drawing
  // import defines it; frames behind a cut or a deletion move down with it).
  static void SetAnchorPosition(CFIShape* frame, std::uint32_t position);
  // A floating frame of a header or footer story.
  static bool IsHeaderFooterFloating(const CFIShape* frame);
  // Sets or clears kFloating on the frame and every descendant.
  static void SetFloating(CFIShape* frame, bool floating);
  // Story kind, slot, section and anchor on the whole subtree; a top-level frame then floats
  // exactly when its vertical base is margin, page or one of the margins.
  static void SetStoryPlacement(CFIShape* frame, std::uint32_t storyKind, std::uint32_t slot,
                                std::uint32_t sectionIndex, std::uint32_t anchor);
  // Unset bases become column and paragraph (a top-level frame then stops floating); per
  // axis an alignment clears the percentage, and neither gives alignment 0 (an offset).
  static void NormalizePositionFields(CFIShape* frame);
  // Drops empty child entries and numbers the rest from 1, each pointing at the frame.
  static void RenumberChildren(CFIShape* frame);
  // childRect and the children's rects scaled by mulX/divX across and mulY/divY down,
  // child groups likewise.
  static void ScaleChildren(CFIShape* frame, std::int32_t mulX, std::int32_t divX, std::int32_t mulY,
                            std::int32_t divY);

  std::uint32_t kind = 0;
  std::uint32_t vmlShapeType = 0;
  std::int32_t shapeType = -1;
  std::shared_ptr<ooxml::CT_Anchor> anchorModel;
  std::shared_ptr<ooxml::CT_Inline> inlineModel;
  std::shared_ptr<ooxml::CT_WordprocessingShape> shapeModel;
  std::shared_ptr<ooxml::CT_WordprocessingGroup> groupModel;
  std::shared_ptr<ooxml::CT_WordprocessingCanvas> canvasModel;
  std::shared_ptr<ooxml::CT_Picture> pictureModel;
  std::shared_ptr<CObject> payload;
  std::int32_t vmlCoordOrigin[2] = {0, 0};
  std::int32_t vmlCoordSize[2] = {1000, 1000};
  Parsers::Element* textBoxContent = nullptr;  // not owned
  std::shared_ptr<CObject> anchoredPayload;
  std::vector<std::shared_ptr<TBlock>> textBlocks;
  std::shared_ptr<CDocData> docData;
  CFIShape* parent = nullptr;  // not owned
  std::vector<std::shared_ptr<CFIShape>> children;
  std::uint32_t indexInParent = 0;
  std::uint32_t drawingId = 0;
  std::uint32_t nameAtom = 0, titleAtom = 0, descriptionAtom = 0;
  std::uint32_t nestingLevel = 0;
  std::uint32_t flags = kHasLine | kHasFill;
  std::uint32_t layoutFlags = 0;
  static constexpr std::uint32_t kLayoutHasFields = 0x2;  // in layoutFlags: its story holds field placeholders
  FrameRect rect;
  FrameRect childRect;
  FrameSides insets{144, 72, 144, 72};
  FrameSides wrapDistance{180, 0, 180, 0};
  std::uint32_t textArea[2] = {0, 0};
  std::uint32_t fillColor = 0x80000000;
  std::uint32_t vmlColor2 = 0xFFFFFF, vmlColor3 = 0xFFFFFF;
  std::uint32_t fillType = 0;
  std::uint32_t lineWidth = 15;
  std::uint32_t lineColor = 0;
  std::uint32_t lineStyle = 0;
  std::uint32_t wrapMode = 3;
  std::uint32_t zOrder = 0;
  std::uint32_t alpha = 0x10000;
  std::uint32_t layoutWord1 = 0;
  std::int32_t layoutPos[2] = {0, 0};
  std::uint32_t layoutWord3 = 0;
  std::uint32_t layoutWord4 = 0;
  std::uint16_t hostPosCodeH = 0, hostPosCodeV = 0;
  std::uint32_t storyKind = 0;
  std::uint32_t storySlot = 0;
  std::uint32_t sectionIndex = 0;
  std::uint32_t anchorCharPos = 0;
  std::int32_t posRelFromH = -1;
  std::int32_t posAlignH = -1;
  std::int32_t posPctH = static_cast<std::int32_t>(0x80000000u);
  std::int32_t posRelFromV = -1;
  std::int32_t posAlignV = -1;
  std::int32_t posPctV = static_cast<std::int32_t>(0x80000000u);
  std::uint32_t sizeRelFromH = 1;
  std::int32_t pctWidth = static_cast<std::int32_t>(0x80000000u);
  std::uint32_t sizeRelFromV = 1;
  std::int32_t pctHeight = static_cast<std::int32_t>(0x80000000u);
};

}  // namespace ql
