// AttributeCursor.cpp - stepping through the dispatched element's attributes and reading them.
#include "ooxml/AttributeCursor.h"

#include "frame/NumberParsing.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Walks one element's attribute records forward and turns shared kinds of value into integers,
// switches and flag sets. Step makes each forward move and keeps the position, the current record
// and its two indexes in agreement; the readers then judge what it stopped on. Nothing here turns
// back on its own, so a reader sees only records after the present position, and a second pass
// needs Rewind first.
bool IsWordNamespace(std::int32_t ns) { return ns == kNs_w || ns == kNs_wStrict; }

// As ReadValOnOff reads a value: off only for the three off words.
bool IsOn(const std::u16string& value) {
  const std::int32_t row = FindNameRow(value, kOnOffValues, kOnOffValuesCount);
  return row < 0 || kOnOffValues[row].value != 0;
}

// Moves to the next acceptable record (with that local index unless anyName).
bool Step(AttributeCursor& cursor, bool anyName, std::int32_t wanted) {
  for (;;) {
    if (++cursor.position >= static_cast<std::int64_t>(cursor.count)) {
      // Pinned to count, so that calls after the end keep failing: with 3 records, position
      // becomes 4 and is set back to 3. The bound is count, not the vector's size, because records
      // of earlier elements may remain behind it.
      cursor.position = cursor.count;
      cursor.current = nullptr;
      cursor.currentLocalIndex = cursor.currentNamespaceIndex = kNoName;
      return false;
    }
    const AttributeRecord& record = cursor.records[static_cast<std::size_t>(cursor.position)];
    cursor.current = &record;
    cursor.currentLocalIndex = record.localIndex;
    cursor.currentNamespaceIndex = record.namespaceIndex;
    if (record.localIndex != kNoName && record.namespaceIndex != kNotInTable &&
        (anyName || record.localIndex == wanted)) {
      return true;
    }
  }
}

}  // namespace

void AttributeCursor::Rewind() noexcept {
  position = -1;
  current = nullptr;
  currentLocalIndex = currentNamespaceIndex = kNoName;
}

// The records stay in the vector for their storage; count 0 alone puts them out of reach.
void AttributeCursor::Reset() noexcept {
  Rewind();
  element = nullptr;
  elementLocalIndex = elementNamespaceIndex = kNoName;
  count = 0;
}

bool NextAttribute(AttributeCursor& cursor) { return Step(cursor, true, 0); }

bool FindAttribute(AttributeCursor& cursor, std::int32_t localIndex) { return Step(cursor, false, localIndex); }

bool ReadValInt(AttributeCursor& cursor, std::int32_t defaultValue) {
  // A failed search leaves the cursor at the end, so other attributes can be read only after
  // Rewind.
  if (!FindAttribute(cursor, kAttr_val)) return false;
  cursor.valueSlot = defaultValue;
  // The parse result is ignored: true means that val was present, not that it held a number.
  ParseInt32(cursor.Value(), &cursor.valueSlot);
  return true;
}

bool ReadValOnOff(AttributeCursor& cursor) { return !FindAttribute(cursor, kAttr_val) || IsOn(cursor.Value()); }

bool FindWVal(AttributeCursor& cursor) {
  // Only the next val counts: one in another namespace gives false, and the cursor stays on it.
  return FindAttribute(cursor, kAttr_val) && IsWordNamespace(cursor.currentNamespaceIndex);
}

std::uint16_t ReadTableLook(AttributeCursor& cursor) {
  std::uint32_t flags = 0;
  while (NextAttribute(cursor)) {
    if (cursor.Token() == MakeToken(kNs_w, kAttr_val)) {
      std::uint32_t v = 0;
      // "04A0" gives 0x04A0, the same as firstRow, firstColumn and noVBand switched on; text that
      // does not parse gives 0.
      return ParseHexDigits(cursor.Value(), &v, 4) ? static_cast<std::uint16_t>(v) : 0;
    }
    if (!IsWordNamespace(cursor.currentNamespaceIndex) || !IsOn(cursor.Value())) continue;
    switch (cursor.currentLocalIndex) {
      case kAttr_firstRow: flags |= 0x0020; break;
      case kAttr_lastRow: flags |= 0x0040; break;
      case kAttr_firstColumn: flags |= 0x0080; break;
      case kAttr_lastColumn: flags |= 0x0100; break;
      case kAttr_noHBand: flags |= 0x0200; break;
      case kAttr_noVBand: flags |= 0x0400; break;
      default: break;
    }
  }
  return static_cast<std::uint16_t>(flags);
}

std::uint32_t ReadCnfStyle(AttributeCursor& cursor) {
  std::uint32_t flags = 0;
  while (NextAttribute(cursor)) {
    if (cursor.Token() == MakeToken(kNs_w, kAttr_val)) {
      const std::u16string& v = cursor.Value();
      if (v.size() < 12) return 0;
      std::uint32_t bits = 0;
      // The first character ends up as bit 11, so "100000100000" gives 0x820, just as firstRow
      // with oddHBand does below. Characters after the twelfth are ignored.
      for (std::size_t i = 0; i < 12; ++i) {
        if (v[i] != u'0' && v[i] != u'1') return 0;
        bits = bits << 1 | (v[i] - u'0');
      }
      return bits;
    }
    if (!IsWordNamespace(cursor.currentNamespaceIndex) || !IsOn(cursor.Value())) continue;
    switch (cursor.currentLocalIndex) {
      case kAttr_firstRow: flags |= 0x800; break;
      case kAttr_lastRow: flags |= 0x400; break;
      case kAttr_firstColumn: flags |= 0x200; break;
      case kAttr_lastColumn: flags |= 0x100; break;
      case kAttr_oddVBand: flags |= 0x080; break;
      case kAttr_evenVBand: flags |= 0x040; break;
      case kAttr_oddHBand: flags |= 0x020; break;
      case kAttr_evenHBand: flags |= 0x010; break;
      case kAttr_firstRowLastColumn: flags |= 0x008; break;
      case kAttr_firstRowFirstColumn: flags |= 0x004; break;
      case kAttr_lastRowLastColumn: flags |= 0x002; break;
      case kAttr_lastRowFirstColumn: flags |= 0x001; break;
      default: break;
    }
  }
  return flags;
}

std::int32_t ReadNumberFormat(AttributeCursor& cursor) {
  std::int32_t format = -1;
  while (NextAttribute(cursor)) {
    if (cursor.currentLocalIndex != kAttr_val || !IsWordNamespace(cursor.currentNamespaceIndex)) continue;
    const std::int32_t row = FindNameRow(cursor.Value(), kNumberFormatNames, kNumberFormatNamesCount);
    // An unlisted name also overwrites an earlier match with -1.
    format = row < 0 ? -1 : row;
  }
  return format;
}

}  // namespace ql
