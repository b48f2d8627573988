// Uri.cpp - splitting, normalising and resolving paths and URIs.
#include "frame/Uri.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "frame/NumberParsing.h"
#include "frame/TextServices.h"
#include "platform/Utf8.h"

namespace ql {
namespace {

constexpr std::size_t npos = std::u16string::npos;

// Sorted; the index is UriParts::schemeIndex.
constexpr std::u16string_view kSchemes[] = {u"file", u"http", u"https"};
constexpr std::uint32_t kFileScheme = 0;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::uint32_t U32(std::size_t n) { return static_cast<std::uint32_t>(n); }

// The path ends at the first "#"; what follows it is the fragment.
void LocateFragment(const std::u16string& text, UriParts& p) {
  // Offsets go stale with each edit of the text, so callers run this again after inserting or
  // erasing. "a/b#c" gives pathEnd 3, fragmentStart 4 and fragmentLength 1; a start of 0 can only
  // mean that there is no fragment.
  const std::size_t hash = text.find(u'#');
  p.length = U32(text.size());
  if (hash == npos) {
    p.pathEnd = U32(text.size());
    p.fragmentStart = p.fragmentLength = 0;
  } else {
    p.pathEnd = U32(hash);
    p.fragmentStart = U32(hash + 1);
    p.fragmentLength = U32(text.size() - hash - 1);
  }
}

void ForwardSlashes(std::u16string& text, std::size_t end) {
  // Stops at end, so backslashes after the path, as in a fragment, are kept.
  std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(end, text.size())), u'\\', u'/');
}

// The position of the ":" that ends a scheme at the start of the text, or npos.
std::size_t SchemeEnd(const std::u16string& text) {
  if (text.empty() || !IsLetter(text[0])) return npos;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u':') return i;
    if (!IsLetter(c) && !IsDigit(c) && c != u'+' && c != u'-' && c != u'.') return npos;
  }
  return npos;
}

std::uint32_t SchemeIndex(const std::u16string& text, std::size_t length) {
  // "https" is the longest known scheme. The limit also keeps the copy within folded.
  if (length > 5) return 0xFFFFFFFFu;
  char16_t folded[5];
  for (std::size_t i = 0; i < length; ++i) folded[i] = FoldAsciiLower(text[i]);
  const std::u16string_view key(folded, length);
  const auto* hit = std::lower_bound(std::begin(kSchemes), std::end(kSchemes), key);
  return hit != std::end(kSchemes) && *hit == key ? U32(hit - std::begin(kSchemes)) : 0xFFFFFFFFu;
}

// After "file:": "localhost" goes (once), then exactly three slashes before a drive
// letter and five (the file URI form of a UNC path) before anything else.
void NormaliseFileSlashes(std::u16string& text, std::size_t at) {
  bool localhostGone = false;
  for (;;) {
    std::size_t j = at;
    while (j < text.size() && IsSeparator(text[j])) ++j;
    std::size_t k = j;
    while (k < text.size() && IsLetter(text[k])) ++k;
    if (!localhostGone && k - j == 9) {
      char16_t folded[9];
      for (std::size_t i = 0; i < 9; ++i) folded[i] = FoldAsciiLower(text[j + i]);
      if (std::u16string_view(folded, 9) == u"localhost") {
        // A ":" or "|" directly after the host name is erased along with it.
        const bool mark = k < text.size() && (text[k] == u':' || text[k] == u'|');
        text.erase(j, 9 + (mark ? 1 : 0));
        localhostGone = true;
        continue;
      }
    }
    const bool drive = k - j == 1 && k < text.size() && (text[k] == u':' || text[k] == u'|');
    // Replaces the whole run of separators, which may be empty or contain backslashes.
    text.replace(at, j - at, drive ? 3 : 5, u'/');
    return;
  }
}

// Authority, path, query, and the file-URI path forms (kinds 3 and 4).
void SplitHierarchy(std::u16string& text, UriParts& p, std::size_t start, bool file) {
  std::size_t end = p.pathEnd;
  std::size_t pathBegin = start;
  if (end >= start + 2 && text[start] == u'/' && text[start + 1] == u'/') {
    p.authority = U32(start + 1);
    std::size_t e = start + 2;
    while (e < end && text[e] != u'/' && text[e] != u'?') ++e;
    p.authorityLength = U32(e - start - 2);
    if (e < end && text[e] == u'/') p.pathStart = U32(e + 1);
    pathBegin = e;
  } else if (start < end && text[start] == u'/') {
    p.pathStart = U32(start + 1);
  }

  // Relies on the slash runs set by NormaliseFileSlashes. After three slashes pathStart is at the
  // drive letter (form 1); after five it is at the two slashes before the server (form 2).
  if (file && p.pathStart) {
    const std::size_t s = p.pathStart;
    if (end >= s + 2 && text[s] == u'/' && text[s + 1] == u'/') {
      p.fileForm = 2;
    } else if (end >= s + 2 && IsLetter(text[s]) && (text[s + 1] == u':' || text[s + 1] == u'|')) {
      text[s + 1] = u':';
      p.fileForm = 1;
      // A drive needs a separator after its colon, so "c:x" becomes "c:\x". The insertion shifts
      // what follows, hence the new LocateFragment; the backslash itself is turned round with the
      // others below.
      if (s + 2 == text.size()) text.push_back(u'\\');
      else if (!IsSeparator(text[s + 2])) text.insert(s + 2, 1, u'\\');
      LocateFragment(text, p);
      end = p.pathEnd;
    }
    ForwardSlashes(text, end);
  }

  const std::size_t q = text.find(u'?', pathBegin);
  // A "?" behind the "#" belongs to the fragment and starts no query.
  if (q != npos && q < end) {
    // A "?" with nothing after it is dropped rather than recorded as an empty query.
    if (q + 1 == text.size()) {
      text.pop_back();
      LocateFragment(text, p);
      end = p.pathEnd;
    } else {
      p.queryStart = U32(q + 1);
      p.queryLength = U32(end - q - 1);
      // From here on the path ends before the "?".
      p.pathEnd = U32(q);
      end = q;
    }
  }
  p.pathLength = U32(end - (p.pathStart ? p.pathStart : pathBegin));

  if (!file && p.authority) {
    const std::size_t a = p.authority + 1, e = a + p.authorityLength;
    std::size_t host = a;
    for (std::size_t i = a; i < e; ++i) {
      // The last "@" wins, so an earlier one is part of the user info.
      if (text[i] == u'@') host = i + 1;
    }
    if (host != a) p.userinfoEnd = U32(host);
    std::size_t from = host;
    for (std::size_t i = host; i < e; ++i) {
      if (text[i] == u']') from = i + 1;  // a colon inside an IPv6 literal is not the port's
    }
    std::size_t colon = npos;
    for (std::size_t i = from; i < e; ++i) {
      if (text[i] == u':') colon = i;
    }
    if (colon != npos) {
      p.portLength = U32(e - colon);
      std::uint32_t port = 0;
      for (std::size_t i = colon + 1; i < e && IsDigit(text[i]); ++i) {
        // Saturates and then stays there, so a long run of digits cannot wrap round to a plausible
        // port.
        port = port > (0xFFFFFFFFu - 9) / 10 ? 0xFFFFFFFFu : port * 10 + (text[i] - u'0');
      }
      p.port = port;
    }
  }
}

// A base names a directory: its path ends with "/", by adding one or by dropping the
// last segment. A base that is only an authority gets the root path.
void MakeDirectory(std::u16string& text, UriParts& p, bool keepLastSegment) {
  if (!p.pathStart) {
    if (!p.authority) return;
    // Appending is enough because the caller has already cut off query and fragment, so the text
    // ends with the authority.
    text.push_back(u'/');
    p.pathStart = U32(text.size());
  } else {
    const std::size_t end = p.pathEnd;
    if (text[end - 1] != u'/') {
      if (keepLastSegment) {
        text.insert(end, 1, u'/');
      } else {
        const std::size_t slash = text.rfind(u'/', end - 1);
        text.erase(slash + 1, end - slash - 1);
      }
    }
  }
  LocateFragment(text, p);
  p.pathLength = p.pathEnd - p.pathStart;
}

void ScanFlags(const std::u16string& text, UriParts& p) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Takes in the space as well as the control characters.
    if (c < 0x21) p.flags |= kUriFlagControl;
    if (c >= 0x7F) p.flags |= kUriFlagNonAscii;
    if (c == u'%') {
      // A "%" needs two hexadecimal digits after it. One text can set both flags: "a%20b%2" has a
      // good escape and a cut-off one.
      if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
        p.flags |= kUriFlagEscape;
      } else {
        p.flags |= kUriFlagBadEscape;
      }
    }
  }
}

std::u16string Merge(const std::u16string& ref, const UriParts& rp, const std::u16string& base, const UriParts& bp) {
  std::u16string out;
  if (bp.schemePresent) out.append(base, 0, bp.schemeLength + 1);
  if (rp.authority) {
    out += u"//";
    out.append(ref, rp.authority + 1, rp.authorityLength);
  } else if (bp.authority) {
    out += u"//";
    out.append(base, bp.authority + 1, bp.authorityLength);
  }
  std::size_t refPath = 0;
  // Steps back one to include the slash that pathStart skips. Without a path the start is the end
  // of the authority, or 0.
  if (rp.pathStart) refPath = rp.pathStart - 1;
  else if (rp.authority) refPath = rp.authority + 1 + rp.authorityLength;
  const std::u16string_view path(ref.data() + refPath, rp.pathEnd - refPath);
  std::u16string merged;
  // A reference with an authority or a rooted path replaces the base's path. Otherwise it is
  // appended to that path as it stands, which therefore has to end in "/" already.
  if (rp.authority || (!path.empty() && path[0] == u'/')) {
    merged = path;
  } else {
    merged = u"/";
    if (bp.pathStart) merged.append(base, bp.pathStart, bp.pathEnd - bp.pathStart);
    merged += path;
  }
  RemoveDotSegments(merged);
  out += merged;
  if (rp.queryStart) {
    out += u'?';
    out.append(ref, rp.queryStart, rp.queryLength);
  }
  if (rp.fragmentStart) {
    out += u'#';
    out.append(ref, rp.fragmentStart, rp.fragmentLength);
  }
  return out;
}

std::u16string MoveInto(const std::u16string& ref, const UriParts& rp, const std::u16string& dir, const UriParts& dp) {
  if (!rp.pathStart || rp.pathLength == 0 || ref[rp.pathEnd - 1] == u'/') return dir;
  const std::size_t slash = ref.rfind(u'/', rp.pathEnd - 1);
  std::u16string out(dir, 0, dp.pathEnd);
  out.append(ref, slash + 1, npos);
  return out;
}

// The code point of a UTF-8 sequence of escaped bytes that starts at bytes[i], or -1 when
// none does; `used` gets its length.
std::int32_t DecodeUtf8(const std::uint8_t* bytes, std::size_t n, std::size_t i, std::size_t& used) {
  if (bytes[i] < 0x80) return -1;
  const Utf8Step step = DecodeUtf8Step(bytes, n, i);
  used = step.length;
  return step.codePoint;
}

}  // namespace

// Edits the text in place and fills the parts with offsets into the edited text, so the two belong
// together. The forms are tried in the order drive path, UNC path, scheme, relative.
void ParseUriOrPath(std::u16string& text, UriParts* parts, const std::uint32_t* flags) {
  const std::uint32_t in = flags ? *flags : 0;
  const bool baseMode = (in & kUriBaseMode) != 0;
  UriParts p;
  p.length = p.pathEnd = U32(text.size());
  if (text.empty()) {
    *parts = p;
    return;
  }
  if (in & kUriDropQuery) p.flags |= kUriFlagFragmentApart;
  // Drops a "#" that has no fragment behind it.
  if (text.find(u'#') == text.size() - 1) text.pop_back();
  LocateFragment(text, p);

  bool classified = true;
  const std::size_t n = text.size();
  // Has to come before the scheme test, which would take "c:" for a one-letter scheme. A "?" in a
  // drive path is not split off as a query.
  if (n >= 2 && IsLetter(text[0]) && text[1] == u':') {
    p.kind = kUriKindDrive;
    p.schemePresent = 1;
    p.schemeLength = 1;
    // "c:" becomes "c:\" and "c:x" becomes "c:\x", so the path can start at offset 3 in each case.
    if (n == 2) text.push_back(u'\\');
    else if (!IsSeparator(text[2])) text.insert(2, 1, u'\\');
    LocateFragment(text, p);
    p.pathStart = 3;
    p.pathLength = p.pathEnd - 3;
    ForwardSlashes(text, p.pathEnd);
  } else if (n >= 2 && text[0] == u'\\' && text[1] == u'\\') {
    if (n < 3 || text[2] == u'\\' || text[2] == u'?') {
      classified = false;
    } else {
      p.kind = kUriKindUnc;
      // Follows the convention of SplitHierarchy, with the server name at authority + 1.
      // "\\srv\share" gives authorityLength 3 and pathStart 6.
      p.authority = 1;
      // Looks for a backslash, so it must run before ForwardSlashes.
      const std::size_t s = text.find(u'\\', 2);
      if (s != npos && s < p.pathEnd) {
        p.authorityLength = U32(s - 2);
        p.pathStart = U32(s + 1);
        p.pathLength = p.pathEnd - p.pathStart;
      } else {
        p.authorityLength = p.pathEnd - 2;
      }
      ForwardSlashes(text, p.pathEnd);
    }
  } else {
    const std::size_t colon = SchemeEnd(text);
    bool file = false;
    if (colon != npos) {
      p.kind = kUriKindScheme;
      p.schemePresent = 1;
      p.schemeLength = U32(colon);
      p.schemeIndex = SchemeIndex(text, colon);
      file = p.schemeIndex == kFileScheme;
      if (file) {
        p.flags |= kUriFlagFile;
        NormaliseFileSlashes(text, colon + 1);
        LocateFragment(text, p);
      } else if (!baseMode && (colon + 1 == text.size() || text[colon + 1] != u'/')) {
        // Marks forms such as "mailto:x", which have no hierarchy; ResolveUri does not move them
        // into the directory.
        p.flags |= kUriFlagOpaque;
      }
    } else if (baseMode) {
      // A text without a scheme cannot serve as a base, since it would itself need one.
      classified = false;
    } else {
      p.kind = kUriKindRelative;
      ForwardSlashes(text, p.pathEnd);
    }
    if (classified) SplitHierarchy(text, p, colon == npos ? 0 : colon + 1, file);
  }

  if (classified) {
    // Cuts off query and fragment before MakeDirectory, which may append to the end of the text.
    // Their offsets are cleared because they would point past it.
    if ((in & (kUriBaseMode | kUriKeepLastSegment | kUriDropQuery)) && p.pathEnd < text.size()) {
      text.resize(p.pathEnd);
      p.queryStart = p.queryLength = p.fragmentStart = p.fragmentLength = 0;
    }
    if (baseMode) MakeDirectory(text, p, (in & kUriKeepLastSegment) != 0);
  }
  p.length = U32(text.size());
  // Runs last, so the flags describe the text as the caller gets it.
  ScanFlags(text, p);
  *parts = p;
}

// A relative reference is merged with the base; any other that is not opaque is moved into the
// directory, if there is one. The result then loses its file prefix and gets backslashes where it
// is a local or UNC path. Returns the new length, or 0 with the reference cleared when it has no
// usable form.
std::uint32_t ResolveUri(std::u16string& reference, const std::u16string& base, const UriParts& baseParts,
                         const std::u16string& directory, const UriParts& directoryParts, const std::uint32_t* flags) {
  const std::uint32_t in = flags ? *flags : 0;
  UriParts rp;
  ParseUriOrPath(reference, &rp, flags);
  if (reference.empty() || rp.kind == kUriKindNone) {
    reference.clear();
    return 0;
  }
  bool keptRelative = false;
  std::uint32_t kind = rp.kind;  // what the result is: it decides the last steps
  if (rp.kind == kUriKindRelative) {
    if (baseParts.kind == kUriKindNone) {
      // With no base the reference stays relative and is treated as a file path by the last step.
      keptRelative = true;
    } else {
      reference = Merge(reference, rp, base, baseParts);
      kind = baseParts.kind;
    }
  } else if (!(rp.flags & kUriFlagOpaque) && directoryParts.kind != kUriKindNone) {
    reference = MoveInto(reference, rp, directory, directoryParts);
    kind = directoryParts.kind;
  }

  std::u16string probe;
  UriParts res;
  if (kind == kUriKindScheme) {
    // Parsing may edit its text, so a copy is parsed to learn the form of the result.
    probe = reference;
    ParseUriOrPath(probe, &res, nullptr);
    if ((res.flags & kUriFlagFile) && (res.fileForm == 1 || res.fileForm == 2)) {
      reference.erase(0, std::min<std::size_t>(8, reference.size()));  // "file:///"
      PercentDecode(reference);
      kind = res.fileForm;
    }
  }
  if (in & kUriDecode) {
    probe = reference;
    ParseUriOrPath(probe, &res, nullptr);
    if (res.flags & kUriFlagEscape) PercentDecode(reference);
  }
  if (kind == kUriKindDrive || kind == kUriKindUnc || keptRelative) {
    std::replace(reference.begin(), reference.end(), u'/', u'\\');
  }
  return U32(reference.size());
}

// Decodes escapes to UTF-16, joining runs that form UTF-8 sequences. A "%" without two hexadecimal
// digits stays as text.
void PercentDecode(std::u16string& text) {
  const std::size_t n = text.size();
  auto escapeAt = [&](std::size_t j, std::uint8_t& b) {
    if (j >= n || n - j < 3 || text[j] != u'%') return false;
    const int high = HexDigitValue(text[j + 1]), low = HexDigitValue(text[j + 2]);
    if (high < 0 || low < 0) return false;
    b = static_cast<std::uint8_t>(high << 4 | low);
    return true;
  };
  // Written in place: every escape read is at or after the write position, and all the
  // escapes of a sequence are read before its units are written.
  std::size_t w = 0, i = 0;
  while (i < n) {
    std::uint8_t b;
    if (!escapeAt(i, b)) {
      text[w++] = text[i++];
      continue;
    }
    // Bytes from 0x80 up may start a sequence, so up to four adjacent escapes are gathered before
    // decoding.
    if (b >= 0x80) {
      std::uint8_t seq[4] = {b};
      std::size_t k = 1;
      while (k < 4 && escapeAt(i + 3 * k, seq[k])) ++k;
      std::size_t used = 0;
      const std::int32_t cp = DecodeUtf8(seq, k, 0, used);
      if (cp >= 0) {
        // Beyond U+FFFF a surrogate pair is needed: "%F0%9F%98%80" is U+1F600 and gives D83D DE00.
        if (cp > 0xFFFF) {
          text[w++] = static_cast<char16_t>(((cp - 0x10000) >> 10) + 0xD800);
          text[w++] = static_cast<char16_t>((cp & 0x3FF) + 0xDC00);
        } else {
          text[w++] = static_cast<char16_t>(cp);
        }
        // Skips only the escapes the sequence used; others that were gathered are read again in
        // the next round.
        i += 3 * used;
        continue;
      }
    }
    // ASCII bytes, and bytes that start no valid sequence, become the unit of the same value.
    text[w++] = b;
    i += 3;
  }
  text.resize(w);
}

void RemoveDotSegments(std::u16string& path) {
  // "/./" becomes "/" (runs collapse), and a final "/." loses its ".".
  std::size_t w = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] == u'/' && path.size() - i >= 3 && path[i + 1] == u'.' && path[i + 2] == u'/') {
      // Moves on to the second slash without writing anything, so that it can start the next "/./"
      // of a run.
      i += 2;
      continue;
    }
    path[w++] = path[i++];
  }
  path.resize(w);
  if (path.size() >= 2 && path[path.size() - 2] == u'/' && path.back() == u'.') path.pop_back();

  // "segment/../" goes with the "/" before the segment kept; a ".." segment stays, and
  // a "/../" with no "/" before its segment ends the pass. Done in one pass over the
  // segments, which gives what repeated searches from the start would give.
  std::vector<std::u16string_view> kept;  // kept[0] is the text before the first "/"
  // The views in kept point into this copy, because path is cleared and rebuilt from them.
  const std::u16string source = path;
  const std::u16string_view all(source);
  std::size_t start = 0;
  bool stopped = false;
  for (;;) {
    const std::size_t slash = all.find(u'/', start);
    const std::u16string_view segment = all.substr(start, slash == npos ? npos : slash - start);
    const bool followedBySlash = slash != npos;
    if (kept.empty()) {
      kept.push_back(segment);
    } else if (!stopped && segment == u".." && followedBySlash && !(kept.size() == 1 && kept[0].empty())) {
      if (kept.size() == 1) {
        // "a/../b" gets here: no slash precedes "a", so it stays, and later ".." segments are only
        // copied.
        stopped = true;
        kept.push_back(segment);
      } else if (kept.back() == u"..") {
        kept.push_back(segment);
      } else {
        kept.pop_back();
        // The segment and its "/../" go; the next segment follows the "/" kept before it.
        start = slash + 1;
        continue;
      }
    } else {
      kept.push_back(segment);
    }
    if (!followedBySlash) break;
    start = slash + 1;
  }
  path.clear();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) path += u'/';
    path += kept[i];
  }

  // A final "/.." removes the segment before it.
  if (path.size() >= 4 && path.compare(path.size() - 3, 3, u"/..") == 0) {
    // The loop removes segments only for a ".." that has a slash after it, so the final one is
    // handled here. In "/a/b/.." last is 4 and before is 2, which leaves "/a/".
    const std::size_t last = path.size() - 3;
    const std::size_t before = last == 0 ? npos : path.rfind(u'/', last - 1);
    if (before != npos && std::u16string_view(path).substr(before + 1, last - before - 1) != u"..") {
      path.erase(before + 1);
    }
  }
}

}  // namespace ql
