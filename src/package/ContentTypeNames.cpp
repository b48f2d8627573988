// ContentTypeNames.cpp - the content-type table lookups, shared by the package reader and
// the package writer.
#include "package/ContentTypes.h"

#include "frame/SortedTable.h"
#include "frame/TextServices.h"
#include "ooxml/NameTables.h"

namespace ql {

// Translates between content-type texts and their rows in kContentTypes, which the rest of the
// code passes around as plain numbers. Image types have several spellings, so
// NormalizeImageContentType folds them to one row before types are compared.
// ImageTypeFromExtension reaches the same rows from a file extension.
std::int32_t FindContentType(std::u16string_view text) noexcept {
  return FindNameRow(text, kContentTypes, kContentTypeCount);
}

std::u16string_view ContentTypeText(std::int32_t index) noexcept {
  if (index < 0 || static_cast<std::uint32_t>(index) >= kContentTypeCount) return {};
  return {kContentTypes[index].text, kContentTypes[index].length};
}

// IsDefaultedContentType compares canonical rows alone: kCt_imageJpg counts as defaulted because
// it becomes kCt_imageJpeg here.
std::int32_t NormalizeImageContentType(std::int32_t index) noexcept {
  switch (index) {
    case kCt_imageDotPng:
    case kCt_imageXPng: return kCt_imagePng;
    case kCt_imageAvcs:
    case kCt_imageAvif:
    case kCt_imageAvifSequence:
    case kCt_imageHeicSequence:
    case kCt_imageHeif:
    case kCt_imageHeifSequence: return kCt_imageHeic;
    case kCt_imageBmp:
    case kCt_imageXMsBmp: return kCt_imageXBmp;
    case kCt_imageEmf: return kCt_imageXEmf;
    case kCt_imageIco:
    case kCt_imageVndMicrosoftIcon: return kCt_imageXIcon;
    case kCt_imageJpe:
    case kCt_imageJpg:
    case kCt_imagePjpeg: return kCt_imageJpeg;
    case kCt_imagePct: return kCt_imagePict;
    case kCt_imageTif: return kCt_imageTiff;
    case kCt_imageVndHyphenMsDds: return kCt_imageVndMsDds;
    case kCt_imageWmf: return kCt_imageXWmf;
    // Other types and -1 pass through unchanged, so callers may normalise before they test for an
    // unknown type.
    default: return index;
  }
}

// The extension must not point into canonical, which is cleared first. An unknown "XYZ" returns -1
// but leaves "xyz" in canonical.
std::int32_t ImageTypeFromExtension(const char16_t* extension, std::u16string* canonical) {
  canonical->clear();
  if (extension == nullptr || *extension == 0) return -1;
  canonical->assign(extension);
  ToLowerAsciiInPlace(*canonical);
  const std::uint32_t row = FindInSortedTable(canonical->c_str(), kImageExtensions, sizeof(ImageExtensionRow),
                                              kImageExtensionCount, static_cast<std::int64_t>(canonical->size()));
  if (row == kNotFound) return -1;
  // A null canonical in the row means the lower-cased extension is already the one to use.
  if (kImageExtensions[row].canonical != nullptr) canonical->assign(kImageExtensions[row].canonical);
  return kImageExtensions[row].contentType;
}

}  // namespace ql
