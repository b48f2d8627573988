// BookmarkNames.cpp - reserved and generated name prefixes, TOC names and XML entities.
#include "hostdoc/BookmarkNames.h"

#include <algorithm>
#include <string_view>

#include "frame/NumberFormatting.h"
#include "frame/NumberParsing.h"
#include "frame/TextServices.h"

namespace ql {

namespace {

// Recognises and strips name prefixes, builds names that are new to an Atoms table, and converts
// TOC names and XML character references. NumberedPrefixLength scans for the same prefix, number
// and underscore that AddNumbered writes, so a numbered name can be recognised later. The
// generating loops share one scheme: advance the caller's counter, build a candidate, and let the
// table's count tell whether it was new. DecodeEntity and AppendEscaped use one entity table in
// opposite directions, by name and by character.
constexpr std::u16string_view kQmIdPrefix = u"_qm_id_";
constexpr std::u16string_view kBookmarkPrefix = u"qmbm_";
constexpr std::u16string_view kIgnorePrefix = u"_qm_ignore";
constexpr std::u16string_view kHostTocPrefix = u"TOC_";
constexpr std::u16string_view kDocumentTocPrefix = u"_Toc";

struct ReservedRow {
  std::u16string_view prefix;  // upper case: the name is upper-cased before comparing
  std::uint32_t kind;
};
// Searched in this order; the first match wins.
constexpr ReservedRow kReserved[] = {
    {u"_TOC", kReservedToc},       {u"_HLK", kReservedHlk},         {u"_HLT", kReservedHlt},
    {u"_REF", kReservedRef},       {u"_GOBACK", kReservedGoBack},   {u"OLE_LINK", kReservedOleLink},
};

struct EntityRow {
  std::u16string_view name;
  char16_t character;
};
// Bisected, so sorted by code unit.
constexpr EntityRow kEntities[] = {
    {u"amp", u'&'}, {u"apos", u'\''}, {u"gt", u'>'}, {u"lt", u'<'}, {u"quot", u'"'},
};
static_assert(std::ranges::adjacent_find(kEntities, std::ranges::greater_equal{}, &EntityRow::name) ==
                  std::ranges::end(kEntities),
              "entity names must ascend strictly for the bisection");

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The length of prefix, one or more decimal digits and "_" at the start of name; 0 when the
// name does not begin so.
std::size_t NumberedPrefixLength(std::u16string_view name, std::u16string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  std::size_t at = prefix.size();
  while (at < name.size() && IsDigit(name[at])) ++at;
  // At least one digit and the closing underscore are both required. With "qmbm_", the name
  // "qmbm_12_x" gives 8, while "qmbm__x" and "qmbm_12" give 0.
  if (at == prefix.size() || at == name.size() || name[at] != u'_') return 0;
  return at + 1;
}

// Adds name when it was not in the table yet; the table's count tells whether it was.
bool AddIfNew(const std::u16string& name, Atoms& names, std::uint32_t* id) {
  // Must be read before Add, because an id is set whether or not the name was already there.
  const std::uint32_t before = names.Count();
  *id = names.Add(name);
  return names.Count() != before;
}

// prefix + counter + "_" + name, the counter advanced until the result is new.
std::uint32_t AddNumbered(std::u16string_view prefix, const std::u16string& name, Atoms& names,
                          std::uint32_t& counter) {
  for (;;) {
    std::u16string candidate;
    // The counter is raised before use, so from 0 the name "a" becomes "qmbm_1_a". It is the
    // caller's variable, so the next call goes on after the last number tried.
    AppendNumberedName(std::u16string(prefix), &candidate, ++counter);
    candidate += u'_';
    candidate += name;
    std::uint32_t id = 0;
    if (AddIfNew(candidate, names, &id)) return id;
  }
}

// -1, 0 or 1 as the text t of n units sorts before the name, begins with it, or sorts after.
int CompareEntityName(const char16_t* t, std::size_t n, std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Text that ends inside the name sorts before it: "am" gives -1 against "amp", while "amp;x"
    // gives 0 because only the start has to match.
    if (i == n) return -1;
    if (t[i] != name[i]) return t[i] < name[i] ? -1 : 1;
  }
  return 0;
}

void AppendCodePoint(std::uint32_t v, std::u16string* out) {
  if (v < 0x10000) {
    out->push_back(static_cast<char16_t>(v));
    return;
  }
  // Splits the 20 bits left after the subtraction into a surrogate pair: 0x1F600 leaves 0xF600,
  // which gives 0xD83D and 0xDE00. The value must be below 0x110000, which the caller checks.
  v -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

bool IsCharacterAllowed(std::uint32_t v) {
  if (v == 0xFFFE || v == 0xFFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  // Below 32 only tab, line feed and carriage return pass, so a reference to 0 appends nothing.
  return v >= 32 || v == u'\t' || v == u'\n' || v == u'\r';
}

// t[0] is "#".
std::uint32_t DecodeNumericReference(const char16_t* t, std::size_t n, std::u16string* out) {
  const bool hex = n > 1 && t[1] == u'x';
  const std::uint32_t base = hex ? 16 : 10;
  const std::size_t start = hex ? 2 : 1;
  std::size_t at = start;
  std::uint32_t value = 0;
  bool tooLarge = false;
  for (; at < n; ++at) {
    const int d = hex ? HexDigitValue(t[at]) : (IsDigit(t[at]) ? t[at] - u'0' : -1);
    if (d < 0) break;
    // Past the last code point the digits are still consumed, but no longer accumulated,
    // so a long run of digits cannot overflow.
    if (!tooLarge) {
      // The value held before this step is below 0x110000, so the largest possible result is
      // 0x10FFFFF, which fits in 32 bits.
      value = value * base + static_cast<std::uint32_t>(d);
      tooLarge = value >= 0x110000;
    }
  }
  if (at == start) return static_cast<std::uint32_t>(start);
  // The semicolon is optional: "#65;" consumes 4 units and "#65" consumes 3, and both append "A".
  // A refused value is still consumed.
  if (at < n && t[at] == u';') ++at;
  if (!tooLarge && IsCharacterAllowed(value)) AppendCodePoint(value, out);
  return static_cast<std::uint32_t>(at);
}

}  // namespace

bool HasQmNamePrefix(const std::u16string& name) {
  return std::u16string_view(name).starts_with(kIgnorePrefix) || NumberedPrefixLength(name, kQmIdPrefix) != 0;
}

std::uint32_t ReservedPrefixKind(const std::u16string& name) {
  if (name.size() < 4) return kNotReserved;
  for (const ReservedRow& row : kReserved) {
    // std::equal reads as many units of the name as the prefix has, so a shorter name has to be
    // skipped first.
    if (name.size() < row.prefix.size()) continue;
    if (std::equal(row.prefix.begin(), row.prefix.end(), name.begin(),
                   [](char16_t p, char16_t c) { return p == FoldAsciiUpper(c); }))
      return row.kind;
  }
  return kNotReserved;
}

std::size_t BookmarkPrefixLength(const std::u16string& name) { return NumberedPrefixLength(name, kBookmarkPrefix); }

bool StripQmIdPrefix(std::u16string& name) {
  // Takes off one layer only: "_qm_id_2__qm_id_1_a" becomes "_qm_id_1_a".
  const std::size_t n = NumberedPrefixLength(name, kQmIdPrefix);
  if (n == 0) return false;
  name.erase(0, n);
  return true;
}

std::uint32_t MakeUniqueIdName(const std::u16string& name, Atoms& names, std::uint32_t& counter) {
  std::uint32_t id = 0;
  // AddIfNew comes last because it changes the table; a name refused by the earlier tests is not
  // added bare. With the counter at 0, adding "a" twice to an empty table gives "a" and then
  // "_qm_id_1_a".
  if (!name.empty() && !HasQmNamePrefix(name) && AddIfNew(name, names, &id)) return id;
  return AddNumbered(kQmIdPrefix, name, names, counter);
}

std::uint32_t MakeGeneratedName(const std::u16string& prefix, std::uint32_t& counter, Atoms& names,
                                std::u16string* out) {
  for (;;) {
    std::u16string candidate;
    AppendNumberedName(prefix, &candidate, ++counter);
    std::uint32_t id = 0;
    if (AddIfNew(candidate, names, &id)) {
      *out = std::move(candidate);
      return id;
    }
  }
}

std::uint32_t RegisterBookmarkName(const std::u16string& name, Atoms& names, std::uint32_t& counter, bool unique,
                                   bool checkReserved) {
  // A name that already carries a numbered prefix gets another in front, such as
  // "qmbm_4_qmbm_3_x", so removing one layer gives back the name passed in.
  const bool asItIs = !name.empty() && NumberedPrefixLength(name, kBookmarkPrefix) == 0 &&
                      !(checkReserved && ReservedPrefixKind(name) != kNotReserved);
  if (asItIs) {
    std::uint32_t id = 0;
    // AddIfNew runs first in either case, so id is set even when the name was present and `unique`
    // is false.
    if (AddIfNew(name, names, &id) || !unique) return id;
  }
  return AddNumbered(kBookmarkPrefix, name, names, counter);
}

std::uint32_t TocBookmarkName(const std::u16string& name, std::u16string* out) {
  out->clear();
  // Five units guarantee something after the four-unit prefix; the digit test below would accept
  // an empty rest.
  if (name.size() < 5 || !StartsWithTocPrefix(name)) return 0;
  const std::u16string_view digits = std::u16string_view(name).substr(kHostTocPrefix.size());
  // Digits only: the number parser would also take a sign.
  if (!std::ranges::all_of(digits, IsDigit)) return 0;
  std::uint32_t value = 0;
  // Zero is the failure result, so "TOC_0" cannot count as a match.
  if (!ParseUInt32(digits, &value) || value == 0) return 0;
  out->assign(kDocumentTocPrefix);
  // The digits are copied as text, which keeps leading zeros: "TOC_007" gives "_Toc007" and
  // returns 7.
  out->append(digits);
  return value;
}

bool StartsWithTocPrefix(const std::u16string& name) { return std::u16string_view(name).starts_with(kHostTocPrefix); }

std::uint32_t DecodeEntity(const char16_t* text, std::uint32_t length, std::u16string* out) {
  const std::size_t n = !text ? 0 : length != 0 ? length : std::char_traits<char16_t>::length(text);
  if (n == 0) {
    out->push_back(u'&');
    return 0;
  }
  if (text[0] == u'#') return DecodeNumericReference(text, n, out);
  // Both bounds lie outside the open range: rows up to lo sort before the text, rows from hi on
  // sort after it. For "lt;" the probes are row 2 ("gt"), then row 3, which matches and returns 3.
  // Matching by prefix is unambiguous because no entity name begins another.
  std::ptrdiff_t lo = -1;
  std::ptrdiff_t hi = std::ssize(kEntities);
  while (hi - lo > 1) {
    const std::ptrdiff_t mid = (lo + hi) / 2;
    const EntityRow& row = kEntities[mid];
    const int c = CompareEntityName(text, n, row.name);
    if (c == 0) {
      out->push_back(row.character);
      const std::size_t used = row.name.size();
      return static_cast<std::uint32_t>(used < n && text[used] == u';' ? used + 1 : used);
    }
    if (c > 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  out->push_back(u'&');
  return 0;
}

void AppendEscaped(char16_t c, std::u16string* out) {
  // A linear search, because the table is sorted by name and not by character.
  const auto row = std::ranges::find(kEntities, c, &EntityRow::character);
  if (row == std::ranges::end(kEntities)) {
    out->push_back(c);
    return;
  }
  out->push_back(u'&');
  out->append(row->name);
  out->push_back(u';');
}

}  // namespace ql
