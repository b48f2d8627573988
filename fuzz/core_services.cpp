// core_services.cpp - libFuzzer target for the text parsers that read hostile attribute
// values: paths and URIs (split, normalise, resolve), lengths with units, W3CDTF dates.
// The input's first byte picks flags; the rest is UTF-16LE text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/Measures.h"
#include "frame/Uri.h"
#include "frame/W3cdtf.h"

namespace {

// Aborts rather than asserts, so the checks also hold in builds with NDEBUG, and libFuzzer records
// the input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

// The offsets describe the string as the parser left it, so callers pass the parsed copy and not
// the raw input.
void CheckParts(const std::u16string& text, const ql::UriParts& p) {
  Check(p.length == text.size());
  Check(p.pathEnd <= p.length);
  // A start equal to length is allowed: it is an empty component at the end of the text.
  Check(p.pathStart <= p.length && p.queryStart <= p.length && p.fragmentStart <= p.length);
  Check(p.fragmentStart + p.fragmentLength <= p.length);
  Check(p.queryStart + p.queryLength <= p.length);
  Check(p.authority + p.authorityLength <= p.length);
  Check(p.kind <= ql::kUriKindRelative);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::u16string text;
  // Units are little-endian and a last odd byte is dropped: with size 6, bytes 1-2 and 3-4 form
  // two units and byte 5 is ignored. Unpaired surrogates and zero units pass through unchanged.
  for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

  static const std::uint32_t kFlags[] = {0, ql::kUriBaseMode, ql::kUriBaseMode | ql::kUriKeepLastSegment,
                                         ql::kUriDropQuery, ql::kUriDecode, ql::kUriDecode | ql::kUriDropQuery};
  // The same selector bits serve several choices. Selector 74 takes flags entry 74 % 6 = 2, base
  // entry (74 >> 3) % 5 = 4, the empty one, and has bit 0x40 set, which keeps the last segment.
  const std::uint32_t flags = kFlags[selector % std::size(kFlags)];

  // The calls below edit their string in place, so each one starts from a fresh copy of text.
  std::u16string parsed = text;
  ql::UriParts parts;
  ql::ParseUriOrPath(parsed, &parts, &flags);
  CheckParts(parsed, parts);

  // The input as a reference against fixed bases, and as a base for a fixed reference.
  static const char16_t* const kBases[] = {u"http://h/a/b/c.htm", u"C:\\docs\\report.docx", u"\\\\server\\share\\x",
                                           u"file:///C:/docs/", u""};
  const std::uint32_t baseFlags = ql::kUriBaseMode | ((selector & 0x40) ? ql::kUriKeepLastSegment : 0);
  std::u16string base = kBases[(selector >> 3) % std::size(kBases)];
  ql::UriParts baseParts;
  // For the empty base the parts stay as constructed, which tries resolution without any base.
  if (!base.empty()) ql::ParseUriOrPath(base, &baseParts, &baseFlags);
  std::u16string reference = text;
  const std::uint32_t length = ql::ResolveUri(reference, base, baseParts, base, baseParts, &flags);
  // The returned length must agree with the reference as rewritten in place.
  Check(length == reference.size());

  std::u16string asBase = text;
  ql::UriParts asBaseParts;
  ql::ParseUriOrPath(asBase, &asBaseParts, &baseFlags);
  CheckParts(asBase, asBaseParts);
  std::u16string fixed = (selector & 0x80) ? u"../../x/./y?q#f" : u"C:\\x\\a.png";
  // No result is checked here; the call is made to find crashes with parts taken from arbitrary
  // text.
  ql::ResolveUri(fixed, asBase, asBaseParts, asBase, asBaseParts, &flags);

  std::u16string decoded = text;
  ql::PercentDecode(decoded);
  // An escape such as %41 shrinks from three units to fewer, so decoding may never lengthen the
  // text. The same bound holds for removing dot segments below.
  Check(decoded.size() <= text.size());
  std::u16string dots = text;
  ql::RemoveDotSegments(dots);
  Check(dots.size() <= text.size());

  static const std::uint32_t kUnits[] = {ql::kUnitRequired, ql::kUnitPlain, ql::kUnitEmu, ql::kUnitPt, ql::kUnitPx, 9};
  ql::ParseLength(text, selector & 1 ? 96 : 0, selector & 2 ? 2000 : 0, kUnits[(selector >> 2) % std::size(kUnits)]);

  ql::W3cdtfDate date;
  // The round trip formats and rereads with flags 0, so it is left out when the selector has the
  // from-local bit.
  if (ql::ParseW3cdtf(&date, text, selector & 3) && !(selector & ql::kW3cdtfFromLocal)) {
    Check(date.precision >= 1 && date.precision <= 6);
    std::u16string formatted;
    Check(ql::FormatW3cdtf(date, &formatted, 0));
    ql::W3cdtfDate again;
    Check(ql::ParseW3cdtf(&again, formatted, 0));
    // Formatting may lose a fraction, so the reread time can be earlier by less than 10000000
    // units but never later. The first comparison keeps the subtraction from going below zero.
    Check(again.fileTime <= date.fileTime && date.fileTime - again.fileTime < 10000000);
  }
  return 0;
}
