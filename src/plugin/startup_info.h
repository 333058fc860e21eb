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

// One GUID per menu item, kept under numbered keys of the INI file.
// `stringsReadable`: the caller has already found the string array readable.
void BuildMenuGuids(WrappedPlugin* wpi, const wchar_t* keyPattern, int count,
                    const wchar_t* const* strings, GUID*& guids, int& stored,
                    far3::PluginMenuItem& target, bool stringsReadable = false);
// The plugins, disks and configuration menus of the plugin information
// with their GUIDs, into the host's record.
void BuildAllMenuGuids(WrappedPlugin* wpi, far3::PluginInfo* info);

}  // namespace kestrix
