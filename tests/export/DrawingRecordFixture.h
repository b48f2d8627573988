// DrawingRecordFixture.h - host object records for the drawing export tests: picture
// bodies, version-0 and version-1 records, object extensions, the one-block streams that
// hold them, and an attribute read out of exported markup.
#pragma once

#include <string>
#include <vector>

#include "ExportFixture.h"

namespace ql::test {

using ::test::Cat;
using ::test::Rec;
using ::test::U16Text;

// A picture body: the 24-byte header, two zero bytes, the data.
inline Bytes PictureBody(const Bytes& data, const char* type = "png", std::uint16_t version = 220) {
  Bytes b = Rec(24).U16(2, version).U32(4, static_cast<std::uint32_t>(26 + data.size())).U16(8, 100).U16(10, 100);
  for (std::size_t i = 0; i < 3 && type[i]; ++i) b[20 + i] = static_cast<std::uint8_t>(type[i]);
  b.insert(b.end(), {0, 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4};

// A version-0 record of kind with the body.
inline Bytes InlineRecord(std::uint32_t kind, const Bytes& body, std::uint16_t scaleX = 100, std::uint16_t scaleY = 100,
                   std::uint16_t flags = 0) {
  Bytes h = Rec(20).U32(0, kind).U16(4, flags).U16(6, scaleX).U16(8, scaleY).U32(16, static_cast<std::uint32_t>(body.size()));
  return Cat({h, body});
}

// The 42-byte object extension: name, width, height, description.
inline Bytes Extension(std::uint16_t name, std::uint32_t width, std::uint32_t height, std::uint16_t description = 0) {
  return Rec(42).U16(8, name).U32(12, width).U32(16, height).U16(22, description);
}

// One block of text whose U+0001 marks stand for the records, with their extensions and the
// block's strings.
inline StreamSpec InlineStream(const std::u16string& text, const std::vector<Bytes>& records, const std::vector<Bytes>& extensions,
                        const std::vector<std::u16string>& strings = {}) {
  StreamSpec s;
  BlockBuilder b(text);
  Bytes all, ext;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  for (const Bytes& e : extensions) ext.insert(ext.end(), e.begin(), e.end());
  b.Fixed(S::kObjects, static_cast<std::uint32_t>(records.size()), all);
  if (!extensions.empty()) b.Fixed(S::kObjectExt, 0, ext);
  if (!strings.empty()) {
    Bytes list;
    for (const auto& str : strings) {
      const Bytes t = U16Text(str);
      list.insert(list.end(), t.begin(), t.end());
    }
    b.Counted(S::kStrings, static_cast<std::uint32_t>(strings.size()), list);
  }
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  return s;
}

inline std::string Attribute(const std::string& xml, const std::string& element, const std::string& name, std::size_t from = 0) {
  const std::size_t at = xml.find("<" + element, from);
  if (at == std::string::npos) return "<none>";
  const std::size_t end = xml.find('>', at);
  const std::size_t a = xml.find(" " + name + "=\"", at);
  if (a == std::string::npos || a > end) return "<none>";
  const std::size_t v = a + name.size() + 3;
  return xml.substr(v, xml.find('"', v) - v);
}

// A version-1 record at block position pos with the picture body.
inline Bytes AnchoredRecord(std::uint16_t pos, const Bytes& body, std::int32_t zOrder = 0, std::uint16_t flags = 0,
                     std::uint16_t wrap = 3, std::uint16_t kind = 32768) {
  Bytes h = Rec(60).U16(4, kind).U16(6, wrap).U16(8, pos).U32(10, 100).U32(14, 200).U32(18, 1440).U32(22, 720)
                .U16(26, 100).U16(28, 100).U16(30, flags).U16(32, 10).U16(34, 20)
                .U32(46, static_cast<std::uint32_t>(zOrder)).U32(56, static_cast<std::uint32_t>(body.size()));
  return Cat({h, body});
}

inline StreamSpec AnchoredStream(const std::u16string& text, const std::vector<Bytes>& records, const Bytes& paragraphs = {}) {
  StreamSpec s;
  BlockBuilder b(text);
  if (!paragraphs.empty()) b.Fixed(S::kParaRuns, static_cast<std::uint32_t>(paragraphs.size() / 6), paragraphs);
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  b.Counted(S::kV1Objects, static_cast<std::uint32_t>(records.size()), all);
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  return s;
}

}  // namespace ql::test
