// The panel description the host asks for (GetOpenPanelInfoW), built from the
// wrapped library's GetOpenPluginInfoW.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Far 3 has ten panel view modes (Ctrl+0 .. Ctrl+9); modes past them are
// never shown and are not handed on.
constexpr int kFar3PanelModeSlots = 10;

void WINAPI GetOpenPanelInfoW(WrappedPlugin* wpi, far3::OpenPanelInfo* info);

// Far 2 OPIF_ flags as Far 3 flags: the three "use" switches become Far 3
// "disable" switches, the shared bits (CRC32 included) pass, the rest is
// dropped, and OPIF_SHORTCUT is always set.
far3::OPENPANELINFO_FLAGS Far2PanelFlagsToFar3(DWORD flags);

// Sort modes 1..14 mean the same on both sides; anything else is the default.
far3::OPENPANELINFO_SORTMODES Far2SortModeToFar3(int mode);
int Far3SortModeToFar2(int mode);

}  // namespace kestrix
