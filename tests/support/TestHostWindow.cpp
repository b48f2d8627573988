// TestHostWindow.cpp - the test host's measuring of a one-block host document stream.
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
  bool Skip(std::uint64_t n) {
    if (!m_ok || n > m_b.size() - m_pos) return m_ok = false;
    m_pos += static_cast<std::size_t>(n);
    return true;
  }
  std::uint32_t Get(std::size_t n) {
    const std::size_t at = m_pos;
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
  std::u16string text;
  std::uint32_t docRecordSize = 0;
};

std::optional<Parsed> ParseStream(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Parsed p;
  p.version = static_cast<std::uint16_t>(r.Get(2));
  const std::uint32_t blocks = r.Get(2), first = r.Get(4), objects = r.Get(2), objectOffset = r.Get(4);
  if (!r.Ok() || blocks != 1 || first != 14 || objects != 0 || objectOffset != 0) return std::nullopt;
  const std::uint32_t head = r.Get(4);
  const std::uint32_t n = head & 0xFFFF;
  const bool wide = (head >> 16) == 2;
  for (std::uint32_t i = 0; i < n && r.Ok(); ++i) p.text.push_back(static_cast<char16_t>(r.Get(wide ? 2 : 1)));
  r.Skip(wide ? 2 : 1);  // terminator
  r.Skip(r.Get(4));      // the rest of the block
  if (r.Get(4) != 0) return std::nullopt;
  p.docRecordSize = r.Get(4);
  r.Skip(p.docRecordSize);
  const std::uint32_t sections = r.Get(2);
  if (!r.AtEnd() || sections != 0) return std::nullopt;
  return p;
}

}  // namespace

TestHostWindow::TestHostWindow() {
  m_table.owner = this;
  m_table.table.size = sizeof m_table.table;
  m_table.table.send = [](void* self, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) -> std::intptr_t {
    TestHostWindow* window = static_cast<Table*>(self)->owner;
    if (msg != kMeasureMessage) return 0;
    return window->Measure(reinterpret_cast<QM_HGLOBAL>(wParam), reinterpret_cast<QM_Rect*>(lParam));
  };
}

std::int32_t TestHostWindow::HeightOf(const std::u16string& text, std::int32_t width) {
  const std::int32_t perLine = width / kCharWidth > 0 ? width / kCharWidth : 1;
  std::int32_t lines = 0, run = 0;
  auto endLine = [&] {
    lines += run == 0 ? 1 : (run + perLine - 1) / perLine;
    run = 0;
  };
  for (char16_t c : text) {
    if (c == 0x000A || c == 0x000B) endLine();
    else ++run;
  }
  if (run != 0 || text.empty() || (text.back() != 0x000A && text.back() != 0x000B)) endLine();
  return lines * kLineHeight;
}

std::intptr_t TestHostWindow::Measure(QM_HGLOBAL block, QM_Rect* rect) {
  ++measureCalls;
  if (!rect) return 0;
  lastWidth = rect->right - rect->left;
  const std::size_t size = ql::platform::GlobalSize(block);
  const auto* p = static_cast<const std::uint8_t*>(ql::platform::GlobalLock(block));
  if (!p) {
    ++rejectedStreams;
    return 0;
  }
  const std::optional<Parsed> parsed = ParseStream({p, size});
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

}  // namespace test
