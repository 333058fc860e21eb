/*
 * Answers export lookups in two directions: one checks a name against the table of optional
 * exports before resolving it in the given module, the other sends a lookup on the loader module
 * to the wrapped library.
 */
#include "core/export_filter.h"

#include <cstring>

#include "core/library_loader.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

bool IsOrdinal(const char* name) {
  // GetProcAddress accepts an ordinal in place of the name pointer, with all bits above the low 16
  // zero; such a value must never reach strcmp.
  return reinterpret_cast<UINT_PTR>(name) <= 0xFFFF;
}

}  // namespace

bool IsExportOffered(DWORD supported, const char* name) {
  if (IsOrdinal(name)) return true;
  for (const LoaderOptionalExport& e : kLoaderOptionalExports)
    if (strcmp(name, e.name) == 0) return (supported & e.bit) != 0;
  return true;
}

FARPROC WINAPI FilterExport(WrappedPlugin* wpi, HMODULE module, const char* name) {
  if (!IsExportOffered(wpi->mn_SupportedExports, name)) return nullptr;
  return GetProcAddress(module, name);
}

FARPROC WINAPI GetWrappedExport(WrappedPlugin* wpi, HMODULE module, const char* name) {
  // GetProcAddress(NULL, ...) would search the host executable instead.
  if (module == wpi->mh_Loader && wpi->mh_Dll) return GetProcAddress(wpi->mh_Dll, name);
  return nullptr;
}

}  // namespace kestrix
