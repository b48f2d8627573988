/* qm34_wpx.h - the host-facing interface of the DOCX filter library.
   One C-compatible header for both platforms: Windows hosts get the Windows types,
   other hosts get stand-ins of the same size plus the global-memory calls they need. */
#ifndef QM34_WPX_H
#define QM34_WPX_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
typedef HGLOBAL QM_HGLOBAL;
typedef HANDLE QM_HANDLE;
typedef HWND QM_HWND;
typedef wchar_t QM_WCHAR;
#define QM_INVALID_HANDLE_VALUE INVALID_HANDLE_VALUE
#define QM_API __declspec(dllexport)
#define QM_CALL __stdcall
#else
typedef void* QM_HGLOBAL;
/* A file handle carries the file descriptor as its value: descriptor 0 is the null handle. */
typedef void* QM_HANDLE;
/* A window handle points to a host-owned QM_HostWindow table. */
typedef void* QM_HWND;
#ifdef __cplusplus
typedef char16_t QM_WCHAR;
#else
typedef uint16_t QM_WCHAR;
#endif
#define QM_INVALID_HANDLE_VALUE ((QM_HANDLE)(intptr_t)-1)
#define QM_API __attribute__((visibility("default")))
#define QM_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of QM_Import and QM_Export. */
enum {
  QM_OK = 0,
  QM_BAD_INPUT = 1,      /* input not recognised or malformed */
  QM_BAD_DATA = 2,       /* data without the structure the code requires */
  QM_OUT_OF_MEMORY = 3,  /* memory exhausted, or the saved package is empty */
  QM_READ_ERROR = 4,     /* input cannot be read or does not parse */
  QM_WRITE_ERROR = 5,    /* output cannot be produced */
  QM_INTERNAL_ERROR = 9, /* internal inconsistency or any unclassified failure */
  QM_BAD_VERSION = 10    /* host format version not supported */
};

/* The host document format version the filter speaks. */
#define QM_HOST_VERSION 1800

QM_API uint16_t QM_CALL QM_Import(QM_HGLOBAL package, QM_HANDLE file, const void* bytes,
                                  uint64_t* resultSlot, void* params, uint64_t reserved);
QM_API uint16_t QM_CALL QM_Export(QM_HGLOBAL stream, QM_HANDLE file, QM_HGLOBAL* out,
                                  void* params, uint32_t* size);
/* Fills the caller's record, whose first u32 holds its size, with at most 56 bytes. */
QM_API void QM_CALL GetFilterInfo(void* record);
QM_API int QM_CALL VerifyPassword(const QM_WCHAR* password, const QM_WCHAR* protectionText);
QM_API QM_HGLOBAL QM_CALL EncryptPassword(const QM_WCHAR* password);

#if !defined(_WIN32)
/* Global memory with the Windows semantics, for hosts on other platforms. */
enum { QM_GMEM_FIXED = 0x0000, QM_GMEM_MOVEABLE = 0x0002, QM_GMEM_ZEROINIT = 0x0040 };
QM_API QM_HGLOBAL qm_GlobalAlloc(uint32_t flags, size_t bytes); /* NULL on failure */
QM_API void* qm_GlobalLock(QM_HGLOBAL h);                        /* NULL on failure */
QM_API int qm_GlobalUnlock(QM_HGLOBAL h);                        /* non-zero while still locked */
QM_API QM_HGLOBAL qm_GlobalFree(QM_HGLOBAL h);                   /* NULL on success, h on failure */
QM_API size_t qm_GlobalSize(QM_HGLOBAL h);                       /* 0 for an invalid handle */

/* A rectangle in the window's units, as Windows' RECT. */
typedef struct QM_Rect {
  int32_t left, top, right, bottom;
} QM_Rect;

/* The host window: a QM_HWND points to this table, owned by the host, `self` being the
   table. `size` is the table's size in bytes; a member is read only when size covers it,
   and a missing or null member counts as a failed call. */
typedef struct QM_HostWindow {
  uint32_t size;
  /* as SendMessageW: the message's answer */
  intptr_t (*send)(void* self, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  /* as GetWindowRect and GetClientRect: non-zero on success */
  int (*getWindowRect)(void* self, QM_Rect* rect);
  int (*getClientRect)(void* self, QM_Rect* rect);
  /* as SetWindowPos without an insert-after window: non-zero on success */
  int (*setWindowPos)(void* self, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
  /* as GetDpiForWindow: the window's resolution in dots per inch, 0 when unknown */
  uint32_t (*getDpi)(void* self);
} QM_HostWindow;
#endif

#ifdef __cplusplus
}
#endif

#endif /* QM34_WPX_H */
