// OleItem.cpp - an embedded object's class name and presentation through COM: structured
// storage over a copy of the bytes, the class registry and the object's data cache.
#include "platform/OleItem.h"

#include <cstring>
#include <new>

#include <objbase.h>
#include <ole2.h>
#include <windows.h>

#include "platform/win32/ComRef.h"

namespace ql::platform {
namespace {

using win32::ComRef;

// Extracts the class name and a metafile picture from an embedded object's storage bytes.
// ReadOleItem resets the result and calls Read, which opens a private copy of the bytes as
// structured storage, looks up the ProgID and loads a data cache from the storage. A cached
// metafile is preferred; failing that, DibPresentation has ConvertDibToWmf draw a cached bitmap
// into a new one. Memory failures, which this test recognises in both their COM and storage forms,
// get a status of their own.
bool OutOfMemory(HRESULT hr) { return hr == E_OUTOFMEMORY || hr == STG_E_INSUFFICIENTMEMORY; }

// The bits of the metafile in `medium`; false when it has none.
bool MetafileBits(const STGMEDIUM& medium, std::vector<std::uint8_t>& out) {
  auto* pict = static_cast<METAFILEPICT*>(::GlobalLock(medium.hMetaFilePict));
  if (!pict) return false;
  // The first call returns the needed size and the second copies the bits; out is emptied if the
  // two disagree.
  const UINT size = ::GetMetaFileBitsEx(pict->hMF, 0, nullptr);
  bool ok = false;
  if (size != 0) {
    out.resize(size);
    ok = ::GetMetaFileBitsEx(pict->hMF, size, out.data()) == size;
    if (!ok) out.clear();
  }
  ::GlobalUnlock(medium.hMetaFilePict);
  return ok;
}

// The first CF_DIB in global memory among the object's first 20 formats, drawn into a metafile.
void DibPresentation(IDataObject* data, std::vector<std::uint8_t>& out) {
  ComRef<IEnumFORMATETC> formats;
  // The enumerator is tested as well, since a success code alone does not prove that one was
  // returned.
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, formats.Out())) || !formats.Get()) return;
  FORMATETC list[20];
  ULONG got = 0;
  // Fewer than 20 formats gives S_FALSE, which still passes as success; got holds the real number.
  if (FAILED(formats->Next(20, list, &got))) return;
  const FORMATETC* dib = nullptr;
  for (ULONG i = 0; i < got; ++i) {
    if (!dib && list[i].cfFormat == CF_DIB && (list[i].tymed & TYMED_HGLOBAL)) dib = &list[i];
  }
  if (dib) {
    // Keeps the aspect and index of the offered format but asks for no target device and for
    // global memory alone. The copy leaves the list's ptd in place for the cleanup below.
    FORMATETC want = *dib;
    want.ptd = nullptr;
    want.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium{};
    if (SUCCEEDED(data->GetData(&want, &medium))) {
      if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const auto* bytes = static_cast<const std::uint8_t*>(::GlobalLock(medium.hGlobal));
        if (bytes) {
          ConvertDibToWmf(std::span<const std::uint8_t>(bytes, ::GlobalSize(medium.hGlobal)), out);
          ::GlobalUnlock(medium.hGlobal);
        }
      }
      ::ReleaseStgMedium(&medium);
    }
  }
  // Target devices returned by the enumerator belong to the caller, so they are freed for each
  // entry, even when no bitmap was found.
  for (ULONG i = 0; i < got; ++i) {
    if (list[i].ptd) ::CoTaskMemFree(list[i].ptd);
  }
}

std::uint32_t Read(std::span<const std::uint8_t> storage, OleItemView& out) {
  if (storage.empty()) return kOleItemNotOpened;
  // CreateILockBytesOnHGlobal needs a movable block. Working on a copy also lets the storage be
  // opened for writing without touching the caller's bytes.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, storage.size());
  if (!block) return kOleItemNoMemory;
  void* at = ::GlobalLock(block);
  if (!at) {
    ::GlobalFree(block);
    return kOleItemNoMemory;
  }
  std::memcpy(at, storage.data(), storage.size());
  ::GlobalUnlock(block);
  ComRef<ILockBytes> lockBytes;
  // TRUE gives the block to the lock bytes, which free it on their last release. Until this call
  // succeeds, the failure paths have to free it themselves.
  HRESULT hr = ::CreateILockBytesOnHGlobal(block, TRUE, lockBytes.Out());
  if (FAILED(hr)) {
    ::GlobalFree(block);
    return OutOfMemory(hr) ? kOleItemNoMemory : kOleItemNotOpened;
  }
  ComRef<IStorage> root;
  hr = ::StgOpenStorageOnILockBytes(lockBytes.Get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    root.Out());
  if (FAILED(hr)) return OutOfMemory(hr) ? kOleItemNoMemory : kOleItemNotOpened;

  STATSTG stat{};
  // The ProgID is optional: an unreadable or unregistered class leaves it empty and the picture is
  // still read.
  if (SUCCEEDED(root->Stat(&stat, STATFLAG_NONAME))) {
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(::ProgIDFromCLSID(stat.clsid, &progId)) && progId) {
      for (const wchar_t* c = progId; *c; ++c) out.progId.push_back(char16_t(*c));
      ::CoTaskMemFree(progId);
    }
  }

  // Declared after the storage, so the cache and its interfaces are released before the storage
  // they were loaded from.
  ComRef<IUnknown> cache;
  hr = ::CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, cache.OutVoid());
  if (FAILED(hr)) return OutOfMemory(hr) ? kOleItemNoMemory : kOleItemNotOpened;
  ComRef<IPersistStorage> persist;
  ComRef<IDataObject> data;
  if (FAILED(cache->QueryInterface(IID_IPersistStorage, persist.OutVoid())) ||
      FAILED(cache->QueryInterface(IID_IDataObject, data.OutVoid())))
    return kOleItemNotOpened;
  hr = persist->Load(root.Get());
  if (FAILED(hr)) return OutOfMemory(hr) ? kOleItemNoMemory : kOleItemNotOpened;

  FORMATETC format{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  STGMEDIUM medium{};
  if (SUCCEEDED(data->GetData(&format, &medium))) {
    // The medium owns the metafile and its wrapper block, so the bits are copied before it is
    // released.
    const bool ok = medium.tymed == TYMED_MFPICT && MetafileBits(medium, out.metafile);
    ::ReleaseStgMedium(&medium);
    if (ok) return kOleItemOk;
  }
  DibPresentation(data.Get(), out.metafile);
  // An object that opens but has no usable picture still succeeds, with an empty metafile.
  return kOleItemOk;
}

}  // namespace

std::uint32_t ReadOleItem(std::span<const std::uint8_t> storage, OleItemView& out) noexcept {
  out = OleItemView{};
  try {
    return Read(storage, out);
  } catch (const std::bad_alloc&) {
    // Drops whatever was filled in before memory ran out, so the caller gets no partial result.
    out = OleItemView{};
    return kOleItemNoMemory;
  }
}

// Returns the number of metafile bytes written to out, or 0 with out empty on failure.
std::uint32_t ConvertDibToWmf(std::span<const std::uint8_t> dib, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  const std::size_t bits = DibBitsOffset(dib);
  if (bits == 0) return 0;
  BITMAPINFOHEADER header;
  // Copied out because the span's bytes need not be aligned for the structure; a nonzero offset
  // must therefore imply a complete header.
  std::memcpy(&header, dib.data(), sizeof header);
  // A negative height marks a top-down bitmap: -48 means 48 rows. Only the extents need the
  // positive value, as StretchDIBits reads the row order from the original header.
  const LONG width = header.biWidth, rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  HDC dc = ::CreateMetaFileW(nullptr);
  if (!dc) return 0;
  ::SetWindowOrgEx(dc, 0, 0, nullptr);
  ::SetWindowExtEx(dc, width, rows, nullptr);
  ::SetStretchBltMode(dc, 3);
  const int drawn = ::StretchDIBits(dc, 0, 0, width, rows, 0, 0, width, rows, dib.data() + bits,
                                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  // Also ends the recording when drawing failed, because closing is what releases the metafile
  // context.
  HMETAFILE mf = ::CloseMetaFile(dc);
  if (!mf) return 0;
  if (drawn > 0) {
    // Caught here rather than by the caller, so the metafile is still deleted when the buffer
    // cannot grow.
    try {
      const UINT size = ::GetMetaFileBitsEx(mf, 0, nullptr);
      if (size != 0) {
        out.resize(size);
        if (::GetMetaFileBitsEx(mf, size, out.data()) != size) out.clear();
      }
    } catch (const std::bad_alloc&) {
      out.clear();
    }
  }
  ::DeleteMetaFile(mf);
  return std::uint32_t(out.size());
}

}  // namespace ql::platform
