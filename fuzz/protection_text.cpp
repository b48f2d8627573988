// protection_text.cpp - libFuzzer target: a protection text as a host could hand it over
// (bytes taken as UTF-16LE units), read, written and read again: every field must come back
// in its place (names outside their tables may settle on defaults); then a password checked
// against it when its hash is cheap enough for a fuzz run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protection/PasswordFunctions.h"
#include "protection/ProtectionText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

  ql::DocumentProtection record;
  if (!ql::platform::Succeeded(ql::ParseProtectionRecord(&record, text, false))) return 0;
  ql::SecureText first;
  if (ql::FormatProtectionRecord(record, &first) != ql::platform::kS_OK) std::abort();
  // Every field in its place: 20 fields and three markers, and the values no default stands
  // in for. (A name outside its table is written empty and reads back as its default, from
  // which completion may derive more: a fresh salt for a bare legacy key among them.)
  std::size_t separators = 0;
  for (char16_t c : first.View()) separators += c == u';';
  if (separators != 23) std::abort();
  ql::DocumentProtection again;
  if (ql::ParseProtectionRecord(&again, first.View(), false) != ql::platform::kS_OK) std::abort();
  if (!(again.hash == record.hash) || again.legacyKey != record.legacyKey || again.edit != record.edit ||
      again.formatting != record.formatting || again.enforcement != record.enforcement)
    std::abort();
  const bool saltKept = !again.hashText.empty() || again.legacyKey == 0;
  if (saltKept && (!(again.salt == record.salt) || again.spinCount != record.spinCount)) std::abort();

  if (record.spinCount <= 1000) {
    const std::u16string terminated = text.substr(0, text.find(u'\0'));
    ql::VerifyPasswordText(u"password", terminated.c_str());
  }
  return 0;
}
