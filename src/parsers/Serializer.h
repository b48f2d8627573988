// Serializer.h - writing a DOM subtree as XML text, and the escaping of text and attribute values.
// The walk keeps its own stack, so a tree of any depth is written without recursion.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Parsers {

class Node;

// Appends node and its subtree (hidden children left out) to out.
void serializeTree(const Node& node, std::u16string& out);
// The same, handing out to flush whenever it has grown to at least chunk units, between two
// nodes; flush may take what it wants of out and leave the rest, to which writing goes on.
void serializeTree(const Node& node, std::u16string& out, const std::function<void(std::u16string&)>& flush,
                   std::size_t chunk);

// & < > and U+00A0 become &amp; &lt; &gt; &#160;, a quotation mark &quot; in attributes only;
// every other unit is copied. The result lives in one process-wide buffer that the next call
// overwrites: append it to the output before escaping anything else.
const std::u16string& escapeText(std::u16string_view text, bool inAttribute);

}  // namespace Parsers
