// SettingsPart.h - the child handler of w:settings, which ReadSettingsPart installs; each
// setting it reads goes straight into the importer.
#pragma once

namespace ql {

class CWpxImporter;

// Dispatches one child of w:settings; the elements it does not read stay unhandled, for
// the walk to skip with their content.
void SettingsHandler(CWpxImporter& importer);

}  // namespace ql
