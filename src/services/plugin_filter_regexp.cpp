#include "services/plugin_filter_regexp.h"

#include <cstring>

#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "panels/panel_items.h"

namespace kestrix {

int WINAPI PluginsControl(WrappedPlugin* wpi, HANDLE hHandle, int Command, int Param1,
                          LONG_PTR Param2) {
  TraceScope scope(L"psi2.PluginsControl", wpi->ms_PluginFile);
  if (!wpi->psi3.PluginsControl || static_cast<unsigned>(Command) > far2::PCTL_FORCEDLOADPLUGIN)
    return 0;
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
  if (!data) return 0;
  far3::PluginPanelItem item;
  Far2FindDataToFar3Item(data, &item);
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
