// CWpxImporter.h - the importer object of one QM_Import call. Every import handler and the
// package-input and host-document code that serves the import works on it.
// Kept header-only while the subsystems below the import use its fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/CByteArray.h"
#include "frame/CGlobalMem.h"
#include "frame/CSharedBuffer.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/CDocData.h"
#include "import/core/NoteRecord.h"
#include "ooxml/PartWalkState.h"
#include "package/ContentTypeEntry.h"
#include "package/KnownPart.h"
#include "package/Relationship.h"
#include "package/ZipPackage.h"
#include "platform/Types.h"

namespace ql {

class CWpxImporter {
public:
  // Package input: the host's arguments as QM_Import received them, the settled version
  // and size limit, the bytes the package is read from and the opened package with its
  // content types, relationships and known parts. OpenInput fills most of it.
  QM_HGLOBAL m_packageHandle = nullptr;  // the host's block; never freed here
  QM_HANDLE m_file = QM_INVALID_HANDLE_VALUE;
  const void* m_packageBytes = nullptr;
  std::uint64_t* m_resultSlot = nullptr;  // brings the host version, receives the stream
  void* m_params = nullptr;               // the host parameter block, may be null
  std::uint32_t m_hostVersion = 0;
  std::uint32_t m_inputSizeLimit = 0;     // 0: no limit
  CGlobalMem m_input;                     // the host's block (not owned), or a file's bytes or a memory copy
  CByteArray m_compoundPackage;           // the "Package" stream of a compound file
  ZipPackage m_zip;
  std::vector<ContentTypeEntry> m_defaultTypes;
  std::vector<ContentTypeEntry> m_overrideTypes;
  std::vector<Relationship> m_packageRelationships;
  std::vector<Relationship> m_partRelationships;
  std::u16string m_partName;
  std::u16string m_partFolder;     // empty until the first part relationships are read
  std::uint32_t m_ownerKind = 0;   // 0 main document, 1 notes part, 2 header or footer part
  std::u16string m_relsExtension = u".rels";
  std::array<KnownPart, KnownPart::kSlots> m_knownParts;
  std::shared_ptr<CDocData> m_docData = std::make_shared<CDocData>();

  // Host document model: the host style records, which every nested document record
  // (MakeDocData) shares with the main one.
  std::uint16_t m_styleRecordCount = 0;
  CSharedBuffer m_styleRecords;
  Atoms m_styleNames;

  // Story building: what the story under construction, its edits, its end-of-story passes
  // and the block writer read and write of the importer.
  std::int32_t m_storyKind = -2;   // copied into each new story; -2 none
  std::uint32_t m_fieldState = 0;  // bit 1: a complex field is open
  std::uint32_t m_fieldStart = 0;  // field positions, which deletions move while bit 1 is set
  std::uint32_t m_fieldSeparator = 0;
  std::vector<std::uint32_t> m_fieldPositions;
  Atoms m_bookmarkNames;           // as met in the markup; named ranges hold 1-based indexes
  Atoms m_permissionEditors;       // their code-unit order gives the editor ids
  // The tables blocks re-intern their strings from.
  Atoms m_objectNames;
  Atoms m_objectDescriptions;
  Atoms m_objectTitles;            // also mark, paragraph-format and table-cell strings
  Atoms m_authors;                 // of revisions and comments
  Atoms m_commentTexts;
  std::uint32_t m_blockFlags = 0x0008801D;  // flags1 and flags2 every written block starts from
  std::uint32_t m_codePageWord = 0;         // of a block's code-page record
  std::vector<NoteRecord> m_notes;
  std::uint32_t m_referencedNotes = 0;

  // Part walk: the element and handler stacks, the attribute cursor, the namespace scopes,
  // the part kind, the walk flags and the current and remembered elements of the walk over
  // each parsed part (see ooxml/PartWalkState.h; handlers reach it through
  // ooxml/ImporterWalk.h). Scopes record the story kind above.
  PartWalkState m_partWalk{this, &m_storyKind};
  // The note with that id that has not been removed, or null.
  NoteRecord* FindNote(std::uint32_t id) {
    for (NoteRecord& n : m_notes)
      if (n.m_id == id && !(n.m_flags & NoteRecord::kRemoved)) return &n;
    return nullptr;
  }
};

}  // namespace ql
