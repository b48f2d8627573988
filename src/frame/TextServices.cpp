// TextServices.cpp - host string lengths, ASCII case and trimming.
#include "frame/TextServices.h"

#include <algorithm>
#include <cstring>

#include "frame/PointerChecks.h"

namespace ql {
namespace {

// Each step of a scan asks for this many bytes at most, so a string at the start of a
// huge mapping does not make the check walk the whole address space.
constexpr std::size_t kScanStep = std::size_t(1) << 20;

// Counts units of type T before the NUL, at most max, checking the memory before
// touching it (units are read bytewise, so an odd host pointer is read as well). -1 when
// unreadable memory comes before the NUL (or max).
template <class T>
std::int64_t CheckedLength(const T* s, std::uint64_t max) noexcept {
  if (!s) return -1;
  auto at = reinterpret_cast<std::uintptr_t>(s);
  std::uintptr_t checkedEnd = at;  // bytes below this address are known readable
  for (std::uint64_t n = 0; n < max; ++n, at += sizeof(T)) {
    if (at > UINTPTR_MAX - sizeof(T)) return -1;
    if (at + sizeof(T) > checkedEnd) {
      const std::size_t want = std::min<std::uintptr_t>(kScanStep, UINTPTR_MAX - checkedEnd);
      const std::size_t readable = ReadableExtent(reinterpret_cast<const void*>(checkedEnd), want);
      checkedEnd += readable;
      if (at + sizeof(T) > checkedEnd) return -1;
    }
    T unit;
    std::memcpy(&unit, reinterpret_cast<const void*>(at), sizeof(T));
    if (unit == 0) return static_cast<std::int64_t>(n);
  }
  return static_cast<std::int64_t>(max);
}

bool IsControlOrSpace(char16_t c) { return c >= 1 && c <= 0x20; }

}  // namespace

std::int64_t WStrLen(const char16_t* s) noexcept { return CheckedLength(s, UINT64_MAX); }

std::int64_t WStrNLen(const char16_t* s, std::uint32_t max) noexcept {
  if (max == 0) return 0;
  return CheckedLength(s, max);
}

std::int64_t StrLen(const char* s) noexcept { return CheckedLength(s, UINT64_MAX); }

bool ToLowerAsciiInPlace(std::u16string& s) noexcept {
  bool changed = false;
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') {
      c = char16_t(c + 32);
      changed = true;
    }
  }
  return changed;
}

bool EqualsNoCaseN(const char16_t* a, const char16_t* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldAsciiUpper(a[i]) != FoldAsciiUpper(b[i])) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) noexcept {
  if (a.size() != b.size()) return false;
  return EqualsNoCaseN(a.c_str(), b.c_str(), a.size());
}

bool IsUnknownAuthor(const std::u16string& name) noexcept {
  static const std::u16string kUnknown = u"UNKNOWN";
  return EqualsNoCase(name, kUnknown);
}

std::uint32_t TrimControlAndSpace(std::u16string& s) {
  std::size_t end = s.size();
  while (end > 0 && IsControlOrSpace(s[end - 1])) --end;
  s.erase(end);
  std::size_t begin = 0;
  while (begin < s.size() && IsControlOrSpace(s[begin])) ++begin;
  s.erase(0, begin);
  return static_cast<std::uint32_t>(s.size());
}

std::uint32_t TrimSpaces(std::u16string& s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == u' ') --end;
  s.erase(end);
  std::size_t begin = 0;
  while (begin < s.size() && s[begin] == u' ') ++begin;
  s.erase(0, begin);
  return static_cast<std::uint32_t>(s.size());
}

}  // namespace ql
