// CompoundFile.cpp - compound-file streams through COM structured storage over the block.
#include "platform/CompoundFile.h"

#include <cstring>
#include <utility>

#include <objbase.h>
#include <ole2.h>

#include "platform/win32/ComRef.h"

namespace ql::platform {
namespace {

using win32::ComRef;

// Copies one named stream out of a compound file held in a global memory block. ReadCompoundStream
// wraps the block in a lock-bytes object, and Read opens the storage on it, checks the root class,
// and fills a buffer obtained from the sink. The storage and stream are locals of Read, so they
// are released before the lock bytes beneath them. This constant bounds a single read request,
// because IStream takes a 32-bit count.
constexpr ULONG kMaxRead = 0xFFFFFFFEu;

std::uint32_t Read(ILockBytes* lockBytes, SIZE_T fileSize, const ClassId& rootClass, const char16_t* name,
                   StreamSink& sink) {
  ComRef<IStorage> storage;
  if (FAILED(StgOpenStorageOnILockBytes(lockBytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                        storage.Out())))
    return kCompoundFailed;
  STATSTG stat{};
  if (FAILED(storage->Stat(&stat, STATFLAG_NONAME))) return kCompoundFailed;
  static_assert(sizeof stat.clsid == sizeof rootClass.bytes);
  if (std::memcmp(&stat.clsid, rootClass.bytes, sizeof rootClass.bytes) != 0) return kCompoundFailed;

  // Structured storage looks names up without regard to case.
  ComRef<IStream> stream;
  if (FAILED(storage->OpenStream(reinterpret_cast<const wchar_t*>(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                 0, stream.Out())))
    return kCompoundFailed;
  stat = STATSTG{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return kCompoundFailed;
  const std::uint64_t size = stat.cbSize.QuadPart;
  // An empty stream counts as failure, and a stream cannot be larger than the block that holds it,
  // which bounds the allocation asked of the sink.
  if (size == 0 || size == ~std::uint64_t(0) || size > fileSize) return kCompoundFailed;
  std::uint8_t* out = sink.Allocate(size);
  if (!out) return kCompoundFailed;
  std::uint64_t done = 0;
  while (done < size) {
    const ULONG step = size - done < kMaxRead ? ULONG(size - done) : kMaxRead;
    ULONG got = 0;
    if (stream->Read(out + done, step, &got) != S_OK) return kCompoundFailed;
    done += got;
    // A short read ends the loop instead of retrying; done then stays below size and the result is
    // failure, with the sink's buffer partly filled.
    if (got < step) break;
  }
  return done == size ? kCompoundOk : kCompoundFailed;
}

}  // namespace

std::uint32_t ReadCompoundStream(QM_HGLOBAL file, bool takeFile, const ClassId& rootClass, const char16_t* name,
                                 StreamSink& sink) noexcept {
  if (!file) return kCompoundFailed;
  // Measured before the lock bytes are created, while the handle is still the caller's.
  const SIZE_T fileSize = ::GlobalSize(file);
  // With takeFile the lock-bytes object deletes the block when it is released.
  ComRef<ILockBytes> lockBytes;
  if (FAILED(CreateILockBytesOnHGlobal(file, takeFile ? TRUE : FALSE, lockBytes.Out()))) {
    // No lock-bytes object exists to take the block over, so it is freed here to keep the takeFile
    // promise.
    if (takeFile) ::GlobalFree(file);
    return kCompoundFailed;
  }
  return Read(lockBytes.Get(), fileSize, rootClass, name, sink);
}

}  // namespace ql::platform
