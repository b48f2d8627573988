// MediaParts.h - the package parts that carry an object's data, made while the objects are
// collected: pictures under "/word/media/" (or a link, or the placeholder metafile) and the
// data of barcode and chart controls as custom XML parts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ql {
class CWpxExporter;
namespace exp {

struct ObjectRecord;

// The picture of a record from its picture body (empty or under 27 bytes: none, and the
// placeholder metafile stands in). Sets the record's image kind, target or linked path and
// first relationship id; an SVG gets its fallback record. A body whose lengths reach beyond
// it fails with code 2, a part that cannot be added with code 5.
void MakePicturePart(CWpxExporter& exporter, ObjectRecord& record, std::span<const std::uint8_t> body);
// The custom XML part of a barcode's or chart's data; sets the second relationship id.
void MakeControlDataPart(CWpxExporter& exporter, ObjectRecord& record);
// The image kind and part-name extension of a picture's type letters: a type the extension
// table knows with its canonical extension; another of lower-case ASCII letters and digits
// as it stands, under image/png, declared once among the package's extra extensions; any
// other (or none) as "png".
std::int32_t ResolvePictureType(CWpxExporter& exporter, const std::u16string& type, std::u16string* extension);
// prefix + n in decimal, at least four digits.
std::u16string NumberedPartName(const char16_t* prefix, std::uint32_t n, const char16_t* suffix);

}  // namespace exp
}  // namespace ql
