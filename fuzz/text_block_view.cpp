// text_block_view.cpp - libFuzzer target: parses hostile text blocks (the first input byte
// picks the parse flags) and checks that every refusal carries the reader's code (1 for a
// block that does not hold together, 9 for 8-bit text whose length does not convert), that
// nothing is read outside the input, and that an edited block reads back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/Errors.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlock.h"
#include "hostdoc/TextBlockView.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Explore(ql::TextBlockView& view) {
  for (std::size_t i = 0; i < ql::kBlockSectionCount; ++i) {
    const auto records = view.Records(static_cast<ql::BlockSection>(i));
    volatile std::uint8_t sink = 0;
    for (std::uint8_t b : records) sink = sink ^ b;
  }
  ql::TableCellRef ref;
  for (std::uint32_t p : {0u, 1u, view.N() / 2, view.N()}) view.FindTableCell(p, &ref);
  std::uint32_t first = 0, last = 0;
  if (!view.SectionRanges().empty()) view.SetRangeEnd(0, view.N() / 2, &first, &last);
  std::u16string s;
  view.GetString(1, &s);
}

// The edits run on the import's own blocks; on any block that parses they must either
// refuse with code 9 or leave a block that parses again.
void Edit(const std::vector<std::uint8_t>& bytes, std::size_t size, std::uint8_t selector) {
  ql::TBlock block;
  block.m_bytes.Assign(bytes.data(), size);
  try {
    switch (selector % 4) {
      case 0: {
        ql::Atoms strings;
        strings.Add(u"fuzz");
        ql::TextBlock::SetStrings(&block, strings);
        break;
      }
      case 1: {
        std::span<std::uint8_t> ext;
        ql::TextBlock::InsertObjectAnchor(&block, selector, selector, false, (selector & 8) ? &ext : nullptr);
        break;
      }
      case 2:
        ql::TextBlock::AddEmbeddedObject(&block, selector);
        break;
      case 3:
        ql::TextBlock::InsertLeadingMarker(&block, 1 + (selector >> 7));
        break;
    }
  } catch (const ql::exception& e) {
    Check(e.Code() == ql::kInternalError);
    return;
  }
  ql::TextBlockView again;
  again.Parse({block.m_bytes.Data(), block.m_bytes.Size()}, 0);
  Check(again.Block().size() == block.m_bytes.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  // An exact-size copy, so that a read past the block's bytes is a read past the allocation.
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  const bool narrow = bytes.size() >= 4 && (bytes[2] | bytes[3] << 8) != 2;
  ql::TextBlockView view;
  try {
    view.Parse(bytes, control & 7);
  } catch (const ql::exception& e) {
    Check(e.Code() == ql::kBadInput || (e.Code() == ql::kInternalError && narrow));
    return 0;
  }
  Check(view.Block().size() <= bytes.size());
  Explore(view);
  if (view.Width() == 2) Edit(bytes, view.Block().size(), static_cast<std::uint8_t>(control >> 3 | control << 5));

  // The rest of the input as further blocks of a list.
  ql::TextBlockList list;
  try {
    list.Open(bytes, 1 + (control >> 6), 0);
  } catch (const ql::exception& e) {
    Check(e.Code() == ql::kBadInput || e.Code() == ql::kInternalError);
  }
  return 0;
}
