// ProtectionSettings.h - the settings part's protection elements: w:documentProtection
// into the importer's protection record, and the maker's qmProtect with the permission
// flags, the no-restriction flag and the legacy key that the record cannot carry.
#pragma once

namespace ql {

class CWpxImporter;

// Takes the element being dispatched (a w:documentProtection, either namespace).
void ReadDocumentProtection(CWpxImporter& importer);
// Takes the element being dispatched (a qm25 qmProtect).
void ReadQmProtect(CWpxImporter& importer);
// Dispatches either of the two among the children of w:settings; other elements stay
// unhandled, for the caller to skip.
void ProtectionSettingsHandler(CWpxImporter& importer);

}  // namespace ql
