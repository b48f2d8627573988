// FieldInstructions.cpp - instruction parsing into host items, and the switch readers.
#include "import/core/FieldInstructions.h"

#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/FormFieldDataReader.h"
#include "import/core/generated/GeneralFormatSwitches.h"

namespace ql {
namespace {

// NUL counts as blank here too, whereas ReadArgument and ReadSwitchName stop at a NUL.
bool IsBlank(char16_t c) { return c <= 0x20; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Only a to z change; other letters, accented ones included, stay as they are, so table lookups
// ignore case for ASCII alone.
std::u16string Capitals(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// Binary search by exact, case-sensitive match. The rows must be sorted ascending by the key in
// code unit order, or existing names are missed. Gives null when the name is absent.
template <class Row, std::size_t N, class Key>
const Row* Find(const Row (&rows)[N], std::u16string_view name, Key key) {
  const Row* end = rows + N;
  const Row* it = std::lower_bound(rows, end, name, [&](const Row& r, std::u16string_view n) { return key(r) < n; });
  return it != end && key(*it) == name ? it : nullptr;
}

const GeneralFormatRow* FindName(std::u16string_view name) {
  return Find(kGeneralFormats, name, [](const GeneralFormatRow& r) { return r.name; });
}

// The overload is picked by the array's length alone, so the exact and the capital alias tables
// must differ in size for both to compile.
const GeneralFormatAlias* FindAlias(const GeneralFormatAlias (&rows)[kGeneralFormatExactAliasCount], std::u16string_view n) {
  return Find(rows, n, [](const GeneralFormatAlias& r) { return r.alias; });
}
const GeneralFormatAlias* FindAlias(const GeneralFormatAlias (&rows)[kGeneralFormatCapitalAliasCount],
                                    std::u16string_view n) {
  return Find(rows, n, [](const GeneralFormatAlias& r) { return r.alias; });
}

// The parse of an instruction's arguments and switches into items.
class InstructionParser {
public:
  InstructionParser(std::u16string& out, std::u16string_view text) : m_out(out), m_text(text) {}

  // Each plain argument becomes an item ended by NUL, while a switch and the arguments after it
  // share one item. For example, Table \* MERGEFORMAT gives Table, NUL, \* MERGEFORMAT, NUL.
  void Run() {
    std::size_t i = 0;
    const std::size_t n = m_text.size();
    while (true) {
      while (i < n && IsBlank(m_text[i])) ++i;
      if (i >= n) break;
      const char16_t c = m_text[i];
      // A quoted argument runs to the next quotation mark or the end of the text. Backslashes
      // inside are copied as they stand, and control characters other than tab are dropped.
      if (c == u'"') {
        std::u16string arg;
        ++i;
        while (i < n && m_text[i] != u'"') {
          if (m_text[i] >= 0x20 || m_text[i] == u'\t') arg.push_back(m_text[i]);
          ++i;
        }
        if (i < n) ++i;
        Append(arg, true);
        continue;
      }
      if (c == u'\\') {
        // A lone backslash at the very end is dropped; the switch open before it is still closed
        // after the loop.
        if (i + 1 >= n) break;
        const char16_t next = m_text[i + 1];
        if (next == u'!' || next == u'#' || next == u'*' || next == u'@') {
          CloseSwitch();
          // Remembers where the switch begins so that CloseSwitch can cut it off again. \! is kept
          // even without an argument, as are the letter switches.
          if (next != u'!') m_pending = m_out.size();
          m_switch = true;
          m_general = next == u'*';
          m_out.push_back(u'\\');
          m_out.push_back(next);
          i += 2;
          continue;
        }
        if (IsLetter(next)) {
          CloseSwitch();
          m_switch = true;
          m_general = false;
          m_out.push_back(u'\\');
          m_out.push_back(next);
          i += 2;
          // A switch name has at most two letters. A third starts its argument, so \abc becomes
          // \ab c.
          if (i < n && IsLetter(m_text[i])) m_out.push_back(m_text[i++]);
          continue;
        }
        // A quotation mark or backslash after it is an argument's escape; anything else starts
        // an argument there while a switch takes one.
        if (next == u'"' || next == u'\\' || !m_switch) {
          i = Unquoted(i);
        } else {
          // Starting past the backslash drops it from the argument. Outside a switch it is kept:
          // \1 stays \1 there but becomes 1 after a switch.
          i = Unquoted(i + 1);
        }
        continue;
      }
      i = Unquoted(i);
    }
    CloseSwitch();
  }

private:
  // Reads from i and returns the position after the argument. Only a space or a later unescaped
  // backslash ends it; other control characters except tab are skipped without splitting the
  // argument.
  std::size_t Unquoted(std::size_t i) {
    std::u16string arg;
    const std::size_t n = m_text.size();
    const std::size_t first = i;
    while (i < n && m_text[i] != u' ') {
      const char16_t c = m_text[i];
      if (c == u'\\') {
        if (i + 1 < n && (m_text[i + 1] == u'"' || m_text[i + 1] == u'\\')) {
          // Both characters of the escape are kept, since the item holds the argument in its
          // escaped form.
          arg.push_back(c);
          arg.push_back(m_text[i + 1]);
          i += 2;
          continue;
        }
        // A backslash after the first position may open a switch, so Table\h splits into the
        // argument Table and the switch \h. At the first position it belongs to the argument,
        // which also guarantees that the caller's loop advances.
        if (i != first) break;
      }
      if (c >= 0x20 || c == u'\t') arg.push_back(c);
      ++i;
    }
    Append(arg, false);
    return i;
  }

  // An empty quoted argument counts and is written as two quotation marks; an empty unquoted one
  // is ignored and leaves a pending switch pending.
  void Append(std::u16string& arg, bool quoted) {
    if (!quoted && arg.empty()) return;
    // The switch now has an argument, so CloseSwitch must end it with NUL instead of removing it.
    m_pending = 0;
    if (m_switch) {
      // An unknown format name comes back unchanged, so the result needs no check.
      if (m_general) NormalizeGeneralFormatSwitch(arg);
      m_out.push_back(u' ');
    }
    if (quoted) m_out.push_back(u'"');
    m_out += arg;
    if (quoted) m_out.push_back(u'"');
    if (!m_switch) m_out.push_back(u'\0');
  }

  // Must run before a new switch opens and once at the end of the text, as it writes the NUL that
  // separates the items.
  void CloseSwitch() {
    if (!m_switch) return;
    if (m_pending != 0) {
      m_out.resize(m_pending);  // a picture or format switch that got no argument goes
    } else {
      m_out.push_back(u'\0');
    }
    m_pending = 0;
    m_switch = false;
    m_general = false;
  }

  std::u16string& m_out;
  std::u16string_view m_text;
  bool m_switch = false;
  bool m_general = false;
  // Zero means nothing to cut. That is unambiguous because the output already holds at least the
  // NUL after the field name when parsing starts.
  std::size_t m_pending = 0;
};

}  // namespace

// Builds the field name, NUL, the items and a closing NUL, then adds them as a data item under the
// current field record's id. Without arguments an ordinary field yields its name and two NULs.
void StoreFieldInstruction(CWpxImporter& importer, std::uint32_t code, std::u16string_view arguments) {
  std::u16string& buffer = importer.m_instructionBuffer;
  buffer.clear();
  // A code outside the table, or a slot without a name, leaves the name empty, but its NUL is
  // still written.
  const char16_t* name = code < kFieldTypeSlots ? kFieldTypeNames[code] : nullptr;
  if (name) buffer += name;
  buffer.push_back(u'\0');
  if ((code == kFieldSET || code == kFieldASK) && importer.m_fields.top)
    importer.m_fields.top->flags |= FieldEntry::kSuppressed;
  if (code == kFieldADDIN) {
    // These arguments are copied verbatim, without splitting into items or normalizing switches.
    buffer += arguments;
  } else if (code != kFieldFORMTEXT && code != kFieldFORMCHECKBOX && code != kFieldFORMDROPDOWN) {
    InstructionParser(buffer, arguments).Run();
  } else {
    WriteFormFieldText(importer, code);
  }
  buffer.push_back(u'\0');
  FieldRecordState& record = importer.m_fieldRecord;
  FieldDataDescriptor& d = record.descriptor;
  d = FieldDataDescriptor{};
  d.id = record.id;
  d.kind = kHostFieldInstruction;
  d.data.resize(buffer.size() * 2);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    // Each code unit is stored low byte first whatever the machine's byte order: 0x20AC becomes AC
    // 20.
    d.data[2 * i] = static_cast<std::uint8_t>(buffer[i] & 0xFF);
    d.data[2 * i + 1] = static_cast<std::uint8_t>(buffer[i] >> 8);
  }
  AddFieldDataItem(importer);
  if (code == kFieldEquals) importer.m_lastFormulaField = record.id;
}

// Returns the row in kGeneralFormats and rewrites the argument to that row's spelling, or returns
// -1 and leaves it alone. Exact names and exact aliases go first, so that case matters wherever
// the tables distinguish it.
std::int32_t NormalizeGeneralFormatSwitch(std::u16string& argument) {
  const auto rowOf = [](const GeneralFormatRow* r) { return static_cast<std::int32_t>(r - kGeneralFormats); };
  if (const GeneralFormatRow* r = FindName(argument)) return rowOf(r);
  if (const GeneralFormatAlias* a = FindAlias(kGeneralFormatExactAliases, argument)) {
    argument = std::u16string(kGeneralFormats[a->row].name);
    return static_cast<std::int32_t>(a->row);
  }
  // Taken before the argument is overwritten, because the choice between capital and small number
  // formats depends on the spelling as typed.
  const bool smallFirst = !argument.empty() && argument[0] >= u'a' && argument[0] <= u'z';
  const auto smallVariant = [&](std::int32_t row) {
    // The capital and the small spelling of these two are different number formats.
    const std::u16string_view name = kGeneralFormats[row].name;
    if (smallFirst && (name == u"ALPHABETIC" || name == u"Roman")) {
      if (const GeneralFormatRow* r = FindName(name == u"ALPHABETIC" ? u"alphabetic" : u"roman")) return rowOf(r);
    }
    return row;
  };
  const std::u16string caps = Capitals(argument);
  // If capitalizing changed nothing, the first lookup has already failed for this name.
  if (caps != argument) {
    if (const GeneralFormatRow* r = FindName(caps)) {
      std::int32_t row = rowOf(r);
      // Roman cannot occur here, as the matched name is all capitals. An argument such as
      // alphaBETIC that reaches this point moves from the ALPHABETIC row to the alphabetic one.
      if (r->name == u"ALPHABETIC" && !argument.empty() && argument[0] == u'a') row = smallVariant(row);
      argument = std::u16string(kGeneralFormats[row].name);
      return row;
    }
  }
  if (const GeneralFormatAlias* a = FindAlias(kGeneralFormatCapitalAliases, caps)) {
    const std::int32_t row = smallVariant(static_cast<std::int32_t>(a->row));
    argument = std::u16string(kGeneralFormats[row].name);
    return row;
  }
  return -1;
}

// Reads one argument at pos and returns its length. With leading blank, "a b" in quotation marks
// gives 3 and leaves pos after the closing mark. Zero means a NUL, a backslash, the end of the
// text or an empty quoted argument; only the last moves pos beyond the blanks.
std::size_t ReadArgument(std::u16string_view text, std::size_t& pos, std::u16string& out) {
  out.clear();
  const std::size_t n = text.size();
  while (pos < n && text[pos] >= 0x1 && text[pos] <= 0x20) ++pos;
  if (pos >= n || text[pos] == 0 || text[pos] == u'\\') return 0;
  const char16_t open = text[pos];
  if (open == u'"' || open == u'\'') {
    ++pos;
    while (pos < n && text[pos] != open) out.push_back(text[pos++]);
    if (pos < n) ++pos;
  } else {
    while (pos < n && text[pos] > 0x20) out.push_back(text[pos++]);
  }
  return out.size();
}

// The name comes back without its backslash. \* Upper gives * and leaves pos at 2, while other
// names run to a blank or quotation mark and may exceed two letters.
std::size_t ReadSwitchName(std::u16string_view text, std::size_t& pos, std::u16string& out) {
  out.clear();
  const std::size_t n = text.size();
  while (pos < n && text[pos] >= 0x1 && text[pos] <= 0x20) ++pos;
  if (pos + 1 >= n || text[pos] != u'\\' || text[pos + 1] <= 0x20) return 0;
  std::size_t i = pos + 1;
  const char16_t first = text[i];
  if (first == u'#' || first == u'*' || first == u'@') {
    out.push_back(first);
    ++i;
  } else {
    while (i < n && text[i] > 0x20 && text[i] != u'"') out.push_back(text[i++]);
  }
  pos = i;
  return out.size();
}

// Takes the first \* switch whose format carries a page number format. The fallback results when
// switches run out, when a format name is unknown, or when a second argument follows a switch.
std::uint8_t PageNumberFormatFromSwitches(std::u16string_view text, std::uint8_t fallback) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  // The field's first argument, when it has one, is no switch.
  if (i < n && text[i] != u'\\') {
    if (text[i] == u'"') {
      ++i;
      while (i < n && text[i] != u'"') ++i;
      if (i < n) ++i;
    } else {
      while (i < n && text[i] > 0x20) ++i;
    }
  }
  while (true) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n || text[i] != u'\\' || i + 1 >= n) return fallback;
    ++i;
    std::u16string name;
    const char16_t c = text[i];
    if (c == u'!' || c == u'#' || c == u'*' || c == u'@') {
      name.push_back(c);
      ++i;
    } else {
      while (i < n && IsLetter(text[i]) && name.size() < 2) name.push_back(text[i++]);
      // Skips a character that cannot name a switch, so its argument is still consumed and the
      // next switch can be reached.
      if (name.empty()) ++i;
    }
    while (i < n && IsBlank(text[i])) ++i;
    std::u16string arg;
    if (i < n && text[i] == u'"') {
      ++i;
      while (i < n && text[i] != u'"') arg.push_back(text[i++]);
      if (i < n) ++i;
    } else if (i < n && text[i] != u'\\') {
      while (i < n && text[i] > 0x20) arg.push_back(text[i++]);
    }
    if (name == u"*" && !arg.empty()) {
      const std::int32_t row = NormalizeGeneralFormatSwitch(arg);
      if (row < 0) return fallback;
      const std::uint8_t code = kGeneralFormats[row].numberFormat;
      // 255 marks a format without a number format, so the search goes on to the next switch.
      if (code != 255) return code;
    }
  }
}

std::uint16_t HostPageNumberFormat(std::uint32_t numberFormat) {
  switch (numberFormat) {
    case 1: return 6;
    case 2: return 7;
    case 3: return 5;
    case 4: return 4;
    // Zero and all values above 4 share this result.
    default: return 3;
  }
}

}  // namespace ql
