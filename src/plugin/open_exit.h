// Opening the wrapped plugin from every place the host opens plugins, and
// the end of an instance.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

HANDLE WINAPI OpenW(WrappedPlugin* wpi, const far3::OpenInfo* info);
void WINAPI ExitFARW(WrappedPlugin* wpi, const far3::ExitInfo* info);

HANDLE OpenFileWithData(WrappedPlugin* wpi, const wchar_t* name);
int MacroOpenFrom(WrappedPlugin* wpi, const far3::OpenMacroInfo* data, INT_PTR* item);
// Index of the chosen menu item among the menu's GUIDs; 0 when unknown.
int FindMenuItemIndex(const WrappedPlugin* wpi, int from, const GUID* guid);

}  // namespace kestrix
