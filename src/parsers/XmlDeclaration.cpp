// XmlDeclaration.cpp - writing the XML declaration.
#include "parsers/XmlDeclaration.h"

#include "parsers/Serializer.h"

namespace Parsers {

void XmlDeclaration::serialize(std::u16string& out) const { serializeTree(*this, out); }

}  // namespace Parsers
