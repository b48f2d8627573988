// ExportFixture.h - host document streams for the export tests (blocks, document record,
// section records), an export of one to memory or to a file, and the parts of the package
// it made, read back.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "export/core/ExportEntry.h"
#include "hostdoc/BlockBuilder.h"
#include "hostdoc/CDocData.h"
#include "package/Part.h"
#include "package/ZipPackage.h"
#include "platform/GlobalMemory.h"

namespace ql::test {

using ::test::Bytes;
using ::test::BlockBuilder;
using S = BlockSection;

inline Bytes Utf8(const std::u16string& s) {
  Bytes out;
  for (char16_t c : s) {
    if (c < 0x80) out.push_back(static_cast<std::uint8_t>(c));
    else if (c < 0x800) out.insert(out.end(), {std::uint8_t(0xC0 | c >> 6), std::uint8_t(0x80 | (c & 0x3F))});
    else out.insert(out.end(), {std::uint8_t(0xE0 | c >> 12), std::uint8_t(0x80 | (c >> 6 & 0x3F)), std::uint8_t(0x80 | (c & 0x3F))});
  }
  return out;
}

// Section ranges {section, first, last} as a block's section of them.
inline Bytes SectionRanges(std::initializer_list<std::array<std::uint16_t, 3>> ranges) {
  Bytes out;
  for (const auto& r : ranges) {
    Bytes rec(22, 0);
    ::test::Put16(rec, 0, r[0]);
    ::test::Put16(rec, 2, r[1]);
    ::test::Put16(rec, 4, r[2]);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

// One host section record: page values, bits and the header and footer blocks by slot
// (SectionView's order: even header, default header, even footer, default footer, first
// header, first footer), each with its link word.
struct SectionSpec {
  std::uint32_t width = 12240, height = 15840;
  std::int16_t margins[4] = {1800, 1440, 1800, 1440};
  std::uint32_t bits = 0x20;
  std::array<Bytes, 6> blocks{};
  std::array<std::uint16_t, 6> links{};
  // Geometry: the column count, separator word and gap; widths and the gaps between them
  // for unequal columns (none: equal).
  std::uint16_t columns = 1, separator = 0;
  std::uint32_t gap = 0;
  std::vector<std::uint32_t> widths, gaps;
  Bytes pageBorder;  // the 44-byte record, none when empty

  Bytes Build() const {
    static constexpr std::uint16_t kBlockFlag[] = {0x80, 0x1, 0x8000, 0x4, 0x2, 0x8};
    static constexpr std::size_t kLinkAt[] = {0, 42, 0, 46, 44, 48};
    Bytes h(50, 0);
    std::uint16_t flags = 0;
    // A linked default or first-page slot has no block of its own; an even slot states its
    // link in front of its block.
    for (std::size_t k = 0; k < 6; ++k)
      if (!blocks[k].empty() || ((k == 0 || k == 2) && links[k] != 0)) flags |= kBlockFlag[k];
    ::test::Put32(h, 4, 50);
    if (!widths.empty()) flags |= 0x1000;
    if (!gaps.empty()) flags |= 0x2000;
    if (!pageBorder.empty()) flags |= 0x4000;
    ::test::Put16(h, 8, flags);
    for (std::size_t at = 14; at < 22; at += 2) ::test::Put16(h, at, 720);
    ::test::Put32(h, 22, width);
    ::test::Put32(h, 26, height);
    for (std::size_t i = 0; i < 4; ++i) ::test::Put16(h, 30 + 2 * i, static_cast<std::uint16_t>(margins[i]));
    ::test::Put32(h, 38, bits);
    for (std::size_t k : {1, 3, 4, 5}) ::test::Put16(h, kLinkAt[k], links[k]);
    Bytes out = h;
    for (std::size_t k : {1, 4, 3, 5})
      if (flags & kBlockFlag[k]) out.insert(out.end(), blocks[k].begin(), blocks[k].end());
    out.resize(out.size() + 28, 0);
    ::test::Put16(out, out.size() - 28, columns);
    ::test::Put16(out, out.size() - 26, separator);
    ::test::Put32(out, out.size() - 20, gap);
    for (std::uint32_t v : widths) out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    for (std::uint32_t v : gaps) out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    out.insert(out.end(), pageBorder.begin(), pageBorder.end());
    for (std::size_t k : {0, 2})
      if (flags & kBlockFlag[k]) {
        out.push_back(static_cast<std::uint8_t>(links[k]));
        out.push_back(static_cast<std::uint8_t>(links[k] >> 8));
        if (links[k] == 0) out.insert(out.end(), blocks[k].begin(), blocks[k].end());
      }
    ::test::Put32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
  }
};

struct StreamSpec {
  std::uint16_t version = 1800;
  std::uint32_t firstBlock = 14;
  std::vector<Bytes> blocks;
  CDocData doc;
  std::vector<SectionSpec> sections;

  Bytes Build() const {
    Bytes out(14, 0);
    ::test::Put16(out, 0, version);
    ::test::Put16(out, 2, static_cast<std::uint16_t>(blocks.size()));
    ::test::Put32(out, 4, firstBlock);
    out.resize(firstBlock, 0);
    for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), 4, 0);
    Bytes record(doc.SerializedSize());
    doc.Serialize(record);
    out.insert(out.end(), record.begin(), record.end());
    out.push_back(static_cast<std::uint8_t>(sections.size()));
    out.push_back(0);
    for (const SectionSpec& s : sections) {
      const Bytes b = s.Build();
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
};

// A 44-byte page-border record: widths and distances left, top, right, bottom; colours; flags.
inline Bytes PageBorder(std::array<std::int16_t, 4> widths, std::array<std::int16_t, 4> distances, std::uint32_t color,
                        std::uint16_t flags) {
  Bytes b(44, 0);
  ::test::Put16(b, 0, 44);
  for (std::size_t i = 0; i < 4; ++i) {
    ::test::Put16(b, 2 + 2 * i, static_cast<std::uint16_t>(widths[i]));
    ::test::Put16(b, 10 + 2 * i, static_cast<std::uint16_t>(distances[i]));
    ::test::Put32(b, 18 + 4 * i, color);
  }
  ::test::Put16(b, 34, flags);
  return b;
}

// A one-block stream of the text with one section.
inline StreamSpec OneBlock(const std::u16string& text) {
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(text)
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}))
                         .Build());
  s.sections.emplace_back();
  return s;
}

// The host's block holding a stream, freed at the end.
class HostBlock {
public:
  explicit HostBlock(const Bytes& bytes) : m_h(platform::GlobalAlloc(platform::kGMEM_MOVEABLE, bytes.size())) {
    if (m_h && !bytes.empty()) {
      std::memcpy(platform::GlobalLock(m_h), bytes.data(), bytes.size());
      platform::GlobalUnlock(m_h);
    }
  }
  ~HostBlock() { platform::GlobalFree(m_h); }
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  QM_HGLOBAL Handle() const { return m_h; }
  Bytes Contents() const {
    Bytes out(platform::GlobalSize(m_h));
    std::memcpy(out.data(), platform::GlobalLock(m_h), out.size());
    platform::GlobalUnlock(m_h);
    return out;
  }

private:
  QM_HGLOBAL m_h;
};

// What an export to memory gave.
struct ExportResult {
  std::uint16_t code = 0xFFFF;
  std::uint32_t size = 0xFFFFFFFF;
  Bytes package;
  std::map<std::string, std::string> parts;  // every entry, inflated

  const std::string& Part(const std::string& name) const {
    static const std::string kNone;
    const auto it = parts.find(name);
    return it == parts.end() ? kNone : it->second;
  }
};

inline std::map<std::string, std::string> ReadPackage(const Bytes& package) {
  std::map<std::string, std::string> out;
  ZipPackage zip;
  if (package.empty() || !zip.Open(package.data(), static_cast<std::uint32_t>(package.size()))) return out;
  for (const auto& [name, part] : zip.Parts()) {
    QM_HGLOBAL block = nullptr;
    if (part.ExtractToGlobal(block) != 0 || block == nullptr) continue;
    const auto* p = static_cast<const char*>(platform::GlobalLock(block));
    out[name] = std::string(p, part.UncompressedSize());
    platform::GlobalUnlock(block);
    platform::GlobalFree(block);
  }
  return out;
}

inline ExportResult ExportToMemory(QM_HGLOBAL stream, void* params = nullptr) {
  ExportResult r;
  QM_HGLOBAL out = nullptr;
  r.code = ExportDocument(stream, reinterpret_cast<QM_HANDLE>(~std::uintptr_t(0)), &out, params, &r.size);
  if (out != nullptr) {
    r.package.resize(platform::GlobalSize(out));
    std::memcpy(r.package.data(), platform::GlobalLock(out), r.package.size());
    platform::GlobalUnlock(out);
    platform::GlobalFree(out);
    if (r.size < r.package.size()) r.package.resize(r.size);
    r.parts = ReadPackage(r.package);
  }
  return r;
}

inline ExportResult ExportToMemory(const Bytes& stream, void* params = nullptr) {
  HostBlock block(stream);
  return ExportToMemory(block.Handle(), params);
}

// The text of every w:t of a part, in order.
inline std::string TextOf(const std::string& part) {
  static const std::string kOpen = "<w:t xml:space=\"preserve\">", kClose = "</w:t>";
  std::string out;
  for (std::size_t at = part.find(kOpen); at != std::string::npos; at = part.find(kOpen, at)) {
    at += kOpen.size();
    const std::size_t end = part.find(kClose, at);
    if (end == std::string::npos) break;
    out += part.substr(at, end - at);
  }
  return out;
}

// Occurrences of needle in haystack.
inline std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace ql::test
