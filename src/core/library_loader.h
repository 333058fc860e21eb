// Loading the wrapped Far 2 library and resolving its exports.
#pragma once

#include "api/loader_info.h"

namespace kestrix {

class WrappedPlugin;

// WrappedPlugin::mn_SupportedExports holds SupportedExportBits (api/loader_info.h).

struct Far2Exports;

// The SupportedExportBits a library with these exports (null where
// missing) can serve.
unsigned SupportedExportsOf(const Far2Exports& exports);

bool LoadWrappedLibrary(WrappedPlugin* wpi);
void ResolveExports(WrappedPlugin* wpi);

}  // namespace kestrix
