// Far Manager 3 plugin API (build 3000), 32-bit: basic types shared by every
// other far3_*.h header. Default (natural) packing: 64-bit members sit on
// 8-byte boundaries exactly as the host expects them.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

namespace far3 {

// ---------------------------------------------------------------------------
// 64-bit flag words. Far 3 declares its flags as 64-bit integers with named
// constants instead of enums, so every flag set gets its own typedef.
// ---------------------------------------------------------------------------
typedef unsigned __int64 FARMESSAGEFLAGS;
typedef unsigned __int64 FARDIALOGITEMFLAGS;
typedef unsigned __int64 FARDIALOGFLAGS;
typedef unsigned __int64 FARMENUFLAGS;
typedef unsigned __int64 MENUITEMFLAGS;
typedef unsigned __int64 FARHELPFLAGS;
typedef unsigned __int64 FARCOLORFLAGS;
typedef unsigned __int64 COLORDIALOGFLAGS;
typedef unsigned __int64 INPUTBOXFLAGS;
typedef unsigned __int64 PLUGIN_FLAGS;
typedef unsigned __int64 FAR_PLUGIN_FLAGS;
typedef unsigned __int64 FAROPENSHORTCUTFLAGS;
typedef unsigned __int64 OPERATION_MODES;
typedef unsigned __int64 PLUGINPANELITEMFLAGS;
typedef unsigned __int64 PANELINFOFLAGS;
typedef unsigned __int64 OPENPANELINFO_FLAGS;
typedef unsigned __int64 PANELMODE_FLAGS;
typedef unsigned __int64 INFOPANELLINE_FLAGS;
typedef unsigned __int64 LISTITEMFLAGS;
typedef unsigned __int64 FARLISTFINDFLAGS;
typedef unsigned __int64 FARLISTINFOFLAGS;
typedef unsigned __int64 EDITOR_FLAGS;
typedef unsigned __int64 VIEWER_FLAGS;
typedef unsigned __int64 EDITORCOLORFLAGS;
typedef unsigned __int64 VIEWER_MODE_FLAGS;
typedef unsigned __int64 VIEWER_OPTIONS;
typedef unsigned __int64 VIEWER_SETMODEFLAGS_TYPES;
typedef unsigned __int64 VIEWER_SETPOS_FLAGS;
typedef unsigned __int64 WINDOWINFO_FLAGS;
typedef unsigned __int64 FARSETCOLORFLAGS;
typedef unsigned __int64 FAREJECTMEDIAFLAGS;
typedef unsigned __int64 FARMEDIATYPEFLAGS;
typedef unsigned __int64 FARKEYMACROFLAGS;
typedef unsigned __int64 FARADDKEYMACROFLAGS;
typedef unsigned __int64 PROCESSCONSOLEINPUT_FLAGS;
typedef unsigned __int64 XLAT_FLAGS;
typedef unsigned __int64 FRSMODE;
typedef unsigned __int64 PROCESSNAME_FLAGS;
typedef unsigned __int64 MKLINK_FLAGS;
typedef unsigned __int64 FARFORMATFILESIZEFLAGS;
typedef unsigned __int64 FARDIALOGITEMCOLORSFLAGS;
typedef unsigned __int64 EDITORSETPARAMETERFLAGS;
typedef unsigned __int64 SERVICEREGIONFLAGS;

// Records used before their definition (pointers in function types).
struct PluginPanelItem;
struct FarDialogItem;
struct FarMacroCall;
struct FarMacroValue;
struct PluginInfo;
struct GlobalInfo;

// ---------------------------------------------------------------------------
// Version
// ---------------------------------------------------------------------------
enum VERSION_STAGE {
  VS_RELEASE = 0,
  VS_ALPHA = 1,
  VS_BETA = 2,
  VS_RC = 3,
};

struct VersionInfo {
  DWORD Major;
  DWORD Minor;
  DWORD Revision;
  DWORD Build;
  enum VERSION_STAGE Stage;
};
static_assert(sizeof(VersionInfo) == 20, "VersionInfo");
static_assert(offsetof(VersionInfo, Major) == 0, "VersionInfo.Major");
static_assert(offsetof(VersionInfo, Minor) == 4, "VersionInfo.Minor");
static_assert(offsetof(VersionInfo, Revision) == 8, "VersionInfo.Revision");
static_assert(offsetof(VersionInfo, Build) == 12, "VersionInfo.Build");
static_assert(offsetof(VersionInfo, Stage) == 16, "VersionInfo.Stage");

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------
// A colour whose 4-bit flag is set holds a console palette index in its low
// four bits instead of an RGB value.
constexpr FARCOLORFLAGS FCF_NONE = 0;
constexpr FARCOLORFLAGS FCF_FG_4BIT = 0x0000000000000001ULL;
constexpr FARCOLORFLAGS FCF_BG_4BIT = 0x0000000000000002ULL;
constexpr FARCOLORFLAGS FCF_4BITMASK = 0x0000000000000003ULL;

struct FarColor {
  FARCOLORFLAGS Flags;
  COLORREF ForegroundColor;
  COLORREF BackgroundColor;
  void* Reserved;
};
static_assert(sizeof(FarColor) == 24, "FarColor");
static_assert(alignof(FarColor) == 8, "FarColor alignment");
static_assert(offsetof(FarColor, Flags) == 0, "FarColor.Flags");
static_assert(offsetof(FarColor, ForegroundColor) == 8, "FarColor.ForegroundColor");
static_assert(offsetof(FarColor, BackgroundColor) == 12, "FarColor.BackgroundColor");
static_assert(offsetof(FarColor, Reserved) == 16, "FarColor.Reserved");

constexpr COLORDIALOGFLAGS CDF_NONE = 0;

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------
struct FarKey {
  WORD VirtualKeyCode;
  DWORD ControlKeyState;
};
static_assert(sizeof(FarKey) == 8, "FarKey");
static_assert(offsetof(FarKey, VirtualKeyCode) == 0, "FarKey.VirtualKeyCode");
static_assert(offsetof(FarKey, ControlKeyState) == 4, "FarKey.ControlKeyState");

}  // namespace far3
