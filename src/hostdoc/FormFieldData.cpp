// FormFieldData.cpp - defaults and the small edits of the form-field record.
#include "hostdoc/FormFieldData.h"

namespace ql {

void FormFieldData::Reset() { *this = FormFieldData(); }

void FormFieldData::ClearStrings() {
  m_name.clear();
  m_defaultText.clear();
  m_format.clear();
  m_helpText.clear();
  m_statusText.clear();
  m_entryMacro.clear();
  m_exitMacro.clear();
}

void FormFieldData::SetName(const std::u16string& name) {
  m_name = name;
  m_flags &= ~kClearedByName;
}

void FormFieldData::AddEntry(const std::u16string& entry) {
  if (m_entries.size() < kMaxEntries) m_entries.push_back(entry);
}

}  // namespace ql
