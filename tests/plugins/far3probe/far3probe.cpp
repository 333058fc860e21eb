// A fake Far 3 plugin: it exports GetGlobalInfoW, which marks it as Far 3,
// and also a Far 2 GetOpenPluginInfoW so that hiding it is observable.
#include <windows.h>

extern "C" {

void WINAPI GetGlobalInfoW(void* info) { (void)info; }

void WINAPI SetStartupInfoW(const void* info) { (void)info; }

void WINAPI GetPluginInfoW(void* info) { (void)info; }

void WINAPI GetOpenPluginInfoW(HANDLE plugin, void* info) {
  (void)plugin;
  (void)info;
}

}  // extern "C"
