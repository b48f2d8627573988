// ParseErrorListener.cpp - handing a parse error to every listener, in list order.
#include "parsers/ParseErrorListener.h"

namespace Parsers {

// Passes one parse error to each listener in turn, in the most detailed onError form the caller's
// data allows, with pointers into that data that a listener must copy to keep.
void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, const Token& token) {
  if (token.type == TokenType::StartTag || token.type == TokenType::EndTag) {
    // The cast relies on the type field alone: a token marked StartTag or EndTag must really be a
    // TagToken.
    const auto& name = static_cast<const TagToken&>(token).name;
    for (const auto& l : listeners) l->onError(code, name.data(), std::uint32_t(name.size()), &token.position);
    return;
  }
  for (const auto& l : listeners) l->onError(code, &token.position);
}

void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, char16_t c, const Position& position) {
  for (const auto& l : listeners) l->onError(code, c, &position);
}

void ReportParseError(const ParseErrorListeners& listeners, std::uint32_t code, const Position& position) {
  for (const auto& l : listeners) l->onError(code, &position);
}

}  // namespace Parsers
