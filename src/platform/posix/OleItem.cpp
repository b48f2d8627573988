// OleItem.cpp - an embedded object's class name and presentation read through libgsf (opened
// at the first storage, GsfLoader) from the storage's "\001CompObj" and "\002OlePres"
// streams; bitmaps are drawn into metafiles by the shared writer of DibMetafile.h.
#include "platform/OleItem.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/posix/DibMetafile.h"
#include "platform/posix/GsfRef.h"

namespace ql::platform {
namespace {

using gsf::GRef;
using gsf::IsStorage;

constexpr std::uint32_t kCfMetafilePict = 3, kCfDib = 8;
constexpr std::uint32_t kAspectContent = 1;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A cursor over a stream's bytes that fails instead of reading past them.
struct Reader {
  const std::vector<std::uint8_t>& b;
  std::size_t at = 0;
  bool ok = true;
  std::uint32_t Next() {
    if (!ok || b.size() - at < 4) {
      ok = false;
      return 0;
    }
    at += 4;
    return U32(b, at - 4);
  }
  void Skip(std::uint64_t n) {
    if (!ok || n > b.size() - at) ok = false;
    else at += std::size_t(n);
  }
};

// The whole stream `name` of the root storage; false when there is none, it claims more
// bytes than the whole file (`limit`) or it cannot be read.
bool ReadStream(GsfInfile* root, const char* name, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  const gsf::Api* api = gsf::Load();
  GRef<GsfInput> stream(api->infileChildByName(root, name));
  if (!stream.Get() || IsStorage(stream.Get()))
    return false;
  const gsf_off_t size = api->inputSize(stream.Get());
  if (size < 0 || std::uint64_t(size) > limit) return false;
  out.resize(std::size_t(size));
  return size == 0 || api->inputRead(stream.Get(), std::size_t(size), out.data()) != nullptr;
}

// The ProgID of "\001CompObj": after the 28-byte header, the user type and the clipboard
// format, the third field names the class.
std::u16string ProgIdOf(const std::vector<std::uint8_t>& s) {
  Reader r{s};
  r.Skip(28);
  r.Skip(r.Next());  // user type
  const std::uint32_t format = r.Next();
  if (format == 0xFFFFFFFF || format == 0xFFFFFFFE) r.Next();
  else r.Skip(format);
  const std::uint32_t length = r.Next();
  if (!r.ok || length == 0 || length > s.size() - r.at) return {};
  std::u16string id;
  for (std::size_t i = 0; i < length && s[r.at + i] != 0; ++i) id.push_back(char16_t(s[r.at + i]));  // ANSI, Latin-1
  return id;
}

// The first presentation stream of content aspect in a standard format: its format and data.
bool PresentationOf(const std::vector<std::uint8_t>& s, std::uint32_t* format, std::span<const std::uint8_t>* data) {
  Reader r{s};
  const std::uint32_t marker = r.Next();
  if (marker != 0xFFFFFFFF) return false;  // a registered or Macintosh format: not drawn
  *format = r.Next();
  const std::uint32_t device = r.Next();
  if (device < 4) return false;
  r.Skip(device - 4);
  const std::uint32_t aspect = r.Next();
  r.Skip(16);  // index, advise flags, reserved, width
  r.Next();    // height
  const std::uint32_t size = r.Next();
  if (!r.ok || aspect != kAspectContent || size > s.size() - r.at) return false;
  *data = std::span<const std::uint8_t>(s).subspan(r.at, size);
  return true;
}

std::uint32_t Read(std::span<const std::uint8_t> storage, OleItemView& out) {
  if (storage.empty()) return kOleItemNotOpened;
  const gsf::Api* api = gsf::Load();
  if (!api) return kOleItemNotOpened;
  GRef<GsfInput> input(api->inputMemoryNew(storage.data(), gsf_off_t(storage.size()), FALSE));
  if (!input.Get()) return kOleItemNoMemory;
  GError* error = nullptr;
  GRef<GsfInfile> root(api->infileMsoleNew(input.Get(), &error));
  if (error) api->errorFree(error);
  if (!root.Get()) return kOleItemNotOpened;

  std::vector<std::uint8_t> bytes;
  if (ReadStream(root.Get(), "\001CompObj", storage.size(), bytes)) out.progId = ProgIdOf(bytes);

  // The presentation streams in their numbered order; the first metafile wins, a bitmap
  // counts only when no stream gives a metafile.
  std::vector<std::uint8_t> dib;
  const int children = api->infileNumChildren(root.Get());
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "\002OlePres%03d", i);
    if (!ReadStream(root.Get(), name, storage.size(), bytes)) {
      if (i >= children) break;
      continue;
    }
    std::uint32_t format = 0;
    std::span<const std::uint8_t> data;
    if (!PresentationOf(bytes, &format, &data)) continue;
    if (format == kCfMetafilePict && data.size() >= 18) {
      out.metafile.assign(data.begin(), data.end());
      return kOleItemOk;
    }
    if (format == kCfDib && dib.empty()) dib.assign(data.begin(), data.end());
  }
  if (!dib.empty()) ConvertDibToWmf(dib, out.metafile);
  return kOleItemOk;
}

}  // namespace

std::uint32_t ReadOleItem(std::span<const std::uint8_t> storage, OleItemView& out) noexcept {
  out = OleItemView{};
  try {
    return Read(storage, out);
  } catch (const std::bad_alloc&) {
    out = OleItemView{};
    return kOleItemNoMemory;
  }
}

std::uint32_t ConvertDibToWmf(std::span<const std::uint8_t> dib, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  const std::size_t bits = DibBitsOffset(dib);
  if (bits == 0) return 0;
  const auto width = std::int32_t(dib[4] | dib[5] << 8 | dib[6] << 16 | std::uint32_t(dib[7]) << 24);
  const auto height = std::int32_t(dib[8] | dib[9] << 8 | dib[10] << 16 | std::uint32_t(dib[11]) << 24);
  const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
  if (width > 0x7FFF || rows > 0x7FFF) return 0;
  if (!posix::WriteDibMetafile(dib, width, std::int32_t(rows), out)) return 0;
  return std::uint32_t(out.size());
}

}  // namespace ql::platform
