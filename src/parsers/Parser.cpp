// Parser.cpp - input decoding, the tokenizer loop and lifting content out of the implied body.
#include "parsers/Parser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "parsers/CodePageDecoder.h"
#include "parsers/EncodingPrescan.h"
#include "parsers/TreeConstructor.h"

namespace Parsers {

namespace {

// Moves the content of the implied body to the document and drops the implied html element.
// Without a body under the document's html element (no text at all, or a DOCTYPE followed by
// an html or head element) the document is left as tree construction made it.
void LiftImpliedBody(Document& document) {
  const std::shared_ptr<Node> body = document.bodyElement();
  if (!body) return;
  Node::moveChildrenTo(body, &document);
  if (const std::shared_ptr<Node> html = document.htmlElement()) Node::detachChild(html.get(), &document);
}

// UTF-8 bytes as UTF-16 blocks with CR LF and lone CR turned into LF, exactly as decoding and
// normalising the whole input at once would give.
class Utf8Text final : public TextSource {
public:
  Utf8Text(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t read(char16_t* out, std::size_t capacity) override {
    for (;;) {
      if (m_pos >= m_size) return 0;
      // No code point yields more units than bytes; a block ends before a byte that is not a
      // continuation byte, where no sequence is cut.
      std::size_t end = m_pos + std::min(capacity, m_size - m_pos);
      if (end < m_size) {
        std::size_t e = end;
        for (int k = 0; k < 4 && e > m_pos && (m_data[e] & 0xC0) == 0x80; ++k) --e;
        if (e > m_pos && (m_data[e] & 0xC0) != 0x80) end = e;
      }
      // Only the byte 0x0D decodes to a carriage return: a block without one is final as decoded.
      // This pass on its own also measures faster than testing for it while decoding.
      const bool anyCr = std::memchr(m_data + m_pos, '\r', end - m_pos) != nullptr;
      const std::size_t units = DecodeUtf8({m_data + m_pos, end - m_pos}, out);
      m_pos = end;
      if (!anyCr && !(m_lastWasCr && units != 0 && out[0] == u'\n')) {
        m_lastWasCr = false;
        if (units != 0) return units;
        continue;
      }
      const bool endsWithCr = units != 0 && out[units - 1] == u'\r';
      std::size_t w = 0, i = 0;
      if (m_lastWasCr && units != 0 && out[0] == u'\n') i = 1;  // the LF of a CR LF cut apart
      // Up to the first carriage return the units stay where they are (most blocks have none).
      const char16_t* const firstCr = std::find(out + i, out + units, u'\r');
      if (i != 0) std::memmove(out, out + 1, std::size_t(firstCr - out - 1) * sizeof(char16_t));
      w = std::size_t(firstCr - out) - i;
      i = std::size_t(firstCr - out);
      // From each carriage return the text up to the next one moves down in one piece.
      while (i < units) {
        out[w++] = u'\n';
        ++i;
        if (i < units && out[i] == u'\n') ++i;
        const std::size_t run = std::size_t(std::find(out + i, out + units, u'\r') - out) - i;
        std::memmove(out + w, out + i, run * sizeof(char16_t));
        w += run;
        i += run;
      }
      m_lastWasCr = endsWithCr;
      if (w != 0) return w;
    }
  }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  bool m_lastWasCr = false;
};

}  // namespace

Parser* Parser::create() { return new Parser(); }

void Parser::destroy(Parser* parser) { delete parser; }

void DecodeToUtf16(Parser& parser, std::uint32_t codePage, std::uint32_t secondCodePage) {
  if (codePage == parser.m_codePage) return;
  const std::span<const std::uint8_t> in(parser.m_data, parser.m_byteLength);
  std::unique_ptr<char16_t[]> buffer(new char16_t[std::size_t(parser.m_byteLength) + 1]);
  std::size_t n = DecodeCodePage(codePage, in, buffer.get());
  if (n == 0 && secondCodePage != 0) n = DecodeCodePage(secondCodePage, in, buffer.get());
  if (n == 0) {
    parser.m_buffer.reset();
    return;
  }
  buffer[n] = 0;
  parser.m_buffer = std::move(buffer);
  parser.m_text = parser.m_buffer.get();
  parser.m_textLength = std::uint32_t(n);
  parser.m_textReady = 0;
  parser.m_codePage = 1200;
}

void Parser::decodeInput() {
  if (m_textReady != 1) {
    const std::uint8_t* d = m_data;
    if (m_byteLength >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF))) {
      const bool bigEndian = d[0] == 0xFE;
      m_codePage = 1200;
      m_textLength = (m_byteLength - 2) / 2;
      m_textReady = 1;
      std::uint8_t* units = const_cast<std::uint8_t*>(d + 2);
      if (bigEndian)
        for (std::uint32_t i = 0; i < m_textLength; ++i) std::swap(units[2 * i], units[2 * i + 1]);
      m_text = reinterpret_cast<char16_t*>(units);
    } else if (m_byteLength >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
      m_data += 3;
      m_byteLength -= 3;
      streamUtf8();
      m_textReady = 1;
      return;
    } else {
      PrescanEncoding(*this);
      if (m_text == nullptr) {
        // UTF-8, the encoding of nearly every part; only empty input yields no text.
        if (m_byteLength == 0) throw 9;
        streamUtf8();
        return;
      }
    }
  }
  // Text used in place must be readable as char16_t: an odd address gets a copy.
  if (m_text != nullptr && reinterpret_cast<std::uintptr_t>(m_text) % alignof(char16_t) != 0) {
    std::unique_ptr<char16_t[]> copy(new char16_t[std::size_t(m_textLength) + 1]);
    std::memcpy(copy.get(), m_text, std::size_t(m_textLength) * sizeof(char16_t));
    copy[m_textLength] = 0;
    m_buffer = std::move(copy);
    m_text = m_buffer.get();
  }
  normalizeLineBreaks();
}

void Parser::streamUtf8() {
  m_streamUtf8 = true;
  m_codePage = 1200;
}

void Parser::normalizeLineBreaks() {
  if (m_text == nullptr) return;
  char16_t* const t = m_text;
  char16_t* const end = t + m_textLength;
  char16_t* in = std::find(t, end, u'\r');
  if (in == end) return;
  char16_t* out = in;
  // Moves the text between carriage returns in blocks.
  while (in != end) {
    *out++ = u'\n';
    ++in;
    if (in != end && *in == u'\n') ++in;
    char16_t* next = std::find(in, end, u'\r');
    std::memmove(out, in, std::size_t(next - in) * sizeof(char16_t));
    out += next - in;
    in = next;
  }
  const std::uint32_t length = std::uint32_t(out - t);
  if (length < m_textLength) {
    m_textLength = length;
    t[length] = 0;
  }
}

Document* Parser::parse(const void* data, std::uint32_t byteLength, std::uint64_t, bool isUtf16) {
  m_mode = ParseMode::Xml;
  m_data = static_cast<const std::uint8_t*>(data);
  m_byteLength = byteLength;
  if (isUtf16) {
    m_textReady = 1;
    m_codePage = 1200;
    m_textLength = byteLength / 2;
    m_text = reinterpret_cast<char16_t*>(const_cast<std::uint8_t*>(m_data));
  }
  decodeInput();

  Tokenizer tokenizer = m_streamUtf8 ? Tokenizer(this, std::make_unique<Utf8Text>(m_data, m_byteLength), m_byteLength)
                                     : Tokenizer(this, m_text, m_text != nullptr ? m_textLength : 0);
  auto treeConstructor = std::make_shared<TreeConstructor>(&m_listeners, &tokenizer, m_mode);
  tokenizer.addReceiver(treeConstructor);
  {
    // Attribute values are read into the arena of the nodes that will hold them.
    const NodeArena::ValueScope values(treeConstructor->arena());
    while (!tokenizer.atEnd()) tokenizer.step();
  }

  std::shared_ptr<Document> document = treeConstructor->document();
  LiftImpliedBody(*document);
  m_documents.push_back(document);
  return document.get();
}

}  // namespace Parsers
