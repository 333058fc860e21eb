// Who the plugin is, the service tables handed to it, and its menus.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

void WINAPI GetGlobalInfoW(WrappedPlugin* wpi, far3::GlobalInfo* info);
void WINAPI SetStartupInfoW(WrappedPlugin* wpi, const far3::PluginStartupInfo* info);
void WINAPI GetPluginInfoW(WrappedPlugin* wpi, far3::PluginInfo* info);
void RefreshPluginInfo(WrappedPlugin* wpi);

// Builds psi2 and fsf2 from the loader's services, the host's functions and
// Kestrix's own.
void BuildFar2Tables(WrappedPlugin* wpi);

// One menu of the plugin information: its items' GUIDs, kept by the
// instance and under numbered keys of the INI file, go to `target`.
struct MenuGuids {
  const wchar_t* keyPattern;  // such as "PluginMenuGUID%i"
  int count;
  const wchar_t* const* strings;
  GUID** guids;   // the instance's array, made or replaced when short
  int* stored;    // how many of it hold GUIDs
  far3::PluginMenuItem* target;
  int report;     // set: how many items go to the host
};
// One GUID per menu item for every menu given (at most three share one
// read and one write of the INI file). `stringsReadable`: the caller has
// already found the string arrays readable.
void BuildMenuGuids(WrappedPlugin* wpi, MenuGuids* menus, int menuCount,
                    bool stringsReadable = false);
// The plugins, disks and configuration menus of the plugin information
// with their GUIDs, into the host's record.
void BuildAllMenuGuids(WrappedPlugin* wpi, far3::PluginInfo* info);

}  // namespace kestrix
