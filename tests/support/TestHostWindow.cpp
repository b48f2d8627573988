// TestHostWindow.cpp - the test host's measuring of a host document stream and its answers
// to the text-frame messages.
#include "support/TestHostWindow.h"

#include <cstddef>
#include <optional>
#include <span>

#include "platform/GlobalMemory.h"

namespace test {

namespace {

// Reads little-endian values; a read past the end gives nothing and stays failed.
class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> b) : m_b(b) {}
  // Comparing n with what is left, instead of adding it to the position, cannot overflow, and the
  // position never passes the end.
  bool Skip(std::uint64_t n) {
    if (!m_ok || n > m_b.size() - m_pos) return m_ok = false;
    m_pos += static_cast<std::size_t>(n);
    return true;
  }
  std::uint32_t Get(std::size_t n) {
    const std::size_t at = m_pos;
    // A failed read looks like a stored zero, so callers must ask Ok() or AtEnd() before they
    // trust a value.
    if (!Skip(n)) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t(m_b[at + i]) << (8 * i);
    return v;
  }
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_ok && m_pos == m_b.size(); }

private:
  std::span<const std::uint8_t> m_b;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

struct Parsed {
  std::uint16_t version = 0;
  std::uint32_t blocks = 0;
  std::u16string text;
  std::uint32_t docRecordSize = 0;
};

// A host stream of one or more blocks, no object records and no section records.
std::optional<Parsed> ParseStream(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Parsed p;
  p.version = static_cast<std::uint16_t>(r.Get(2));
  p.blocks = r.Get(2);
  const std::uint32_t first = r.Get(4), objects = r.Get(2), objectOffset = r.Get(4);
  // The head takes 2 + 2 + 4 + 2 + 4 = 14 bytes, so a first offset of 14 puts the blocks right
  // behind it.
  if (!r.Ok() || p.blocks == 0 || first != 14 || objects != 0 || objectOffset != 0) return std::nullopt;
  for (std::uint32_t b = 0; b < p.blocks && r.Ok(); ++b) {
    const std::uint32_t head = r.Get(4);
    const std::uint32_t n = head & 0xFFFF;
    // The low half of the head counts characters without the terminator; a high half of 2 means
    // two-byte units, anything else one byte each.
    const bool wide = (head >> 16) == 2;
    // Checking Ok() on each turn stops a forged count at the first read past the end.
    for (std::uint32_t i = 0; i < n && r.Ok(); ++i) p.text.push_back(static_cast<char16_t>(r.Get(wide ? 2 : 1)));
    r.Skip(wide ? 2 : 1);  // terminator
    r.Skip(r.Get(4));      // the rest of the block
  }
  // A truncated stream also reads as 0 here; it is the AtEnd test below that rejects it.
  if (r.Get(4) != 0) return std::nullopt;
  p.docRecordSize = r.Get(4);
  r.Skip(p.docRecordSize);
  const std::uint32_t sections = r.Get(2);
  if (!r.AtEnd() || sections != 0) return std::nullopt;
  return p;
}

// The size a stream at p claims (head, blocks, record, section count), reading no further
// than each length it passes; 0 when it claims more than limit.
std::size_t ClaimedStreamSize(const std::uint8_t* p, std::size_t limit) {
  // These read through a bare pointer, so each use must follow a check of the limit.
  const auto u16 = [p](std::size_t at) { return std::uint32_t(p[at] | p[at + 1] << 8); };
  const auto u32 = [p](std::size_t at) { return std::uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16) | std::uint32_t(p[at + 3]) << 24; };
  std::size_t at = 14;
  if (limit < at) return 0;
  const std::uint32_t blocks = u16(2);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    if (limit - at < 4) return 0;
    const std::uint32_t head = u32(at);
    const std::size_t unit = (head >> 16) == 2 ? 2 : 1;
    // The terminator is included: a head of 0x00020003 gives (3 + 1) * 2 = 8 bytes.
    const std::size_t text = ((head & 0xFFFF) + 1) * unit;
    // Room is needed for the text and for the four-byte length behind it, which is read next.
    if (limit - at - 4 < text + 4) return 0;
    at += 4 + text;
    const std::uint32_t rest = u32(at);
    if (limit - at - 4 < rest) return 0;
    at += 4 + rest;
  }
  if (limit - at < 8) return 0;
  const std::uint32_t record = u32(at + 4);
  if (limit - at - 8 < std::size_t(record) + 2) return 0;
  // One empty single-byte block with no rest and no record comes to 14 + 4 + 1 + 4 + 8 + 2 = 33
  // bytes.
  return at + 8 + record + 2;
}

}  // namespace

TestHostWindow::TestHostWindow() {
  m_table.owner = this;
  m_table.table.size = sizeof m_table.table;
  // A lambda without captures converts to a plain function pointer, so the window must be reached
  // through self.
  m_table.table.send = [](void* self, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
    TestHostWindow* window = static_cast<Table*>(self)->owner;
    switch (msg) {
      case kMeasureMessage: return window->Measure(reinterpret_cast<QM_HGLOBAL>(wParam), reinterpret_cast<QM_Rect*>(lParam));
      case kPrepareMessage:
        ++window->prepareCalls;
        window->lastPrepareWParam = wParam;
        return 0;
      case kTakeStreamMessage: return window->Take(reinterpret_cast<const std::uint8_t*>(lParam));
      case kNeedMessage: {
        ++window->needCalls;
        auto* need = reinterpret_cast<std::int32_t*>(lParam);
        // With an answer of 0 the caller's width and height stay untouched.
        if (!need || window->needAnswer == 0) return 0;
        need[0] = window->needWidth;
        need[1] = window->needHeight;
        return window->needAnswer;
      }
      case kMinMaxInfoMessage: {
        ++window->minMaxCalls;
        auto* info = reinterpret_cast<std::int32_t*>(lParam);  // five x, y pairs
        if (info) {
          // Indexes 6 and 7 are the fourth pair, the minimum track size; the other pairs stay as
          // the caller set them.
          info[6] = window->minTrackX;
          info[7] = window->minTrackY;
        }
        return 0;
      }
      default: return 0;
    }
  };
}

std::int32_t TestHostWindow::HeightOf(const std::u16string& text, std::int32_t width) {
  // At least one character goes on a line, which also keeps the division below away from zero.
  const std::int32_t perLine = width / kCharWidth > 0 ? width / kCharWidth : 1;
  std::int32_t lines = 0, run = 0;
  auto endLine = [&] {
    // An empty paragraph still takes a line, and a run rounds up: 5 characters at 2 per line make
    // 3 lines.
    lines += run == 0 ? 1 : (run + perLine - 1) / perLine;
    run = 0;
  };
  for (char16_t c : text) {
    if (c == 0x000A || c == 0x000B) endLine();
    else ++run;
  }
  // Closes a last paragraph without a break. Text ending in a break was already counted, so "ab"
  // plus U+000A is one line, and empty text is one line too.
  if (run != 0 || text.empty() || (text.back() != 0x000A && text.back() != 0x000B)) endLine();
  return lines * kLineHeight;
}

std::intptr_t TestHostWindow::Measure(QM_HGLOBAL block, QM_Rect* rect) {
  ++measureCalls;
  if (!rect) return 0;
  if (rect->right == rect->left && frameLayoutWidth > 0) rect->right = rect->left + frameLayoutWidth;
  // Recorded before the block is read, so it changes even for a rejected stream, unlike the
  // version, text and record size.
  lastWidth = rect->right - rect->left;
  const std::size_t size = ql::platform::GlobalSize(block);
  const auto* p = static_cast<const std::uint8_t*>(ql::platform::GlobalLock(block));
  if (!p) {
    ++rejectedStreams;
    return 0;
  }
  const std::optional<Parsed> parsed = ParseStream({p, size});
  // The parsed result owns its text, so the block can be unlocked before the result is used.
  ql::platform::GlobalUnlock(block);
  if (!parsed) {
    ++rejectedStreams;
    return 0;
  }
  lastVersion = parsed->version;
  lastText = parsed->text;
  lastDocRecordSize = parsed->docRecordSize;
  rect->bottom = rect->top + HeightOf(parsed->text, lastWidth) + extraHeight;
  return answer;
}

std::intptr_t TestHostWindow::Take(const std::uint8_t* q) {
  ++takeCalls;
  if (!q) return 0;
  bool laidOut = (q[0] | q[1] << 8) != 0 && (q[34] | q[35] << 8) == 10;
  // Bytes 2 to 9 must be 0xFF and the rest zero, leaving out the address at 18 to 25 and the value
  // at 34, which have their own tests.
  for (std::size_t i = 2; i < 72; ++i) {
    if (i >= 18 && i < 26) continue;
    if (i == 34 || i == 35) continue;
    laidOut = laidOut && q[i] == (i < 10 ? 0xFF : 0);
  }
  std::uint64_t address = 0;
  // Assembled bytewise because offset 18 is not aligned for a 64-bit load.
  for (std::size_t i = 0; i < 8; ++i) address |= std::uint64_t(q[18 + i]) << (8 * i);
  if (!laidOut || address == 0) {
    ++badRequests;
    return 0;
  }
  // The filter hands over a stream it built: its own lengths say how far to read, up to a
  // bound no test stream comes near.
  const auto* p = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
  const std::size_t size = ClaimedStreamSize(p, std::size_t(1) << 24);
  // The first pass only follows lengths to find the end; ParseStream then checks the field values
  // and that exactly this many bytes are used.
  const std::optional<Parsed> parsed = size ? ParseStream({p, size}) : std::nullopt;
  if (!parsed) {
    ++rejectedStreams;
    return 0;
  }
  ++takenStreams;
  takenVersion = parsed->version;
  takenBlocks = parsed->blocks;
  takenText = parsed->text;
  takenDocRecordSize = parsed->docRecordSize;
  return takeAnswer;
}

}  // namespace test
