// Uri.h - hyperlink targets, linked pictures and base paths: Windows drive and UNC paths,
// URIs and relative references with mixed separators. Splits a text into its components,
// normalises it in place, resolves references against a base (RFC 3986 manner), and
// offers percent-decoding and dot-segment removal.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

struct UriParts {
  std::uint32_t kind = 0;             // kUriKind*
  std::uint32_t fileForm = 0;         // file URIs: 1 drive letter in the path, 2 UNC form
  std::uint32_t flags = 0;            // kUriFlag*
  std::uint32_t length = 0;           // of the text
  std::uint32_t pathEnd = 0;          // the "?" or "#" that ends the path, else the length
  std::uint32_t schemeIndex = 0xFFFFFFFFu;  // 0 file, 1 http, 2 https, -1 other or none
  std::uint32_t schemePresent = 0;    // a scheme or a drive letter
  std::uint32_t authority = 0;        // the second slash before the authority (1 for UNC), 0 none
  std::uint32_t pathStart = 0;        // after the slash that begins the path, 0 when none does
  std::uint32_t queryStart = 0;       // after "?", 0 none
  std::uint32_t fragmentStart = 0;    // after "#", 0 none
  std::uint32_t schemeLength = 0;     // position of the ":" (1 for a drive letter)
  std::uint32_t authorityLength = 0;  // UNC: of the server name
  std::uint32_t pathLength = 0;
  std::uint32_t queryLength = 0;
  std::uint32_t fragmentLength = 0;
  std::uint32_t userinfoEnd = 0;      // after the "@" within the authority, 0 none
  std::uint32_t portLength = 0;       // from the colon before the port to the authority's end
  std::uint32_t port = 0;

  static UriParts* Copy(UriParts* dst, const UriParts* src) noexcept {
    *dst = *src;
    return dst;
  }
};

constexpr std::uint32_t kUriKindNone = 0;
constexpr std::uint32_t kUriKindDrive = 1;
constexpr std::uint32_t kUriKindUnc = 2;
constexpr std::uint32_t kUriKindScheme = 3;
constexpr std::uint32_t kUriKindRelative = 4;

constexpr std::uint32_t kUriFlagOpaque = 1;          // the scheme is not followed by "/"
constexpr std::uint32_t kUriFlagFragmentApart = 2;   // from input flag kUriDropQuery
constexpr std::uint32_t kUriFlagFile = 4;            // the scheme is "file"
constexpr std::uint32_t kUriFlagControl = 8;         // a character below U+0021
constexpr std::uint32_t kUriFlagNonAscii = 16;       // a character U+007F or above
constexpr std::uint32_t kUriFlagBadEscape = 32;      // a "%" not followed by two hexadecimal digits
constexpr std::uint32_t kUriFlagEscape = 64;         // a valid %HH escape

// Input flags.
constexpr std::uint32_t kUriBaseMode = 1;         // the text names a base directory
constexpr std::uint32_t kUriKeepLastSegment = 2;  // with kUriBaseMode: keep the last segment and add "/"
constexpr std::uint32_t kUriDropQuery = 16;       // drop query and fragment
constexpr std::uint32_t kUriDecode = 64;          // ResolveUri: percent-decode the result

// Classifies, splits and normalises `text` in place; `flags` (may be null) holds the
// input flags.
void ParseUriOrPath(std::u16string& text, UriParts* parts, const std::uint32_t* flags);
// Replaces the reference by its form resolved against base (or moved into directory);
// returns its length, 0 when the reference cannot be classified (it is then emptied).
std::uint32_t ResolveUri(std::u16string& reference, const std::u16string& base, const UriParts& baseParts,
                         const std::u16string& directory, const UriParts& directoryParts, const std::uint32_t* flags);
// "%HH" escapes in place. A run of escapes that forms UTF-8 is decoded as UTF-8; any
// other escape gives the code unit of its byte value; a "%" without two hexadecimal
// digits stays.
void PercentDecode(std::u16string& text);
// "." and ".." segments removed in place.
void RemoveDotSegments(std::u16string& path);

}  // namespace ql
