// Parser.h - one parse: part bytes in, a Document out, owned by the parser until it is destroyed.
// The bytes become UTF-16 (byte-order marks, a meta charset, else UTF-8), line breaks become LF,
// and the tokenizer feeds tree construction in XML mode.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "parsers/Document.h"
#include "parsers/ParseErrorListener.h"
#include "parsers/Tokenizer.h"

namespace Parsers {

class Parser {
public:
  static Parser* create();
  static void destroy(Parser* parser);

  // data is taken as UTF-16LE of byteLength / 2 units when isUtf16 (no mark is looked for);
  // such input is rewritten in place (byte swaps, line breaks), so it must be writable.
  // Throws the int 9 when byte input yields no text; never returns null.
  Document* parse(const void* data, std::uint32_t byteLength, std::uint64_t ignored, bool isUtf16);

  ParseErrorListeners& listeners() noexcept { return m_listeners; }
  const char16_t* text() const noexcept { return m_text; }
  std::uint32_t textLength() const noexcept { return m_textLength; }
  std::uint32_t codePage() const noexcept { return m_codePage; }
  const std::uint8_t* data() const noexcept { return m_data; }
  std::uint32_t byteLength() const noexcept { return m_byteLength; }

  void decodeInput();
  // The byte input as UTF-8, decoded and line-normalised block by block as the tokenizer
  // reads it, so that no UTF-16 copy of the whole input is held.
  void streamUtf8();
  friend void DecodeToUtf16(Parser& parser, std::uint32_t codePage, std::uint32_t secondCodePage);

private:
  Parser() = default;
  void normalizeLineBreaks();

  ParseErrorListeners m_listeners;
  const std::uint8_t* m_data = nullptr;
  char16_t* m_text = nullptr;
  std::uint32_t m_byteLength = 0;
  std::uint32_t m_textLength = 0;
  std::unique_ptr<char16_t[]> m_buffer;
  std::uint32_t m_textReady = 0;
  std::uint32_t m_codePage = 0xFFFFFFFF;
  ParseMode m_mode = ParseMode::Html;
  std::vector<std::shared_ptr<Document>> m_documents;
  bool m_streamUtf8 = false;
};

// Converts the parser's whole input with a code page (then secondCodePage when that fails);
// nothing when the parser's text already is in codePage.
void DecodeToUtf16(Parser& parser, std::uint32_t codePage, std::uint32_t secondCodePage);

}  // namespace Parsers
