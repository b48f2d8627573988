// Exports.cpp - the functions the host calls. The conversion calls run behind the call
// guard; the rest never throw.
#include "qm34_wpx.h"

#include "export/core/ExportEntry.h"
#include "frame/CallGuard.h"
#include "frame/FilterInfo.h"
#include "import/core/ImportEntry.h"
#include "protection/PasswordFunctions.h"

extern "C" {

QM_API uint16_t QM_CALL QM_Import(QM_HGLOBAL package, QM_HANDLE file, const void* bytes, uint64_t* result,
                                  void* parameters, uint64_t reserved) {
  return ql::ImportPackage(package, file, bytes, result, parameters, reserved);
}

QM_API uint16_t QM_CALL QM_Export(QM_HGLOBAL stream, QM_HANDLE file, QM_HGLOBAL* out, void* parameters,
                                  uint32_t* size) {
  return ql::ExportDocument(stream, file, out, parameters, size);
}

QM_API void QM_CALL GetFilterInfo(void* record) { ql::GetFilterInfo(record); }

// QM_WCHAR is wchar_t on Windows, where it is 16 bits wide, and char16_t elsewhere.
static_assert(sizeof(QM_WCHAR) == sizeof(char16_t));

QM_API int QM_CALL VerifyPassword(const QM_WCHAR* password, const QM_WCHAR* protectionText) {
  return ql::VerifyPasswordText(reinterpret_cast<const char16_t*>(password),
                                reinterpret_cast<const char16_t*>(protectionText));
}

QM_API QM_HGLOBAL QM_CALL EncryptPassword(const QM_WCHAR* password) {
  return ql::EncryptPasswordText(reinterpret_cast<const char16_t*>(password));
}

}  // extern "C"
