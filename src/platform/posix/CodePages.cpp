// CodePages.cpp - code pages without Windows: built-in single-byte tables, our own UTF-8
// decoder with the Windows replacement rules, and iconv for the multi-byte pages.
#include "platform/CodePages.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <iterator>

#include "platform/generated/SingleByteCodePages.h"
#include "platform/Utf8.h"

namespace ql::platform {
namespace {

// Turns the bytes of a Windows code page into UTF-16 units and tells which pages it can turn.
// MultiByteToWideChar maps the pseudo pages to real ones, then tries UTF-8, the built-in tables
// and iconv in that order. The chosen decoder pushes its units into a Sink, which counts or stores
// them. A caller can therefore ask for the length with capacity 0 and convert into a buffer of
// that size with a second call.
constexpr std::uint32_t kAnsiPage = 1252;
constexpr std::uint32_t kOemPage = 437;
constexpr std::uint32_t kMacPage = 10000;
constexpr char16_t kReplacement = 0xFFFD;

struct IconvPage {
  std::uint32_t codePage;
  const char* name;
  char16_t defaultChar;  // what Windows puts for a sequence the page does not define
};

// Sorted by code page.
constexpr IconvPage kIconvPages[] = {
    {932, "CP932", 0x30FB},        {936, "CP936", u'?'},        {949, "CP949", u'?'},
    {950, "CP950", u'?'},          {1361, "JOHAB", u'?'},       {20932, "EUC-JP", u'?'},
    {50220, "ISO-2022-JP", u'?'},  {50225, "ISO-2022-KR", u'?'}, {51932, "EUC-JP", u'?'},
    {51949, "EUC-KR", u'?'},       {54936, "GB18030", u'?'},
};

// Where converted units go: counted only, or stored up to a capacity.
class Sink {
public:
  Sink(char16_t* out, std::uint32_t capacity) : m_out(out), m_capacity(capacity) {}
  void Put(char16_t u) {
    // Capacity 0 means count only, so m_out is not touched and may be null. With capacity 2, a
    // third unit sets m_overflow and Result gives 0, although two units are already stored.
    if (m_capacity != 0) {
      if (m_count >= m_capacity) {
        m_overflow = true;
        return;
      }
      m_out[m_count] = u;
    }
    ++m_count;
  }
  void PutCodePoint(std::uint32_t cp) {
    if (cp > 0xFFFF) {
      // U+1F600 becomes 0xD83D (0xF600 >> 10 is 0x3D) and 0xDE00. The low half needs no
      // subtraction, since 0x10000 leaves the low ten bits alone.
      Put(static_cast<char16_t>(((cp - 0x10000) >> 10) + 0xD800));
      Put(static_cast<char16_t>((cp & 0x3FF) + 0xDC00));
    } else {
      Put(static_cast<char16_t>(cp));
    }
  }
  bool Overflow() const { return m_overflow; }
  std::uint32_t Result() const { return m_overflow ? 0 : m_count; }

private:
  char16_t* m_out;
  std::uint32_t m_capacity;
  std::uint32_t m_count = 0;
  bool m_overflow = false;
};

std::uint32_t Resolve(std::uint32_t codePage) {
  switch (codePage) {
    case 0:  // CP_ACP
    case 3:  // CP_THREAD_ACP
      return kAnsiPage;
    case 1:  // CP_OEMCP
      return kOemPage;
    case 2:  // CP_MACCP
      return kMacPage;
    default:
      return codePage;
  }
}

const SingleBytePage* FindSingleBytePage(std::uint32_t codePage) {
  // The binary search needs kSingleBytePages in ascending order of codePage.
  const auto* end = std::end(kSingleBytePages);
  const auto* p = std::lower_bound(std::begin(kSingleBytePages), end, codePage,
                                   [](const SingleBytePage& row, std::uint32_t cp) { return row.codePage < cp; });
  return p != end && p->codePage == codePage ? p : nullptr;
}

const IconvPage* FindIconvPage(std::uint32_t codePage) {
  const auto* end = std::end(kIconvPages);
  const auto* p = std::lower_bound(std::begin(kIconvPages), end, codePage,
                                   [](const IconvPage& row, std::uint32_t cp) { return row.codePage < cp; });
  // A miss lands on the next larger row or the end: 940 finds the row of 949, which the equality
  // test turns down.
  return p != end && p->codePage == codePage ? p : nullptr;
}

void DecodeSingleByte(const SingleBytePage& page, const std::uint8_t* bytes, std::uint32_t n, Sink& sink) {
  for (std::uint32_t i = 0; i < n && !sink.Overflow(); ++i) {
    const std::uint8_t b = bytes[i];
    // The table holds the upper half only, so byte 0xE9 reads entry 0x69.
    sink.Put(b < 0x80 ? char16_t(b) : page.high[b - 0x80]);
  }
}

// Each maximal ill-formed subsequence becomes one U+FFFD, as Windows does.
void DecodeUtf8(const std::uint8_t* bytes, std::uint32_t n, Sink& sink) {
  for (std::uint32_t i = 0; i < n && !sink.Overflow();) {
    const Utf8Step step = DecodeUtf8Step(bytes, n, i);
    if (step.codePoint < 0) sink.Put(kReplacement);
    else sink.PutCodePoint(static_cast<std::uint32_t>(step.codePoint));
    i += step.length;
  }
}

class IconvHandle {
public:
  // Naming the byte order keeps iconv from putting a byte order mark before the text.
  explicit IconvHandle(const char* from) : m_cd(iconv_open("UTF-16LE", from)) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(m_cd);
  }
  // The handle owns its descriptor; a copy would close it twice.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

private:
  iconv_t m_cd;
};

bool DecodeIconv(const IconvPage& page, const std::uint8_t* bytes, std::uint32_t n, Sink& sink) {
  IconvHandle cd(page.name);
  if (!cd.Valid()) return false;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = n;
  char buffer[512];
  while (inLeft > 0 && !sink.Overflow()) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd.Get(), &in, &inLeft, &out, &outLeft);
    // errno is read at once, before another call can change it.
    const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    // Units converted before an error are passed on first, so that the default character lands
    // after them.
    for (char* p = buffer; p + 1 < out; p += 2) {
      // The casts stop a signed char from spreading its sign bit: bytes 0xFB 0x30 give 0x30FB.
      sink.Put(static_cast<char16_t>(static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8));
    }
    if (error == EILSEQ || error == EINVAL) {
      // An undefined or cut-off sequence: one default character, then on past its byte.
      sink.Put(page.defaultChar);
      // iconv leaves `in` at the start of the bad sequence. Skipping one byte lets the next be
      // decoded by itself, and the null call returns the descriptor to its initial shift state.
      ++in;
      --inLeft;
      iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    } else if (error != 0 && error != E2BIG) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t GetACP() noexcept { return kAnsiPage; }

bool IsValidCodePage(std::uint32_t codePage) noexcept {
  if (codePage == kCP_UTF8 || FindSingleBytePage(codePage)) return true;
  const IconvPage* page = FindIconvPage(codePage);
  // Being in the table is not enough: the installed iconv must also open the page.
  return page && IconvHandle(page->name).Valid();
}

std::uint32_t MultiByteToWideChar(std::uint32_t codePage, const std::uint8_t* bytes, std::uint32_t n, char16_t* out,
                                  std::uint32_t outCapacity) noexcept {
  // A length of -1 arrives as 0xFFFFFFFF and is refused, not taken to mean zero-terminated text.
  if (n == 0 || !bytes || n > 0x7FFFFFFFu || (outCapacity != 0 && !out)) return 0;
  codePage = Resolve(codePage);
  Sink sink(out, outCapacity);
  if (codePage == kCP_UTF8) {
    DecodeUtf8(bytes, n, sink);
  } else if (const SingleBytePage* single = FindSingleBytePage(codePage)) {
    DecodeSingleByte(*single, bytes, n, sink);
  } else if (const IconvPage* multi = FindIconvPage(codePage)) {
    if (!DecodeIconv(*multi, bytes, n, sink)) return 0;
  } else {
    return 0;
  }
  return sink.Result();
}

}  // namespace ql::platform
