// qmhost.cpp - a small command-line host: loads the filter library through its public
// header, as a word processor would, and calls its exports.
//   qmhost [--lib PATH] info
//   qmhost [--lib PATH] import FILE.docx [-o OUT] [--via file|block|memory] [--fonts] [--outputs]
//                                        [--options WORD]
//   qmhost [--lib PATH] dump STREAM
//   qmhost [--lib PATH] export STREAM -o OUT.docx [--via file|memory]
//   qmhost [--lib PATH] roundtrip [--fonts] [--options WORD] IN.docx -o OUT.docx
//   qmhost [--lib PATH] protect encrypt PASSWORD | protect verify PASSWORD TEXT
// --fonts hands the import a device context, so that it asks the system about its fonts.
// --options ORs WORD (decimal, or hexadecimal after 0x) into the import's option word, so that
// what an option changes, such as content controls kept as fields, can be dumped.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StreamDump.h"
#include "qm34_wpx.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using GetFilterInfoFn = void(QM_CALL*)(void*);

// Holds the loaded library and unloads it when destroyed. Pointers obtained through Symbol, those
// in GlobalMemory included, are valid only as long as this object, so main keeps it until the
// command has returned. Pass it by reference: a copy would unload the same handle twice.
struct Library {
#if defined(_WIN32)
  HMODULE handle = nullptr;
  bool Open(const std::string& path) {
    handle = ::LoadLibraryA(path.c_str());
    return handle != nullptr;
  }
  void* Symbol(const char* name) { return reinterpret_cast<void*>(::GetProcAddress(handle, name)); }
  ~Library() {
    if (handle) ::FreeLibrary(handle);
  }
  // Reads the thread's last error, which later system calls may overwrite, so it should be called
  // straight after a failed Open.
  static std::string Error() { return "LoadLibrary failed with error " + std::to_string(::GetLastError()); }
  static constexpr const char* kName = "qm34_wpx.dll";
#else
  void* handle = nullptr;
  bool Open(const std::string& path) {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing dependency fails
    // here, where main reports it, and not in the middle of a command. RTLD_LOCAL keeps its
    // symbols from serving libraries loaded later.
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
  }
  void* Symbol(const char* name) { return ::dlsym(handle, name); }
  ~Library() {
    if (handle) ::dlclose(handle);
  }
  static std::string Error() {
    const char* e = ::dlerror();
    return e ? e : "dlopen failed";
  }
  static constexpr const char* kName = "qm34_wpx.so";
#endif
};

// Looks for the library beside the program: "build/qmhost" leads to the library in "build". An
// argv0 without a separator gives ".", the current directory. Both kinds of slash are accepted.
std::string DefaultLibraryPath(const char* argv0) {
  std::string dir(argv0);
  const auto slash = dir.find_last_of("/\\");
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "/" + Library::kName;
}

// Reads a little-endian number byte by byte, so the address needs no alignment. The top byte is
// widened to unsigned before its shift, because shifting it as an int could reach the sign bit.
// The bytes 78 56 34 12 give 0x12345678.
std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

int Info(Library& lib) {
  auto fn = reinterpret_cast<GetFilterInfoFn>(lib.Symbol("GetFilterInfo"));
  if (!fn) {
    std::fprintf(stderr, "qmhost: the library has no GetFilterInfo\n");
    return 2;
  }
  unsigned char record[64] = {};
  // The record goes in with the room offered, 64, as its first 32-bit field; one byte is enough
  // because the rest is zero. The same field is read after the call as the size.
  record[0] = sizeof record;
  fn(record);
  std::printf("size            %u\n", U32(record));
  std::printf("format version  %u\n", U32(record + 4));
  std::printf("second version  %u\n", U32(record + 8));
  std::printf("constants       %u %u\n", U32(record + 12), U32(record + 16));
  std::printf("flags           0x%08X\n", U32(record + 20));
  std::printf("constant        %u\n", unsigned(record[24] | record[25] << 8));
  // Success needs both a returned size of 56 and the format version this host was built with. main
  // returns this function's result directly, without its usage check.
  return U32(record) == 56 && U32(record + 4) == QM_HOST_VERSION ? 0 : 1;
}

// Global memory as this platform's host has it: the Windows heap functions, or the ones
// the library exports elsewhere.
struct GlobalMemory {
#if defined(_WIN32)
  // The library is not needed here; the parameter lets callers construct the object the same way
  // on both platforms.
  explicit GlobalMemory(Library&) {}
  bool Ready() const { return true; }
  QM_HGLOBAL Alloc(uint32_t flags, size_t n) { return ::GlobalAlloc(flags, n); }
  void* Lock(QM_HGLOBAL h) { return ::GlobalLock(h); }
  void Unlock(QM_HGLOBAL h) { ::GlobalUnlock(h); }
  size_t Size(QM_HGLOBAL h) { return ::GlobalSize(h); }
  void Free(QM_HGLOBAL h) { ::GlobalFree(h); }
#else
  explicit GlobalMemory(Library& lib)
      : alloc(reinterpret_cast<decltype(alloc)>(lib.Symbol("qm_GlobalAlloc"))),
        lock(reinterpret_cast<decltype(lock)>(lib.Symbol("qm_GlobalLock"))),
        unlock(reinterpret_cast<decltype(unlock)>(lib.Symbol("qm_GlobalUnlock"))),
        size(reinterpret_cast<decltype(size)>(lib.Symbol("qm_GlobalSize"))),
        release(reinterpret_cast<decltype(release)>(lib.Symbol("qm_GlobalFree"))) {}
  // A function the library does not export is a null pointer, and the methods below call without
  // testing. Commands therefore have to check this before the first allocation or lock.
  bool Ready() const { return alloc && lock && unlock && size && release; }
  QM_HGLOBAL Alloc(uint32_t flags, size_t n) { return alloc(flags, n); }
  void* Lock(QM_HGLOBAL h) { return lock(h); }
  void Unlock(QM_HGLOBAL h) { unlock(h); }
  size_t Size(QM_HGLOBAL h) { return size(h); }
  void Free(QM_HGLOBAL h) { release(h); }
  // decltype takes the types from the public header without using the functions, so the program
  // needs no link to them; the addresses come from Symbol.
  decltype(&qm_GlobalAlloc) alloc;
  decltype(&qm_GlobalLock) lock;
  decltype(&qm_GlobalUnlock) unlock;
  decltype(&qm_GlobalSize) size;
  decltype(&qm_GlobalFree) release;
#endif
};

// The window callbacks have no parameter for the memory functions, so they reach them here.
// Import, Export and RoundTrip point it at their local object before they create the window; it
// must not be used after they return.
GlobalMemory* g_memory = nullptr;

#if defined(_WIN32)
constexpr uint32_t kMoveable = GMEM_MOVEABLE;
using HostRect = RECT;
#else
constexpr uint32_t kMoveable = QM_GMEM_MOVEABLE;
using HostRect = QM_Rect;
#endif

// Exit codes: 0 success, 1 the filter failed, 2 usage, 3 the host could not do its part.
constexpr int kUsage = 2, kHostFailure = 3;

// The host's layout model for the measuring message: every paragraph takes whole lines of
// a fixed height, each character a fixed width. Reads the one-block stream it is handed
// with every offset checked against the block.
constexpr uint32_t kMeasureMessage = 0x0514;
constexpr int32_t kCharWidth = 110;   // twips
// A twip is a twentieth of a point, so a line is 13.8 points high.
constexpr int32_t kLineHeight = 276;  // twips

// wParam is the global block with the stream, lParam the rectangle to fill in. The answer is 1
// with rect->bottom set, or 0 with the rectangle left as it was.
intptr_t Measure(uintptr_t wParam, intptr_t lParam) {
  auto* rect = reinterpret_cast<HostRect*>(lParam);
  QM_HGLOBAL block = reinterpret_cast<QM_HGLOBAL>(wParam);
  if (!rect || !block || !g_memory) return 0;
  const size_t size = g_memory->Size(block);
  const auto* p = static_cast<const unsigned char*>(g_memory->Lock(block));
  if (!p) return 0;
  intptr_t answer = 0;
  if (size >= 14) {
    const uint32_t first = U32(p + 4);
    // The offset is compared first so that size - first can't wrap around; then 4 bytes must
    // remain for the block's head.
    if (first <= size && size - first >= 4) {
      const uint32_t head = U32(p + first);
      // The head's low word counts the characters and its high word gives their width: 0x00020005
      // is five 16-bit characters. Any width other than 2 is read as one byte per character.
      const uint32_t n = head & 0xffff, width = (head >> 16) == 2 ? 2 : 1;
      if (n <= (size - first - 4) / width) {
        // rect->right is taken as the available width: 2200 twips hold 20 characters. At least one
        // character per line is assumed, which keeps a narrow, zero or negative width from causing
        // a division by zero or a negative count.
        const int32_t perLine = rect->right > kCharWidth ? rect->right / kCharWidth : 1;
        int32_t lines = 0, inPara = 0;
        for (uint32_t i = 0; i < n; ++i) {
          const unsigned c = width == 2 ? unsigned(p[first + 4 + 2 * i] | p[first + 5 + 2 * i] << 8)
                                        : p[first + 4 + i];
          if (c == 0x0D) {
            // With 20 characters per line, a paragraph of 45 takes 45 / 20 + 1 = 3 lines, and an
            // empty one takes 1.
            lines += inPara / perLine + 1;
            inPara = 0;
          } else {
            ++inPara;
          }
        }
        // Text after the last paragraph end counts as a paragraph of its own. When nothing
        // follows, no further line is added.
        if (inPara) lines += inPara / perLine + 1;
        rect->bottom = rect->top + lines * kLineHeight;
        answer = 1;
      }
    }
  }
  g_memory->Unlock(block);
  return answer;
}

// The text-frame messages: the layout is prepared (0x491), the nested stream taken from the
// 72-byte request (0x659, checked), and the content's need answered (0x774): no width of its
// own, one line per paragraph of the stream's first block. The window is never asked for
// its minimum track size here (0x24 is left to the default answer).
constexpr uint32_t kPrepareMessage = 0x0491, kTakeStreamMessage = 0x0659, kNeedMessage = 0x0774;
// Carries the nested stream from the message that delivers it to the one that asks for its need.
// The host only borrows the bytes and does not free them, so the sender has to keep them until the
// need has been answered.
const unsigned char* g_frameStream = nullptr;

intptr_t TakeStream(intptr_t lParam) {
  const auto* q = reinterpret_cast<const unsigned char*>(lParam);
  // Cleared before the checks, so that a refused request can't leave an earlier stream behind for
  // FrameNeed to measure.
  g_frameStream = nullptr;
  if (!q || (q[34] | q[35] << 8) != 10) return 0;
  // Bytes 2 to 9 must be 0xFF and bytes 10 to 17 zero; any other value refuses the request.
  for (int i = 2; i < 18; ++i)
    if (q[i] != (i < 10 ? 0xFF : 0)) return 0;
  uint64_t address = 0;
  // The address is put together from single bytes because offset 18 is not a multiple of 8.
  for (int i = 0; i < 8; ++i) address |= uint64_t(q[18 + i]) << (8 * i);
  g_frameStream = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(address));
  return g_frameStream ? 1 : 0;
}

intptr_t FrameNeed(intptr_t lParam) {
  auto* need = reinterpret_cast<int32_t*>(lParam);
  const unsigned char* p = g_frameStream;
  // Nothing is answered unless a stream was taken, its word at byte 2 is not zero and its first
  // block starts at 14. With that offset fixed, the block's head is at 14 and its text at 18.
  if (!need || !p || (p[2] | p[3] << 8) == 0 || U32(p + 4) != 14) return 0;
  const uint32_t head = U32(p + 14);
  const uint32_t n = head & 0xffff, width = (head >> 16) == 2 ? 2 : 1;
  int32_t lines = 1;
  for (uint32_t i = 0; i < n; ++i) {
    const unsigned c = width == 2 ? unsigned(p[18 + 2 * i] | p[19 + 2 * i] << 8) : p[18 + i];
    // A paragraph end in the last position opens no new line. For A, 0x0D, B, 0x0D the count goes
    // from 1 to 2 and stays there, giving 2 x 276 = 552 twips; an empty block keeps the initial 1.
    if ((c == 0x0D || c == 0x0A) && i + 1 < n) ++lines;
  }
  need[0] = 0;
  need[1] = lines * kLineHeight;
  return 1;
}

// The prepare message falls through to 0: there is nothing for this host to set up. Both kinds of
// host window send the frame messages here.
intptr_t FrameMessage(uint32_t msg, intptr_t lParam) {
  if (msg == kTakeStreamMessage) return TakeStream(lParam);
  if (msg == kNeedMessage) return FrameNeed(lParam);
  return 0;
}

bool IsFrameMessage(uint32_t msg) { return msg == kPrepareMessage || msg == kTakeStreamMessage || msg == kNeedMessage; }

#if defined(_WIN32)
LRESULT CALLBACK HostWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMeasureMessage) return Measure(wParam, lParam);
  if (IsFrameMessage(msg)) return FrameMessage(msg, lParam);
  // The messages Windows sends while the window is being created pass through here as well;
  // answering them with 0 instead of the default would make CreateWindowExW fail.
  return ::DefWindowProcW(window, msg, wParam, lParam);
}

struct HostWindow {
  HostWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QmHostWindow";
    ::RegisterClassW(&wc);
    // The window is created without WS_VISIBLE and is not shown afterwards. The program runs no
    // message loop: a message sent from the thread that created the window calls HostWindowProc
    // directly. If registration or creation fails, the handle stays null.
    handle = ::CreateWindowExW(0, wc.lpszClassName, L"qmhost", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr, wc.hInstance, nullptr);
  }
  ~HostWindow() {
    if (handle) ::DestroyWindow(handle);
  }
  QM_HWND Handle() const { return handle; }
  HWND handle = nullptr;
};
#else
// Off Windows a table of functions stands in for the window. The lambdas capture nothing, so they
// convert to plain function pointers, and their state is in the globals above. Handle gives out
// the address of a member, so the object must stay where it is and outlive the filter call.
struct HostWindow {
  HostWindow() {
    table.size = sizeof table;
    table.send = [](void*, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
      if (IsFrameMessage(msg)) return FrameMessage(msg, lParam);
      return msg == kMeasureMessage ? Measure(wParam, lParam) : 0;
    };
    table.getWindowRect = [](void*, QM_Rect* r) {
      *r = {0, 0, 800, 600};
      return 1;
    };
    // The window has no frame of its own, so its client area equals its outer rectangle. Moves are
    // accepted and ignored.
    table.getClientRect = table.getWindowRect;
    table.setWindowPos = [](void*, int32_t, int32_t, int32_t, int32_t, uint32_t) { return 1; };
    table.getDpi = [](void*) -> uint32_t { return 96; };
  }
  QM_HWND Handle() { return &table; }
  QM_HostWindow table{};
};
#endif

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The stream buffer iterators deliver raw bytes without skipping white space, and binary mode
  // prevents newline translation. An empty file counts as read; Export tests for that case itself.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes little-endian and byte by byte, because fields of the parameter block need not be
// aligned; the 64-bit slot at 350, for instance, is not on a multiple of 8.
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutU64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

using Text16 = std::basic_string<QM_WCHAR>;

// The argument's UTF-8 as UTF-16.
Text16 Utf16(const char* s) {
  Text16 out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte: five, four or three of them for one, two or three
    // following bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    if (more) c &= 0x3F >> more;
    // Stops at the first byte that is not a continuation byte. The terminating zero is such a
    // byte, so a sequence cut off at the end of the argument does not read past it.
    for (; more && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<QM_WCHAR>(0xD800 + ((c - 0x10000) >> 10));
      // The low ten bits can be taken from c directly, since subtracting 0x10000 would not change
      // them.
      out += static_cast<QM_WCHAR>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<QM_WCHAR>(c);
    }
  }
  return out;
}

// UTF-16 units as UTF-8, for printing.
std::string Utf8(const QM_WCHAR* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = static_cast<uint16_t>(s[i]);
    // A high half is joined with the low half after it, which ++i consumes: D83D DE00 becomes
    // U+1F600. The test of i + 1 keeps the look ahead inside the n units.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && (s[i + 1] & 0xFC00) == 0xDC00)
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(s[++i]) - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Offsets and option bits of the optional outputs in the host parameter block.
constexpr size_t kOptionsAt = 194, kTitleAt = 36, kPropertyStringsAt = 350, kCustomPropertiesAt = 358;
constexpr size_t kProtectionOutAt = 366, kProtectionFlagsAt = 268;
// One bit for each optional output. Import sets them for --outputs, RoundTrip sets all four, and
// in both cases they are combined with the word from --options.
constexpr uint32_t kOptTitle = 0x80, kOptPropertyStrings = 0x2000000, kOptCustomProperties = 0x8000000;
constexpr uint32_t kOptProtection = 0x10000000;

uint64_t U64(const unsigned char* p) { return U32(p) | uint64_t(U32(p + 4)) << 32; }

// Prints the outputs the import handed over, and frees their blocks: the host owns them.
void PrintOutputs(GlobalMemory& memory, const unsigned char* params) {
  const struct {
    const char* name;
    size_t at;
  } slots[] = {{"title", kTitleAt}, {"properties", kPropertyStringsAt}, {"custom", kCustomPropertiesAt},
               {"protection", kProtectionOutAt}};
  for (const auto& slot : slots) {
    QM_HGLOBAL h = reinterpret_cast<QM_HGLOBAL>(static_cast<uintptr_t>(U64(params + slot.at)));
    if (!h) {
      std::printf("%s: none\n", slot.name);
      continue;
    }
    const size_t units = memory.Size(h) / sizeof(QM_WCHAR);
    const auto* text = static_cast<const QM_WCHAR*>(memory.Lock(h));
    std::string shown;
    for (size_t i = 0; i < units; ++i) {
      if (text[i] == 0) {
        // Title and protection are single strings and end at their first zero. The two lists
        // contain zeros between their strings, so they are read to the end of the block: A and B,
        // each ended by a zero, print as A|B|.
        if (slot.at != kPropertyStringsAt && slot.at != kCustomPropertiesAt) break;
        shown += "|";  // the strings of a list, each ended by U+0000
      } else {
        shown += Utf8(text + i, 1);
      }
    }
    memory.Unlock(h);
    memory.Free(h);
    std::printf("%s: %s\n", slot.name, shown.c_str());
  }
  // The protection block has been freed by now. Its slot is merely tested for a value, to tell
  // whether protection came back, and the handle is not used again.
  if (U64(params + kProtectionOutAt)) std::printf("protection flags: 0x%X\n", U32(params + kProtectionFlagsAt));
}

using VerifyFn = int(QM_CALL*)(const QM_WCHAR*, const QM_WCHAR*);
using EncryptFn = QM_HGLOBAL(QM_CALL*)(const QM_WCHAR*);

// protect encrypt PASSWORD: prints the protection text; protect verify PASSWORD TEXT: prints
// whether the password matches, with exit code 0 for a match and 1 otherwise.
int Protect(Library& lib, int argc, char** argv, int i) {
  if (i >= argc) return kUsage;
  const std::string what = argv[i++];
  GlobalMemory memory(lib);
  auto verify = reinterpret_cast<VerifyFn>(lib.Symbol("VerifyPassword"));
  auto encrypt = reinterpret_cast<EncryptFn>(lib.Symbol("EncryptPassword"));
  if (!verify || !encrypt || !memory.Ready()) {
    std::fprintf(stderr, "qmhost: the library lacks the password functions or global memory\n");
    return kHostFailure;
  }
  // The argument count must match exactly. A missing or surplus argument falls through to kUsage,
  // for which main prints the usage text.
  if (what == "encrypt" && i + 1 == argc) {
    const Text16 password = Utf16(argv[i]);
    QM_HGLOBAL h = encrypt(password.c_str());
    if (!h) {
      std::printf("no protection text\n");
      return 1;
    }
    const auto* text = static_cast<const QM_WCHAR*>(memory.Lock(h));
    // The length comes from the terminating zero and not from the block's size, which can be
    // larger than the text.
    size_t n = 0;
    while (text[n]) ++n;
    std::printf("%s\n", Utf8(text, n).c_str());
    memory.Unlock(h);
    memory.Free(h);
    return 0;
  }
  if (what == "verify" && i + 2 == argc) {
    const Text16 password = Utf16(argv[i]), text = Utf16(argv[i + 1]);
    const int match = verify(password.c_str(), text.c_str());
    std::printf("%s\n", match ? "match" : "no match");
    return match ? 0 : 1;
  }
  return kUsage;
}

using ImportFn = uint16_t(QM_CALL*)(QM_HGLOBAL, QM_HANDLE, const void*, uint64_t*, void*, uint64_t);

// An option word: decimal, or hexadecimal after "0x"; nothing else, and no more than 32 bits.
bool ParseOptionWord(const char* text, uint32_t* word) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  // Refuses an empty argument and a bare "0x". A leading zero does not mean octal: "010" is 10. A
  // sign is refused as a character that is not a digit.
  if (*digits == '\0') return false;
  uint64_t v = 0;
  for (const char* p = digits; *p; ++p) {
    const char c = *p;
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checked after each digit, so v is below 2^32 before the next multiplication and the 64-bit
    // sum can't overflow. The caller's word is written only once the whole text has been accepted.
    if (v > 0xFFFFFFFFu) return false;
  }
  *word = static_cast<uint32_t>(v);
  return true;
}

int Import(Library& lib, int argc, char** argv, int i) {
  if (i >= argc) return kUsage;
  const std::string input = argv[i++];
  std::string output, via = "file";
  bool fonts = false, outputs = false;
  uint32_t options = 0;
  for (; i < argc; ++i) {
    // The two options without a value are tested first, so that either may come last. After the
    // check for a following argument, the other branches can take argv[++i]; an unknown option
    // ends in the last branch, whose first test fails before anything is consumed.
    if (std::strcmp(argv[i], "--fonts") == 0) fonts = true;
    else if (std::strcmp(argv[i], "--outputs") == 0) outputs = true;
    else if (i + 1 >= argc) return kUsage;
    else if (std::strcmp(argv[i], "-o") == 0) output = argv[++i];
    else if (std::strcmp(argv[i], "--via") == 0) via = argv[++i];
    else if (std::strcmp(argv[i], "--options") != 0 || !ParseOptionWord(argv[++i], &options)) return kUsage;
  }
  if (i != argc || (via != "file" && via != "block" && via != "memory")) return kUsage;
  auto import = reinterpret_cast<ImportFn>(lib.Symbol("QM_Import"));
  GlobalMemory memory(lib);
  if (!import || !memory.Ready()) {
    std::fprintf(stderr, "qmhost: the library lacks QM_Import or global memory\n");
    return kHostFailure;
  }
  // Set before the window is handed to the filter, because a measuring message may arrive during
  // the import and Measure answers 0 without it.
  g_memory = &memory;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(input, bytes)) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", input.c_str());
    return kHostFailure;
  }

  HostWindow window;
  std::vector<unsigned char> params(512, 0);
  PutU64(&params[260], reinterpret_cast<uintptr_t>(window.Handle()));
#if defined(_WIN32)
  HDC dc = fonts ? ::GetDC(nullptr) : nullptr;
  PutU64(&params[238], reinterpret_cast<uintptr_t>(dc));
#else
  // Off Windows the filter only looks whether a context is given.
  PutU64(&params[238], fonts ? 1 : 0);
#endif
  // The output bits are added to the word from --options and leave its other bits alone.
  if (outputs) options |= kOptTitle | kOptPropertyStrings | kOptCustomProperties | kOptProtection;
  PutU32(&params[kOptionsAt], options);

  QM_HGLOBAL block = nullptr;
  QM_HANDLE file = QM_INVALID_HANDLE_VALUE;
  const void* memoryBytes = nullptr;
  // The filter has three ways to take its input, and one is filled in per run; the other two
  // arguments keep their null or invalid value.
  if (via == "block") {
    block = memory.Alloc(kMoveable, bytes.size());
    if (!block) return kHostFailure;
    std::memcpy(memory.Lock(block), bytes.data(), bytes.size());
    memory.Unlock(block);
  } else if (via == "memory") {
    memoryBytes = bytes.data();
    PutU32(&params[234], static_cast<uint32_t>(bytes.size()));  // the bytes end where the file does
  } else {
#if defined(_WIN32)
    file = ::CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    file = reinterpret_cast<QM_HANDLE>(static_cast<intptr_t>(::open(input.c_str(), O_RDONLY | O_CLOEXEC)));
#endif
  }

  // Goes in holding the host version and, after a successful import, comes back holding the handle
  // of the stream block.
  uint64_t slot = QM_HOST_VERSION;
  const uint16_t code = import(block, file, memoryBytes, &slot, params.data(), 0);
#if defined(_WIN32)
  if (dc) ::ReleaseDC(nullptr, dc);
#endif
  if (block) memory.Free(block);
  if (via == "file") {
#if defined(_WIN32)
    ::CloseHandle(file);
#else
    ::close(static_cast<int>(reinterpret_cast<intptr_t>(file)));
#endif
  }
  std::printf("result %u\n", code);
  // The output slots are read only after a zero result, and PrintOutputs frees their blocks. The
  // stream in slot is separate and is freed further down.
  if (outputs && code == 0) PrintOutputs(memory, params.data());
  QM_HGLOBAL stream = reinterpret_cast<QM_HGLOBAL>(static_cast<uintptr_t>(slot));
  // A zero result without a stream is not treated as an error: the exit code is 0 and nothing is
  // written.
  if (code != 0 || !stream) return code ? 1 : 0;
  const size_t size = memory.Size(stream);
  std::printf("stream %zu bytes\n", size);
  int rc = 0;
  if (!output.empty()) {
    std::ofstream out(output, std::ios::binary);
    out.write(static_cast<const char*>(memory.Lock(stream)), static_cast<std::streamsize>(size));
    memory.Unlock(stream);
    if (!out) {
      std::fprintf(stderr, "qmhost: cannot write %s\n", output.c_str());
      rc = kHostFailure;
    }
  }
  memory.Free(stream);
  return rc;
}

using ExportFn = uint16_t(QM_CALL*)(QM_HGLOBAL, QM_HANDLE, QM_HGLOBAL*, void*, uint32_t*);

// Exports the stream block with the parameter block to output, written by the filter into
// the file (via "file") or handed back in a block the host writes out (via "memory").
int ExportStream(Library& lib, GlobalMemory& memory, QM_HGLOBAL stream, std::vector<unsigned char>& params,
                 const std::string& output, const std::string& via) {
  auto exportFn = reinterpret_cast<ExportFn>(lib.Symbol("QM_Export"));
  if (!exportFn) {
    std::fprintf(stderr, "qmhost: the library lacks QM_Export\n");
    return kHostFailure;
  }
  // Filled in by the export with the package's size, whichever way the package is delivered.
  uint32_t size = 0;
  uint16_t code = 0;
  if (via == "file") {
#if defined(_WIN32)
    QM_HANDLE file = ::CreateFileA(output.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed open becomes a null handle, as on the other platform, so that the one test below
    // serves both.
    if (file == INVALID_HANDLE_VALUE) file = nullptr;
#else
    const int fd = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QM_HANDLE file = fd > 0 ? reinterpret_cast<QM_HANDLE>(static_cast<intptr_t>(fd)) : nullptr;
#endif
    if (!file) {
      std::fprintf(stderr, "qmhost: cannot write %s\n", output.c_str());
      return kHostFailure;
    }
    code = exportFn(stream, file, nullptr, params.data(), &size);
#if defined(_WIN32)
    ::CloseHandle(file);
#else
    ::close(fd);
#endif
  } else {
    // With an invalid file handle and this slot, the filter hands the package back as a global
    // block, which the host then owns and frees.
    QM_HGLOBAL package = nullptr;
    code = exportFn(stream, QM_INVALID_HANDLE_VALUE, &package, params.data(), &size);
    if (code == 0 && package) {
      std::ofstream out(output, std::ios::binary);
      // Writes the size reported by the export and not the block's own size, since an allocation
      // can be larger than what was asked for.
      out.write(static_cast<const char*>(memory.Lock(package)), static_cast<std::streamsize>(size));
      memory.Unlock(package);
      memory.Free(package);
      if (!out) {
        std::fprintf(stderr, "qmhost: cannot write %s\n", output.c_str());
        return kHostFailure;
      }
    }
  }
  std::printf("export result %u\n", code);
  if (code != 0) return 1;
  std::printf("package %u bytes\n", size);
  return 0;
}

int Export(Library& lib, int argc, char** argv, int i) {
  if (i >= argc) return kUsage;
  const std::string input = argv[i++];
  std::string output, via = "file";
  // Options are taken in pairs. A single argument left over stops the loop with i short of argc,
  // which the check below turns into a usage error.
  for (; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-o") == 0) output = argv[i + 1];
    else if (std::strcmp(argv[i], "--via") == 0) via = argv[i + 1];
    else return kUsage;
  }
  if (i != argc || output.empty() || (via != "file" && via != "memory")) return kUsage;
  GlobalMemory memory(lib);
  if (!memory.Ready()) return kHostFailure;
  g_memory = &memory;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(input, bytes) || bytes.empty()) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", input.c_str());
    return kHostFailure;
  }
  // QM_Export takes the stream as a global handle, so the file's bytes are copied into a block.
  // ExportStream does not free it, so the caller does so whatever the result.
  QM_HGLOBAL stream = memory.Alloc(kMoveable, bytes.size());
  if (!stream) return kHostFailure;
  std::memcpy(memory.Lock(stream), bytes.data(), bytes.size());
  memory.Unlock(stream);
  HostWindow window;
  std::vector<unsigned char> params(512, 0);
  PutU64(&params[260], reinterpret_cast<uintptr_t>(window.Handle()));
  const int rc = ExportStream(lib, memory, stream, params, output, via);
  memory.Free(stream);
  return rc;
}

// Imports a package and exports the stream again, one parameter block serving both calls
// as it would in a host: what the import writes back into it (title, property strings,
// custom properties, protection text and flags), the export reads. --fonts hands both calls
// a device context.
int RoundTrip(Library& lib, int argc, char** argv, int i) {
  bool fonts = false;
  uint32_t options = 0;  // import options beside the outputs, as for import --options
  // Stops at the first argument that does not start with two dashes, which must be the input file.
  // Exactly three arguments have to remain: the input, "-o" and the output.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--fonts") == 0) fonts = true;
    else if (std::strcmp(argv[i], "--options") != 0 || i + 1 >= argc || !ParseOptionWord(argv[++i], &options)) return kUsage;
  }
  if (i + 3 != argc || std::strcmp(argv[i + 1], "-o") != 0) return kUsage;
  const std::string input = argv[i], output = argv[i + 2];
  auto import = reinterpret_cast<ImportFn>(lib.Symbol("QM_Import"));
  GlobalMemory memory(lib);
  if (!import || !memory.Ready()) return kHostFailure;
  g_memory = &memory;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(input, bytes)) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", input.c_str());
    return kHostFailure;
  }
  HostWindow window;
  std::vector<unsigned char> params(512, 0);
  PutU64(&params[260], reinterpret_cast<uintptr_t>(window.Handle()));
  PutU32(&params[234], static_cast<uint32_t>(bytes.size()));
  PutU64(&params[238], fonts ? 1 : 0);
  PutU32(&params[kOptionsAt], options | kOptTitle | kOptPropertyStrings | kOptCustomProperties | kOptProtection);
  uint64_t slot = QM_HOST_VERSION;
  // The package is passed as bytes in memory, with its size at 234 as in Import's "memory" way.
  // Neither a block nor a file is given.
  const uint16_t code = import(nullptr, QM_INVALID_HANDLE_VALUE, bytes.data(), &slot, params.data(), 0);
  std::printf("import result %u\n", code);
  QM_HGLOBAL stream = reinterpret_cast<QM_HGLOBAL>(static_cast<uintptr_t>(slot));
  if (code != 0 || !stream) return 1;
  // The protection text goes to the export as a pointer to its characters.
  QM_HGLOBAL protection = reinterpret_cast<QM_HGLOBAL>(static_cast<uintptr_t>(U64(&params[kProtectionOutAt])));
  // The block stays locked until the export has returned, because the parameter block now holds a
  // direct pointer into it.
  if (protection) PutU64(&params[272], reinterpret_cast<uintptr_t>(memory.Lock(protection)));
  const int rc = ExportStream(lib, memory, stream, params, output, "file");
  memory.Free(stream);
  if (protection) {
    memory.Unlock(protection);
    memory.Free(protection);
  }
  // These blocks are freed after the export, which reads them through the same parameter block.
  // The protection block is left out of the list because it has just been freed above.
  for (size_t at : {kTitleAt, kPropertyStringsAt, kCustomPropertiesAt})
    if (QM_HGLOBAL h = reinterpret_cast<QM_HGLOBAL>(static_cast<uintptr_t>(U64(&params[at])))) memory.Free(h);
  return rc;
}

int Dump(int argc, char** argv, int i) {
  if (i + 1 != argc) return kUsage;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(argv[i], bytes)) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", argv[i]);
    return kHostFailure;
  }
  // The stream is read by the readers linked into this program and not through the loaded library,
  // so no Library is passed in. The dump and the message about a failure both go to standard
  // output.
  const uint32_t code = qmhost::DumpStream(bytes, stdout);
  if (code != 0) std::printf("the stream does not read back: code %u\n", code);
  return code ? 1 : 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qmhost [--lib PATH] info\n"
               "       qmhost [--lib PATH] import FILE.docx [-o OUT] [--via file|block|memory] [--fonts] [--outputs]\n"
               "                                      [--options WORD]\n"
               "       qmhost [--lib PATH] dump STREAM\n"
               "       qmhost [--lib PATH] export STREAM -o OUT.docx [--via file|memory]\n"
               "       qmhost [--lib PATH] roundtrip [--fonts] [--options WORD] IN.docx -o OUT.docx\n"
               "       qmhost [--lib PATH] protect encrypt PASSWORD\n"
               "       qmhost [--lib PATH] protect verify PASSWORD TEXT\n");
  // The same value as kUsage, so a bad command line ends with exit code 2 whether main or a
  // command noticed it.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string libPath = DefaultLibraryPath(argv[0]);
  int i = 1;
  // Accepted only as the first argument and only with a value after it. Later positions belong to
  // the command's own options.
  if (i + 1 < argc && std::strcmp(argv[i], "--lib") == 0) {
    libPath = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return Usage();
  Library lib;
  // The library is loaded before the command is looked at, so even dump needs one that loads.
  if (!lib.Open(libPath)) {
    std::fprintf(stderr, "qmhost: cannot load %s: %s\n", libPath.c_str(), Library::Error().c_str());
    return 2;
  }
  const std::string command = argv[i];
  if (command == "info") return Info(lib);
  if (command == "dump") {
    const int rc = Dump(argc, argv, i + 1);
    // Commands report bad arguments by returning kUsage, and the text is printed here. A command
    // must keep that value for this purpose, or its failure would show the usage as well.
    return rc == kUsage ? Usage() : rc;
  }
  if (command == "export") {
    const int rc = Export(lib, argc, argv, i + 1);
    return rc == kUsage ? Usage() : rc;
  }
  if (command == "roundtrip") {
    const int rc = RoundTrip(lib, argc, argv, i + 1);
    return rc == kUsage ? Usage() : rc;
  }
  if (command == "import") {
    const int rc = Import(lib, argc, argv, i + 1);
    return rc == kUsage ? Usage() : rc;
  }
  if (command == "protect") {
    const int rc = Protect(lib, argc, argv, i + 1);
    return rc == kUsage ? Usage() : rc;
  }
  return Usage();
}
