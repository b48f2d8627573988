// TestHostWindow.h - a host window for tests: it answers the measuring message by reading
// the host document stream it is handed (every read bounded by the block) and laying its
// text out in a simple line-height model, answers the text-frame messages (the stream
// request, the content's need, the minimum track size) from knobs, and records what it was
// asked.
#pragma once

#include <cstdint>
#include <string>

#include "qm34_wpx.h"

namespace test {

class TestHostWindow {
public:
  static constexpr std::uint32_t kMeasureMessage = 0x0514;
  static constexpr std::uint32_t kPrepareMessage = 0x0491;
  static constexpr std::uint32_t kTakeStreamMessage = 0x0659;
  static constexpr std::uint32_t kNeedMessage = 0x0774;
  static constexpr std::uint32_t kMinMaxInfoMessage = 0x0024;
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
  // A measuring request with an empty rectangle (a text frame's) is laid out this wide.
  std::int32_t frameLayoutWidth = 0;

  // 0x491: how often, with which wParam.
  std::uint32_t prepareCalls = 0;
  std::uintptr_t lastPrepareWParam = 0;
  // 0x659: the 72-byte request is checked (version, eight 0xFF, eight 0, the address, 10 at
  // byte 34, zeros elsewhere) and the stream read at its address.
  std::uint32_t takeCalls = 0;
  std::uint32_t badRequests = 0;    // requests not laid out as above
  std::uint32_t takenStreams = 0;   // streams that read as a host stream without objects or sections
  std::uint16_t takenVersion = 0;
  std::uint32_t takenBlocks = 0;
  std::u16string takenText;         // the text of every block, back to back
  std::uint32_t takenDocRecordSize = 0;
  std::intptr_t takeAnswer = 1;
  // 0x774: the width and height the content needs, and the answer.
  std::uint32_t needCalls = 0;
  std::intptr_t needAnswer = 1;
  std::int32_t needWidth = 0, needHeight = 0;
  // WM_GETMINMAXINFO: the minimum track size in pixels.
  std::uint32_t minMaxCalls = 0;
  std::int32_t minTrackX = 0, minTrackY = 0;

private:
  std::intptr_t Measure(QM_HGLOBAL block, QM_Rect* rect);
  std::intptr_t Take(const std::uint8_t* request);

  // The host's table first, so the window handle leads back to its owner.
  struct Table {
    QM_HostWindow table;
    TestHostWindow* owner;
  };
  Table m_table{};
};

}  // namespace test
