// ControlFormFields.cpp - finishing form fields made from content controls.
#include "import/core/ControlFormFields.h"

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/TextFlow.h"

namespace ql {

void FinishControlFormField(CWpxImporter& importer, std::uint8_t) {
  FlushRunFormat(importer, 0);
  // The placeholder written before the first result text goes when more text followed it.
  CStory& story = *importer.m_story;
  const std::uint32_t start = importer.m_fieldStart;
  if ((importer.m_fieldState & FieldRecordState::kPlaceholderWritten) && story.TextLength() > start + 1 &&
      story.m_text[start] == 0x0002)
    story.DeleteRange(start + 1, start + 1, 0, 0);
  // An empty result keeps a placeholder of its own.
  CloseFieldRecord(importer, 0);
  importer.m_fieldState = 0;
  importer.m_fieldStart = 0;
}

}  // namespace ql
