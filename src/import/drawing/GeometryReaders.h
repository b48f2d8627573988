// GeometryReaders.h - a shape's outline read into the geometry records: a:prstGeom with its
// adjust values, and a:custGeom with its guides, adjust handles, connection sites, text
// rectangle and paths. Each entry reads the attributes of the element being dispatched and
// takes its children; formulas stay text.
#pragma once

namespace ql {

class CWpxImporter;
namespace ooxml {
struct CT_AdjPoint2D;
struct CT_CustomGeometry2D;
struct CT_PolarAdjustHandle;
struct CT_PresetGeometry2D;
struct CT_XYAdjustHandle;
}  // namespace ooxml

// a:prstGeom: prst into the preset row; a known preset's a:avLst is read, while a missing or
// unknown prst gives "rect" and its children (the adjust values too) are skipped.
void ReadPresetGeometry(CWpxImporter& importer, ooxml::CT_PresetGeometry2D& geometry);
// a:custGeom: its children into the record.
void ReadCustomGeometry(CWpxImporter& importer, ooxml::CT_CustomGeometry2D& geometry);
// x and y of an a:pt or a:pos, each a literal coordinate or a guide name.
void ReadAdjPoint2D(CWpxImporter& importer, ooxml::CT_AdjPoint2D& point);
// a:ahXY and a:ahPolar: the guide references and limits, then the a:pos child.
void ReadXYAdjustHandle(CWpxImporter& importer, ooxml::CT_XYAdjustHandle& handle);
void ReadPolarAdjustHandle(CWpxImporter& importer, ooxml::CT_PolarAdjustHandle& handle);

}  // namespace ql
