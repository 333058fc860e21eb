// GetProcAddress hook in the host executable's import table: the host sees a
// loader's optional exports only when the loader's filter lets them through.
#pragma once

#include <windows.h>

namespace kestrix {

// Replaces the "GetProcAddress" import of the host executable with
// HookedHostGetProcAddress, once; a repeated call finds the replacement in
// place and changes nothing. True when such an import was found.
bool HookHostGetProcAddress();

// The host's replacement for GetProcAddress. Lookups by name in a module that
// exports KestrinGetProcAddress (a loader) are answered by that export; all
// other lookups, and every lookup by ordinal, go to the replaced function.
FARPROC WINAPI HookedHostGetProcAddress(HMODULE module, LPCSTR name);

// What the host's import entry held before it was replaced; null until the
// hook is in place.
FARPROC ReplacedHostGetProcAddress();

}  // namespace kestrix
