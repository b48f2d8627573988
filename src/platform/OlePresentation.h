// OlePresentation.h - an embedded object's storage given a cached metafile presentation of
// its picture, for an import that keeps the object as an OLE item. On Windows through
// structured storage, the data cache, GDI and the imaging component; elsewhere through
// libgsf, libpng and the filter's own metafile writer. It speaks bytes in and bytes out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ql::platform {

// A bitmap whose 24-bit pixels take more than this gets no presentation.
constexpr std::uint64_t kMaxPresentationDib = 256u << 20;

// The Windows metafile (without a placeable header) of the PNG `png`: its pixels as a
// top-down 24-bit bitmap stretched over a metafile of its pixel size. False, `out` empty,
// for anything that is no PNG, does not decode, or whose bitmap would exceed
// kMaxPresentationDib (checked from the header before anything is allocated).
bool PngToMetafile(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& out) noexcept;

// The Windows metafile of the enhanced metafile `emf`, converted at MM_ANISOTROPIC against
// the host's device context `hostDc`. False without a device context, where the platform
// has no such conversion (every platform but Windows), or when it fails.
bool EmfToMetafile(std::span<const std::uint8_t> emf, std::uint64_t hostDc, std::vector<std::uint8_t>& out) noexcept;

// The compound file `storage` written again with a content presentation in the Windows
// metafile format: the metafile `wmf` at the extents `xExt` x `yExt` (0.01 mm). Every
// storage and stream of the original is kept. False, `out` empty, when the storage does not
// open or any storage call is refused (a storage of more than 4,096 entries, or nested more
// than 64 deep, is refused here).
bool WriteOlePresentation(std::span<const std::uint8_t> storage, std::span<const std::uint8_t> wmf, std::int32_t xExt,
                          std::int32_t yExt, std::vector<std::uint8_t>& out) noexcept;

}  // namespace ql::platform
