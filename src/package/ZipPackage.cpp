// ZipPackage.cpp - the end-record search, the central directory and the archive writer.
#include "package/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "package/ZipRecords.h"
#include "platform/GlobalMemory.h"

namespace {

namespace pf = ql::platform;
using namespace zip;

// A central record's length: its fixed part plus name, extra field and comment.
std::uint64_t CentralRecordLength(const std::uint8_t* record) {
  // Summed in 64 bits; with all three lengths at 65535 a record takes 46 + 3 * 65535 = 196651
  // bytes.
  return Part::kCentralSize + std::uint64_t(Load16(record + central::kNameLength)) +
         Load16(record + central::kExtraLength) + Load16(record + central::kCommentLength);
}

}  // namespace

bool ZipPackage::Open(const std::uint8_t* data, std::uint32_t size) {
  if (!data) return false;
  m_input = data;
  m_inputSize = size;
  // A 1 MiB archive would get 200 MiB and is raised to 256 MiB; a 2 MiB archive gets 400 MiB. The
  // limit set by LimitInflateBudget is applied last and so wins over both.
  m_inflateBudget = std::min(std::max(kMinInflateBudget, std::uint64_t(size) * kInflateBudgetRatio), m_inflateLimit);
  // Also keeps the subtraction in the loop below from wrapping. An input of exactly 22 bytes has
  // no room for an entry before its end record.
  if (size <= end::kSize) return false;
  // Validating a candidate walks its directory. A crafted input can hold many false end
  // records with long directories, so all walks together get a budget linear in the
  // input: a real end record is found long before it runs out.
  std::uint64_t budget = std::uint64_t(size) / Part::kCentralSize * 4 + 0x10000;
  // Goes backwards from the last offset where a whole record fits, since the end record closes the
  // archive and only a comment may follow it. The candidate nearest the end that validates is
  // used.
  for (std::uint32_t off = size - end::kSize; off >= 1; --off) {
    if (Load32(data + off) != kEndSignature) continue;
    if (IsEndRecord(off, budget)) {
      // ReadCentralDirectory takes the entry count and directory offset from this copy.
      std::memcpy(m_end, data + off, end::kSize);
      return ReadCentralDirectory();
    }
    // Each record walked costs one unit. An input of 46000 bytes gets 1000 * 4 + 65536 = 69536 of
    // them for all candidates together.
    if (budget == 0) return false;
  }
  return false;
}

bool ZipPackage::IsEndRecord(std::uint32_t off, std::uint64_t& budget) const {
  const std::uint8_t* record = m_input + off;
  const std::uint16_t entries = Load16(record + end::kTotalEntries);
  // Only single-disk archives with at least one entry are accepted.
  if (Load16(record + end::kDisk) != 0 || Load16(record + end::kDirectoryDisk) != 0 || entries == 0) return false;
  const std::uint32_t directorySize = Load32(record + end::kDirectorySize);
  const std::uint32_t directoryOffset = Load32(record + end::kDirectoryOffset);
  if (directorySize >= off || directoryOffset >= off) return false;
  // Added in 64 bits, so two large 32-bit fields cannot wrap to a small end. A gap between the
  // directory and the end record is allowed.
  const std::uint64_t directoryEnd = std::uint64_t(directoryOffset) + directorySize;
  if (directoryEnd > off) return false;

  // Everything the walk reads lies below off, inside the input.
  const std::span<const std::uint8_t> below(m_input, off);
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (budget == 0) return false;
    --budget;
    const std::uint64_t at = directoryOffset + sum;
    // Field32 gives 0 where fewer than four bytes are left, and 0 matches neither signature.
    const std::uint32_t signature = Field32(below, std::size_t(at));
    // A digital signature record ends the directory early and is accepted even when the count
    // promises more entries.
    if (signature != kCentralSignature) return signature == kDigitalSignature;
    // The fixed part must fit in the directory before its fields are loaded; the directory ends at
    // or before off, so those loads stay inside the input.
    if (sum + Part::kCentralSize > directorySize) return false;
    const std::uint8_t* header = m_input + at;
    const std::uint32_t localOffset = Load32(header + central::kLocalOffset);
    if (localOffset >= off) return false;
    // An entry's local header may not lie inside the directory itself.
    if (localOffset >= directoryOffset && localOffset <= directoryEnd) return false;
    const std::uint64_t length = CentralRecordLength(header);
    if (length > directorySize || sum + length > directorySize) return false;
    if (Field32(below, localOffset) != kLocalSignature) return false;
    sum += length;
  }
  return true;
}

bool ZipPackage::ReadCentralDirectory() {
  const std::span<const std::uint8_t> input(m_input, m_inputSize);
  const std::uint16_t entries = Load16(m_end + end::kTotalEntries);
  std::uint64_t at = Load32(m_end + end::kDirectoryOffset);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // The end record was validated against these same bytes, so every record read here
    // lies inside the directory; the checks stay because they are cheap and local.
    if (at > input.size()) return false;
    const auto record = input.subspan(std::size_t(at));
    const std::uint32_t signature = Field32(record, 0);
    if (signature != kCentralSignature) return signature == kDigitalSignature;
    // Guards the plain loads that follow, here and in CentralRecordLength, which check no bounds.
    if (record.size() < Part::kCentralSize) return false;
    const std::uint32_t localOffset = Load32(record.data() + central::kLocalOffset);
    if (localOffset < input.size()) {
      Part part;
      // An entry with unusable headers is left out, and the rest of the archive stays readable.
      if (part.ReadHeaders(record, input.subspan(localOffset)) == kZipOk) {
        std::string name = part.Name();
        m_parts.try_emplace(std::move(name), part);  // the first record of a name wins
      }
    }
    at += CentralRecordLength(record.data());
  }
  return true;
}

bool ZipPackage::GetPart(const std::string& name, Part& out) const {
  const bool slash = !name.empty() && name.front() == '/';
  const auto found = m_parts.find(slash ? name.substr(1) : name);
  // The name must match byte for byte, case included; on a miss out is left as it was.
  if (found == m_parts.end()) return false;
  out = found->second;
  return true;
}

bool ZipPackage::AddPart(Part part) {
  if (m_parts.count(part.Name())) return false;
  // The key is copied out first because the next call moves the part away.
  std::string name = part.Name();
  m_parts.try_emplace(std::move(name), std::move(part));
  return true;
}

std::uint32_t ZipPackage::ComputeSize() const {
  // Zero stands for an empty archive as well as for one too large, and SaveToGlobal stops on it.
  if (m_parts.empty()) return 0;
  std::uint64_t size = end::kSize;
  // 76 is the 30-byte local header plus the 46-byte central one, and the name is written after
  // each. One part "a.xml" with 100 stored bytes gives 22 + 76 + 10 + 100 = 208.
  for (const auto& [name, part] : m_parts) size += 76 + 2 * std::uint64_t(name.size()) + part.StoredBytes().size();
  return size > 0xFFFFFFFFu ? 0 : std::uint32_t(size);  // an archive of 4 GiB has no 32-bit form
}

std::uint32_t ZipPackage::SaveToGlobal(QM_HGLOBAL& out) const {
  // Cleared first so that each early return leaves a null handle.
  out = nullptr;
  const std::uint32_t size = ComputeSize();
  if (size == 0) return 0;
  QM_HGLOBAL block = pf::GlobalAlloc(pf::kGMEM_MOVEABLE | pf::kGMEM_ZEROINIT, size);
  if (!block) return 0;
  auto* bytes = static_cast<std::uint8_t*>(pf::GlobalLock(block));
  if (!bytes) {
    pf::GlobalFree(block);
    return 0;
  }
  // The block has exactly ComputeSize() bytes, so that sum and WriteTo must be changed together.
  WriteTo(bytes);
  pf::GlobalUnlock(block);
  out = block;
  return size;
}

void ZipPackage::WriteTo(std::uint8_t* out) const {
  std::uint8_t* at = out;
  auto put = [&at](const void* bytes, std::size_t n) {
    // An empty part may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(at, bytes, n);
    at += n;
  };
  std::uint32_t offset = 0;
  for (const auto& [name, part] : m_parts) {
    const auto stored = part.StoredBytes();
    put(part.LocalHeader(), Part::kLocalSize);
    put(name.data(), name.size());
    put(stored.data(), stored.size());
    offset += std::uint32_t(Part::kLocalSize + name.size() + stored.size());
  }
  const std::uint32_t directoryOffset = offset;
  std::uint32_t directorySize = 0;
  std::uint32_t localOffset = 0;
  // Runs through the same map in the same order as the first loop, so the local offsets can be
  // summed again instead of being stored.
  for (const auto& [name, part] : m_parts) {
    std::uint8_t header[Part::kCentralSize];
    // The part is const here, so the offset goes into a copy of its header. After a first part
    // "a.xml" with 100 stored bytes, the second one's offset is 30 + 5 + 100 = 135.
    std::memcpy(header, part.CentralHeader(), sizeof header);
    Store32(header + central::kLocalOffset, localOffset);
    put(header, sizeof header);
    put(name.data(), name.size());
    localOffset += std::uint32_t(Part::kLocalSize + name.size() + part.StoredBytes().size());
    directorySize += std::uint32_t(Part::kCentralSize + name.size());
  }
  // The zeros stand for disk 0 in both disk fields and for an empty comment.
  std::uint8_t record[end::kSize] = {};
  const auto count = std::uint16_t(m_parts.size());
  Store32(record + end::kSignature, kEndSignature);
  Store16(record + end::kDiskEntries, count);
  Store16(record + end::kTotalEntries, count);
  Store32(record + end::kDirectorySize, directorySize);
  Store32(record + end::kDirectoryOffset, directoryOffset);
  put(record, sizeof record);
}
