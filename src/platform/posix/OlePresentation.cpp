// OlePresentation.cpp - an embedded object's presentation made without the system's OLE:
// libgsf copies the storage entry by entry and adds the presentation stream, libpng decodes
// PNG pictures, and the metafile writer of DibMetafile.h draws them.
#include "platform/OlePresentation.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/posix/DibMetafile.h"
#include "platform/posix/GsfRef.h"
#include "platform/posix/PngLoader.h"

namespace ql::platform {
namespace {

using gsf::GRef;
using gsf::IsStorage;

constexpr std::uint32_t kCfMetafilePict = 3;
constexpr std::uint32_t kAspectContent = 1;
constexpr std::uint32_t kAdvfPrimeFirst = 2;
constexpr std::size_t kMaxEntries = 4096;
constexpr std::size_t kMaxDepth = 64;
constexpr char kPresentationName[] = "\002OlePres000";

// ---- PNG ----------------------------------------------------------------------------------

struct PngSource {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at;
};

// libpng is open by the time it calls back.
const png::Api& Png() { return *png::Load(); }

// libpng's jump buffer, as its png_jmpbuf macro finds it, through the loaded function.
std::jmp_buf& JumpBuffer(png_structp p) { return *Png().setLongjmpFn(p, std::longjmp, sizeof(std::jmp_buf)); }

void ReadPngBytes(png_structp p, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(Png().getIoPtr(p));
  if (length > src->size - src->at) {
    Png().error(p, "truncated");
    return;  // not reached: the error handler jumps
  }
  std::memcpy(out, src->bytes + src->at, length);
  src->at += length;
}

void PngError(png_structp p, png_const_charp) { Png().longjmp(p, 1); }
void PngWarning(png_structp, png_const_charp) {}

// What the decode fills; allocated before libpng may jump, so nothing is skipped by a jump.
struct PngDecode {
  std::vector<std::uint8_t> dib;  // header, then the rows top-down
  std::vector<png_bytep> rows;
  std::uint32_t width = 0, height = 0;
  bool tooLarge = false;
};

// Decodes into d.dib; false on any libpng error. Only C objects live in this frame across
// the jump.
bool DecodePng(png_structp png, png_infop info, PngSource* src, PngDecode* d) {
  const auto& api = Png();
  if (setjmp(JumpBuffer(png))) return false;
  api.setReadFn(png, src, ReadPngBytes);
  // The same bound as the check below, for what libpng allocates itself.
  api.setUserLimits(png, 0x7FFF, 0x7FFF);
  api.setChunkMallocMax(png, kMaxPresentationDib);
  api.readInfo(png, info);
  const png_uint_32 w = api.getImageWidth(png, info), h = api.getImageHeight(png, info);
  const std::uint64_t stride = ((std::uint64_t(w) + 1) * 3) & ~std::uint64_t(3);
  if (w == 0 || h == 0 || stride * h > kMaxPresentationDib) {
    d->tooLarge = true;
    return false;
  }
  const int type = api.getColorType(png, info);
  api.setExpand(png);
  api.setStrip16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) api.setGrayToRgb(png);
  api.setStripAlpha(png);
  api.setBgr(png);
  api.setInterlaceHandling(png);
  api.readUpdateInfo(png, info);
  if (api.getRowbytes(png, info) != std::size_t(w) * 3) return false;
  d->width = w;
  d->height = h;
  // Allocation happens through the caller's hook so that no C++ exception crosses libpng.
  return true;
}

bool ReadPngRows(png_structp png, PngDecode* d) {
  const auto& api = Png();
  if (setjmp(JumpBuffer(png))) return false;
  api.readImage(png, d->rows.data());
  return true;
}

void PutLe(std::uint8_t* at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

bool MakePngMetafile(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  // Tested here, so that what is no PNG never opens libpng.
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  const png::Api* loaded = png::Load();
  if (!loaded) return false;
  const auto& api = *loaded;
  png_structp png = api.createReadStruct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = api.createInfoStruct(png);
  if (!info) {
    api.destroyReadStruct(&png, nullptr, nullptr);
    return false;
  }
  struct Drop {
    png_structp* p;
    png_infop* i;
    ~Drop() { Png().destroyReadStruct(p, i, nullptr); }
  } drop{&png, &info};
  PngSource src{bytes.data(), bytes.size(), 0};
  auto d = std::make_unique<PngDecode>();
  if (!DecodePng(png, info, &src, d.get())) return false;
  const std::size_t stride = ((std::size_t(d->width) + 1) * 3) & ~std::size_t(3);
  d->dib.assign(40 + stride * d->height, 0);
  std::uint8_t* header = d->dib.data();
  PutLe(header, 40, 4);
  PutLe(header + 4, d->width, 4);
  PutLe(header + 8, std::uint32_t(-std::int32_t(d->height)), 4);  // top-down
  PutLe(header + 12, 1, 2);
  PutLe(header + 14, 24, 2);
  d->rows.resize(d->height);
  for (std::uint32_t y = 0; y < d->height; ++y) d->rows[y] = d->dib.data() + 40 + std::size_t(y) * stride;
  if (!ReadPngRows(png, d.get())) return false;
  return posix::WriteDibMetafile(d->dib, std::int32_t(d->width), std::int32_t(d->height), out);
}

// ---- Storage copy -------------------------------------------------------------------------

// libgsf refuses what it cannot read by logging it and going on (an entry left out, a chain
// cut short): while a copy runs on this thread, any such message fails the copy instead.
thread_local bool* t_refused = nullptr;

void OnGsfMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  const gsf::Api& api = *gsf::Load();  // installed only once the library is open
  if (t_refused) {
    *t_refused = true;
    return;
  }
  api.logDefaultHandler(domain, level, message, nullptr);
}

class RefusalWatch {
public:
  RefusalWatch() {
    const gsf::Api& api = *gsf::Load();  // made only once the library is open
    static std::once_flag installed;
    std::call_once(installed, [&api] {
      const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL |
                                         G_LOG_FLAG_RECURSION);
      api.logSetHandler("libgsf", levels, OnGsfMessage, nullptr);
      api.logSetHandler("libgsf:msole", levels, OnGsfMessage, nullptr);
    });
    t_refused = &m_refused;
  }
  RefusalWatch(const RefusalWatch&) = delete;
  RefusalWatch& operator=(const RefusalWatch&) = delete;
  ~RefusalWatch() { t_refused = nullptr; }
  bool Refused() const noexcept { return m_refused; }

private:
  bool m_refused = false;
};

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The presentation stream: clipboard format, no target device, aspect, index, advise flags,
// reserved, extents, then the metafile's size and bits.
std::vector<std::uint8_t> PresentationStream(std::span<const std::uint8_t> wmf, std::int32_t xExt, std::int32_t yExt) {
  std::vector<std::uint8_t> s;
  s.reserve(40 + wmf.size());
  Put32(s, 0xFFFFFFFF);
  Put32(s, kCfMetafilePict);
  Put32(s, 4);
  Put32(s, kAspectContent);
  Put32(s, 0xFFFFFFFF);
  Put32(s, kAdvfPrimeFirst);
  Put32(s, 0);
  Put32(s, std::uint32_t(xExt));
  Put32(s, std::uint32_t(yExt));
  Put32(s, std::uint32_t(wmf.size()));
  s.insert(s.end(), wmf.begin(), wmf.end());
  return s;
}

bool WriteAll(GsfOutput* out, const std::uint8_t* data, std::size_t size) {
  const gsf::Api& api = *gsf::Load();
  return size == 0 || api.outputWrite(out, size, data);
}

// One storage being copied: its input, its output and the next child to copy.
struct Level {
  GsfInfile* in;       // owned by `inRef`, or the root's holder
  GsfOutfile* out;     // owned by `outRef`, or the root's holder
  std::unique_ptr<GRef<GsfInput>> inRef;
  std::unique_ptr<GRef<GsfOutput>> outRef;
  int next = 0;
  int count = 0;
};

// Copies the stream `from` whole. `left` is what the file's own size still allows: the
// streams of a sound file lie in distinct sectors, so together they are no larger than it,
// and entries forged to share sectors cannot multiply the copy.
bool CopyStream(GsfInput* from, GsfOutput* to, std::uint64_t& allowed, std::vector<std::uint8_t>& chunk) {
  const gsf::Api& api = *gsf::Load();
  const gsf_off_t size = api.inputSize(from);
  if (size < 0 || std::uint64_t(size) > allowed) return false;
  allowed -= std::uint64_t(size);
  std::uint64_t left = std::uint64_t(size);
  while (left > 0) {
    const std::size_t step = left < chunk.size() ? std::size_t(left) : chunk.size();
    if (!api.inputRead(from, step, chunk.data()) || !WriteAll(to, chunk.data(), step)) return false;
    left -= step;
  }
  return true;
}

bool CopyWithPresentation(std::span<const std::uint8_t> storage, std::span<const std::uint8_t> wmf, std::int32_t xExt,
                          std::int32_t yExt, std::vector<std::uint8_t>& result) {
  if (storage.empty()) return false;
  const gsf::Api* loaded = gsf::Load();
  if (!loaded) return false;
  const gsf::Api& api = *loaded;
  const RefusalWatch watch;
  GRef<GsfInput> input(api.inputMemoryNew(storage.data(), gsf_off_t(storage.size()), FALSE));
  if (!input.Get()) return false;
  GError* error = nullptr;
  GRef<GsfInfile> root(api.infileMsoleNew(input.Get(), &error));
  if (error) api.errorFree(error);
  if (!root.Get()) return false;
  guint8 classId[16];
  if (!api.infileMsoleGetClassId(reinterpret_cast<GsfInfileMSOle*>(root.Get()), classId)) return false;

  GRef<GsfOutput> memory(api.outputMemoryNew());
  if (!memory.Get()) return false;
  GRef<GsfOutfile> outRoot(api.outfileMsoleNew(memory.Get()));
  if (!outRoot.Get()) return false;
  api.outfileMsoleSetClassId(reinterpret_cast<GsfOutfileMSOle*>(outRoot.Get()), classId);

  std::vector<std::uint8_t> chunk(64 * 1024);
  std::uint64_t allowed = storage.size();
  std::vector<Level> stack;
  stack.push_back(Level{root.Get(), outRoot.Get(), nullptr, nullptr, 0, api.infileNumChildren(root.Get())});
  std::size_t entries = 0;
  bool ok = stack.back().count >= 0;
  while (ok && !stack.empty()) {
    Level& top = stack.back();
    if (top.next >= top.count) {
      // Storages are closed once every child is; the root after its presentation.
      if (stack.size() == 1) break;
      ok = api.outputClose(reinterpret_cast<GsfOutput*>(top.out));
      stack.pop_back();
      continue;
    }
    const int i = top.next++;
    const char* name = api.infileNameByIndex(top.in, i);
    GsfInput* rawChild = name ? api.infileChildByIndex(top.in, i) : nullptr;
    if (!rawChild || ++entries > kMaxEntries) {
      if (rawChild) api.objectUnref(rawChild);
      ok = false;
      break;
    }
    auto child = std::make_unique<GRef<GsfInput>>(rawChild);
    // The old presentation of this number gives way to the new one.
    if (stack.size() == 1 && std::strcmp(name, kPresentationName) == 0) continue;
    const bool isStorage = IsStorage(rawChild);
    if (isStorage && stack.size() > kMaxDepth) {
      ok = false;
      break;
    }
    GsfOutput* rawOut = api.outfileNewChild(top.out, name, isStorage);
    if (!rawOut) {
      ok = false;
      break;
    }
    auto outRef = std::make_unique<GRef<GsfOutput>>(rawOut);
    if (isStorage) {
      guint8 childClass[16];
      if (api.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(rawChild), api.infileMsoleGetType()) && api.infileMsoleGetClassId(reinterpret_cast<GsfInfileMSOle*>(rawChild), childClass))
        api.outfileMsoleSetClassId(reinterpret_cast<GsfOutfileMSOle*>(rawOut), childClass);
      const int count = api.infileNumChildren(reinterpret_cast<GsfInfile*>(rawChild));
      stack.push_back(Level{reinterpret_cast<GsfInfile*>(rawChild), reinterpret_cast<GsfOutfile*>(rawOut), std::move(child), std::move(outRef), 0, count});
      ok = count >= 0;
    } else {
      ok = CopyStream(rawChild, rawOut, allowed, chunk) && api.outputClose(rawOut);
    }
  }
  if (ok) {
    const std::vector<std::uint8_t> stream = PresentationStream(wmf, xExt, yExt);
    GRef<GsfOutput> pres(api.outfileNewChild(outRoot.Get(), kPresentationName, FALSE));
    ok = pres.Get() && WriteAll(pres.Get(), stream.data(), stream.size()) && api.outputClose(pres.Get());
  }
  // Whatever happened, every output is closed before it is dropped, innermost first.
  while (stack.size() > 1) {
    api.outputClose(reinterpret_cast<GsfOutput*>(stack.back().out));
    stack.pop_back();
  }
  ok = api.outputClose(reinterpret_cast<GsfOutput*>(outRoot.Get())) && ok;
  if (!ok || watch.Refused()) return false;
  const gsf_off_t size = api.outputSize(memory.Get());
  const guint8* bytes = api.outputMemoryGetBytes(reinterpret_cast<GsfOutputMemory*>(memory.Get()));
  if (size <= 0 || !bytes || std::uint64_t(size) >= 0xFFFFFFFFu) return false;
  result.assign(bytes, bytes + size);
  return true;
}

}  // namespace

bool PngToMetafile(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  try {
    if (MakePngMetafile(png, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  out.clear();
  return false;
}

bool EmfToMetafile(std::span<const std::uint8_t>, std::uint64_t, std::vector<std::uint8_t>& out) noexcept {
  // There is no portable conversion of enhanced metafiles.
  out.clear();
  return false;
}

bool WriteOlePresentation(std::span<const std::uint8_t> storage, std::span<const std::uint8_t> wmf, std::int32_t xExt,
                          std::int32_t yExt, std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  try {
    if (CopyWithPresentation(storage, wmf, xExt, yExt, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  out.clear();
  return false;
}

}  // namespace ql::platform
