// CompoundFile.cpp - compound-file streams through libgsf, over the block's bytes in place;
// libgsf is opened at the first compound file (GsfLoader).
#include "platform/CompoundFile.h"

#include <cstring>
#include <string>

#include "platform/GlobalMemory.h"
#include "platform/posix/GsfRef.h"

namespace ql::platform {
namespace {

using gsf::GRef;
using gsf::IsStorage;

constexpr std::uint64_t kMaxRead = 0xFFFFFFFEu;

// The block stays locked while libgsf reads it and is freed afterwards when it was given.
class LockedFile {
public:
  LockedFile(QM_HGLOBAL file, bool take) noexcept
      : m_file(file), m_take(take), m_bytes(file ? static_cast<const guint8*>(GlobalLock(file)) : nullptr),
        m_size(m_bytes ? GlobalSize(file) : 0) {}
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (m_bytes) GlobalUnlock(m_file);
    if (m_take && m_file) GlobalFree(m_file);
  }
  const guint8* Bytes() const noexcept { return m_bytes; }
  std::uint64_t Size() const noexcept { return m_size; }

private:
  QM_HGLOBAL m_file;
  bool m_take;
  const guint8* m_bytes;
  std::uint64_t m_size;
};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Compound-file names compare without case; stream names that matter here are ASCII, and
// a UTF-8 name with other bytes simply does not match.
bool SameName(const char* utf8, const char16_t* name) {
  std::size_t i = 0;
  for (; name[i]; ++i) {
    if (name[i] > 0x7F || utf8[i] == '\0') return false;
    if (AsciiUpper(utf8[i]) != AsciiUpper(char(name[i]))) return false;
  }
  return utf8[i] == '\0';
}

std::uint32_t Read(const LockedFile& file, const ClassId& rootClass, const char16_t* name, StreamSink& sink) {
  if (!file.Bytes() || file.Size() == 0) return kCompoundFailed;
  const gsf::Api* api = gsf::Load();
  if (!api) return kCompoundFailed;
  GRef<GsfInput> input(api->inputMemoryNew(file.Bytes(), gsf_off_t(file.Size()), FALSE));
  if (!input.Get()) return kCompoundFailed;
  GError* error = nullptr;
  GRef<GsfInfile> root(api->infileMsoleNew(input.Get(), &error));
  if (error) api->errorFree(error);
  if (!root.Get()) return kCompoundFailed;

  guint8 classId[16];
  if (!api->infileMsoleGetClassId(reinterpret_cast<GsfInfileMSOle*>(root.Get()), classId) ||
      std::memcmp(classId, rootClass.bytes, sizeof classId) != 0)
    return kCompoundFailed;

  const int children = api->infileNumChildren(root.Get());
  for (int i = 0; i < children; ++i) {
    const char* childName = api->infileNameByIndex(root.Get(), i);
    if (!childName || !SameName(childName, name)) continue;
    GRef<GsfInput> stream(api->infileChildByIndex(root.Get(), i));
    if (!stream.Get()) return kCompoundFailed;
    // A storage of that name is not the stream.
    if (IsStorage(stream.Get())) return kCompoundFailed;
    const gsf_off_t declared = api->inputSize(stream.Get());
    if (declared <= 0 || std::uint64_t(declared) > file.Size()) return kCompoundFailed;
    const auto size = std::uint64_t(declared);
    std::uint8_t* out = sink.Allocate(size);
    if (!out) return kCompoundFailed;
    std::uint64_t done = 0;
    while (done < size) {
      const std::uint64_t step = size - done < kMaxRead ? size - done : kMaxRead;
      if (!api->inputRead(stream.Get(), std::size_t(step), out + done)) break;
      done += step;
    }
    return done == size ? kCompoundOk : kCompoundFailed;
  }
  return kCompoundFailed;
}

}  // namespace

std::uint32_t ReadCompoundStream(QM_HGLOBAL file, bool takeFile, const ClassId& rootClass, const char16_t* name,
                                 StreamSink& sink) noexcept {
  const LockedFile locked(file, takeFile);
  return Read(locked, rootClass, name, sink);
}

}  // namespace ql::platform
