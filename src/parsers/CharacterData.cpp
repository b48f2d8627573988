// CharacterData.cpp - writing text nodes and comments.
#include "parsers/CharacterData.h"

#include "parsers/Serializer.h"

namespace Parsers {

void TextNode::serialize(std::u16string& out) const { serializeTree(*this, out); }

void Comment::serialize(std::u16string& out) const { serializeTree(*this, out); }

}  // namespace Parsers
