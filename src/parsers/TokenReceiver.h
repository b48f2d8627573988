// TokenReceiver.h - the interface through which the tokenizer delivers characters and tokens.
#pragma once

#include <cstddef>
#include <memory>

#include "parsers/Token.h"

namespace Parsers {

class TokenReceiver {
public:
  virtual void processCharacter(char16_t c, const Position* position) = 0;
  virtual void processToken(const std::shared_ptr<Token>& token) = 0;
  virtual ~TokenReceiver() = default;
  // A run of text characters (none of them U+0000) that arrive together: the same as one
  // processCharacter per unit, which a receiver may do in one go.
  virtual void processCharacters(const char16_t* s, std::size_t n, const Position* position) {
    for (std::size_t i = 0; i < n; ++i) processCharacter(s[i], position);
  }
};

}  // namespace Parsers
