// ProtectionText.h - the protection text: the ';'-separated form in which the host keeps a
// document's protection record, written after an import and by EncryptPassword, read for an
// export and by VerifyPassword.
#pragma once

#include "platform/Types.h"
#include "protection/DocumentProtection.h"
#include "protection/SecureBuffer.h"

namespace ql {

// Empties out and writes the record's text. A field whose verbatim text holds ';' or a line
// feed is written empty (a hash or salt as the Base64 of its bytes), so that reading it back
// never shifts the fields after it.
platform::HResult FormatProtectionRecord(const DocumentProtection& record, SecureText* out);
// Replaces the record by what the text says and completes it; on failure the record holds
// its defaults. An empty text gives the defaults, not completed.
platform::HResult ParseProtectionRecord(DocumentProtection* record, std::u16string_view text, bool allowNewHash);

}  // namespace ql
