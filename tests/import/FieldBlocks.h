// FieldBlocks.h - a DOCX body imported whole, and its written blocks read back as text,
// character runs (field id, kind, display width) and mark records (with the string each
// names), for the field tests.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"

namespace ql::test {

struct FieldMark {
  std::uint16_t key;
  std::uint8_t kind;
  std::uint32_t value;
  std::u16string data;    // as UTF-16 units
  std::u16string string;  // the block string the mark names (a tooltip)
};
struct FieldRun {
  std::u16string text;
  std::uint16_t fieldId;
  std::uint8_t kind;
  std::uint16_t width;
};

struct FieldBlock {
  explicit FieldBlock(const TextBlockView& read) : FieldBlock(read.Block()) {}
  explicit FieldBlock(std::span<std::uint8_t> bytes) {
    TextBlockView view;
    view.Parse(bytes, TextBlockView::kCollectStrings);
    text = std::u16string(view.Text());
    const auto r = view.Records(BlockSection::kCharRuns);
    const auto ext = view.Records(BlockSection::kCharRunExt);
    for (std::size_t i = 0, k = 0; i + 20 <= r.size(); i += 20, ++k) {
      const std::size_t first = le::U16(r, i + 2), count = le::U16(r, i + 4);
      const std::uint16_t width = k * 18 + 18 <= ext.size() ? le::U16(ext, k * 18 + 11) : 0;
      runs.push_back({first ? text.substr(first - 1, count) : u"", le::U16(r, i + 12), r[i + 15], width});
    }
    const auto paras = view.Records(BlockSection::kParaRuns);
    const auto formats = view.Records(BlockSection::kParaFormats);
    for (std::size_t i = 0; i + 6 <= paras.size(); i += 6) {
      const std::uint16_t format = le::U16(paras, i);
      paragraphFlags.push_back(format && format * 62u <= formats.size() ? le::U16(formats, (format - 1u) * 62) : 0);
    }
    const auto m = view.Records(BlockSection::kMarks);
    for (std::size_t at = 0; at + 14 <= m.size();) {
      FieldMark mark{le::U16(m, at), m[at + 2], le::U32(m, at + 6), {}, {}};
      view.GetString(le::U16(m, at + 3), &mark.string);
      const std::uint32_t length = le::U32(m, at + 10);
      for (std::size_t k = 0; k + 1 < length && at + 14 + k + 1 < m.size(); k += 2) mark.data.push_back(le::U16(m, at + 14 + k));
      marks.push_back(mark);
      at += 14 + length;
    }
  }
  // The text of the runs that carry the field id.
  std::u16string FieldText(std::uint16_t id) const {
    std::u16string out;
    for (const FieldRun& r : runs)
      if (r.fieldId == id) out += r.text;
    return out;
  }
  // The first run of the field, or null.
  const FieldRun* FirstRun(std::uint16_t id) const {
    for (const FieldRun& r : runs)
      if (r.fieldId == id && !r.text.empty()) return &r;
    return nullptr;
  }
  std::u16string text;
  std::vector<FieldRun> runs;
  std::vector<FieldMark> marks;
  std::vector<std::uint16_t> paragraphFlags;  // the first word of each paragraph's format
};

// Imports the package with an optional options word in a parameter block.
class ImportedFields {
public:
  explicit ImportedFields(const PackageBuilder& p, std::uint32_t options = 0) {
    m_package = std::make_unique<HostBlock>(p.Build());
    std::uint64_t params = 0;
    if (options) {
      m_params.Put<std::uint16_t>(0, 1800);
      m_params.Put<std::uint32_t>(params::kOptionsAt, options);
      params = reinterpret_cast<std::uintptr_t>(m_params.Data());
    }
    m_importer = std::make_unique<CWpxImporter>(reinterpret_cast<std::uintptr_t>(m_package->Get()), ~std::uint64_t{0}, 0,
                                                reinterpret_cast<std::uintptr_t>(&m_slot), params, 0);
    m_importer->Run();
    m_stream = TakeStream(m_slot);
  }
  explicit ImportedFields(const std::string& body, std::uint32_t options = 0) : ImportedFields(Package(body), options) {}

  FieldBlock Body() {
    HostStreamView view;
    ReadHostStream(m_stream, &view);
    return FieldBlock(*view.blocks.Views().at(0));
  }

  // The default footer of the first section.
  FieldBlock Footer() {
    TBlock& b = *m_importer->m_sections.at(0).slotBlocks[3].at(0);
    return FieldBlock(std::span<std::uint8_t>(b.m_bytes.Data(), b.m_bytes.Size()));
  }

private:
  static PackageBuilder Package(const std::string& body) {
    PackageBuilder p;
    p.body = body;
    return p;
  }
  std::uint64_t m_slot = 1800;
  ParamBlock m_params;
  std::unique_ptr<HostBlock> m_package;
  std::unique_ptr<CWpxImporter> m_importer;
  std::vector<std::uint8_t> m_stream;
};

}  // namespace ql::test
