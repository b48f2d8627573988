// CWpxImporter.cpp - the importer's construction over the host's six arguments and its
// driver: the parts in their order, the two passes over every story, the host document
// stream handed to the host.
#include "import/core/CWpxImporter.h"

#include "import/core/FormulaSeparators.h"

#include "frame/Errors.h"
#include "hostdoc/HostStream.h"
#include "import/core/FormFieldResults.h"
#include "import/core/FormulaSeparators.h"
#include "import/core/OptionalOutputs.h"
#include "import/parts/DocumentParts.h"
#include "ooxml/ImporterWalk.h"
#include "ooxml/MarkupCompatibility.h"
#include "package/ContentTypes.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"

namespace ql {
namespace {

constexpr std::size_t kNumberingSlot = 8, kFootnotesSlot = 13;
constexpr std::int32_t kStoryFootnote = 1;

void RequireIdle(CWpxImporter& importer) {
  if (importer.m_partWalk.partKind != kPartIdle) ThrowInternalError();
}

// Parses a document-level part with its root handler; the tree goes to kept, or with
// nothing to keep is destroyed at once. False when the package lacks the part or its bytes
// are blank: either way the part is absent.
bool ParseWithRoot(CWpxImporter& importer, std::size_t slot, std::uint32_t partKind, ChildHandler root,
                   KeptPart& kept) {
  const std::u16string& name = importer.m_knownParts[slot].partName;
  Part entry;
  if (name.empty() || !LoadPartBytes(importer, name, entry)) return false;
  RequireIdle(importer);
  importer.m_partWalk.partKind = partKind;
  importer.m_partWalk.childHandler = root;
  kept.release = ReleaseKeptPart;
  return ParseOptionalPart(importer, entry, &kept.parser, &kept.document, false);
}

// The footnotes are walked ahead of the body, which may refer to them; a part without a
// note the body can refer to is dropped again with its namespace scopes.
void PrescanFootnotes(CWpxImporter& importer) {
  if (importer.m_knownParts[kFootnotesSlot].partName.empty()) return;
  RequireIdle(importer);
  importer.m_storyKind = kStoryFootnote;
  const std::size_t scopes = importer.m_partWalk.scopes.Size();
  ParseWithRoot(importer, kFootnotesSlot, kPartFootnotePrescan, FootnotesRootHandler, importer.m_footnotesPart);
  importer.m_partWalk.childHandler = nullptr;
  if (importer.m_referencedNotes != 0) return;
  importer.m_notes.clear();
  importer.m_noteIndex.clear();
  importer.m_footnotesPart.Release();
  importer.m_partWalk.scopes.CutBack(scopes);
}

void ReadNumberingPart(CWpxImporter& importer) {
  const std::size_t scopes = importer.m_partWalk.scopes.Size();
  KeptPart part;
  if (ParseWithRoot(importer, kNumberingSlot, kPartNumbering, NumberingRootHandler, part)) {
    part.Release();
    importer.m_partWalk.scopes.CutBack(scopes);
  }
}

}  // namespace

CWpxImporter::CWpxImporter(std::uint64_t block, std::uint64_t file, std::uint64_t memory, std::uint64_t resultSlot,
                           std::uint64_t parameters, std::uint64_t sixth) {
  // The host's block stays the host's: it is attached, as not owned, when the input is
  // opened, so an importer that never runs leaves it untouched.
  m_packageHandle = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(block));
  m_file = reinterpret_cast<QM_HANDLE>(static_cast<std::uintptr_t>(file));
  m_packageBytes = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(memory));
  m_resultSlot = reinterpret_cast<std::uint64_t*>(static_cast<std::uintptr_t>(resultSlot));
  m_params = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parameters));
  m_sixth = sixth;
  m_readImportParameters = ReadImportParameters;
  m_newStory = NewStory;
  m_clampFieldWidths = ClampFieldWidths;
  m_stateFlags = 0x60000;  // automatic paragraph spacing is honoured
  SetDefaultTabStops(*this, 720);
  m_self = this;
}

void CWpxImporter::Run() {
  OpenInput(*this);
  m_fields.entries.reserve(FieldStack::kInitialEntries);
  ReadContentTypes(*this);
  ReadPackageRelationships(*this);
  ResolveKnownParts(*this);
  ReadDocumentProperties(*this);
  ComputeBasePath(*this);
  ImportFontTablePart(*this);
  ReadThemePart(*this);
  ReadSettingsPart(*this);
  ReadLocaleSeparators(*this);
  PrescanFootnotes(*this);

  m_storyKind = -2;
  ImportStoryPass(*this, kPartStoryFirstPass);
  if (m_partWalk.partKind != kPartIdle) ThrowInternalError();
  ReadNumberingPart(*this);
  ReadStylesPart(*this);
  ImportComments(*this);
  ImportStoryPass(*this, kPartStorySecondPass);
  ImportPendingFootnotes(*this);
  ImportHeadersAndFooters(*this);
  m_partWalk.scopes.CutBack(0);

  WriteHostStream(this);
  if (m_params) {
    WritePageValues(*this);
    WriteOptionalOutputs(*this);
  }
  QM_HGLOBAL stream = nullptr;
  m_output.Detach(&stream);
  *m_resultSlot = reinterpret_cast<std::uintptr_t>(stream);
}

}  // namespace ql
