// An ANSI Far 1 plugin in outline: its exports carry no W, which is how the
// kestrix tool tells it from a Far 2 Unicode plugin. Nothing loads it.
#include <windows.h>

extern "C" {

void WINAPI SetStartupInfo(const void*) {}
void WINAPI GetPluginInfo(void*) {}
HANDLE WINAPI OpenPlugin(int, INT_PTR) { return INVALID_HANDLE_VALUE; }

}  // extern "C"
