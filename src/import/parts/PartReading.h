// PartReading.h - a document-level part of the known-part table parsed with its root handler,
// the tree and the namespace scopes it added dropped afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/Errors.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/ImporterWalk.h"
#include "package/PackageInput.h"

namespace ql {

// False when the package lacks the part or its bytes; an importer walking another part
// fails as an internal error.
inline bool ReadKnownPart(CWpxImporter& importer, std::size_t slot, std::uint32_t partKind, ChildHandler root) {
  if (importer.m_partWalk.partKind != kPartIdle) ThrowInternalError();
  const std::u16string& name = importer.m_knownParts[slot].partName;
  Part entry;
  if (name.empty() || !LoadPartBytes(importer, name, entry)) return false;
  const std::size_t scopes = importer.m_partWalk.scopes.Size();
  KeptPart part;
  importer.m_partWalk.partKind = partKind;
  importer.m_partWalk.childHandler = root;
  part.release = ReleaseKeptPart;
  // A blank part reads as a missing one.
  const bool parsed = ParseOptionalPart(importer, entry, &part.parser, &part.document, false);
  importer.m_partWalk.childHandler = nullptr;
  importer.m_partWalk.partKind = kPartIdle;
  part.Release();
  importer.m_partWalk.scopes.CutBack(scopes);
  return parsed;
}

}  // namespace ql
