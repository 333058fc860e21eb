// psi2.AdvControl: Far 2's catch-all service (version, colours, windows,
// settings, macros, progress, redraw, quit) on the host's AdvControl,
// MacroControl and SettingsControl.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

// Size of a Far 2 colour array (ACTL_GETARRAYCOLOR) in bytes.
constexpr INT_PTR kFar2PaletteBytes = 148;
// Capacity in characters of the word-delimiter buffer a Far 2 plugin
// hands to ACTL_GETSYSWORDDIV.
constexpr size_t kFar2WordDivChars = 260;

INT_PTR WINAPI AdvControl(WrappedPlugin* wpi, INT_PTR ModuleNumber, int Command, void* Param);

}  // namespace kestrix
