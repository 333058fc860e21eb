// A minimal Far 2 plugin whose GetProcAddress import is hooked by the tests;
// ProbeLookup performs a lookup "from inside the wrapped library".
#include <windows.h>

extern "C" {

void WINAPI SetStartupInfoW(const void* info) { (void)info; }

void WINAPI GetPluginInfoW(void* info) { (void)info; }

// Goes through this library's own import of GetProcAddress.
FARPROC WINAPI ProbeLookup(HMODULE module, const char* name) { return GetProcAddress(module, name); }

// What this library's GetProcAddress import entry holds right now.
FARPROC WINAPI ProbeImportedGetProcAddress() { return reinterpret_cast<FARPROC>(&GetProcAddress); }

}  // extern "C"
