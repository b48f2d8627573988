// TestPackage.h - small DOCX packages for the import tests, the host's global-memory
// blocks around them and the host document stream an import returns, read back.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "platform/GlobalMemory.h"
#include "support/ZipWriter.h"

namespace ql::test {

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A package with [Content_Types].xml, _rels/.rels and word/document.xml around the body,
// plus further parts of the document with their relationships.
struct PackageBuilder {
  std::string body;
  std::string document;  // when set, the whole of word/document.xml instead of the body
  struct Extra {
    std::string name, relType, relId, content, contentType;
  };
  std::vector<Extra> parts;
  std::vector<std::string> omitted;  // parts named by the relationships whose entries are left out ("document.xml" too)
  struct Link {
    std::string id, type, target;
    bool external;
  };
  std::vector<Link> links;  // further relationships of the main document, to no part of the package

  PackageBuilder& Hyperlink(const std::string& id, const std::string& target, bool external = true) {
    links.push_back({id, "hyperlink", target, external});
    return *this;
  }

  PackageBuilder& Header(const std::string& id, const std::string& name, const std::string& content) {
    parts.push_back({name, "header", id, std::string("<w:hdr xmlns:w=\"") + kW + "\">" + content + "</w:hdr>",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"});
    return *this;
  }
  // A document-level part in the w namespace, root and content given.
  PackageBuilder& DocumentPart(const std::string& relType, const std::string& name, const std::string& root,
                       const std::string& content, const std::string& contentType) {
    parts.push_back({name, relType, "rP" + std::to_string(parts.size()),
                     "<w:" + root + " xmlns:w=\"" + kW + "\">" + content + "</w:" + root + ">",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml." + contentType + "+xml"});
    return *this;
  }
  ::test::Bytes Build() const {
    ::test::ZipWriter zip;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Extra& e : parts) {
      types += "<Override PartName=\"/word/" + e.name + "\" ContentType=\"" + e.contentType + "\"/>";
      // A relationship type is named after the common base, or given whole.
      const std::string type = e.relType.rfind("http", 0) == 0 ? e.relType : kRelBase + e.relType;
      rels += "<Relationship Id=\"" + e.relId + "\" Type=\"" + type + "\" Target=\"" + e.name + "\"/>";
    }
    zip.Add("[Content_Types].xml", types + "</Types>");
    zip.Add("_rels/.rels",
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
            "</Relationships>");
    if (std::find(omitted.begin(), omitted.end(), "document.xml") == omitted.end())
      zip.Add("word/document.xml", !document.empty() ? document : std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW + "\" xmlns:r=\"" +
                                     kR + "\"><w:body>" + body + "</w:body></w:document>");
    for (const Link& l : links)
      rels += "<Relationship Id=\"" + l.id + "\" Type=\"" + kRelBase + l.type + "\" Target=\"" + l.target + "\"" +
              (l.external ? " TargetMode=\"External\"" : "") + "/>";
    if (!parts.empty() || !links.empty()) zip.Add("word/_rels/document.xml.rels", rels + "</Relationships>");
    for (const Extra& e : parts)
      if (std::find(omitted.begin(), omitted.end(), e.name) == omitted.end()) zip.Add("word/" + e.name, e.content);
    return zip.Build();
  }
};

// A movable global-memory block holding bytes, freed at the end of the scope.
class HostBlock {
public:
  explicit HostBlock(const ::test::Bytes& bytes) {
    m_h = platform::GlobalAlloc(platform::kGMEM_MOVEABLE, bytes.size());
    std::memcpy(platform::GlobalLock(m_h), bytes.data(), bytes.size());
    platform::GlobalUnlock(m_h);
  }
  ~HostBlock() { platform::GlobalFree(m_h); }
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  QM_HGLOBAL Get() const { return m_h; }

private:
  QM_HGLOBAL m_h;
};

// The stream a successful import left in the slot, copied out; the block is freed.
inline std::vector<std::uint8_t> TakeStream(std::uint64_t slot) {
  auto h = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
  if (!h) return {};
  const std::size_t n = platform::GlobalSize(h);
  std::vector<std::uint8_t> bytes(n);
  std::memcpy(bytes.data(), platform::GlobalLock(h), n);
  platform::GlobalUnlock(h);
  platform::GlobalFree(h);
  return bytes;
}

// Runs an importer over the package and keeps it for inspection; the stream is freed.
class ImportRun {
public:
  explicit ImportRun(const PackageBuilder& p)
      : m_block(p.Build()),
        m_importer(reinterpret_cast<std::uintptr_t>(m_block.Get()), ~std::uint64_t{0}, 0,
                   reinterpret_cast<std::uintptr_t>(&m_slot), 0, 0) {
    m_importer.Run();
    m_stream = TakeStream(m_slot);
  }
  CWpxImporter& Importer() { return m_importer; }
  std::vector<std::uint8_t>& Stream() { return m_stream; }

private:
  std::uint64_t m_slot = 1800;
  HostBlock m_block;
  CWpxImporter m_importer;
  std::vector<std::uint8_t> m_stream;
};

// The runs of the body's first block: text, face and colour of each.
struct BodyRun {
  std::u16string text, face;
  std::uint32_t colour;
};
inline std::vector<BodyRun> BodyRuns(std::vector<std::uint8_t>& stream) {
  HostStreamView view;
  ReadHostStream(stream, &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  const std::u16string text(b.Text());
  const auto runs = b.Records(BlockSection::kCharRuns);
  const auto ext = b.Records(BlockSection::kCharFormatExt);
  std::vector<BodyRun> out;
  for (std::size_t i = 0; i + 20 <= runs.size(); i += 20) {
    const std::size_t f = le::U16(runs, i) - 1u, first = le::U16(runs, i + 2), count = le::U16(runs, i + 4);
    BodyRun r{text.substr(first - 1, count), {}, le::U32(runs, i + 8)};
    for (std::size_t k = 0; k < 32 && le::U16(ext, f * 80 + 16 + 2 * k); ++k) r.face.push_back(le::U16(ext, f * 80 + 16 + 2 * k));
    if (count) out.push_back(r);
  }
  return out;
}

}  // namespace ql::test
