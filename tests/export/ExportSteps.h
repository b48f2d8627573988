// ExportSteps.h - an export run step by step as the driver runs it, with a hook after the
// host document is read, so that tests can set what the setup and the story writer would
// have left in the exporter (protection records, flags, fonts).
#pragma once

#include <functional>

#include "ExportFixture.h"
#include "export/core/CWpxExporter.h"
#include "export/core/DocumentParts.h"

namespace ql::test {

// The steps of the driver's run, adjust called once the host document is read.
inline ExportResult ExportAdjusted(const Bytes& stream, const void* params, const std::function<void(CWpxExporter&)>& adjust) {
  HostBlock block(stream);
  QM_HGLOBAL out = nullptr;
  std::uint32_t size = 0;
  ExportResult r;
  {
    CWpxExporter ex;
    std::uint32_t notOwned = CGlobalMem::kNotOwned;
    ex.m_hostMemory.Attach(block.Handle(), notOwned);
    ex.m_outBlock = &out;
    ex.m_outSize = &size;
    ex.m_params = params;
    ex.Setup();
    ex.CreatePackage();
    ex.ReadHostDocument();
    adjust(ex);
    ex.BuildSections();
    WriteCoreProperties(ex);
    WriteExtendedProperties(ex);
    WriteCustomProperties(ex);
    ex.WriteStylesPart();
    ex.WriteHeadersAndFooters();
    ex.WriteDocumentBody(nullptr, 0);
    ex.WriteFootnotes();
    ex.WriteCommentParts();
    ex.WriteNumberingPart();
    ex.WriteFontTablePart();
    ex.WriteSettings();
    ex.Deliver();
  }
  r.code = 0;
  r.size = size;
  if (out != nullptr) {
    r.package.resize(size);
    std::memcpy(r.package.data(), platform::GlobalLock(out), size);
    platform::GlobalUnlock(out);
    platform::GlobalFree(out);
    r.parts = ReadPackage(r.package);
  }
  return r;
}

}  // namespace ql::test
