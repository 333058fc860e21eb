// Loading the wrapped Far 2 library and resolving its exports.
#pragma once

namespace kestrix {

class WrappedPlugin;

// Bits of WrappedPlugin::mn_SupportedExports: optional Far 3 exports the
// loader may offer because the wrapped library can serve them.
enum SupportedExportBits : unsigned {
  SUPPORTS_ANALYSE = 0x001,
  SUPPORTS_CUSTOMDATA = 0x002,
  SUPPORTS_DIALOGEVENT = 0x004,
  SUPPORTS_EDITOREVENT = 0x008,
  SUPPORTS_FINDLIST = 0x010,
  SUPPORTS_VIEWEREVENT = 0x020,
  SUPPORTS_GETFILES = 0x040,
  SUPPORTS_PUTFILES = 0x080,
  SUPPORTS_DELETEFILES = 0x100,
};

struct Far2Exports;

// The SupportedExportBits a library with these exports (null where
// missing) can serve.
unsigned SupportedExportsOf(const Far2Exports& exports);

bool LoadWrappedLibrary(WrappedPlugin* wpi);
void ResolveExports(WrappedPlugin* wpi);

}  // namespace kestrix
