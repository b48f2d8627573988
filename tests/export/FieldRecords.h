// FieldRecords.h - the field run and mark records the field export tests build, and the
// instructions an export wrote, read back in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostdoc/BlockBuilder.h"

namespace ql::test {

// A character run of the format that belongs to field `id` of the kind.
inline ::test::Bytes FieldRun(std::uint16_t format, std::uint16_t first, std::uint16_t count, std::uint16_t id,
                              std::uint8_t kind) {
  ::test::Bytes r = ::test::CharRun(format, first, count, id);
  r[15] = kind;
  return r;
}

// A mark record of field `id`; `tooltip` names a block string.
inline ::test::Bytes Mark(std::uint16_t id, std::uint8_t kind, const ::test::Bytes& data, std::uint16_t tooltip = 0,
                          std::uint32_t value = 0) {
  return ::test::Rec(14).U16(0, id).U8(2, kind).U16(3, tooltip).U32(6, value).U32(10, static_cast<std::uint32_t>(data.size())).Append(data);
}

// The text of every w:instrText of the markup.
inline std::vector<std::string> Instructions(const std::string& xml) {
  std::vector<std::string> out;
  for (std::size_t at = xml.find("<w:instrText"); at != std::string::npos; at = xml.find("<w:instrText", at + 1)) {
    const std::size_t open = xml.find('>', at) + 1;
    out.push_back(xml.substr(open, xml.find("</w:instrText>", open) - open));
  }
  return out;
}

}  // namespace ql::test
