// CDocData.cpp - bookkeeping, serialisation and validation of the document record.
#include "hostdoc/CDocData.h"

#include <cstring>
#include <limits>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/LittleEndian.h"
#include "platform/GlobalMemory.h"

namespace ql {

namespace {

// A title or base path cut so that its byte count fits its u16, never inside a pair.
std::u16string CutText(const std::u16string& s) {
  if (s.size() <= CDocData::kMaxTextLength) return s;
  std::size_t n = CDocData::kMaxTextLength;
  // A high surrogate in the last kept place would lose its partner, so it is dropped too and the
  // text ends one unit shorter.
  if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return s.substr(0, n);
}

std::uint16_t TextBytes(const std::u16string& s) {
  // Two bytes a unit plus a two-byte terminator, so "ab" takes 6. Empty text takes no bytes, not
  // even a terminator; PutText must follow the same rule or the stored sizes stop matching the
  // data.
  return s.empty() ? 0 : static_cast<std::uint16_t>(2 * s.size() + 2);
}

std::uint16_t CheckedU16(std::size_t n) {
  // A count beyond its u16 field has no representation in the record.
  if (n > std::numeric_limits<std::uint16_t>::max()) ThrowInternalError();
  return static_cast<std::uint16_t>(n);
}

std::size_t PutText(std::span<std::uint8_t> out, std::size_t at, const std::u16string& s) {
  if (s.empty()) return at;
  for (char16_t c : s) {
    le::PutU16(out, at, c);
    at += 2;
  }
  le::PutU16(out, at, 0);
  return at + 2;
}

}  // namespace

void CDocData::Resize(std::uint64_t oldBytes, std::uint64_t newBytes) {
  // Worked out in 64 bits so that the check below sees the true sum and not a wrapped one.
  // Replacing the title "ab" by "abcd" passes 6 and 10 and raises the total by 4. On overflow it
  // throws before m_totalSize changes.
  const std::uint64_t total = std::uint64_t(m_totalSize) - oldBytes + newBytes;
  if (total > std::numeric_limits<std::uint32_t>::max()) ThrowInternalError();
  m_totalSize = static_cast<std::uint32_t>(total);
}

void CDocData::SetTitle(const std::u16string& title) {
  std::u16string cut = CutText(title);
  const std::uint16_t bytes = TextBytes(cut);
  m_title = std::move(cut);
  // Resize needs the byte count of the old title, so m_titleBytes is overwritten only afterwards.
  Resize(m_titleBytes, bytes);
  m_titleBytes = bytes;
}

void CDocData::SetBasePath(const std::u16string& basePath) {
  std::u16string cut = CutText(basePath);
  const std::uint16_t bytes = TextBytes(cut);
  m_basePath = std::move(cut);
  Resize(m_basePathBytes, bytes);
  m_basePathBytes = bytes;
}

void CDocData::SetStyleRecords(std::uint16_t count, const CSharedBuffer& bytes) {
  // Has to come before the assignment, while m_styleRecords still has its old size. The count must
  // match the records in the buffer, since ValidateDocumentRecord walks exactly that many.
  Resize(m_styleRecords.Size(), bytes.Size());
  m_styleRecords = bytes;
  m_styleCount = count;
}

void CDocData::SetNames(const Atoms& names) {
  // Called only for its exception: Serialize later narrows this count to 16 bits without checking
  // it.
  CheckedU16(names.Count());
  Resize(m_names.Bytes(), names.Bytes());
  m_names = names;
}

void CDocData::SetAtoms(const Atoms& names) { SetNames(names); }

void CDocData::SetRangeRecords(const std::vector<RangeRecord>& ranges, const std::vector<std::u16string>& sourceNames) {
  CheckedU16(ranges.size());
  // Works on copies, so a name id that does not fit its field throws before the names or ranges of
  // this object change.
  Atoms names = m_names;
  std::vector<RangeRecord> copy = ranges;
  for (RangeRecord& r : copy) {
    std::u16string name;
    // The incoming id refers to sourceNames. The name is looked up there and added to this
    // document's table, and the range takes the id it gets here; an id that cannot be resolved
    // becomes 0.
    r.nameId = AtomById(sourceNames, r.nameId, &name) ? CheckedU16(names.Add(name)) : 0;
  }
  SetNames(names);
  Resize(RangeRecord::kSize * m_ranges.size(), RangeRecord::kSize * copy.size());
  m_ranges = std::move(copy);
}

void CDocData::SetTailPresent() {
  // A repeated call must not count the tail's size twice. Serialize writes the tail only when the
  // flag is set, so flag and size change together.
  if (m_flags & kFlagTail) return;
  Resize(0, DocRecordTail::kSize);
  m_flags |= kFlagTail;
}

void CDocData::TitleToHGlobal(CGlobalMem* out) const {
  // Freed first, so an empty title leaves the caller with no block instead of an old one.
  out->Free();
  if (m_title.empty()) return;
  const std::size_t bytes = 2 * m_title.size() + 2;
  auto* p = static_cast<std::uint8_t*>(out->AllocateLocked(bytes, platform::kGMEM_FIXED));
  PutText(std::span<std::uint8_t>(p, bytes), 0, m_title);
}

std::span<std::uint8_t> CDocData::Serialize(std::span<std::uint8_t> out) const {
  // One check up front covers the fixed offsets and the running position below, provided
  // m_totalSize has been kept in step with the contents.
  if (out.size() < SerializedSize()) ThrowInternalError();
  le::PutU32(out, 0, m_totalSize);
  // The header starts after the four-byte total, so its offsets here are 4 higher than in
  // ValidateDocumentRecord: the title's byte count is at 32 here and at 28 there.
  le::PutU16(out, 4, kHeaderSize);
  le::PutU16(out, 6, m_flags);
  le::PutU32(out, 8, m_pageWidth);
  le::PutU32(out, 12, m_pageHeight);
  le::PutU16(out, 16, static_cast<std::uint16_t>(m_leftMargin));
  le::PutU16(out, 18, static_cast<std::uint16_t>(m_topMargin));
  le::PutU16(out, 20, static_cast<std::uint16_t>(m_rightMargin));
  le::PutU16(out, 22, static_cast<std::uint16_t>(m_bottomMargin));
  le::PutU32(out, 24, m_pageColor);
  le::PutU32(out, 28, 0);
  le::PutU16(out, 32, m_titleBytes);
  le::PutU16(out, 34, m_basePathBytes);
  le::PutU16(out, 36, m_styleCount);
  le::PutU16(out, 38, m_frameLineWidth);
  le::PutU16(out, 40, static_cast<std::uint16_t>(m_names.Count()));
  le::PutU32(out, 42, m_names.Bytes());
  le::PutU16(out, 46, static_cast<std::uint16_t>(m_ranges.size()));
  le::PutU32(out, 48, 0);  // no extra bytes
  // The variable parts follow in the order the validator expects: title, base path, styles, names,
  // ranges, tail. They carry no markers, so a changed order would be misread.
  std::size_t at = 4 + kHeaderSize;
  at = PutText(out, at, m_title);
  at = PutText(out, at, m_basePath);
  // An empty buffer is skipped because memcpy needs valid pointers even for zero bytes.
  if (m_styleRecords.Size() != 0) {
    std::memcpy(out.data() + at, m_styleRecords.Data(), m_styleRecords.Size());
    at += m_styleRecords.Size();
  }
  m_names.Serialize(out.subspan(at));
  at += m_names.Bytes();
  for (const RangeRecord& r : m_ranges) {
    r.Write(out.subspan(at, RangeRecord::kSize));
    at += RangeRecord::kSize;
  }
  if (m_flags & kFlagTail) {
    auto tail = out.subspan(at, DocRecordTail::kSize);
    // Clears the whole tail first, so bytes that no field below covers are written as zero.
    std::memset(tail.data(), 0, tail.size());
    le::PutU32(tail, 0, m_tail.frameLineColor);
    le::PutU16(tail, 4, m_tail.frameLineStyle);
    le::PutU16(tail, 6, m_tail.footnoteStart);
    le::PutU8(tail, 8, m_tail.footnoteFormat);
    at += DocRecordTail::kSize;
  }
  // Hands back the unused rest of the buffer, so a caller can go on writing behind the record.
  return out.subspan(at);
}

bool ValidateDocumentRecord(std::span<const std::uint8_t> record, DocRecordView* out) {
  if (record.data() == nullptr || record.size() < CDocData::kHeaderSize) return false;
  const std::uint16_t headerSize = le::U16(record, 0);
  // A header longer than the known one is accepted; the body is located by headerSize, so the
  // additional fields are skipped.
  if (headerSize < CDocData::kHeaderSize || headerSize > record.size()) return false;
  const std::uint16_t flags = le::U16(record, 2);
  const std::uint16_t titleBytes = le::U16(record, 28);
  const std::uint16_t basePathBytes = le::U16(record, 30);
  const std::uint16_t styleCount = le::U16(record, 32);
  const std::uint16_t nameCount = le::U16(record, 36);
  const std::uint32_t namesBytes = le::U32(record, 38);
  const std::uint16_t rangeCount = le::U16(record, 42);
  const std::uint32_t extraBytes = le::U32(record, 44);

  std::uint64_t left = record.size() - headerSize;
  // Each size is compared with what is still left, so the subtraction cannot wrap. With 100 bytes
  // left, sizes 60 and 50 fail at the second, because only 40 remain.
  for (std::uint64_t n : {std::uint64_t(titleBytes), std::uint64_t(basePathBytes), std::uint64_t(namesBytes),
                          std::uint64_t(extraBytes), std::uint64_t(RangeRecord::kSize) * rangeCount}) {
    if (n > left) return false;
    left -= n;
  }
  // Names without bytes, or bytes without names, contradict each other.
  if ((nameCount == 0) != (namesBytes == 0)) return false;

  // Everything but the style records is accounted for; they are walked in what is left.
  std::size_t pos = headerSize;
  // The spans point into the record and copy nothing, so the record must outlive the view.
  DocRecordView view;
  view.title = record.subspan(pos, titleBytes);
  pos += titleBytes;
  view.basePath = record.subspan(pos, basePathBytes);
  pos += basePathBytes;
  const std::size_t stylesAt = pos;
  for (std::uint32_t i = 0; i < styleCount; ++i) {
    if (left < 4) return false;
    const std::uint32_t own = le::U32(record, pos);
    // A style record's size counts its own size word: anything smaller does not hold together.
    if (own < 4 || own > left) return false;
    // Since left already excludes the names, ranges and extra bytes, the style records cannot run
    // into them.
    pos += own;
    left -= own;
  }
  view.styles = record.subspan(stylesAt, pos - stylesAt);
  view.names = record.subspan(pos, namesBytes);
  pos += namesBytes;
  view.ranges = record.subspan(pos, std::size_t(RangeRecord::kSize) * rangeCount);
  pos += view.ranges.size();
  view.extra = record.subspan(pos, extraBytes);
  pos += extraBytes;
  if (flags & CDocData::kFlagBlobA) {
    if (left < 4) return false;
    view.blobALength = le::U32(record, pos);
    // Subtracting from left, known to be at least 4, cannot wrap; adding 4 to a 32-bit length
    // could.
    if (view.blobALength > left - 4) return false;
    view.blobA = record.subspan(pos + 4, view.blobALength);
    pos += 4 + std::size_t(view.blobALength);
    left -= 4 + std::uint64_t(view.blobALength);
  }
  if (flags & CDocData::kFlagBlobB) {
    // The fixed part is a four-byte value and a two-byte length.
    if (left < 6) return false;
    view.blobBValue = le::U32(record, pos);
    view.blobBLength = le::U16(record, pos + 4);
    if (view.blobBLength > left - 6) return false;
    view.blobB = record.subspan(pos + 6, view.blobBLength);
    pos += 6 + std::size_t(view.blobBLength);
    left -= 6 + std::uint64_t(view.blobBLength);
  }
  if (flags & CDocData::kFlagTail) {
    if (left < DocRecordTail::kSize) return false;
    view.tail = record.subspan(pos, DocRecordTail::kSize);
  }
  view.nameCount = nameCount;
  view.rangeCount = rangeCount;
  view.styleCount = styleCount;
  // Written only on success, so a failed check leaves the caller's view as it was. A null out asks
  // for the check alone.
  if (out) *out = view;
  return true;
}

void ReadStringList(std::vector<std::u16string>* out, std::span<const std::uint8_t> list, std::uint32_t count) {
  out->clear();
  // Every string takes at least its terminator: a count the list cannot hold is an overrun.
  if (count > list.size() / 2) ThrowInternalError();
  out->reserve(count);
  ByteReader r(list, kInternalError);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::u16string s;
    // A missing terminator makes the reader run out of bytes and throw. The units "a", 0, 0 with a
    // count of 2 give "a" and an empty string.
    for (char16_t c = r.U16(); c != u'\0'; c = r.U16()) s.push_back(c);
    out->push_back(std::move(s));
  }
}

void LoadDocRecordStrings(std::span<const std::uint8_t> record, std::vector<std::u16string>* out) {
  DocRecordView view;
  // Throws before the list is cleared, so an invalid record leaves *out unchanged.
  if (!ValidateDocumentRecord(record, &view)) ThrowInternalError();
  ReadStringList(out, view.names, view.nameCount);
}

}  // namespace ql
