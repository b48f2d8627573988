// SettingsPart.cpp - the settings part as far as this build reads it: its protection
// elements. Every other child of w:settings is skipped with its content.
#include "frame/Errors.h"
#include "import/core/CWpxImporter.h"
#include "import/core/Stories.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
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
  PartWalkState& walk = WalkState(importer);
  if (walk.partKind != kPartIdle) ThrowInternalError();
  const std::u16string& name = importer.m_knownParts[kSettingsSlot].partName;
  Part entry;
  if (name.empty() || !LoadPartBytes(importer, name, entry)) return;
  const std::size_t scopes = walk.scopes.Size();
  walk.partKind = kPartSettings;
  walk.childHandler = SettingsRootHandler;
  KeptPart part;
  part.release = ReleaseKeptPart;
  ParsePart(importer, entry, &part.parser, &part.document, false);
  part.Release();
  walk.childHandler = nullptr;
  walk.scopes.CutBack(scopes);
}

}  // namespace ql
