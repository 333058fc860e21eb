// Kestrix.dll's entry point; everything else lives in the core library.
#include <windows.h>

#include "core/module_state.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  static bool started = false;
  if (reason == DLL_PROCESS_ATTACH && !started) {
    started = true;
    kestrix::ModuleStartup(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    kestrix::ModuleShutdown();
  }
  return TRUE;
}
