// psi2 PluginsControl, FileFilterControl and RegExpControl: the host's
// plugin manager, file filters and regular expressions, for the commands
// Far 2 defines. Command numbers are the same in both versions; the
// file-filter test takes a Far 3 item built from the module's find data,
// and the regular-expression service gained a first parameter that is
// always 0.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

int WINAPI PluginsControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, int Param1,
                          LONG_PTR Param2);
int WINAPI FileFilterControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, int Param1,
                             LONG_PTR Param2);
int WINAPI RegExpControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, LONG_PTR Param);

}  // namespace kestrix
