// EncodingPrescan.h - looks through byte input for a meta element that names an encoding.
// XML parts hold none, so for them one quick pass over the whole input finds no "<meta" and
// changes nothing; an XML declaration's encoding is never looked at.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Parsers {

class Parser;

struct EncodingLabel {
  const char* label;
  std::uint8_t length;
  std::uint32_t codePage;
  std::uint32_t secondCodePage;  // 0 for none
};

// Sorted by label, unique; generated from tools/tables/encoding_labels.txt.
extern const EncodingLabel kEncodingLabels[90];

// Scans the parser's bytes; a meta element naming a known label has the input converted with
// its code page at once (DecodeToUtf16), after which the parser's text is set when that worked.
void PrescanEncoding(Parser& parser);

// Whether some '<' is followed by "meta" in any letter case and a space or '/', so that it can
// open a meta element. Without one the scan could only end having found nothing, so this one
// fast pass over the bytes stands in for it.
bool MayHoldMetaElement(std::span<const std::uint8_t> bytes);

// Exact match of the whole label (no trimming); null when it is unknown.
const EncodingLabel* LookupEncodingLabel(const char* label, std::int32_t length);

// The HTML5 steps for the charset in a meta element's content value (already lower-cased).
const EncodingLabel* ExtractCharsetFromContent(std::string_view value);

}  // namespace Parsers
