// PackageInput.cpp - version rules, the three input roads and compound-file input.
#include "package/PackageInput.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/CodePages.h"
#include "frame/Errors.h"
#include "frame/HostMemory.h"
#include "frame/PointerChecks.h"
#include "import/core/CWpxImporter.h"
#include "platform/CompoundFile.h"
#include "platform/File.h"
#include "platform/GlobalMemory.h"
#include "platform/MemoryQuery.h"

namespace ql {
namespace {

namespace pf = platform;

// OpenInput lowers a larger host version to this value and refuses a smaller one, so after its
// check m_hostVersion is exactly 1800: 1900 becomes 1800, 1799 throws.
constexpr std::uint32_t kHostVersion = 1800;
constexpr std::uint64_t kMinimumInput = 10;
// What the importer holds ready before the first part is read.
constexpr std::size_t kFontRecordRoom = 10;
constexpr std::size_t kWalkLevels = 20;
// The class of an embedded package document, {F4754C9B-64F5-4B40-8AF4-679732AC0607},
// in the byte order a compound file stores it.
constexpr pf::ClassId kPackageClass = {
    {0x9B, 0x4C, 0x75, 0xF4, 0xF5, 0x64, 0x40, 0x4B, 0x8A, 0xF4, 0x67, 0x97, 0x32, 0xAC, 0x06, 0x07}};
constexpr std::uint32_t kNoAccessBits = 0x111;  // PAGE_NOACCESS, PAGE_EXECUTE, PAGE_GUARD

// Reads the host's block in place, without a copy. The kNotOwned flag set here is what later tells
// OpenCompoundPackage not to give the block away. A size limit of 0 means no limit.
void OpenHostBlock(CWpxImporter& importer) {
  std::uint64_t n = pf::GlobalSize(importer.m_packageHandle);
  if (importer.m_inputSizeLimit != 0) n = std::min<std::uint64_t>(n, importer.m_inputSizeLimit);
  // Tested after the limit is applied, so a limit below 10 refuses even a large block.
  if (n < kMinimumInput) ThrowBadInput();
  std::uint32_t flags = CGlobalMem::kNotOwned;
  importer.m_input.Attach(importer.m_packageHandle, flags);
  const auto* bytes = static_cast<const std::uint8_t*>(importer.m_input.Lock(true));
  OpenPackageBytes(importer, bytes, n);
}

// Takes the file from its current position, not from its start. With a size of 1000 and a position
// of 200, n is 800; a limit of 500 cuts it to 500.
void ReadHostFile(CWpxImporter& importer) {
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  if (!pf::GetFileSize(importer.m_file, size) || size < kMinimumInput) ThrowBadInput();
  if (!pf::SetFilePointer(importer.m_file, 0, pf::SeekFrom::kCurrent, &position)) ThrowBadInput();
  // The first test guards the second: the values are unsigned, so a position past the end would
  // make the difference wrap to a huge number.
  if (position >= size || size - position < kMinimumInput) ThrowBadInput();
  std::uint64_t n = size - position;
  if (importer.m_inputSizeLimit != 0 && importer.m_inputSizeLimit < n) {
    n = importer.m_inputSizeLimit;
    if (n < kMinimumInput) ThrowBadInput();
  }
  void* block = importer.m_input.AllocateLocked(static_cast<std::size_t>(n), pf::kGMEM_MOVEABLE);
  ReadAll(importer.m_file, block, n);
  OpenPackageBytes(importer, static_cast<const std::uint8_t*>(block), n);
}

// Receives the "Package" stream into the importer's byte array; no memory is a refusal,
// which fails the compound-file road like any other cause.
class ByteArraySink : public pf::StreamSink {
public:
  explicit ByteArraySink(CByteArray& array) : m_array(array) {}
  std::uint8_t* Allocate(std::uint64_t size) noexcept override {
    // The method is noexcept, so a bad_alloc that left it would end the process; null reports the
    // failure instead.
    try {
      return m_array.Allocate(size);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

private:
  CByteArray& m_array;
};

// Gives the other spelling LoadPartBytes tries: "/word/document.xml" becomes "word\document.xml".
// Only one leading slash is dropped.
std::u16string WithBackslashes(const std::u16string& partName) {
  std::u16string name = partName;
  if (!name.empty() && name.front() == u'/') name.erase(0, 1);
  std::replace(name.begin(), name.end(), u'/', u'\\');
  return name;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  if (!text.empty()) Utf16ToUtf8(text.data(), text.size(), &out);
  return out;
}

}  // namespace

void OpenInput(CWpxImporter& importer) {
  // The slot brings the version in its low 16 bits and later receives the stream.
  if (!importer.m_resultSlot || IsWritable(importer.m_resultSlot, sizeof *importer.m_resultSlot) != 0)
    ThrowWriteError();
  // Must come before the slot is cleared. A slot value of 0x10708 gives 0x0708, which is 1800.
  importer.m_hostVersion = static_cast<std::uint16_t>(*importer.m_resultSlot);
  *importer.m_resultSlot = 0;
  // Runs before the version is judged and before a source is chosen, so what it sets in the
  // importer counts for both.
  if (importer.m_readImportParameters) importer.m_readImportParameters(importer);
  if (importer.m_hostVersion > kHostVersion) importer.m_hostVersion = kHostVersion;
  if (importer.m_hostVersion < kHostVersion) ThrowBadVersion();

  // The first source present wins: the block handle, then the file, then the memory pointer. The
  // others are not looked at.
  if (importer.m_packageHandle) {
    OpenHostBlock(importer);
  } else if (importer.m_file != QM_INVALID_HANDLE_VALUE) {
    ReadHostFile(importer);
  } else {
    if (!importer.m_packageBytes) ThrowReadError();
    CopyInputFromMemory(importer);
  }

  // Reached only with an opened package, since each failure above throws. The two walk arrays get
  // the same length and must keep it in step.
  importer.m_fontFaces.reserve(kFontRecordRoom);
  importer.m_partWalk.records.resize(kWalkLevels);
  importer.m_partWalk.handlers.resize(kWalkLevels);
  importer.m_docData->SetTailPresent();
  if (importer.m_newStory) importer.m_newStory(importer);
}

// The host gives a bare pointer, so the size has to be found: the limit if the whole range can be
// read, else the distance to the end of the memory region.
void CopyInputFromMemory(CWpxImporter& importer) {
  const void* source = importer.m_packageBytes;
  std::uint64_t size = 0;
  if (importer.m_params && importer.m_inputSizeLimit != 0 &&
      IsReadable(source, importer.m_inputSizeLimit) == 0) {
    size = importer.m_inputSizeLimit;
  } else {
    pf::MemoryRegion region;
    const auto at = reinterpret_cast<std::uintptr_t>(source);
    // For a region at 0x10000 of size 0x3000 and a source at 0x10800, the size is 0x2800. It runs
    // to the region's end, so it can take in bytes behind the package.
    if (pf::QueryMemoryRegion(source, region) && at >= region.base && at - region.base < region.size &&
        region.state == pf::kMEM_COMMIT && (region.protect & kNoAccessBits) == 0)
      size = region.base + region.size - at;
  }
  if (size == 0) ThrowBadInput();

  importer.m_input.Free();
  void* copy = nullptr;
  try {
    copy = importer.m_input.AllocateLocked(static_cast<std::size_t>(size), pf::kGMEM_MOVEABLE);
  } catch (const std::bad_alloc&) {
    ThrowReadError();
  }
  // The region branch looked only at the pages' state and protection; this probes the exact range
  // to be copied, whichever branch chose it.
  if (IsReadable(source, static_cast<std::size_t>(size)) != 0) ThrowReadError();
  std::memcpy(copy, source, static_cast<std::size_t>(size));

  const auto* bytes = static_cast<const std::uint8_t*>(copy);
  if (IsCompoundFile(bytes, size)) {
    OpenCompoundPackage(importer, bytes, size);
  } else if (!importer.m_zip.Open(bytes, static_cast<std::uint32_t>(size))) {
    ThrowBadInput();
  }
}

// The bytes must be those of the block in m_input, because the compound road goes by that holder
// and ignores the pointer. Entries later point into the archive's bytes, so the block must stay in
// place while they are used.
void OpenPackageBytes(CWpxImporter& importer, const std::uint8_t* bytes, std::uint64_t size) {
  if (IsCompoundFile(bytes, size)) {
    OpenCompoundPackage(importer, bytes, size);
    return;
  }
  if (!importer.m_zip.Open(bytes, static_cast<std::uint32_t>(size))) ThrowBadInput();
}

// The compound-file reader works on the holder's whole block; the bytes handed in are
// that block's and are not used beyond it.
void OpenCompoundPackage(CWpxImporter& importer, const std::uint8_t*, std::uint64_t) {
  CGlobalMem& input = importer.m_input;
  if (!input.Handle()) ThrowBadInput();
  // The reader gets the handle, not the locked pointer; for a moveable block the caller's pointer
  // must not be used from here on.
  input.Unlock();
  const bool owned = !(input.Flags() & CGlobalMem::kNotOwned);
  // An owned block leaves the holder, and the reader learns through the same flag that it is
  // handed over. A host's block stays in the holder. The flags are read first, while the holder
  // still has the block.
  const QM_HGLOBAL file = owned ? input.ReleaseHandle() : input.Handle();
  ByteArraySink sink(importer.m_compoundPackage);
  if (pf::ReadCompoundStream(file, owned, kPackageClass, u"Package", sink) != pf::kCompoundOk) ThrowBadInput();
  // The archive is opened over a member of the importer rather than a local array, so its bytes
  // outlast this call.
  const CByteArray& package = importer.m_compoundPackage;
  if (!importer.m_zip.Open(package.Data(), static_cast<std::uint32_t>(package.Size()))) ThrowBadInput();
}

bool LoadPartBytes(CWpxImporter& importer, const std::u16string& partName, Part& out) {
  if (importer.m_zip.GetPart(ToUtf8(partName), out)) return true;
  // Without a slash the second spelling would equal the first, so a second lookup could find
  // nothing new.
  if (partName.find(u'/') == std::u16string::npos) return false;
  return importer.m_zip.GetPart(ToUtf8(WithBackslashes(partName)), out);
}

}  // namespace ql
