// TestHostWindow.h - a host window for tests: it answers the measuring message by reading
// the one-block host document stream it is handed (every read bounded by the block) and
// laying its text out in a simple line-height model, and records what it was asked.
#pragma once

#include <cstdint>
#include <string>

#include "qm34_wpx.h"

namespace test {

class TestHostWindow {
public:
  static constexpr std::uint32_t kMeasureMessage = 0x0514;
  static constexpr std::int32_t kLineHeight = 240;  // twips per laid-out line
  static constexpr std::int32_t kCharWidth = 120;   // twips per character

  TestHostWindow();
  TestHostWindow(const TestHostWindow&) = delete;
  TestHostWindow& operator=(const TestHostWindow&) = delete;

  QM_HWND Handle() { return &m_table.table; }

  // The model: each paragraph (ended by U+000A, or the end of the text) and each line break
  // starts a line; a line wider than the layout width wraps at whole characters.
  static std::int32_t HeightOf(const std::u16string& text, std::int32_t width);

  // What the host was asked and what it found in the block.
  std::uint32_t measureCalls = 0;
  std::uint32_t rejectedStreams = 0;   // blocks that did not read as a one-block stream
  std::int32_t lastWidth = 0;
  std::uint16_t lastVersion = 0;
  std::u16string lastText;
  std::uint32_t lastDocRecordSize = 0;
  // Test knobs: the answer to give (the low 16 bits count), or an extra height.
  std::intptr_t answer = 1;
  std::int32_t extraHeight = 0;

private:
  std::intptr_t Measure(QM_HGLOBAL block, QM_Rect* rect);

  // The host's table first, so the window handle leads back to its owner.
  struct Table {
    QM_HostWindow table;
    TestHostWindow* owner;
  };
  Table m_table{};
};

}  // namespace test
