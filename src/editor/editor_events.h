// The host's editor and viewer events passed to the wrapped library's Far 2
// exports, and psi2.Editor / psi2.Viewer opening through the host.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Opening flags both versions define; the rest is dropped.
constexpr DWORD kEditorFlagsKept = 0x31F;
constexpr DWORD kViewerFlagsKept = 0x30F;

// EE_CHANGE is remembered (the next EE_REDRAW says "changed") and not
// passed on; EE_CLOSE, EE_GOTFOCUS and EE_KILLFOCUS get a pointer to the
// editor ID, as Far 2 gives them.
intptr_t WINAPI ProcessEditorEventW(WrappedPlugin* wpi, const far3::ProcessEditorEventInfo* Info);
// A key the library sends with ECTL_PROCESSKEY, offered back by the host,
// is not passed to it: Far 2 gives such keys to the editor alone.
intptr_t WINAPI ProcessEditorInputW(WrappedPlugin* wpi, const far3::ProcessEditorInputInfo* Info);
// VE_CLOSE, VE_GOTFOCUS and VE_KILLFOCUS get a pointer to the viewer ID, as
// Far 2 gives them (Far 3 passes none).
intptr_t WINAPI ProcessViewerEventW(WrappedPlugin* wpi, const far3::ProcessViewerEventInfo* Info);

int WINAPI Editor(WrappedPlugin* wpi, const wchar_t* FileName, const wchar_t* Title, int X1, int Y1, int X2,
                  int Y2, DWORD Flags, int StartLine, int StartChar, UINT CodePage);
int WINAPI Viewer(WrappedPlugin* wpi, const wchar_t* FileName, const wchar_t* Title, int X1, int Y1, int X2,
                  int Y2, DWORD Flags, UINT CodePage);

}  // namespace kestrix
