// The record exchanged between a loader module and Kestrix's InitPlugin,
// and the numbering of its service entry points and entry slots.
// 32-bit wire format: 528 bytes, little-endian, no padding.
#pragma once

#include <windows.h>
#include <cstddef>

namespace kestrix {

// Every slot and service is a standard-call function; only the shape of the
// pointer matters for storage, the callers cast to the real signature.
typedef void (WINAPI *EntryPoint)();

constexpr unsigned LOADERINFO_SIZE = 528;
constexpr unsigned LOADER_FAR3_BUILD = 3000;
constexpr int SERVICE_COUNT = 43;
constexpr int ENTRY_COUNT = 76;

// Positions of the loader's 43 service entry points in LoaderInfo::Services.
// The psi2 part is in alphabetical order of the member names.
enum ServiceIndex {
  SVC_AdvControl, SVC_CmpName, SVC_Control, SVC_DefDlgProc, SVC_DialogFree,
  SVC_DialogInit, SVC_DialogRun, SVC_Editor, SVC_EditorControl,
  SVC_FileFilterControl, SVC_FreeDirList, SVC_FreePluginDirList,
  SVC_GetDirList, SVC_GetMsg, SVC_GetPluginDirList, SVC_InputBox, SVC_Menu,
  SVC_Message, SVC_PluginsControl, SVC_RegExpControl, SVC_RestoreScreen,
  SVC_SaveScreen, SVC_SendDlgMessage, SVC_ShowHelp, SVC_Text, SVC_Viewer,
  SVC_ViewerControl,
  // fsf2 part
  SVC_ConvertPath, SVC_GetCurrentDirectory, SVC_GetReparsePointInfo,
  SVC_GetFileOwner, SVC_GetPathRoot, SVC_CopyToClipboard,
  SVC_PasteFromClipboard, SVC_MkLink, SVC_MkTemp, SVC_ProcessName,
  SVC_GetNumberOfLinks, SVC_FarRecursiveSearch, SVC_XLat, SVC_qsort,
  SVC_qsortex, SVC_bsearch,
  SVC__COUNT
};
static_assert(SVC__COUNT == SERVICE_COUNT, "43 service entry points");

// Entry slot numbers (LoaderInfo::Entries).
enum EntryIndex {
  ENTRY_KestrinGetProcAddress = 0,
  ENTRY_KestrinGetOldProcAddress = 1,
  ENTRY_SetStartupInfoW = 2,
  ENTRY_GetGlobalInfoW = 3,
  ENTRY_GetPluginInfoW = 4,
  ENTRY_OpenW = 5,
  ENTRY_AnalyseW = 6,
  ENTRY_CloseAnalyseW = 7,
  ENTRY_ClosePanelW = 8,
  ENTRY_CompareW = 9,
  ENTRY_ConfigureW = 10,
  ENTRY_DeleteFilesW = 11,
  ENTRY_ExitFARW = 12,
  ENTRY_FreeVirtualFindDataW = 13,
  ENTRY_GetFilesW = 14,
  ENTRY_GetFindDataW = 15,
  ENTRY_FreeFindDataW = 16,
  ENTRY_GetOpenPanelInfoW = 17,
  ENTRY_MakeDirectoryW = 18,
  ENTRY_ProcessDialogEventW = 19,
  ENTRY_ProcessEditorEventW = 20,
  ENTRY_ProcessEditorInputW = 21,
  ENTRY_ProcessPanelEventW = 22,
  ENTRY_ProcessHostFileW = 23,
  ENTRY_ProcessPanelInputW = 24,
  ENTRY_Unserved25 = 25,
  ENTRY_ProcessSynchroEventW = 26,
  ENTRY_ProcessViewerEventW = 27,
  ENTRY_PutFilesW = 28,
  ENTRY_SetDirectoryW = 29,
  ENTRY_SetFindListW = 30,
  ENTRY_GetCustomDataW = 31,
  ENTRY_FreeCustomDataW = 32,
  ENTRY_psi2_DefDlgProc = 33,
  ENTRY_psi2_SendDlgMessage = 34,
  ENTRY_psi2_ShowHelp = 35,
  ENTRY_psi2_SaveScreen = 36,
  ENTRY_psi2_RestoreScreen = 37,
  ENTRY_psi2_Text = 38,
  ENTRY_psi2_Editor = 39,
  ENTRY_psi2_Viewer = 40,
  ENTRY_psi2_Menu = 41,
  ENTRY_psi2_Message = 42,
  ENTRY_psi2_DialogInit = 43,
  ENTRY_psi2_DialogRun = 44,
  ENTRY_psi2_DialogFree = 45,
  ENTRY_psi2_Control = 46,
  ENTRY_psi2_GetDirList = 47,
  ENTRY_psi2_FreeDirList = 48,
  ENTRY_psi2_GetPluginDirList = 49,
  ENTRY_psi2_FreePluginDirList = 50,
  ENTRY_psi2_CmpName = 51,
  ENTRY_psi2_GetMsg = 52,
  ENTRY_psi2_AdvControl = 53,
  ENTRY_psi2_ViewerControl = 54,
  ENTRY_psi2_EditorControl = 55,
  ENTRY_psi2_InputBox = 56,
  ENTRY_psi2_PluginsControl = 57,
  ENTRY_psi2_FileFilterControl = 58,
  ENTRY_psi2_RegExpControl = 59,
  ENTRY_fsf2_GetFileOwner = 60,
  ENTRY_fsf2_GetPathRoot = 61,
  ENTRY_fsf2_CopyToClipboard = 62,
  ENTRY_fsf2_PasteFromClipboard = 63,
  ENTRY_fsf2_XLat = 64,
  ENTRY_fsf2_GetNumberOfLinks = 65,
  ENTRY_fsf2_FarRecursiveSearch = 66,
  ENTRY_fsf2_MkTemp = 67,
  ENTRY_fsf2_ProcessName = 68,
  ENTRY_fsf2_MkLink = 69,
  ENTRY_fsf2_ConvertPath = 70,
  ENTRY_fsf2_GetReparsePointInfo = 71,
  ENTRY_fsf2_GetCurrentDirectory = 72,
  ENTRY_fsf2_qsort = 73,
  ENTRY_fsf2_qsortex = 74,
  ENTRY_fsf2_bsearch = 75,
  ENTRY__COUNT
};
static_assert(ENTRY__COUNT == ENTRY_COUNT, "76 entry slots");

// The loader's optional Far 3 exports. Entry 0 lets the host see each one
// only while its bit is set in the wrapped library's supported exports; a
// loader without a working instance offers none of them.
enum SupportedExportBits : unsigned {
  SUPPORTS_ANALYSE = 0x001,
  SUPPORTS_CUSTOMDATA = 0x002,
  SUPPORTS_DIALOGEVENT = 0x004,
  SUPPORTS_EDITOREVENT = 0x008,
  SUPPORTS_FINDLIST = 0x010,
  SUPPORTS_VIEWEREVENT = 0x020,
  SUPPORTS_GETFILES = 0x040,
  SUPPORTS_PUTFILES = 0x080,
  SUPPORTS_DELETEFILES = 0x100,
};

struct LoaderOptionalExport {
  const char* name;
  unsigned bit;
};

constexpr LoaderOptionalExport kLoaderOptionalExports[] = {
  {"AnalyseW", SUPPORTS_ANALYSE},
  {"GetCustomDataW", SUPPORTS_CUSTOMDATA},
  {"FreeCustomDataW", SUPPORTS_CUSTOMDATA},
  {"ProcessDialogEventW", SUPPORTS_DIALOGEVENT},
  {"ProcessEditorEventW", SUPPORTS_EDITOREVENT},
  {"ProcessEditorInputW", SUPPORTS_EDITOREVENT},
  {"SetFindListW", SUPPORTS_FINDLIST},
  {"ProcessViewerEventW", SUPPORTS_VIEWEREVENT},
  {"GetFilesW", SUPPORTS_GETFILES},
  {"PutFilesW", SUPPORTS_PUTFILES},
  {"DeleteFilesW", SUPPORTS_DELETEFILES},
};

// Entry each service forwards to (same order as ServiceIndex).
constexpr int kServiceEntry[SERVICE_COUNT] = {
  53, 51, 46, 33, 45, 43, 44, 39, 55, 58, 48, 50, 47, 52, 49, 56, 41, 42, 57,
  59, 37, 36, 34, 35, 38, 40, 54,
  70, 72, 71, 60, 61, 62, 63, 69, 67, 68, 65, 66, 64, 73, 74, 75,
};

// Number of 32-bit stack arguments after the instance, per entry slot.
constexpr int kEntryArgCount[ENTRY_COUNT] = {
  2, 2,                                                  // 0-1
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 2-19
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,                       // 20-30
  2, 1,                                                  // 31-32
  4, 4, 3, 4, 1, 4, 10, 8, 12, 6, 12, 1, 1, 4, 3, 2, 5, 2,  // 33-50
  3, 2, 3, 2, 2, 8, 4, 4, 3,                                 // 51-59
  4, 3, 1, 0, 4, 1, 5, 3, 4, 3, 4, 3, 2, 4, 5, 5,        // 60-75
};
static_assert(kEntryArgCount[41] == 12 && kEntryArgCount[50] == 2 &&
              kEntryArgCount[59] == 3 && kEntryArgCount[63] == 0 &&
              kEntryArgCount[75] == 5, "argument counts line up with slots");

#pragma pack(push, 1)
struct LoaderInfo {
  DWORD StructSize;        // must be 528
  HMODULE hLoader;
  HMODULE hWrapper;
  wchar_t* ErrorText;
  int ErrorTextSize;       // characters, terminator included
  DWORD Far3Build;         // must be 3000
  wchar_t* ErrorLine;
  int ErrorLineSize;
  void* Instance;          // out
  GUID PluginGuid;         // out
  EntryPoint Services[SERVICE_COUNT];
  EntryPoint Entries[ENTRY_COUNT];  // out
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4, "Kestrix is a 32-bit module");
static_assert(sizeof(LoaderInfo) == 528, "LoaderInfo size");
static_assert(offsetof(LoaderInfo, StructSize) == 0, "");
static_assert(offsetof(LoaderInfo, hLoader) == 4, "");
static_assert(offsetof(LoaderInfo, hWrapper) == 8, "");
static_assert(offsetof(LoaderInfo, ErrorText) == 12, "");
static_assert(offsetof(LoaderInfo, ErrorTextSize) == 16, "");
static_assert(offsetof(LoaderInfo, Far3Build) == 20, "");
static_assert(offsetof(LoaderInfo, ErrorLine) == 24, "");
static_assert(offsetof(LoaderInfo, ErrorLineSize) == 28, "");
static_assert(offsetof(LoaderInfo, Instance) == 32, "");
static_assert(offsetof(LoaderInfo, PluginGuid) == 36, "");
static_assert(offsetof(LoaderInfo, Services) == 52, "");
static_assert(offsetof(LoaderInfo, Entries) == 224, "");

// InitPlugin results.
enum InitPluginResult {
  INIT_OK = 0,
  INIT_NULL_INFO = 1,
  INIT_BAD_STRUCT_SIZE = 2,
  INIT_BAD_FAR3_BUILD = 3,
  INIT_LOAD_FAILED = 4,
};

typedef int (WINAPI *InitPluginFn)(LoaderInfo* pInfo2);

}  // namespace kestrix
