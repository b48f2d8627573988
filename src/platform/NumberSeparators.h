// NumberSeparators.h - the decimal symbol, thousands separator and list separator of the
// calling thread's locale. Windows asks the system; elsewhere a table by locale identifier
// answers for the locale set by the test hook, en-US by default.
#pragma once

#include <cstdint>

namespace ql::platform {

struct NumberSeparators {
  char16_t decimal = u'.';
  char16_t thousands = u',';
  char16_t list = u',';
};

// False, with out unchanged, when the locale gives none.
bool ThreadNumberSeparators(NumberSeparators& out);

// Test hook (no effect on Windows): the locale identifier the thread's separators come from;
// 0 restores en-US.
void ScriptThreadLocale(std::uint32_t lcid) noexcept;

}  // namespace ql::platform
