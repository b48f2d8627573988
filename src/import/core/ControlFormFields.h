// ControlFormFields.h - the end of a host form field made from a content control: its result
// is finished by the field's kind, as for the legacy form fields.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// kind is the host field kind (check box, drop-down, text or date).
void FinishControlFormField(CWpxImporter& importer, std::uint8_t kind);

}  // namespace ql
