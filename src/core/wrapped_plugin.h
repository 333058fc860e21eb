// The per-loader instance: everything Kestrix knows about one wrapped Far 2
// library. Every entry slot receives it first.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"
#include "api/loader_info.h"
#include "core/pointer_map.h"
#include "core/cell_buffers.h"
#include "core/ini_snapshot.h"

namespace kestrix {

// The wrapped library's Far 2 exports, in lookup order; null where missing.
struct Far2Exports {
  FARPROC AnalyseW;
  FARPROC ClosePluginW;
  FARPROC CompareW;
  FARPROC ConfigureW;
  FARPROC DeleteFilesW;
  FARPROC ExitFARW;
  FARPROC FreeFindDataW;
  FARPROC FreeVirtualFindDataW;
  FARPROC GetFilesW;
  FARPROC GetFindDataW;
  FARPROC GetGlobalInfoW;
  FARPROC GetMinFarVersionW;
  FARPROC GetOpenPluginInfoW;
  FARPROC GetPluginInfoW;
  FARPROC GetVirtualFindDataW;
  FARPROC MakeDirectoryW;
  FARPROC OpenFilePluginW;
  FARPROC OpenPluginW;
  FARPROC ProcessDialogEventW;
  FARPROC ProcessEditorEventW;
  FARPROC ProcessEditorInputW;
  FARPROC ProcessEventW;
  FARPROC ProcessHostFileW;
  FARPROC ProcessKeyW;
  FARPROC ProcessSynchroEventW;
  FARPROC ProcessViewerEventW;
  FARPROC PutFilesW;
  FARPROC SetDirectoryW;
  FARPROC SetFindListW;
  FARPROC SetStartupInfoW;
  FARPROC GetCustomDataW;
  FARPROC FreeCustomDataW;
};
constexpr int kFar2ExportCount = 32;
extern const char* const kFar2ExportNames[kFar2ExportCount];
static_assert(sizeof(Far2Exports) == kFar2ExportCount * sizeof(FARPROC),
              "one pointer per Far 2 export");

// The dialog event being delivered to the wrapped library's procedure.
struct DlgEventRecord {
  intptr_t Msg3;       // Far 3 message, 0 = none recorded
  intptr_t Param1;
  void* Param2_3;      // the host's Far 3 Param2
  int Msg2;            // Far 2 message
  LONG_PTR Param2_2;   // Far 2 Param2 the plugin received
};

// Version as a Far 3 VersionInfo: Major, Minor, Revision, Build, Stage.
typedef far3::VersionInfo PluginVersion;

class WrappedPlugin {
 public:
  explicit WrappedPlugin(const LoaderInfo* info);
  ~WrappedPlugin();
  WrappedPlugin(const WrappedPlugin&) = delete;
  WrappedPlugin& operator=(const WrappedPlugin&) = delete;

  void ClearExports();

  HMODULE mh_Loader;
  HMODULE mh_Dll;
  wchar_t ms_ErrorLine[520];
  DWORD mn_MinFarVersion;
  DWORD mn_SupportedExports;
  wchar_t* mp_ErrorText;
  int mn_ErrorTextSize;
  wchar_t ms_PluginPath[MAX_PATH + 1];
  wchar_t ms_IniFile[MAX_PATH + 1];
  wchar_t ms_PluginFile[64];
  wchar_t ms_Title[MAX_PATH + 1];
  wchar_t ms_Description[256];
  wchar_t ms_Author[256];
  wchar_t ms_RegRoot[1024];
  wchar_t ms_ForcePrefix[64];
  PluginVersion m_Version;
  DWORD mn_FakeFarVersion;
  BOOL mb_DoNotFreeLibrary;
  BOOL mb_LoadOnStartup;
  GUID m_PluginGuid;
  GUID m_DialogsGuid;
  GUID m_ApiMessageGuid;
  GUID m_ApiMenuGuid;
  GUID m_ApiInputGuid;
  // The GUIDs are set by the first configuration pass and then kept.
  BOOL mb_IdentityFixed;
  // The last pass could neither read nor create the INI file.
  BOOL mb_IniUnusable;
  // Nothing may be written to it (unusable, or marked read-only).
  BOOL mb_IniReadOnly;
  // The trace has said that GUIDs were derived instead of stored.
  BOOL mb_DerivedGuidsTraced;
  // The INI file's section as the configuration passes last read it.
  IniSnapshot m_IniSnapshot;
  int mn_PluginMenuGuids;
  GUID* mp_PluginMenuGuids;
  int mn_DiskMenuGuids;
  GUID* mp_DiskMenuGuids;
  int mn_PluginConfigGuids;
  GUID* mp_PluginConfigGuids;
  far2::PluginInfo m_Info2;
  WrappedPlugin* mp_NextInstance;  // the living instances, newest first
  // Far 3 panel information built from the wrapped library's.
  far3::InfoPanelLine* mp_InfoLines;
  size_t mn_InfoLines;
  far3::PanelMode* mp_PanelModes;
  size_t mn_PanelModes;
  far3::KeyBarTitles m_KeyBar;
  far3::KeyBarLabel m_KeyBarLabels[84];
  // List and cell stores for dialog item conversions.
  far2::FarList m_ItemList2;
  far3::FarList m_ItemList3;
  Far2CellBuffer m_SharedCells2;
  Far3CellBuffer m_SharedCells3;
  BYTE m_ListColors2[256];
  int mn_EditorColorPriority;
  bool mb_EditorChanged;
  bool mb_ProcessingKey;  // inside ECTL_PROCESSKEY: the key is the editor's
  void* mp_AnalyseCopy;
  wchar_t* mpsz_AnalyseStopName;
  int mn_AnalyzeMode;
  wchar_t* mp_ViewerFileName;
  size_t mn_ViewerFileNameSize;
  int mn_OldPutFilesParams;
  PointerMap m_FindDataMap;        // Far 3 item array -> Far 2 item array
  PointerMap m_DirListMap;         // Far 2 FAR_FIND_DATA array -> host list (items, count)
  PointerMap m_PluginDirListMap;   // Far 2 item array -> host list (items, count)
  DlgEventRecord m_DlgEvent;
  intptr_t mn_KeyEventMsg;
  intptr_t mn_CloseEventMsg;
  far3::FarListItem* mp_ListItems3;
  int mn_ListItems3;
  far2::FarListItem* mp_ListItems2;
  unsigned mn_ListItems2;
  far3::FarGetDialogItem m_GetDlgItem;
  BOOL lbPsi2;
  far3::PluginStartupInfo psi3;
  far3::FarStandardFunctions fsf3;
  far2::PluginStartupInfo psi2;
  far2::FarStandardFunctions fsf2;
  EntryPoint m_Services[SERVICE_COUNT];
  void* mp_MacroError;
  size_t mn_MacroErrorSize;
  BOOL mb_ExportsResolved;
  Far2Exports m_Far2Exports;
};

// Module-wide map from a Far 2 SysID to its instance.
typedef HeapMap<DWORD, WrappedPlugin*> SysIdMap;

// Points the SysID's entry at this instance (nothing for SysID 0).
void RegisterSysId(WrappedPlugin* wpi, DWORD sysId);
// This instance gives up the SysID: an entry that names another instance is
// left alone; one that names this instance passes to another living
// instance with the same SysID, or is erased when there is none.
void ReleaseSysId(WrappedPlugin* wpi, DWORD sysId);

}  // namespace kestrix
