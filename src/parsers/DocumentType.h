// DocumentType.h - the node of a DOCTYPE met before the first element.
#pragma once

#include <string>
#include <string_view>

#include "parsers/Node.h"

namespace Parsers {

class DocumentType final : public Node {
public:
  DocumentType(std::u16string_view name, std::u16string publicId, std::u16string systemId);

  const std::u16string& publicId() const noexcept { return m_publicId; }
  // Written "<!DOCTYPE", a space, the name unescaped, ">"; the identifiers are not written.
  const std::u16string& systemId() const noexcept { return m_systemId; }

private:
  std::u16string m_publicId;
  std::u16string m_systemId;
};

}  // namespace Parsers
