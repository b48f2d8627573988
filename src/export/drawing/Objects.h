// Objects.h - what the export's driver and story writer call of the object code: the
// collection step before any story is written, and the writing of a story's objects at their
// marks (inline) and at the paragraphs holding their anchors.
#pragma once

#include <cstdint>

namespace ql {

class CWpxExporter;
class CWpxDomNode;

namespace exp {

// Exporter flags the object code keeps.
inline constexpr std::uint32_t kHasHostZOrder = 0x200;     // some anchored object has a host z-order
inline constexpr std::uint32_t kPictureShapeTypeWritten = 0x20000;

// Reads every object record of the host stream into the exporter's lists and adds the
// parts that carry their data. A record that does not fit what holds it fails with code 2.
void CollectObjects(CWpxExporter& exporter);

// Story slots of the writers.
inline constexpr std::uint32_t kMainObjects = 0, kHeaderFooterObjects = 1, kNoteObjects = 2;

// The story about to be written reads its objects from source (the host's block of a header
// or footer; ignored for the other stories).
void BeginObjectStory(CWpxExporter& exporter, const std::uint8_t* source);
// Writes the story's next inline object into parent (anchored false), or its next anchored
// object (anchored true): 1 when a record was taken, 0 when the list is exhausted. A writer
// that fails ends the export with code 9.
std::int32_t WriteObjectRun(CWpxExporter& exporter, CWpxDomNode* parent, std::uint32_t storySlot, bool anchored);
// Every anchored object of the story whose anchor lies at or before last (absolute story
// position, 0-based), in anchor order, into the paragraph.
void WriteAnchoredObjects(CWpxExporter& exporter, CWpxDomNode* paragraph, std::uint32_t storySlot, std::uint32_t last);

// The document-level text frame into the body's first paragraph, once; nothing without one.
void WritePageFrame(CWpxExporter& exporter, CWpxDomNode* paragraph);

}  // namespace exp
}  // namespace ql
