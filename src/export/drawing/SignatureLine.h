// SignatureLine.h - a signature line as a VML picture shape carrying o:signatureline, its
// four texts taken from the TAB-separated signature text, and its new identifier.
#pragma once

#include <string>

namespace ql {
class CWpxExporter;
class CWpxDomNode;
namespace exp {

struct ObjectRecord;

// A new identifier in the braced upper-case form, 38 characters: a random version-4 GUID
// from the system's generator (its test seam fixes the bytes). Empty when the generator fails.
std::u16string NewSignatureId();
// False for a missing parent or record, a parent without a part, a failed relationship or
// identifier.
bool WriteSignatureLine(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord* record);

}  // namespace exp
}  // namespace ql
