// CWpxUri.h - a part name or relationship target of the package being written: its text
// (external addresses given a scheme), file name and folder, and its ZIP entry names.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class CWpxUri {
public:
  // Modes.
  static constexpr std::int32_t kEmpty = -1;     // a new, empty target
  static constexpr std::int32_t kPartName = 0;
  static constexpr std::int32_t kExternal = 1;   // an address outside the package

  CWpxUri() = default;
  CWpxUri(const std::u16string& text, std::int32_t mode);

  void Assign(const std::u16string& text, std::int32_t mode);
  // Full text, file name and folder from text under the current mode. An external text
  // gets "file:///" before a drive letter, and "http://" unless it holds a backslash,
  // "://" or '@'. File name and folder come from the text as passed, and only when it is
  // at least 5 characters long and a '.' follows its last '/'.
  void Parse(const std::u16string& text);

  // The full text without its leading '/'; empty unless the text is longer than "/".
  std::u16string ZipEntryName() const;
  // The same for the folder.
  std::u16string ZipFolderName() const;

  const std::u16string& FullText() const noexcept { return m_fullText; }
  const std::u16string& FileName() const noexcept { return m_fileName; }
  const std::u16string& Folder() const noexcept { return m_folder; }
  std::int32_t Mode() const noexcept { return m_mode; }

private:
  std::u16string m_fullText;
  std::u16string m_fileName;
  std::u16string m_folder;
  std::int32_t m_mode = kEmpty;
};

}  // namespace ql
