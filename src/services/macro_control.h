// Far 2's macro commands of AdvControl (ACTL_KEYMACRO and
// ACTL_POSTKEYSEQUENCE) on the host's MacroControl: sub-commands renamed,
// macro texts sent with their flags and key, CALLPLUGIN calls rewritten
// from a Far 2 SysID to the Far 3 GUID, key sequences sent as a Keys macro
// with the host's key names.
#pragma once

#include <windows.h>

#include "api/far2.h"

namespace kestrix {

class WrappedPlugin;

// Keys in one ACTL_POSTKEYSEQUENCE: more is refused (the result is 0).
constexpr int kMaxPostedKeys = 65536;

INT_PTR KeyMacro(WrappedPlugin* wpi, const GUID* pluginId, far2::ActlKeyMacro* macro);
INT_PTR PostKeySequence(WrappedPlugin* wpi, const GUID* pluginId, const far2::KeySequence* keys);

// The text with every CALLPLUGIN(<SysID> ...) whose SysID names this or
// another wrapped plugin rewritten to the plugin's quoted GUID. Returns
// the text itself when nothing was rewritten, else a block from the
// private heap for the caller to free.
const wchar_t* RewriteCallPlugin(WrappedPlugin* wpi, const wchar_t* text);

}  // namespace kestrix
