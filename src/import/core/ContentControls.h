// ContentControls.h - content controls (w:sdt) on import: their properties and dispositions in
// the structure pass, and in the content pass the form fields, the host fields carrying their
// markup, or their plain content.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;
struct SdtRecord;

// Structure pass: the children of w:sdtPr fill the current record.
void SdtPropertiesHandler(CWpxImporter& importer);
// End handler of w:sdtPr.
void EndSdtProperties(CWpxImporter& importer);
// Decides the current record's disposition, once; also run at w:sdtContent or at the end of
// a control whose properties were not finished.
void FinishSdtProperties(CWpxImporter& importer);

// Content pass, at every w:sdt: levelContent is the content handler of the control's level.
void BeginContentControl(CWpxImporter& importer, void (*levelContent)(CWpxImporter&));
void EndContentControl(CWpxImporter& importer);
// The markup of the current control (its w:sdt with what precedes w:sdtContent) as XML text.
void CaptureSdtAsXml(CWpxImporter& importer);
// At w:sdtContent of the captured control: opens the host field that carries the markup.
void BeginCapturedContent(CWpxImporter& importer);

// For the field readers: ends the capture's host field so that another record can be made;
// true when no record is current afterwards.
bool CloseCaptureForField(CWpxImporter& importer);
// For the form-field results: when asked and the current control shows its placeholder, the
// placeholder's text leaves the result; true when it handled the result.
bool ClearPlaceholderResult(CWpxImporter& importer, bool ask);

// The story ends: its records are counted, nothing stays open.
void ResetContentControls(CWpxImporter& importer);

}  // namespace ql
