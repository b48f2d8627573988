// HostMemory.h - small services over memory and files that cross the library boundary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace ql {

// A new fixed, zero-initialised block with the text and its NUL; null for an empty text.
QM_HGLOBAL WStringToHGlobal(const std::u16string& s);

// Read or write exactly `size` bytes at the file's current position; throw 4 (read) or
// 5 (write) on any failure or short transfer. Size 0 always succeeds.
bool ReadAll(QM_HANDLE file, void* buffer, std::uint64_t size);
bool WriteAll(QM_HANDLE file, const void* data, std::uint64_t size);

// True for at least 513 bytes starting with the OLE compound-file signature.
bool IsCompoundFile(const std::uint8_t* bytes, std::uint64_t size) noexcept;

}  // namespace ql
