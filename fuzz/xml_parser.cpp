// xml_parser.cpp - libFuzzer target for the parse driver: bytes as part input (marks, meta
// charsets, UTF-8) and, from the same bytes, as caller-flagged UTF-16; every document is
// serialized and walked with the pull reader.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "parsers/Document.h"
#include "parsers/Parser.h"
#include "parsers/XmlDocumentReader.h"

namespace {

void ParseAndUse(std::vector<std::uint8_t>& bytes, bool isUtf16) {
  Parsers::Parser* parser = Parsers::Parser::create();
  try {
    Parsers::Document* document = parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, isUtf16);
    std::u16string xml;
    document->serialize(xml);
    Parsers::XmlDocumentReader* reader = Parsers::XmlDocumentReader::create(document);
    bool isEnd = false;
    while (reader->advance() && reader->next(&isEnd) != nullptr) {
    }
    Parsers::XmlDocumentReader::destroy(reader);
  } catch (int) {
    // Byte input that yields no text; the only failure a parse has.
  }
  Parsers::Parser::destroy(parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // The parser rewrites UTF-16 input in place, so each run gets its own copy.
  std::vector<std::uint8_t> bytes(data, data + size);
  ParseAndUse(bytes, false);
  bytes.assign(data, data + size);
  ParseAndUse(bytes, true);
  return 0;
}
