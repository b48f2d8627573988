// Exports.cpp - the functions the host calls. The conversion calls run behind the call
// guard; the rest never throw.
#include "qm34_wpx.h"

#include "frame/CallGuard.h"
#include "frame/FilterInfo.h"

extern "C" {

QM_API uint16_t QM_CALL QM_Import(QM_HGLOBAL, QM_HANDLE, const void*, uint64_t*, void*, uint64_t) {
  return ql::RunGuarded([] { ql::ThrowInternalError(); });
}

QM_API uint16_t QM_CALL QM_Export(QM_HGLOBAL, QM_HANDLE, QM_HGLOBAL*, void*, uint32_t*) {
  return ql::RunGuarded([] { ql::ThrowInternalError(); });
}

QM_API void QM_CALL GetFilterInfo(void* record) { ql::GetFilterInfo(record); }

QM_API int QM_CALL VerifyPassword(const QM_WCHAR*, const QM_WCHAR*) { return 0; }

QM_API QM_HGLOBAL QM_CALL EncryptPassword(const QM_WCHAR*) { return nullptr; }

}  // extern "C"
