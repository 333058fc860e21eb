/*
 * Forwards three Far 2 services to the host's functions of the same names. Each returns 0 when the
 * host table lacks the entry or the command number lies above the last one accepted. Calls pass
 * through with their types cast, except for two: unloading by path first looks up the plugin's
 * handle, and testing a file against a filter first builds a Far 3 panel item.
 */
#include "services/plugin_filter_regexp.h"

#include <cstring>

#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/panel_items.h"

namespace kestrix {

namespace {

// Far 2 unloads a plugin named by its path; Far 3 unloads the plugin whose
// handle it is given, so the handle is found by module name first (the name
// made full, as Far 2 did with the path it was given).
int UnloadPluginByPath(WrappedPlugin* wpi, const wchar_t* path) {
  DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (!needed) return 0;
  wchar_t* full = static_cast<wchar_t*>(WrapperAlloc((needed + 1) * sizeof(wchar_t)));
  if (!full) return 0;
  intptr_t result = 0;
  DWORD length = GetFullPathNameW(path, needed + 1, full, nullptr);
  // On success the length excludes the terminator, while the size asked for earlier includes it: a
  // path of 20 characters reports 21, then 20. A larger value means that the full path grew
  // between the calls and was not written.
  if (length && length <= needed) {
    HANDLE plugin = reinterpret_cast<HANDLE>(
        wpi->psi3.PluginsControl(nullptr, far3::PCTL_FINDPLUGIN, far3::PFM_MODULENAME, full));
    // A path that matches no plugin leaves the result at 0.
    if (plugin) result = wpi->psi3.PluginsControl(plugin, far3::PCTL_UNLOADPLUGIN, 0, nullptr);
  }
  WrapperFree(full);
  return static_cast<int>(result);
}

}  // namespace

int WINAPI PluginsControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, int Param1,
                          LONG_PTR Param2) {
  TraceScope scope(L"psi2.PluginsControl", wpi->ms_PluginFile);
  // As an unsigned number a negative command becomes very large, so one comparison refuses both
  // ends.
  if (!wpi->psi3.PluginsControl || static_cast<unsigned>(Command) > far2::PCTL_FORCEDLOADPLUGIN)
    return 0;
  if (Command == far2::PCTL_UNLOADPLUGIN && Param1 == far2::PLT_PATH && Param2)
    return UnloadPluginByPath(wpi, reinterpret_cast<const wchar_t*>(Param2));
  return static_cast<int>(wpi->psi3.PluginsControl(
      hHandle, static_cast<far3::FAR_PLUGINS_CONTROL_COMMANDS>(Command), Param1,
      reinterpret_cast<void*>(Param2)));
}

int WINAPI FileFilterControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, int Param1,
                             LONG_PTR Param2) {
  TraceScope scope(L"psi2.FileFilterControl", wpi->ms_PluginFile);
  if (!wpi->psi3.FileFilterControl || static_cast<unsigned>(Command) > far2::FFCTL_ISFILEINFILTER)
    return 0;
  far3::FAR_FILE_FILTER_CONTROL_COMMANDS command =
      static_cast<far3::FAR_FILE_FILTER_CONTROL_COMMANDS>(Command);
  if (Command != far2::FFCTL_ISFILEINFILTER)
    return static_cast<int>(
        wpi->psi3.FileFilterControl(hHandle, command, Param1, reinterpret_cast<void*>(Param2)));
  // No find data, no file to test.
  const far2::FAR_FIND_DATA* data = reinterpret_cast<const far2::FAR_FIND_DATA*>(Param2);
  // The conversion below reads the find data, so null has to be caught first.
  if (!data) return 0;
  far3::PluginPanelItem item;
  Far2FindDataToFar3Item(data, &item);
  // The item lives on this function's stack and is lent to the host for this call alone.
  return static_cast<int>(wpi->psi3.FileFilterControl(hHandle, command, Param1, &item));
}

int WINAPI RegExpControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, LONG_PTR Param) {
  TraceScope scope(L"psi2.RegExpControl", wpi->ms_PluginFile);
  if (!wpi->psi3.RegExpControl || static_cast<unsigned>(Command) > far2::RECTL_BRACKETSCOUNT)
    return 0;
  return static_cast<int>(wpi->psi3.RegExpControl(
      hHandle, static_cast<far3::FAR_REGEXP_CONTROL_COMMANDS>(Command), 0,
      reinterpret_cast<void*>(Param)));
}

}  // namespace kestrix
