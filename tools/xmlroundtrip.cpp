// xmlroundtrip.cpp - parses an XML file with the toolkit and writes the serialized DOM as UTF-8.
// Usage: xmlroundtrip [--utf16] [--count] input [output]
//   --utf16  the input is UTF-16LE text (as a caller flags it); otherwise bytes are decoded
//            by the parser (byte-order marks, meta charset, UTF-8)
//   --count  writes the number of elements of the DOM to standard error
// Without an output file the XML goes to standard output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/CodePages.h"
#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace {

std::size_t CountElements(const Parsers::Node& root) {
  std::size_t count = 0;
  std::vector<const Parsers::Node*> stack{&root};
  while (!stack.empty()) {
    const Parsers::Node* n = stack.back();
    stack.pop_back();
    if (n->nodeType() == Parsers::NodeType::Element) ++count;
    for (const Parsers::Node* c = n->firstChild(); c != nullptr; c = c->nextSibling()) stack.push_back(c);
  }
  return count;
}

int Usage() {
  std::fprintf(stderr, "usage: xmlroundtrip [--utf16] [--count] input [output]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool utf16 = false, count = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--utf16") == 0)
      utf16 = true;
    else if (std::strcmp(argv[i], "--count") == 0)
      count = true;
    else
      files.push_back(argv[i]);
  }
  if (files.empty() || files.size() > 2) return Usage();

  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xmlroundtrip: cannot read %s\n", files[0]);
    return 1;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "xmlroundtrip: %s is too large\n", files[0]);
    return 1;
  }

  Parsers::Parser* parser = Parsers::Parser::create();
  int status = 0;
  try {
    Parsers::Document* document = parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, utf16);
    std::u16string xml;
    document->serialize(xml);
    std::string utf8;
    ql::Utf16ToUtf8(xml.data(), xml.size(), &utf8);
    if (count) std::fprintf(stderr, "%zu\n", CountElements(*document));
    if (files.size() == 2) {
      std::ofstream out(files[1], std::ios::binary);
      out.write(utf8.data(), std::streamsize(utf8.size()));
      if (!out) {
        std::fprintf(stderr, "xmlroundtrip: cannot write %s\n", files[1]);
        status = 1;
      }
    } else {
      std::cout.write(utf8.data(), std::streamsize(utf8.size()));
    }
  } catch (int code) {
    std::fprintf(stderr, "xmlroundtrip: parse failed with code %d\n", code);
    status = 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "xmlroundtrip: out of memory\n");
    status = 1;
  }
  Parsers::Parser::destroy(parser);
  return status;
}
