// XmlDeclaration.h - the <?xml ...?> declaration node at the head of a written part.
#pragma once

#include <string>

#include "parsers/Node.h"

namespace Parsers {

class XmlDeclaration final : public Node {
public:
  XmlDeclaration(std::u16string version, std::u16string encoding) noexcept
      : Node(NodeType::XmlDeclaration), m_version(std::move(version)), m_encoding(std::move(encoding)) {}

  const std::u16string& version() const noexcept { return m_version; }
  const std::u16string& encoding() const noexcept { return m_encoding; }
  // Set at creation and never cleared.
  // Written <?xml version="..." encoding="..." standalone="yes"?>, empty parts left out.
  bool standalone() const noexcept { return m_standalone; }

private:
  std::u16string m_version;
  std::u16string m_encoding;
  bool m_standalone = true;
};

}  // namespace Parsers
