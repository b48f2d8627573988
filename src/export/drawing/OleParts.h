// OleParts.h - the two parts of an embedded OLE object: its presentation metafile and its
// storage as the host holds it.
#pragma once

#include <cstdint>
#include <span>

namespace ql {
class CWpxExporter;
namespace exp {

struct ObjectRecord;

// Opens `storage` and, when it opens, adds the "OLEImage" part (the storage's metafile, else
// its bitmap as a metafile, else the placeholder of the record's size) and the "OLEObject"
// part (the storage bytes, not copied), setting the record's two ids, part names and ProgID.
// A storage that does not open leaves the record without parts (written as the problem box).
// Exhausted memory fails with code 3, a part that cannot be added with code 5.
void ExportOleItem(CWpxExporter& exporter, ObjectRecord& record, std::span<const std::uint8_t> storage);

}  // namespace exp
}  // namespace ql
