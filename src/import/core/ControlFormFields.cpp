// ControlFormFields.cpp - finishing form fields made from content controls: the result ends
// as a legacy form field's of the same kind does.
#include "import/core/ControlFormFields.h"

#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/FieldRecords.h"
#include "import/core/FormFieldResults.h"

namespace ql {

void FinishControlFormField(CWpxImporter& importer, std::uint8_t kind) {
  constexpr std::uint8_t kFromControl = 1;
  switch (kind) {
    case kHostFieldCheckBox: EndCheckBox(importer); break;
    case kHostFieldDropDown:
      ClearPlaceholderResult(importer, true);
      EndDropDown(importer, kFromControl);
      break;
    case kHostFieldDate:
      // The control's date record was added when the field began; the end adds no other.
      ClearPlaceholderResult(importer, true);
      EndDateFormField(importer);
      break;
    default:
      ClearPlaceholderResult(importer, true);
      EndTextFormField(importer, kFromControl);
      break;
  }
}

}  // namespace ql
