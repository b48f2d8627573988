// GeneratedDocument.h - what the text benchmarks share: a counter of the memory the process
// holds through operator new with its peak, the large generated document of formatted
// paragraphs, raw deflate, and a package around a document part. Each benchmark is one
// translation unit that includes this once.
#pragma once

#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = 16;

}  // namespace

// Kept out of line: inlined into the library's containers, the header arithmetic reads to
// the compiler as an access before the object.
[[gnu::noinline]] void* operator new(std::size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  const std::size_t live = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + kHeader;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// Aligned requests (the node arena's chunks) are counted as well: the size is kept in the word
// in front of the block, in room that the alignment leaves there.
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t al) {
  const std::size_t align = std::size_t(al) > kHeader ? std::size_t(al) : kHeader;
  void* raw = nullptr;
  if (posix_memalign(&raw, align, n + align) != 0) throw std::bad_alloc();
  char* p = static_cast<char*>(raw) + align;
  reinterpret_cast<std::size_t*>(p)[-1] = n;
  const std::size_t live = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t al) noexcept {
  if (!p) return;
  g_live.fetch_sub(reinterpret_cast<std::size_t*>(p)[-1]);
  const std::size_t align = std::size_t(al) > kHeader ? std::size_t(al) : kHeader;
  std::free(static_cast<char*>(p) - align);
}
void operator delete(void* p, std::size_t, std::align_val_t al) noexcept { operator delete(p, al); }

namespace {

// About 4000 pages: paragraphs of several differently formatted runs. With manyFormats the
// runs take 3000 sizes and the paragraphs 2000 indents, so that the story holds thousands of
// distinct formats.
[[maybe_unused]] std::string MakeDocumentXml(bool manyFormats) {
  std::string body;
  static const char* kRuns[] = {"", "<w:rPr><w:b/></w:rPr>", "<w:rPr><w:i/><w:color w:val=\"1F4E79\"/></w:rPr>",
                                "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"28\"/></w:rPr>"};
  for (int p = 0; p < 40000; ++p) {
    const std::string indent = manyFormats ? std::to_string(360 + (p % 2000) * 5) : "360";
    body += "<w:p><w:pPr><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/>"
            "<w:ind w:left=\"" + indent + "\" w:hanging=\"360\"/></w:pPr>";
    for (int r = 0; r < 4; ++r) {
      const std::string properties =
          manyFormats ? "<w:rPr><w:sz w:val=\"" + std::to_string(2 + (p * 4 + r) % 3000) + "\"/></w:rPr>"
                      : kRuns[(p + r) % 4];
      body += "<w:r>" + properties +
              "<w:t xml:space=\"preserve\">The quick brown fox jumps over the lazy dog, again and again. </w:t></w:r>";
    }
    body += "</w:p>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
         "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
}

std::vector<std::uint8_t> RawDeflate(const std::string& s) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&z, s.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
  z.avail_in = static_cast<uInt>(s.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Zip {
  std::vector<std::uint8_t> bytes, directory;
  std::uint16_t count = 0;
  void U16(std::vector<std::uint8_t>& v, std::uint32_t x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); }
  void U32(std::vector<std::uint8_t>& v, std::uint32_t x) { U16(v, x & 0xFFFF); U16(v, x >> 16); }
  void Add(const std::string& name, const std::string& content) {
    const auto packed = RawDeflate(content);
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
    for (auto* v : {&bytes, &directory}) {
      const bool central = v == &directory;
      U32(*v, central ? 0x02014b50 : 0x04034b50);
      if (central) U16(*v, 20);
      U16(*v, 20); U16(*v, 0); U16(*v, 8); U16(*v, 0); U16(*v, 0x21);
      U32(*v, crc); U32(*v, static_cast<std::uint32_t>(packed.size())); U32(*v, static_cast<std::uint32_t>(content.size()));
      U16(*v, static_cast<std::uint32_t>(name.size())); U16(*v, 0);
      if (central) { U16(*v, 0); U16(*v, 0); U16(*v, 0); U32(*v, 0); U32(*v, offset); }
      v->insert(v->end(), name.begin(), name.end());
    }
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    ++count;
  }
  std::vector<std::uint8_t> Build() {
    std::vector<std::uint8_t> out = bytes;
    const std::uint32_t at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    U32(out, 0x06054b50); U16(out, 0); U16(out, 0); U16(out, count); U16(out, count);
    U32(out, static_cast<std::uint32_t>(directory.size())); U32(out, at); U16(out, 0);
    return out;
  }
};

// The package of one main document part.
inline std::vector<std::uint8_t> MakePackage(const std::string& document) {
  Zip zip;
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  zip.Add("word/document.xml", document);
  return zip.Build();
}

}  // namespace
