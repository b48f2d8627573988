// HostStream.cpp - assembling the host document stream and finding its parts again.
#include "hostdoc/HostStream.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "frame/Errors.h"
#include "hostdoc/BlockListFinishing.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"
#include "platform/GlobalMemory.h"

namespace ql {

namespace {

// Builds the finished stream in one global-memory block out of the parts the importer has
// gathered. Notes are first merged into the text blocks that refer to them, then the block list is
// finished and the document and section parts are measured. The total size is computed only after
// that, since inlining notes makes blocks longer. Writing then runs front to back through a single
// allocation of that size, and the block and object lists are emptied once they have been copied.
constexpr std::uint64_t kMaxCount = 0xFFFF;

std::span<std::uint8_t> BlockBytes(TBlock& block) {
  return {block.m_bytes.Data(), static_cast<std::size_t>(block.m_bytes.Size())};
}

// The bounds check comes before the copy, and at moves on by the copied length, so successive
// calls lay parts end to end. An empty span skips memcpy, which must not be given a null pointer
// even for zero bytes.
void Copy(std::span<std::uint8_t> out, std::size_t& at, std::span<const std::uint8_t> bytes) {
  le::Check(out.size(), at, bytes.size());
  if (!bytes.empty()) std::memcpy(out.data() + at, bytes.data(), bytes.size());
  at += bytes.size();
}

// Puts the notes' blocks behind the note-data records of one block.
void InlineBlockNotes(CWpxImporter* importer, TBlock& block) {
  TextBlockView view;
  view.Parse(BlockBytes(block));
  const BlockSectionInfo& info = view.Section(BlockSection::kNoteData);
  if (!info.present) {
    block.m_noteReferences = 0;
    return;
  }
  const std::span<const std::uint8_t> bytes = view.Block();
  struct Insert {
    std::size_t recordAt;  // in the block
    std::size_t dataAt;    // where the note's block goes
    const NoteRecord* note;
  };
  std::vector<Insert> inserts;
  std::uint64_t sum = 0;
  std::size_t at = info.offset + 2;
  for (std::uint32_t i = 0; i < info.count; ++i) {
    const std::uint32_t dataSize = le::U32(bytes, at + blk::kNoteDataSize);
    const std::size_t next = at + blk::kNoteDataHeaderSize + dataSize;
    // A record whose note is unknown, or that already carries data, stays as it is.
    const NoteRecord* note = dataSize == 0 ? importer->FindNote(le::U32(bytes, at + blk::kNoteDataNoteId)) : nullptr;
    if (note && note->m_block.Size() != 0) {
      inserts.push_back({at, at + blk::kNoteDataHeaderSize, note});
      sum += note->m_block.Size();
    }
    at = next;
  }
  if (!inserts.empty()) {
    // Summed in 64 bits so that a block grown past what its u32 size word can hold is caught here
    // instead of wrapping.
    const std::uint64_t size = std::uint64_t(le::U32(bytes, view.SizeWordOffset())) + sum;
    if (size > 0xFFFFFFFFu) ThrowInternalError();
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(bytes.size() + sum));
    std::size_t from = 0;
    for (const Insert& ins : inserts) {
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(ins.dataAt));
      // The copy has just stopped right behind this record's header, so stepping back by the
      // header size finds the record in the grown output. With a 50-byte note already inserted, a
      // record from offset 200 now lies at 250.
      const std::size_t recordAt = out.size() - blk::kNoteDataHeaderSize;
      const std::span<const std::uint8_t> note = ins.note->m_block.Bytes();
      le::PutU32(out, recordAt + blk::kNoteDataSize, static_cast<std::uint32_t>(note.size()));
      le::PutU32(out, recordAt + blk::kNoteDataNoteId, 0);
      out.insert(out.end(), note.begin(), note.end());
      from = ins.dataAt;
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    le::PutU32(out, view.SizeWordOffset(), static_cast<std::uint32_t>(size));
    TextBlockView check;
    // Parsing the rebuilt bytes before the assignment means that an exception here leaves the
    // block as it was. The assignment has to come last because view and bytes still refer to the
    // old buffer.
    check.Parse(out);
    block.m_bytes.Assign(out.data(), out.size());
  }
  block.m_noteReferences = 0;
}

}  // namespace

void InlineNoteData(CWpxImporter* importer, std::span<std::shared_ptr<TBlock>> blocks) {
  for (const auto& block : blocks)
    if (block && block->m_noteReferences != 0) InlineBlockNotes(importer, *block);
}

void WriteHostStream(CWpxImporter* importer) {
  auto& blocks = importer->m_bodyBlocks;
  auto& objects = importer->m_objectRecords;
  if (importer->m_inlineNoteData) {
    // Must run before the notes are cleared, because the inserted bytes are read from the note
    // records.
    InlineNoteData(importer, blocks);
    importer->m_notes.clear();
  }
  FinishBlockList(importer, blocks, 1);
  const std::uint64_t docBytes = importer->m_docData->SerializedSize();
  const std::uint64_t sectionBytes = PrepareSections(importer);
  importer->m_pendingOleObjects.clear();
  // The counts are u16 words: more has no representation.
  if (blocks.size() > kMaxCount || objects.size() > kMaxCount || importer->m_sections.size() > kMaxCount)
    ThrowInternalError();

  std::uint64_t blockBytes = 0, objectBytes = 0;
  for (const auto& b : blocks) {
    if (!b) ThrowInternalError();
    blockBytes += b->m_bytes.Size();
  }
  for (const CSharedBuffer& r : objects) objectBytes += r.Size();
  const std::uint64_t objectsAt = stream::kHeaderSize + blockBytes;
  // The offset matters only when there are objects; without them the header stores 0, so a larger
  // value does no harm.
  if (!objects.empty() && objectsAt > 0xFFFFFFFFu) ThrowInternalError();
  // Blocks of 100 and 40 bytes put the objects at 14 + 140 = 154; a 36-byte record then ends at
  // 190, followed by the 4 zero bytes, the document record, the u16 section count and the
  // sections.
  const std::uint64_t total = objectsAt + objectBytes + 4 + docBytes + 2 + sectionBytes;
  if (total > std::uint64_t(SIZE_MAX)) throw std::bad_alloc();

  CGlobalMem& output = importer->m_output;
  auto* p = static_cast<std::uint8_t*>(
      output.AllocateLocked(static_cast<std::size_t>(total), platform::kGMEM_MOVEABLE | platform::kGMEM_ZEROINIT));
  const std::span<std::uint8_t> out(p, static_cast<std::size_t>(total));
  le::PutU16(out, 0, static_cast<std::uint16_t>(importer->m_hostVersion));
  le::PutU16(out, 2, static_cast<std::uint16_t>(blocks.size()));
  le::PutU32(out, 4, static_cast<std::uint32_t>(stream::kHeaderSize));
  le::PutU16(out, 8, static_cast<std::uint16_t>(objects.size()));
  le::PutU32(out, 10, objects.empty() ? 0 : static_cast<std::uint32_t>(objectsAt));
  std::size_t at = stream::kHeaderSize;
  for (const auto& b : blocks) Copy(out, at, b->m_bytes.Bytes());
  // Clearing is possible only now: the header's counts were taken from these lists above.
  blocks.clear();
  for (const CSharedBuffer& r : objects) Copy(out, at, r.Bytes());
  objects.clear();
  // Skipped without a write, since the zero-initialised allocation already holds the value.
  at += 4;  // the u32 0
  const std::span<std::uint8_t> afterDoc = importer->m_docData->Serialize(out.subspan(at));
  le::PutU16(afterDoc, 0, static_cast<std::uint16_t>(importer->m_sections.size()));
  const std::span<std::uint8_t> rest =
      importer->m_sections.empty() ? afterDoc.subspan(2) : WriteSections(importer, afterDoc.subspan(2));
  // Bytes left over mean that the measured sizes and the written ones disagree.
  if (!rest.empty()) ThrowInternalError();
  output.Unlock();
}

}  // namespace ql
