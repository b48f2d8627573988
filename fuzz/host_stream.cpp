// host_stream.cpp - libFuzzer target: reads hostile host document streams, and hostile
// section records on their own (the first input byte gives their count), and checks that
// every refusal carries the reader's code (1 for the stream's parts, 9 for section records,
// 10 for the version) and that every part found lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "frame/Errors.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/SectionRecords.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Inside(std::span<const std::uint8_t> whole, std::span<const std::uint8_t> part) {
  if (part.empty()) return;
  const auto* begin = whole.data();
  const auto* end = whole.data() + whole.size();
  Check(part.data() >= begin && part.data() + part.size() <= end);
}

void CheckSections(std::span<const std::uint8_t> whole, const std::vector<ql::SectionView>& sections) {
  for (const ql::SectionView& v : sections) {
    for (const auto& b : v.blocks) Inside(whole, b);
    for (const auto& l : v.objectLists) Inside(whole, l);
    for (const auto& p : {v.geometry, v.columnWidths, v.columnSpaces, v.pageBorder}) Inside(whole, p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    ql::HostStreamView view;
    ql::ReadHostStream(bytes, &view);
    for (const auto& o : view.objects) Inside(bytes, o);
    Inside(bytes, view.docRecord);
    CheckSections(bytes, view.sections);
    Check(view.sections.size() == view.sectionCount);
  } catch (const ql::exception& e) {
    Check(e.Code() == 1 || e.Code() == 9 || e.Code() == 10);
  }

  if (size == 0) return 0;
  std::vector<std::uint8_t> records(data + 1, data + size);
  try {
    std::vector<ql::SectionView> sections;
    const auto rest = ql::ReadHostSections(&sections, records, data[0]);
    Inside(records, rest);
    CheckSections(records, sections);
    Check(sections.size() == data[0]);
  } catch (const ql::exception& e) {
    Check(e.Code() == 1 || e.Code() == 9);
  }
  return 0;
}
