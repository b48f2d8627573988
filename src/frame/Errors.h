// Errors.h - the filter's exception types, its result codes and the functions that throw.
// Failures inside the filter are exceptions; only the exported calls turn them into codes.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/Types.h"

namespace ql {

// Result codes, as the host sees them.
enum ResultCode : std::uint32_t {
  kOk = 0,
  kBadInput = 1,
  kBadData = 2,
  kOutOfMemory = 3,
  kReadError = 4,
  kWriteError = 5,
  kInternalError = 9,
  kBadVersion = 10,
};

class exception : public std::exception {
public:
  explicit exception(std::uint32_t code) noexcept : m_code(code) {}
  std::uint32_t Code() const noexcept { return m_code; }

private:
  std::uint32_t m_code;
};

// A processor fault turned into an exception.
class structured_exception : public std::exception {
public:
  structured_exception(std::uint32_t code, std::uint64_t address) noexcept : m_code(code), m_address(address) {}
  std::uint32_t Code() const noexcept { return m_code; }
  std::uint64_t Address() const noexcept { return m_address; }

private:
  std::uint32_t m_code;
  std::uint64_t m_address;
};

[[noreturn]] void ThrowError(std::uint32_t code);
[[noreturn]] void ThrowBadInput();
[[noreturn]] void ThrowBadData();
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowReadError();
[[noreturn]] void ThrowWriteError();
[[noreturn]] void ThrowInternalError();
[[noreturn]] void ThrowBadVersion();

// Out-of-memory HRESULTs give 3, "file already exists" gives 1, anything else defaultCode.
[[noreturn]] void ThrowHResult(platform::HResult hr, std::uint32_t defaultCode);

}  // namespace ql
