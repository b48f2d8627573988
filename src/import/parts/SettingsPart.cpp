// SettingsPart.cpp - the settings part as far as this build reads it: its protection
// elements. Every other child of w:settings is skipped with its content.
#include "import/core/CWpxImporter.h"
#include "import/core/Stories.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
#include "import/parts/PartReading.h"
#include "import/parts/ProtectionSettings.h"
#include "package/PackageInput.h"

namespace ql {
namespace {

constexpr std::size_t kSettingsSlot = 6;

void SettingsRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_settings)) PushHandler(importer, ProtectionSettingsHandler, RestoreHandler);
}

}  // namespace

void ReadSettingsPart(CWpxImporter& importer) {
  ReadKnownPart(importer, kSettingsSlot, kPartSettings, SettingsRootHandler);
}

}  // namespace ql
