// ExtensionLists.h - DrawingML extension lists (a:extLst): each a:ext's uri and the element
// that owns the list choose its reader (hosted controls, signature lines); the rest is skipped.
#pragma once

namespace ql {

class CWpxImporter;

// The a:extLst being dispatched: its children go to ExtensionListChildHandler.
void BeginExtensionList(CWpxImporter& importer);
void ExtensionListChildHandler(CWpxImporter& importer);
void EndExtensionList(CWpxImporter& importer);

}  // namespace ql
