// The simulated host's plugin manager, file filters and regular
// expressions, as the services PluginsControl, FileFilterControl and
// RegExpControl answer them:
// - plugins: load (by path) into the host's plugin list, find by module
//   name, unload; the handle is the host's record of the plugin;
// - file filters: one mask per filter (the host's filter settings, "*" by
//   default), tested against a Far 3 item's file name;
// - regular expressions: Far's "/pattern/flags" form or a bare pattern,
//   compiled with the C++ library and answering Far 3 match records.
// Unknown handles get 0, like Far 3.
#pragma once

#include <windows.h>

#include <string>

#include "api/far3.h"

namespace simhost {

intptr_t HostPlugins(HANDLE hHandle, far3::FAR_PLUGINS_CONTROL_COMMANDS Command, intptr_t Param1,
                     void* Param2);
intptr_t HostFileFilters(HANDLE hHandle, far3::FAR_FILE_FILTER_CONTROL_COMMANDS Command,
                         intptr_t Param1, void* Param2);
intptr_t HostRegExps(HANDLE hHandle, far3::FAR_REGEXP_CONTROL_COMMANDS Command, intptr_t Param1,
                     void* Param2);

// The mask new filters get (what the user set in the host's filter menu).
void SetFilterMask(const std::wstring& mask);
size_t LiveFileFilters();
size_t LiveRegExps();

}  // namespace simhost
