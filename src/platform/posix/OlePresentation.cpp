// OlePresentation.cpp - an embedded object's presentation made without the system's OLE:
// libgsf copies the storage entry by entry and adds the presentation stream, libpng decodes
// PNG pictures, and the metafile writer of DibMetafile.h draws them.
#include "platform/OlePresentation.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <png.h>

#include "platform/posix/DibMetafile.h"
#include "platform/posix/GsfRef.h"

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

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->size - src->at) png_error(png, "truncated");
  std::memcpy(out, src->bytes + src->at, length);
  src->at += length;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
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
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, ReadPngBytes);
  // The same bound as the check below, for what libpng allocates itself.
  png_set_user_limits(png, 0x7FFF, 0x7FFF);
  png_set_chunk_malloc_max(png, kMaxPresentationDib);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const std::uint64_t stride = ((std::uint64_t(w) + 1) * 3) & ~std::uint64_t(3);
  if (w == 0 || h == 0 || stride * h > kMaxPresentationDib) {
    d->tooLarge = true;
    return false;
  }
  const int type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(w) * 3) return false;
  d->width = w;
  d->height = h;
  // Allocation happens through the caller's hook so that no C++ exception crosses libpng.
  return true;
}

bool ReadPngRows(png_structp png, PngDecode* d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, d->rows.data());
  return true;
}

void PutLe(std::uint8_t* at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

bool MakePngMetafile(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  struct Drop {
    png_structp* p;
    png_infop* i;
    ~Drop() { png_destroy_read_struct(p, i, nullptr); }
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
  if (t_refused) {
    *t_refused = true;
    return;
  }
  g_log_default_handler(domain, level, message, nullptr);
}

class RefusalWatch {
public:
  RefusalWatch() {
    static std::once_flag installed;
    std::call_once(installed, [] {
      const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL |
                                         G_LOG_FLAG_RECURSION);
      g_log_set_handler("libgsf", levels, OnGsfMessage, nullptr);
      g_log_set_handler("libgsf:msole", levels, OnGsfMessage, nullptr);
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
  return size == 0 || gsf_output_write(out, size, data);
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
  const gsf_off_t size = gsf_input_size(from);
  if (size < 0 || std::uint64_t(size) > allowed) return false;
  allowed -= std::uint64_t(size);
  std::uint64_t left = std::uint64_t(size);
  while (left > 0) {
    const std::size_t step = left < chunk.size() ? std::size_t(left) : chunk.size();
    if (!gsf_input_read(from, step, chunk.data()) || !WriteAll(to, chunk.data(), step)) return false;
    left -= step;
  }
  return true;
}

bool CopyWithPresentation(std::span<const std::uint8_t> storage, std::span<const std::uint8_t> wmf, std::int32_t xExt,
                          std::int32_t yExt, std::vector<std::uint8_t>& result) {
  if (storage.empty()) return false;
  const RefusalWatch watch;
  GRef<GsfInput> input(gsf_input_memory_new(storage.data(), gsf_off_t(storage.size()), FALSE));
  if (!input.Get()) return false;
  GError* error = nullptr;
  GRef<GsfInfile> root(gsf_infile_msole_new(input.Get(), &error));
  if (error) g_error_free(error);
  if (!root.Get()) return false;
  guint8 classId[16];
  if (!gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root.Get()), classId)) return false;

  GRef<GsfOutput> memory(gsf_output_memory_new());
  if (!memory.Get()) return false;
  GRef<GsfOutfile> outRoot(gsf_outfile_msole_new(memory.Get()));
  if (!outRoot.Get()) return false;
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outRoot.Get()), classId);

  std::vector<std::uint8_t> chunk(64 * 1024);
  std::uint64_t allowed = storage.size();
  std::vector<Level> stack;
  stack.push_back(Level{root.Get(), outRoot.Get(), nullptr, nullptr, 0, gsf_infile_num_children(root.Get())});
  std::size_t entries = 0;
  bool ok = stack.back().count >= 0;
  while (ok && !stack.empty()) {
    Level& top = stack.back();
    if (top.next >= top.count) {
      // Storages are closed once every child is; the root after its presentation.
      if (stack.size() == 1) break;
      ok = gsf_output_close(GSF_OUTPUT(top.out));
      stack.pop_back();
      continue;
    }
    const int i = top.next++;
    const char* name = gsf_infile_name_by_index(top.in, i);
    GsfInput* rawChild = name ? gsf_infile_child_by_index(top.in, i) : nullptr;
    if (!rawChild || ++entries > kMaxEntries) {
      if (rawChild) g_object_unref(rawChild);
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
    GsfOutput* rawOut = gsf_outfile_new_child(top.out, name, isStorage);
    if (!rawOut) {
      ok = false;
      break;
    }
    auto outRef = std::make_unique<GRef<GsfOutput>>(rawOut);
    if (isStorage) {
      guint8 childClass[16];
      if (GSF_IS_INFILE_MSOLE(rawChild) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(rawChild), childClass))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(rawOut), childClass);
      const int count = gsf_infile_num_children(GSF_INFILE(rawChild));
      stack.push_back(Level{GSF_INFILE(rawChild), GSF_OUTFILE(rawOut), std::move(child), std::move(outRef), 0, count});
      ok = count >= 0;
    } else {
      ok = CopyStream(rawChild, rawOut, allowed, chunk) && gsf_output_close(rawOut);
    }
  }
  if (ok) {
    const std::vector<std::uint8_t> stream = PresentationStream(wmf, xExt, yExt);
    GRef<GsfOutput> pres(gsf_outfile_new_child(outRoot.Get(), kPresentationName, FALSE));
    ok = pres.Get() && WriteAll(pres.Get(), stream.data(), stream.size()) && gsf_output_close(pres.Get());
  }
  // Whatever happened, every output is closed before it is dropped, innermost first.
  while (stack.size() > 1) {
    gsf_output_close(GSF_OUTPUT(stack.back().out));
    stack.pop_back();
  }
  ok = gsf_output_close(GSF_OUTPUT(outRoot.Get())) && ok;
  if (!ok || watch.Refused()) return false;
  const gsf_off_t size = gsf_output_size(memory.Get());
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.Get()));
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
