// DocumentType.cpp - the DOCTYPE node.
#include "parsers/DocumentType.h"

namespace Parsers {

DocumentType::DocumentType(std::u16string_view name, std::u16string publicId, std::u16string systemId)
    : Node(NodeType::DocumentType), m_publicId(std::move(publicId)), m_systemId(std::move(systemId)) {
  // The name is a member of the base Node, so the initializer list cannot set it.
  m_name = InternedName(name);
}

}  // namespace Parsers
