// psi2.EditorControl: Far 2's editor commands on the host's EditorControl
// for the current editor. Records are rebuilt in their Far 3 form and
// answers copied back; colours, keys and key bars go through the shared
// conversions; bookmarks and the file name are fetched size first, so the
// host never writes more than the Far 2 record holds.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

int WINAPI EditorControl(WrappedPlugin* wpi, int Command, void* Param);

}  // namespace kestrix
