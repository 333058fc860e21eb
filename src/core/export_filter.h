// Entries 0 and 1: which loader exports the host may see, and what Far 2
// code gets when it looks up an export of a loader module.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

FARPROC WINAPI FilterExport(WrappedPlugin* wpi, HMODULE module, const char* name);

// Whether a loader offers its Far 3 export `name` to the host when the
// wrapped library can serve the optional exports in `supported` (bits of
// SupportedExportBits). Exports outside the optional set are always offered.
bool IsExportOffered(DWORD supported, const char* name);
FARPROC WINAPI GetWrappedExport(WrappedPlugin* wpi, HMODULE module, const char* name);

}  // namespace kestrix
