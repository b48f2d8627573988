// ContentTypeEntry.h - one Default or Override read from "[Content_Types].xml".
#pragma once

#include <cstdint>
#include <string>

namespace ql {

struct ContentTypeEntry {
  std::u16string key;         // a Default's lower-cased extension, or an Override's part name as written
  std::int32_t contentType = -1;  // index into the content-type table
};

}  // namespace ql
