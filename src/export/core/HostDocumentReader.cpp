// HostDocumentReader.cpp - reading the host document stream once before any part is
// written: the blocks with their invalid code units replaced, the note references marked
// in the text, the document record's page values, title and base path, and the sections;
// and the measuring of one block through the host window.
#include "export/core/CWpxExporter.h"

#include <cstring>

#include "export/core/BlockChecks.h"
#include "export/core/StyleNames.h"
#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "platform/GlobalMemory.h"
#include "platform/HostWindow.h"

namespace ql {
namespace {

constexpr std::uint32_t kDefaultWidth = 12240, kDefaultHeight = 15840;
constexpr std::int32_t kDefaultLeft = 1800, kDefaultTop = 1440, kDefaultRight = 1800, kDefaultBottom = 1440;
constexpr std::uint32_t kMeasureMessage = 0x514;

// A text of the record (title or base path): taken when its byte count promises more than
// one unit and a terminator stands within it.
bool RecordText(std::span<const std::uint8_t> bytes, std::u16string* out) {
  const std::size_t units = bytes.size() / 2;
  if (units <= 1) return false;
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t c = le::U16(bytes, 2 * i);
    if (c == 0) {
      *out = std::move(text);
      return true;
    }
    text.push_back(c);
  }
  return false;
}

}  // namespace

void CWpxExporter::ReadHostDocument() {
  ReadHostStream(m_stream, &m_view, TextBlockView::kSanitize | TextBlockView::kCollectStrings);
  const auto& views = m_view.blocks.Views();
  const std::uint32_t hostSections = m_view.sectionCount;

  // Every block and every note record is checked before any note reference is marked.
  std::vector<std::vector<NoteRecordRange>> notes(views.size());
  for (std::size_t b = 0; b < views.size(); ++b) {
    CheckBlockRecords(*views[b], hostSections);
    notes[b] = ReadNoteRecords(*views[b]);
  }
  m_notes.clear();
  for (std::size_t b = 0; b < views.size(); ++b)
    for (const NoteRecordRange& note : notes[b]) {
      // Characters start + 1 to end: the first becomes the reference mark.
      views[b]->SetCharacter(note.start, blk::kNoteReference);
      for (std::uint32_t p = note.start + 1; p < note.end; ++p) views[b]->SetCharacter(p, blk::kAnchorFirst);
      m_notes.push_back({static_cast<std::uint32_t>(b + 1), note.start + 1, note.data});
    }

  m_docRecord = m_view.docRecord;
  m_docValid = ValidateDocumentRecord(m_docRecord, &m_docView);
  if (m_docValid) {
    m_styleCount = m_docView.styleCount;
    ReadHostStyles(*this, m_docView.styles, m_styleCount);
    ReadStringList(&m_docStrings, m_docView.names, m_docView.nameCount);
    if (m_pageWidth == 0) m_pageWidth = le::U32(m_docRecord, 4);
    if (m_pageHeight == 0) m_pageHeight = le::U32(m_docRecord, 8);
    std::int32_t* margins[] = {&m_left, &m_top, &m_right, &m_bottom};
    for (std::size_t i = 0; i < 4; ++i)
      if (*margins[i] < 0) *margins[i] = static_cast<std::int16_t>(le::U16(m_docRecord, 12 + 2 * i));
    if (!(m_propertyFlags & kTitleSet) && RecordText(m_docView.title, &m_title)) m_propertyFlags |= kTitleSet;
    if (m_basePath.empty()) RecordText(m_docView.basePath, &m_basePath);
  }
  m_basePathParts = UriParts{};
  if (!m_basePath.empty()) ParseUriOrPath(m_basePath, &m_basePathParts, nullptr);
  if (hostSections == 0) m_flags |= kNoHostSections;

  if (m_pageWidth == 0) m_pageWidth = kDefaultWidth;
  if (m_pageHeight == 0) m_pageHeight = kDefaultHeight;
  if (m_left < 0) m_left = kDefaultLeft;
  if (m_top < 0) m_top = kDefaultTop;
  if (m_right < 0) m_right = kDefaultRight;
  if (m_bottom < 0) m_bottom = kDefaultBottom;
  if (std::int64_t(m_pageWidth) - m_left - m_right < 1) m_left = m_right = 0;
  if (std::int64_t(m_pageHeight) - m_top - m_bottom < 1) m_top = m_bottom = 0;

  if (m_basePathParts.kind != kUriKindNone) {
    m_hyperlinkBase = m_basePath;
    std::uint32_t kind = m_basePathParts.kind;
    if (kind == kUriKindScheme && (m_basePathParts.flags & kUriFlagFile) &&
        (m_basePathParts.fileForm == 1 || m_basePathParts.fileForm == 2) && m_hyperlinkBase.size() >= 8) {
      m_hyperlinkBase.erase(0, 8);
      PercentDecode(m_hyperlinkBase);
      kind = m_basePathParts.fileForm;
    }
    if (kind == kUriKindDrive || kind == kUriKindUnc)
      for (char16_t& c : m_hyperlinkBase)
        if (c == u'/') c = u'\\';
    m_propertyFlags |= kHyperlinkBaseSet;
  }
}

std::uint32_t CWpxExporter::MapStyleIndex(std::uint32_t hostStyleIndex) const {
  if (m_styles.empty() || m_hostIndexMap.empty()) return 0;
  if (hostStyleIndex >= m_hostIndexMap.size()) return m_defaultStyle;
  return m_hostIndexMap[hostStyleIndex];
}

std::int32_t CWpxExporter::MeasureBlockHeight(std::span<const std::uint8_t> block, std::int32_t width) {
  if (m_hostWindow == nullptr || !m_docValid || m_docRecord.empty() || block.empty() || width < 0) return 0;
  std::int32_t height = 0;
  try {
    std::vector<std::uint8_t> copy(block.begin(), block.end());
    TextBlockView view;
    view.Parse(copy);
    const std::size_t blockSize = view.Block().size();
    const std::size_t recordSize = m_docRecord.size();
    CGlobalMem memory;
    auto* p = static_cast<std::uint8_t*>(
        memory.AllocateLocked(recordSize + blockSize + 24, platform::kGMEM_MOVEABLE | platform::kGMEM_ZEROINIT));
    std::span<std::uint8_t> out(p, recordSize + blockSize + 24);
    le::PutU16(out, 0, static_cast<std::uint16_t>(m_header.version));
    le::PutU16(out, 2, 1);
    le::PutU32(out, 4, stream::kHeaderSize);
    std::memcpy(p + stream::kHeaderSize, copy.data(), blockSize);
    std::size_t at = stream::kHeaderSize + blockSize + 4;
    le::PutU32(out, at, static_cast<std::uint32_t>(recordSize));
    std::memcpy(p + at + 4, m_docRecord.data(), recordSize);
    memory.Unlock();
    platform::Rect rect{0, 0, width, 0};
    const std::intptr_t answer =
        platform::SendMessage(m_hostWindow, kMeasureMessage, reinterpret_cast<std::uintptr_t>(memory.Handle()),
                              reinterpret_cast<std::intptr_t>(&rect));
    if ((answer & 0xFFFF) != 0 && rect.bottom > rect.top) height = rect.bottom - rect.top;
  } catch (...) {
    // Measuring is advice from the host: whatever fails leaves the block without a height.
  }
  return height;
}

}  // namespace ql
