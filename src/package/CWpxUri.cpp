// CWpxUri.cpp - splitting part names and targets of the package being written.
#include "package/CWpxUri.h"

namespace ql {
namespace {

// Splits a text once, in Parse, and derives the ZIP names from the stored pieces on request. A
// text of "/" alone gives an empty ZIP name, which the writer takes as a failure.
std::u16string WithoutLeadingSlash(const std::u16string& text) {
  if (text.size() > 1 && text.front() == u'/') return text.substr(1);
  return {};
}

}  // namespace

CWpxUri::CWpxUri(const std::u16string& text, std::int32_t mode) : m_mode(mode) { Parse(text); }

// The new object is complete before it replaces this one, so text may be this object's own string.
void CWpxUri::Assign(const std::u16string& text, std::int32_t mode) { *this = CWpxUri(text, mode); }

void CWpxUri::Parse(const std::u16string& text) {
  m_fullText = text;
  if (m_mode == kExternal) {
    if (text.find(u':') == 1)
      m_fullText = u"file:///" + text;
    else if (text.find(u'\\') == std::u16string::npos && text.find(u"://") == std::u16string::npos &&
             text.find(u'@') == std::u16string::npos)
      m_fullText = u"http://" + text;
  }
  // Cleared before the early returns, so that a second Parse keeps no names from the first.
  m_fileName.clear();
  m_folder.clear();
  if (text == u"/" || text.size() < 5) return;
  const std::size_t slash = text.rfind(u'/');
  if (slash == std::u16string::npos || text.find(u'.', slash) == std::u16string::npos) return;
  // "/word/media/a.png" gives "a.png" and "/word/media/", the folder keeping its last slash.
  m_fileName = text.substr(slash + 1);
  m_folder = text.substr(0, slash + 1);
}

std::u16string CWpxUri::ZipEntryName() const { return WithoutLeadingSlash(m_fullText); }

std::u16string CWpxUri::ZipFolderName() const { return WithoutLeadingSlash(m_folder); }

}  // namespace ql
