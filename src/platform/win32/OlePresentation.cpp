// OlePresentation.cpp - an embedded object's presentation through the system: structured
// storage over a copy of the bytes, the data cache that writes the presentation, GDI for
// metafiles and the imaging component for PNG pictures.
#include "platform/OlePresentation.h"

#include <cstring>
#include <new>

#include <objbase.h>
#include <ole2.h>
#include <wincodec.h>
#include <windows.h>

#include "platform/win32/ComRef.h"

namespace ql::platform {
namespace {

using win32::ComRef;

// The imaging component's identifiers, spelled out so that no import library is needed.
constexpr GUID kClsidImagingFactory = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID kIidImagingFactory = {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
constexpr GUID kContainerPng = {0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}};
constexpr GUID kVendorMicrosoft = {0xf0e749ca, 0xedef, 0x4589, {0xa7, 0x3a, 0xee, 0x0e, 0x62, 0x6a, 0x2a, 0x2b}};
// Blue, green, red byte order matches a 24-bit BI_RGB bitmap, so converted pixels can be copied
// straight into one.
constexpr GUID kPixel24bppBgr = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};

// The bits of `mf`; false when it has none.
bool MetafileBytes(HMETAFILE mf, std::vector<std::uint8_t>& out) {
  const UINT size = ::GetMetaFileBitsEx(mf, 0, nullptr);
  if (size == 0) return false;
  out.resize(size);
  // The copy must match the announced size; otherwise the buffer is emptied so a failure leaves no
  // partial bits.
  if (::GetMetaFileBitsEx(mf, size, out.data()) == size) return true;
  out.clear();
  return false;
}

// Decodes the first frame of a PNG, brings it to 24-bit pixels in a temporary bitmap and records
// that bitmap into a memory metafile. The caller deletes the returned handle; null means failure.
// COM must already be initialised on the thread.
HMETAFILE PngMetafile(std::span<const std::uint8_t> png) {
  if (png.empty() || png.size() > 0xFFFFFFFFu) return nullptr;
  ComRef<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(kClsidImagingFactory, nullptr, CLSCTX_INPROC_SERVER, kIidImagingFactory,
                                factory.OutVoid())))
    return nullptr;
  ComRef<IWICStream> stream;
  // The stream reads the caller's memory in place, so png must stay valid until the decoder and
  // frame are released at the end of this function.
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), DWORD(png.size()))))
    return nullptr;
  ComRef<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(kContainerPng, &kVendorMicrosoft, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
    return nullptr;
  ComRef<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Out()))) return nullptr;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) return nullptr;
  // Points at the frame or, after conversion, at the converter. It holds no reference of its own;
  // the ComRefs keep both alive.
  IWICBitmapSource* source = frame.Get();
  ComRef<IWICFormatConverter> converter;
  if (!IsEqualGUID(format, kPixel24bppBgr)) {
    // CanConvert can succeed as a call and still answer no, so its result and the flag are both
    // tested.
    BOOL can = FALSE;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->CanConvert(format, kPixel24bppBgr, &can)) || !can ||
        FAILED(converter->Initialize(frame.Get(), kPixel24bppBgr, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
      return nullptr;
    source = converter.Get();
  }
  UINT w = 0, h = 0;
  // The dimensions are later cast to signed LONG and int, so values above 0x7FFFFFFF are refused
  // along with empty pictures.
  if (FAILED(source->GetSize(&w, &h)) || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;
  // Checked in 64 bits before the bitmap is made.
  const std::uint64_t stride = ((std::uint64_t(w) + 1) * 3) & ~std::uint64_t(3);
  // Rows are padded to four bytes: a width of 5 needs 15, and (5 + 1) * 3 = 18 rounds down to a
  // stride of 16. With 10 rows that is 160 bytes.
  const std::uint64_t bytes = stride * h;
  if (bytes > kMaxPresentationDib) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(w);
  // The negative height makes the bitmap top-down, which is the row order CopyPixels writes.
  info.bmiHeader.biHeight = -LONG(h);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixel memory belongs to the bitmap and disappears with DeleteObject, so bits must not be
  // used after that.
  HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) ::DeleteObject(dib);
    return nullptr;
  }
  HMETAFILE result = nullptr;
  // A null rectangle copies the whole picture. If this fails, result stays null and the bitmap is
  // still deleted below.
  if (SUCCEEDED(source->CopyPixels(nullptr, UINT(stride), UINT(bytes), static_cast<BYTE*>(bits)))) {
    if (HDC dc = ::CreateMetaFileW(nullptr)) {
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::SetWindowOrgEx(dc, 0, 0, nullptr);
      ::SetWindowExtEx(dc, int(w), int(h), nullptr);
      ::StretchDIBits(dc, 0, 0, int(w), int(h), 0, 0, int(w), int(h), bits, &info, DIB_RGB_COLORS, SRCCOPY);
      // Closing releases the recording context and yields the metafile, which carries its own copy
      // of the pixels, so the bitmap can go.
      result = ::CloseMetaFile(dc);
    }
  }
  ::DeleteObject(dib);
  return result;
}

// Converts an enhanced metafile to a Windows metafile through its record bits. The caller supplies
// the work buffer and deletes the returned handle; null means failure.
HMETAFILE EmfMetafile(std::span<const std::uint8_t> emf, HDC dc, std::vector<BYTE>& buffer) {
  if (!dc || emf.empty() || emf.size() > 0xFFFFFFFFu) return nullptr;
  HENHMETAFILE enhanced = ::SetEnhMetaFileBits(UINT(emf.size()), emf.data());
  if (!enhanced) return nullptr;
  HMETAFILE result = nullptr;
  // The context is the reference device for the conversion, hence the null check above. The
  // anisotropic mode lets the picture be stretched freely in both directions.
  const UINT size = ::GetWinMetaFileBits(enhanced, 0, nullptr, MM_ANISOTROPIC, dc);
  if (size != 0) {
    buffer.resize(size);
    // A size that differs from the first call leaves result null, so incomplete records are not
    // turned into a metafile.
    if (::GetWinMetaFileBits(enhanced, size, buffer.data(), MM_ANISOTROPIC, dc) == size)
      result = ::SetMetaFileBitsEx(size, buffer.data());
  }
  ::DeleteEnhMetaFile(enhanced);
  return result;
}

// The storage's global block: a copy of the bytes, movable and zero-initialised; the lock
// bytes do not free it, this holder does.
class Block {
public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    if (m_h) ::GlobalFree(m_h);
  }
  // Meant for one call per holder, since a second would overwrite the handle without freeing it.
  // When locking fails the handle stays set and the destructor frees it.
  bool Copy(std::span<const std::uint8_t> bytes) {
    m_h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!m_h) return false;
    void* at = ::GlobalLock(m_h);
    if (!at) return false;
    std::memcpy(at, bytes.data(), bytes.size());
    ::GlobalUnlock(m_h);
    return true;
  }
  // Can change during use: Follow in Present stores the handle of the block the lock bytes ended
  // up with.
  HGLOBAL m_h = nullptr;
};

// Puts a metafile into a data cache, saves the cache into a copy of the storage and returns the
// resulting file bytes in out. It takes ownership of mf from the first statement, so the caller
// must not delete it whatever the outcome, including an exception.
bool Present(std::span<const std::uint8_t> storage, HMETAFILE mf, std::int32_t xExt, std::int32_t yExt,
             std::vector<std::uint8_t>& out) {
  // Until SetData takes it, the metafile is this function's to delete.
  struct OwnedMetafile {
    HMETAFILE h;
    ~OwnedMetafile() {
      if (h) ::DeleteMetaFile(h);
    }
  } owned{mf};
  // Tested after the owner is set up, so a rejected storage still gets its metafile deleted.
  if (storage.empty() || storage.size() > 0xFFFFFFFFu) return false;
  // Lives outside the inner scope, so the memory is freed after the storage, cache and lock bytes
  // have been released.
  Block block;
  if (!block.Copy(storage)) return false;
  bool ok = false;
  {
    ComRef<ILockBytes> lockBytes;
    // FALSE leaves freeing the block to its holder instead of the lock bytes.
    if (FAILED(::CreateILockBytesOnHGlobal(block.m_h, FALSE, lockBytes.Out()))) return false;
    // The lock bytes may move the storage into another block: the holder frees that one.
    struct Follow {
      ILockBytes* bytes;
      Block& block;
      // Locals are destroyed in reverse order: the storage and cache go first, then this runs
      // while the lock bytes still exist, so it sees the final handle. Early returns pass through
      // here as well.
      ~Follow() {
        HGLOBAL h = nullptr;
        if (SUCCEEDED(::GetHGlobalFromILockBytes(bytes, &h)) && h) block.m_h = h;
      }
    } follow{lockBytes.Get(), block};
    ComRef<IStorage> root;
    if (FAILED(::StgOpenStorageOnILockBytes(lockBytes.Get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr,
                                            0, root.Out())))
      return false;
    ComRef<IUnknown> unknown;
    if (FAILED(::CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, unknown.OutVoid()))) return false;
    ComRef<IOleCache> cache;
    if (FAILED(unknown->QueryInterface(IID_IOleCache, cache.OutVoid()))) return false;
    FORMATETC format{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    DWORD connection = 0;
    // Creates the cache entry for the metafile format that SetData fills below.
    if (FAILED(cache->Cache(&format, ADVF_PRIMEFIRST, &connection))) return false;
    HGLOBAL pictBlock = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    if (!pictBlock) return false;
    auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(pictBlock));
    if (!pict) {
      ::GlobalFree(pictBlock);
      return false;
    }
    // With this mapping mode the extents give the suggested picture size in hundredths of a
    // millimetre.
    pict->mm = MM_ANISOTROPIC;
    pict->xExt = xExt;
    pict->yExt = yExt;
    pict->hMF = owned.h;
    ::GlobalUnlock(pictBlock);
    STGMEDIUM medium{};
    medium.tymed = TYMED_MFPICT;
    medium.hMetaFilePict = pictBlock;
    medium.pUnkForRelease = nullptr;
    // TRUE passes the medium to the cache, but only on success. On failure the wrapper block is
    // freed here and the metafile by its owner, since freeing the block does not delete the
    // metafile inside it.
    if (FAILED(cache->SetData(&format, &medium, TRUE))) {
      ::GlobalFree(pictBlock);
      return false;
    }
    owned.h = nullptr;  // the cache's now
    ComRef<IPersistStorage> persist;
    // The cache is bound to the storage, saved into it and the root committed, in that order; the
    // size and bytes read below depend on the commit having reached the lock bytes.
    if (FAILED(unknown->QueryInterface(IID_IPersistStorage, persist.OutVoid())) ||
        FAILED(persist->InitNew(root.Get())) || FAILED(persist->Save(root.Get(), FALSE)) ||
        FAILED(root->Commit(STGC_DEFAULT)))
      return false;
    STATSTG stat{};
    if (FAILED(lockBytes->Stat(&stat, STATFLAG_NONAME))) return false;
    // The file length comes from the lock bytes, because GlobalSize may report more than was
    // written after rounding.
    const ULONGLONG size = stat.cbSize.QuadPart;
    if (size == 0 || size >= 0xFFFFFFFFull) return false;
    HGLOBAL current = nullptr;
    // Asked for again because growing the storage may have replaced the original block.
    if (FAILED(::GetHGlobalFromILockBytes(lockBytes.Get(), &current)) || !current) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(::GlobalLock(current));
    // The block must cover the reported length before that many bytes are copied from it.
    if (bytes && ::GlobalSize(current) >= size) {
      out.assign(bytes, bytes + size);
      ok = true;
    }
    if (bytes) ::GlobalUnlock(current);
  }
  return ok;
}

}  // namespace

// Returns the PNG as metafile bits, or false with out empty.
bool PngToMetafile(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  // Declared outside the try block so that the handle can still be deleted when copying its bits
  // runs out of memory.
  HMETAFILE mf = nullptr;
  try {
    mf = PngMetafile(png);
    if (mf && MetafileBytes(mf, out)) {
      ::DeleteMetaFile(mf);
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  if (mf) ::DeleteMetaFile(mf);
  out.clear();
  return false;
}

bool EmfToMetafile(std::span<const std::uint8_t> emf, std::uint64_t hostDc, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  HMETAFILE mf = nullptr;
  try {
    std::vector<BYTE> buffer;
    // The host's context arrives as an integer and is borrowed for the conversion; it is not
    // released here.
    mf = EmfMetafile(emf, reinterpret_cast<HDC>(static_cast<std::uintptr_t>(hostDc)), buffer);
    if (mf && MetafileBytes(mf, out)) {
      ::DeleteMetaFile(mf);
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  if (mf) ::DeleteMetaFile(mf);
  out.clear();
  return false;
}

// Builds a metafile from wmf and has Present store it in a copy of storage; out receives the new
// storage bytes, or is empty when false is returned.
bool WriteOlePresentation(std::span<const std::uint8_t> storage, std::span<const std::uint8_t> wmf, std::int32_t xExt,
                          std::int32_t yExt, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  if (wmf.empty() || wmf.size() > 0xFFFFFFFFu) return false;
  HMETAFILE mf = ::SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
  if (!mf) return false;
  try {
    // No metafile cleanup follows, because Present owns the handle even when it fails or throws.
    if (Present(storage, mf, xExt, yExt, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  // Removes bytes left by a failed attempt.
  out.clear();
  return false;
}

}  // namespace ql::platform
