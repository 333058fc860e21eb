// Entries 0 and 1: which loader exports the host may see, and what Far 2
// code gets when it looks up an export of a loader module.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

FARPROC WINAPI FilterExport(WrappedPlugin* wpi, HMODULE module, const char* name);
FARPROC WINAPI GetWrappedExport(WrappedPlugin* wpi, HMODULE module, const char* name);

}  // namespace kestrix
