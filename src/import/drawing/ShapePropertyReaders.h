// ShapePropertyReaders.h - what describes a DrawingML shape apart from its outline, read into
// the shape records: shape and group properties (transform, geometry, fill, line,
// black-and-white mode), locks, connector connections, text body properties, the text box
// hook and the shape style's theme references.
//
// Each entry reads the attributes of the element being dispatched and takes its children;
// the shape, group, canvas and picture readers call them when the element starts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ql {

class CWpxImporter;
namespace ooxml {
struct CT_Connection;
struct CT_GroupLocking;
struct CT_GroupShapeProperties;
struct CT_NonVisualConnectorProperties;
struct CT_NonVisualDrawingShapeProps;
struct CT_ShapeProperties;
struct CT_TextBodyProperties;
}  // namespace ooxml

// wps:spPr or pic:spPr: bwMode, then a:xfrm, the geometry, the fill and a:ln.
void ReadShapeProperties(CWpxImporter& importer, ooxml::CT_ShapeProperties& properties);
// wpg:grpSpPr: bwMode, then a:xfrm (with the child offset and extent) and the fill.
void ReadGroupShapeProperties(CWpxImporter& importer, ooxml::CT_GroupShapeProperties& properties);
// The current attribute into one of the ten locking flags that shapes, connectors and
// pictures share (ooxml::LockFlag); other attributes are ignored.
void ApplyLockAttributes(CWpxImporter& importer, std::span<std::uint8_t, 10> flags);
// wps:cNvSpPr: txBox, then the a:spLocks child.
void ReadNonVisualShapeProps(CWpxImporter& importer, ooxml::CT_NonVisualDrawingShapeProps& props);
// wps:cNvCnPr: a:cxnSpLocks, a:stCxn and a:endCxn.
void ReadNonVisualConnectorProps(CWpxImporter& importer, ooxml::CT_NonVisualConnectorProperties& props);
// id and idx of an a:stCxn or a:endCxn.
void ReadConnection(CWpxImporter& importer, ooxml::CT_Connection& connection);
// wpg:cNvGrpSpPr: its a:grpSpLocks into the slot.
void ReadNonVisualGroupProps(CWpxImporter& importer, std::shared_ptr<ooxml::CT_GroupLocking>& slot);
// wps:bodyPr: its attributes, then the autofit child.
void ReadBodyProperties(CWpxImporter& importer, ooxml::CT_TextBodyProperties& body);
// wps:txbx: its w:txbxContent becomes the current frame's text box content, its children
// hidden from this walk to be read later as the frame's own story.
void ReadTextBox(CWpxImporter& importer);
// wps:style: a new style becomes the importer's; a:lnRef and a:fillRef resolve against the
// theme, and at the end the resolved line and fill go into the current frame's shape.
void BeginShapeStyle(CWpxImporter& importer);
// End of wps:style (installed by BeginShapeStyle).
void EndShapeStyle(CWpxImporter& importer);

}  // namespace ql
