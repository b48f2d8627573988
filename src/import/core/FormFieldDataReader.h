// FormFieldDataReader.h - the settings of a legacy form field (w:ffData under the w:fldChar
// that begins it) read into the importer's form-field data, and written as the host's
// form-field text for a form field the host takes by its instruction.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Child handler of a beginning w:fldChar: takes w:ffData only.
void FfDataHandler(CWpxImporter& importer);
// Appends the settings to the instruction buffer, one item each, for code FORMTEXT,
// FORMCHECKBOX or FORMDROPDOWN.
void WriteFormFieldText(CWpxImporter& importer, std::uint32_t code);

}  // namespace ql
