// FrameDocData.cpp - the document record of a text frame's nested story, made from the
// importer's style records. Kept apart from CDocData.cpp, which the export links without
// anything of the import.
#include "hostdoc/CDocData.h"

#include <memory>

#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"

namespace ql {

CDocData* MakeDocData(CWpxImporter* importer, CFIShape* frame) {
  auto doc = std::make_shared<CDocData>();
  doc->SetStyleRecords(importer->m_styleRecordCount, importer->m_styleRecords);
  doc->SetAtoms(importer->m_styleNames);
  frame->docData = doc;
  return doc.get();
}

}  // namespace ql
