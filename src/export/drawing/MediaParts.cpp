// MediaParts.cpp - picture parts, links and placeholders of exported objects, the SVG
// fallback from the item list behind a picture, and the custom XML parts of control data.
#include "export/drawing/MediaParts.h"

#include <algorithm>
#include <cstdio>

#include "export/core/CWpxExporter.h"
#include "export/drawing/ObjectRecord.h"
#include "frame/CSharedBuffer.h"
#include "frame/Errors.h"
#include "frame/MulDivRound64.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/PlaceholderPng.h"
#include "package/CWpxPackage.h"
#include "package/ContentTypes.h"
#include "package/generated/PackageTables.h"

namespace ql::exp {
namespace {

// MakePicturePart counts 26 fixed bytes before a picture's path, extra bytes and data, so a body
// worth reading has at least one byte more.
constexpr std::size_t kMinimumBody = 27;
// The trailer that may close a picture body: a 16-byte marker, then at 16 the picture's end
// and at 20 the size of the item list behind the picture.
constexpr std::size_t kTrailerSize = 56;
// Compared word by word as little-endian values; a trailer missing one of the four counts as
// absent and the picture then runs to the body's stated length.
constexpr std::uint32_t kTrailerMarker[4] = {0x90D72DBB, 0x42466198, 0x0D3476AA, 0xF139980A};
constexpr std::size_t kTrailerPictureEnd = 16;
constexpr std::size_t kTrailerItemSize = 20;
// Items of the list.
constexpr std::uint32_t kItemPath = 1, kItemExtension = 3, kItemFallbackExtension = 7, kItemFallbackBytes = 8,
                        kItemFallbackPath = 9;

// The two flags tell an item that is absent from one whose text is empty, since an empty path item
// still supersedes the 8-bit path. fallbackBytes is a view into the picture body, not a copy.
struct PictureItems {
  std::u16string path, extension;
  bool hasPath = false, hasExtension = false;
  std::u16string fallbackExtension, fallbackPath;
  std::span<const std::uint8_t> fallbackBytes;
};

// The items of a list: a tag of 0 or a size beyond the bytes ends it, as does a text item
// without its terminator; short text items and unknown tags are passed over.
PictureItems ReadItems(std::span<const std::uint8_t> items) {
  PictureItems out;
  std::size_t at = 0;
  // `at` never passes the end of the list, so the unsigned subtraction cannot wrap.
  while (items.size() - at >= objrec::kEntryHeadSize) {
    const std::uint32_t tag = le::U32(items, at), size = le::U32(items, at + 4);
    // The size is held against what remains rather than added to `at`, so a huge value cannot
    // overflow past the test.
    if (tag == 0 || size > items.size() - at - objrec::kEntryHeadSize) break;
    const auto data = items.subspan(at + objrec::kEntryHeadSize, size);
    // Moving on before the tag is looked at lets each `continue` below go straight to the next
    // item.
    at += objrec::kEntryHeadSize + size;
    if (tag == kItemFallbackBytes) {
      out.fallbackBytes = data;
      continue;
    }
    if (tag != kItemPath && tag != kItemExtension && tag != kItemFallbackExtension && tag != kItemFallbackPath) continue;
    // Two bytes hold no more than a terminator, so such an item leaves its flag unset.
    if (size < 3) continue;
    std::u16string text;
    bool ended = false;
    // An odd last byte is ignored: a size of 5 gives two UTF-16 units.
    for (std::size_t u = 0; u < size / 2; ++u) {
      const char16_t c = le::U16(data, 2 * u);
      if (c == 0) {
        ended = true;
        break;
      }
      text.push_back(c);
    }
    // Items read before the broken one are kept.
    if (!ended) break;
    switch (tag) {
      case kItemPath: out.path = std::move(text); out.hasPath = true; break;
      case kItemExtension: out.extension = std::move(text); out.hasExtension = true; break;
      case kItemFallbackExtension: out.fallbackExtension = std::move(text); break;
      default: out.fallbackPath = std::move(text); break;
    }
  }
  return out;
}

bool IsPlainExtension(const std::u16string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

// Reads record.imageKind as the part's content type, so callers set it first. The counter belongs
// to the root exporter, whose m_objects must already exist (CollectObjects creates it), so
// exporters sharing a root do not reuse a number. A missing package ends in the write error.
CWpxPackagePart* AddMediaPart(CWpxExporter& exporter, ObjectRecord& record, const std::u16string& extension) {
  ObjectState& root = *exporter.m_root->m_objects;
  const std::u16string name = NumberedPartName(u"/word/media/image", ++root.pictureCounter, (u"." + extension).c_str());
  const CWpxUri uri(name, CWpxUri::kPartName);
  CWpxPackagePart* part = exporter.m_package ? exporter.m_package->AddPart(uri, static_cast<std::uint32_t>(record.imageKind)) : nullptr;
  if (part == nullptr) ThrowWriteError();
  record.target = uri;
  record.linkedPath.clear();
  // Id 0 is the picture's and id 1 the custom XML part's; the two are set independently.
  record.ids.Set(0, NextRelationshipId());
  return part;
}

// The rectangle metafile that stands for a picture the host did not give, of the record's
// unscaled size.
void MakePlaceholderPart(CWpxExporter& exporter, ObjectRecord& record, std::int32_t width, std::int32_t height) {
  record.imageKind = kCt_imageXWmf;
  CWpxPackagePart* part = AddMediaPart(exporter, record, u"wmf");
  CSharedBuffer buffer;
  // The size is scaled by 254/144 with rounding: a width of 1440 becomes 2540.
  MakePlaceholderWmf(buffer, MulDivRound64(width, 254, 144), MulDivRound64(height, 254, 144));
  if (!part->TakeData(buffer)) ThrowWriteError();
}

// `copy` goes on to SetData unchanged: the built-in PNG passes true, bytes lying in a picture body
// pass false.
void MakeBytesPart(CWpxExporter& exporter, ObjectRecord& record, const std::u16string& extension,
                   std::span<const std::uint8_t> bytes, bool copy) {
  CWpxPackagePart* part = AddMediaPart(exporter, record, extension);
  if (!part->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), copy)) ThrowWriteError();
}

// Adds no part and uses no image number; the image kind is left to the caller.
void LinkPicture(ObjectRecord& record, const std::u16string& path) {
  record.linkedPath = path;
  record.target = CWpxUri(path, CWpxUri::kExternal);
  record.ids.Set(0, NextRelationshipId());
}

// A path wins over bytes, and with neither the placeholder metafile is made. The fallback has its
// own relationship id and takes only its size from the parent. It gets no fallback itself, even if
// its own type is SVG, so this does not recurse.
void MakeFallback(CWpxExporter& exporter, ObjectRecord& parent, const PictureItems& items) {
  auto fallback = std::make_unique<ObjectRecord>();
  fallback->objectKind = objrec::kKindPicture;
  fallback->width = parent.width;
  fallback->height = parent.height;
  if (!items.fallbackPath.empty()) {
    std::u16string extension;
    // A link without an extension item keeps kind -1, whereas embedded bytes below fall back to
    // PNG because a part needs a content type.
    fallback->imageKind = items.fallbackExtension.empty() ? -1 : ResolvePictureType(exporter, items.fallbackExtension, &extension);
    LinkPicture(*fallback, items.fallbackPath);
  } else if (items.fallbackBytes.empty()) {
    MakePlaceholderPart(exporter, *fallback, parent.width, parent.height);
  } else {
    std::u16string extension;
    fallback->imageKind = ResolvePictureType(exporter, items.fallbackExtension, &extension);
    MakeBytesPart(exporter, *fallback, extension, items.fallbackBytes, false);
  }
  parent.fallback = std::move(fallback);
}

}  // namespace

// Four digits are a minimum, not a limit: 7 gives "0007" and 12345 gives "12345". The largest
// 32-bit number has ten digits and fits the buffer.
std::u16string NumberedPartName(const char16_t* prefix, std::uint32_t n, const char16_t* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(n));
  std::u16string out(prefix);
  for (const char* p = digits; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  out += suffix;
  return out;
}

std::int32_t ResolvePictureType(CWpxExporter& exporter, const std::u16string& type, std::u16string* extension) {
  std::u16string canonical;
  const std::int32_t kind = type.empty() ? -1 : ImageTypeFromExtension(type.c_str(), &canonical);
  // An empty type leaves `canonical` empty, which fails this test and so ends as "png".
  if (IsPlainExtension(canonical)) {
    *extension = canonical;
    if (kind >= 0) return kind;
    if (exporter.m_package) {
      auto& extra = exporter.m_package->ExtraExtensions();
      if (std::find(extra.begin(), extra.end(), canonical) == extra.end()) extra.push_back(canonical);
    }
    return kCt_imagePng;
  }
  *extension = u"png";
  return kCt_imagePng;
}

void MakePicturePart(CWpxExporter& exporter, ObjectRecord& record, std::span<const std::uint8_t> body) {
  namespace o = objrec;
  if (record.placeholder) {
    // A signature line the host keeps without its picture gets the export's own one.
    record.imageKind = kCt_imagePng;
    MakeBytesPart(exporter, record, u"png", std::span<const std::uint8_t>(kPlaceholderPng, kPlaceholderPngSize), true);
    return;
  }
  // Callers also pass an empty body on purpose to get the metafile.
  if (body.size() < kMinimumBody) {
    MakePlaceholderPart(exporter, record, record.width, record.height);
    return;
  }
  const std::uint16_t version = le::U16(body, o::kPictureVersion);
  const std::uint32_t length = le::U32(body, o::kPictureLength);
  const std::uint32_t pathBytes = le::U16(body, o::kPicturePathLength);
  const std::uint32_t extra = le::U16(body, o::kPictureExtra);
  // This makes the later cut to `length` valid; bytes of the body behind `length` are ignored.
  if (length > body.size() || length < o::kPictureHeaderSize + 2) ThrowBadData();
  const auto part = body.first(length);
  // With no path and 10 extra bytes the picture starts at 36. The sum is checked against `end`
  // only for embedded pictures.
  std::size_t start = std::size_t{26} + pathBytes + extra;
  std::size_t end = length;
  std::span<const std::uint8_t> items;
  if (version >= o::kPictureVersionValue && length >= kTrailerSize) {
    const auto trailer = part.last(kTrailerSize);
    bool marked = true;
    for (std::size_t i = 0; i < 4; ++i) marked = marked && le::U32(trailer, 4 * i) == kTrailerMarker[i];
    if (marked) {
      const std::uint32_t pictureEnd = le::U32(trailer, kTrailerPictureEnd);
      const std::uint32_t itemSize = le::U32(trailer, kTrailerItemSize);
      const std::size_t limit = length - kTrailerSize;
      // The first test keeps the subtraction in the second from wrapping. For a length of 1000 the
      // limit is 944, so a picture ending at 900 leaves at most 44 bytes for items.
      if (pictureEnd > limit || itemSize > limit - pictureEnd) ThrowBadData();
      end = pictureEnd;
      items = part.subspan(pictureEnd, itemSize);
    }
  }
  std::u16string type;
  // At most three letters, fewer when a zero byte comes first.
  for (std::size_t i = 0; i < 3 && body[o::kPictureTypeLetters + i] != 0; ++i)
    type.push_back(static_cast<char16_t>(body[o::kPictureTypeLetters + i]));

  if (pathBytes >= 1) {
    // A linked picture: the 8-bit path, superseded by the UTF-16 one of the entries.
    if (std::size_t{o::kPictureHeaderSize} + pathBytes + 2 > end) ThrowBadData();
    std::u16string path;
    for (std::size_t i = 0; i < pathBytes; ++i) path.push_back(static_cast<char16_t>(body[o::kPictureHeaderSize + i]));
    PictureItems found;
    if (version >= o::kPictureVersionValue) {
      // A linked picture's items lie directly behind its path and two more bytes, not in the
      // trailer's item range; the check above keeps this length from wrapping.
      found = ReadItems(part.subspan(o::kPictureHeaderSize + pathBytes + 2, end - (o::kPictureHeaderSize + pathBytes + 2)));
      if (found.hasPath) path = found.path;
    }
    std::u16string extension;
    record.imageKind = ResolvePictureType(exporter, found.hasExtension ? found.extension : type, &extension);
    LinkPicture(record, path);
    if (record.imageKind == kCt_imageSvgXml) MakeFallback(exporter, record, found);
    return;
  }
  if (start > end) ThrowBadData();
  // A header with no picture bytes behind it is not malformed; it gets the metafile.
  if (start == end) {
    MakePlaceholderPart(exporter, record, record.width, record.height);
    return;
  }
  std::u16string extension;
  record.imageKind = ResolvePictureType(exporter, type, &extension);
  MakeBytesPart(exporter, record, extension, part.subspan(start, end - start), false);
  // Made after the SVG's own part, so an embedded fallback takes the next image number:
  // image0003.svg, then image0004.png.
  if (record.imageKind == kCt_imageSvgXml) MakeFallback(exporter, record, ReadItems(items));
}

// Kind 2, a stored drawing, gets no part; its data stays in the record only.
void MakeControlDataPart(CWpxExporter& exporter, ObjectRecord& record) {
  if (record.controlData.empty() || record.controlKind == 2) return;
  ObjectState& root = *exporter.m_root->m_objects;
  const char16_t* control = record.controlKind == 0 ? u"/customXML/barcode"
                            : record.controlKind == 1 ? u"/customXML/chart"
                                                      : u"/customXML/NetPanel";
  // One counter serves the different names, so a barcode0001.xml is followed by chart0002.xml.
  const CWpxUri uri(NumberedPartName(control, ++root.controlCounter, u".xml"), CWpxUri::kPartName);
  CWpxPackagePart* part = exporter.m_package ? exporter.m_package->AddPart(uri, kCt_textXml) : nullptr;
  if (part == nullptr) ThrowWriteError();
  if (!part->SetData(record.controlData.data(), static_cast<std::uint32_t>(record.controlData.size()), false))
    ThrowWriteError();
  record.customXml = uri;
  record.ids.Set(1, NextRelationshipId());
}

}  // namespace ql::exp
