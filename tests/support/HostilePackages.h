// HostilePackages.h - DOCX packages a hostile user would craft against the import: thousands
// of distinct font faces, a part that inflates a thousand times past its archive, blank
// optional parts, a main document or a header the archive lacks; and plain ones to set
// them against. Header-only over zlib, so that the import benchmarks build the same bytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test::hostile {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A raw deflate stream built piece by piece. Each piece ends in a full flush, after which
// nothing refers back, so one piece's bytes can stand for the piece written many times.
class DeflateStream {
public:
  // Appends content, then `repeat - 1` more copies of the same compressed bytes.
  void Append(std::string_view content, std::uint64_t repeat = 1) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes piece(deflateBound(&z, static_cast<uLong>(content.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    deflate(&z, Z_FULL_FLUSH);
    piece.resize(z.total_out);
    deflateEnd(&z);
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    for (std::uint64_t i = 0; i < repeat; ++i) {
      m_bytes.insert(m_bytes.end(), piece.begin(), piece.end());
      m_crc = crc32_combine(m_crc, pieceCrc, static_cast<z_off_t>(content.size()));
      m_size += content.size();
    }
  }
  // The stream with its final (empty) block.
  Bytes Finish() const {
    Bytes out = m_bytes;
    out.insert(out.end(), {0x03, 0x00});  // a final block of fixed codes holding only its end
    return out;
  }
  std::uint32_t Crc() const { return static_cast<std::uint32_t>(m_crc); }
  std::uint64_t Size() const { return m_size; }

private:
  Bytes m_bytes;
  uLong m_crc = 0;
  std::uint64_t m_size = 0;
};

// A ZIP archive of deflated entries, each with a declared size that may differ from its content.
class Archive {
public:
  void Add(const std::string& name, std::string_view content) {
    DeflateStream s;
    s.Append(content);
    AddStream(name, s);
  }
  void AddStream(const std::string& name, const DeflateStream& s) {
    AddPacked(name, s.Finish(), s.Crc(), static_cast<std::uint32_t>(s.Size()));
  }
  void AddPacked(const std::string& name, const Bytes& packed, std::uint32_t crc, std::uint32_t size) {
    const auto offset = static_cast<std::uint32_t>(m_bytes.size());
    for (Bytes* v : {&m_bytes, &m_directory}) {
      const bool central = v == &m_directory;
      U32(*v, central ? 0x02014b50 : 0x04034b50);
      if (central) U16(*v, 20);
      U16(*v, 20);
      U16(*v, 0);
      U16(*v, 8);
      U16(*v, 0);
      U16(*v, 0x21);
      U32(*v, crc);
      U32(*v, static_cast<std::uint32_t>(packed.size()));
      U32(*v, size);
      U16(*v, static_cast<std::uint32_t>(name.size()));
      U16(*v, 0);
      if (central) {
        U16(*v, 0);
        U16(*v, 0);
        U16(*v, 0);
        U32(*v, 0);
        U32(*v, offset);
      }
      v->insert(v->end(), name.begin(), name.end());
    }
    m_bytes.insert(m_bytes.end(), packed.begin(), packed.end());
    ++m_count;
  }
  Bytes Build() const {
    Bytes out = m_bytes;
    const auto at = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), m_directory.begin(), m_directory.end());
    U32(out, 0x06054b50);
    U16(out, 0);
    U16(out, 0);
    U16(out, m_count);
    U16(out, m_count);
    U32(out, static_cast<std::uint32_t>(m_directory.size()));
    U32(out, at);
    U16(out, 0);
    return out;
  }

private:
  static void U16(Bytes& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x & 0xFF));
    v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
  }
  static void U32(Bytes& v, std::uint32_t x) {
    U16(v, x & 0xFFFF);
    U16(v, x >> 16);
  }
  Bytes m_bytes, m_directory;
  std::uint16_t m_count = 0;
};

// A further part of the document: its name under word/, relationship type and bytes.
struct DocumentPart {
  std::string name, relType, contentType;
  std::string bytes;
  bool inArchive = true;  // false: the relationship names a part the archive lacks
};

inline std::string DocumentXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" + body +
         "</w:body></w:document>";
}

// The package around a document.xml (written by `document`, which may be absent) and parts.
template <class WriteDocument>
Bytes Package(WriteDocument document, const std::vector<DocumentPart>& parts) {
  Archive zip;
  std::string types =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    types += "<Override PartName=\"/word/" + parts[i].name + "\" ContentType=\"" + parts[i].contentType + "\"/>";
    rels += "<Relationship Id=\"rP" + std::to_string(i) + "\" Type=\"" + kRelBase + parts[i].relType + "\" Target=\"" +
            parts[i].name + "\"/>";
  }
  zip.Add("[Content_Types].xml", types + "</Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  document(zip);
  if (!parts.empty()) zip.Add("word/_rels/document.xml.rels", rels + "</Relationships>");
  for (const DocumentPart& p : parts)
    if (p.inArchive) zip.Add("word/" + p.name, p.bytes);
  return zip.Build();
}

inline Bytes Package(const std::string& body, const std::vector<DocumentPart>& parts = {}) {
  return Package([&](Archive& zip) { zip.Add("word/document.xml", DocumentXml(body)); }, parts);
}

// `faces` paragraphs, each with a run whose East Asian font is a face of its own (the
// others stay the document's defaults), the way a crafted font list would name them.
inline Bytes ManyFacesPackage(std::uint32_t faces) {
  std::string body;
  body.reserve(std::size_t(faces) * 90);
  for (std::uint32_t i = 0; i < faces; ++i)
    body += "<w:p><w:r><w:rPr><w:rFonts w:eastAsia=\"Face " + std::to_string(i) +
            "\"/></w:rPr><w:t>x</w:t></w:r></w:p>";
  return Package(body);
}

// A plain document of text paragraphs, for setting the others against.
inline Bytes PlainPackage(std::uint32_t paragraphs) {
  std::string body;
  for (std::uint32_t i = 0; i < paragraphs; ++i)
    body += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + " of a plain document, its words as they come.</w:t></w:r></w:p>";
  return Package(body);
}

// A document.xml that inflates to about `mebibytes` MiB of text in one run: each MiB is the
// same kilobyte of compressed bytes, so the archive stays about a thousand times smaller.
inline Bytes InflatingPackage(std::uint32_t mebibytes) {
  return Package(
      [&](Archive& zip) {
        DeflateStream s;
        s.Append(std::string("<?xml version=\"1.0\"?><w:document xmlns:w=\"") + kW + "\"><w:body><w:p><w:r><w:t>");
        s.Append(std::string(std::size_t(1) << 20, 'a'), mebibytes);
        s.Append("</w:t></w:r></w:p></w:body></w:document>");
        zip.AddStream("word/document.xml", s);
      },
      {});
}

inline DocumentPart HeaderPart(std::string bytes, bool inArchive = true) {
  return {"header1.xml", "header", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",
          std::move(bytes), inArchive};
}

// A body whose only section refers to the header part of HeaderPart.
inline std::string BodyWithHeader(const std::string& text) {
  return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rP0\"/></w:sectPr>";
}

// Every optional document part the import looks for, each with the same bytes.
inline std::vector<DocumentPart> OptionalParts(const std::string& bytes) {
  const std::string ml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  std::vector<DocumentPart> parts = {HeaderPart(bytes)};
  for (const char* stem : {"footnotes", "endnotes", "comments", "numbering", "styles", "settings", "fontTable"})
    parts.push_back({std::string(stem) + ".xml", stem, ml + stem + "+xml", bytes});
  parts.push_back({"footer1.xml", "footer", ml + "footer+xml", bytes});
  parts.push_back({"theme/theme1.xml", "theme", "application/vnd.openxmlformats-officedocument.theme+xml", bytes});
  return parts;
}

// A package whose main document relationship names a part the archive lacks.
inline Bytes MissingMainPackage() {
  return Package([](Archive&) {}, {});
}

}  // namespace test::hostile
