// EntryHook.cpp - the DLL entry point.
#include <windows.h>

#include "frame/ModuleState.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  ql::EntryPoint(module, static_cast<ql::EntryReason>(reason));
  return TRUE;
}
