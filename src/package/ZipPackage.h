// ZipPackage.h - the ZIP archive of a package: read over the caller's bytes, entries
// inflated only when asked for; or filled with compressed entries and written in name order.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "package/Part.h"
#include "package/ZipRecords.h"
#include "platform/Types.h"

class ZipPackage {
public:
  ZipPackage() noexcept {
    std::memset(m_end, 0, sizeof m_end);
    zip::Store32(m_end + zip::end::kSignature, zip::kEndSignature);
  }
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;
  virtual ~ZipPackage() = default;

  // Attaches the archive's bytes, which must outlive every entry taken from it, and reads
  // its directory. False when no valid end record is found.
  bool Open(const std::uint8_t* data, std::uint32_t size);
  // The entry of that name (one leading '/' ignored), copied into out.
  bool GetPart(const std::string& name, Part& out) const;
  // Stores the entry under its name (an entry moved in keeps its block); false when the
  // name is taken.
  bool AddPart(Part part);

  std::uint32_t ComputeSize() const;
  // The whole archive in a new movable, zero-filled, unlocked block; 0 and null for an
  // archive without entries or on failure.
  std::uint32_t SaveToGlobal(QM_HGLOBAL& out) const;
  // Writes the archive into out, which holds at least ComputeSize() bytes.
  void WriteTo(std::uint8_t* out) const;

  const std::map<std::string, Part>& Parts() const noexcept { return m_parts; }

  // What the entries taken from this archive may still inflate to, all together: opening
  // sets it to max(256 MiB, 200 times the archive's size), so a small archive cannot make
  // its reader allocate without bound while real documents stay far below it.
  static constexpr std::uint64_t kMinInflateBudget = std::uint64_t(256) << 20;
  static constexpr std::uint64_t kInflateBudgetRatio = 200;
  std::uint64_t& InflateBudget() noexcept { return m_inflateBudget; }
  // Caps the budget, now and at every later Open (tests use it to reach the limit).
  void LimitInflateBudget(std::uint64_t bytes) noexcept {
    m_inflateLimit = bytes;
    if (m_inflateBudget > bytes) m_inflateBudget = bytes;
  }

private:
  bool IsEndRecord(std::uint32_t off, std::uint64_t& budget) const;
  bool ReadCentralDirectory();

  std::uint8_t m_end[zip::end::kSize];
  // std::string orders its bytes as unsigned values, a proper prefix first.
  std::map<std::string, Part> m_parts;
  const std::uint8_t* m_input = nullptr;
  std::uint32_t m_inputSize = 0;
  std::uint64_t m_inflateBudget = kMinInflateBudget;
  std::uint64_t m_inflateLimit = ~std::uint64_t(0);
};
