// ParseErrorListener.h - receives the parse errors of the tokenizer and tree construction.
// Malformed markup never fails a parse; a listener only hears about it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parsers/Token.h"

namespace Parsers {

class ParseErrorListener {
public:
  virtual ~ParseErrorListener() = default;
  virtual void onError(std::uint32_t code, char16_t c, const Position* position) = 0;
  virtual void onError(std::uint32_t code, const std::u16string& text, const Position* position) = 0;
  virtual void onError(std::uint32_t code, const Position* position) = 0;
  virtual void onError(std::uint32_t code, const char16_t* text, std::uint32_t length, const Position* position) = 0;
};

using ParseErrorListeners = std::vector<std::shared_ptr<ParseErrorListener>>;

// A tag goes to the fourth form with its name, any other token to the third.
void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, const Token& token);
void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, char16_t c, const Position& position);
void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, const Position& position);

}  // namespace Parsers
