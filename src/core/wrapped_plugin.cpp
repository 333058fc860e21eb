/*
 * Sets up and tears down the instance that stands for one wrapped Far 2 library, and keeps the
 * ways to find living instances: a linked list starting at g_FirstInstance and the shared SysID
 * map. The constructor puts the fields into a known empty state and then links the instance in.
 * The destructor unlinks it, hands its SysID on through ReleaseSysId and frees its buffers. The
 * private heap must therefore outlive the instances, and callers must not let creation,
 * destruction and SysID changes overlap, because neither lookup is locked here.
 */
#include "core/wrapped_plugin.h"

#include <cstring>

#include "core/module_state.h"
#include "core/wrapper_heap.h"

namespace kestrix {

// The order has to match the fields of Far2Exports one for one. The static_assert in the header
// compares sizes, so it would not notice two swapped names.
const char* const kFar2ExportNames[kFar2ExportCount] = {
  "AnalyseW", "ClosePluginW", "CompareW", "ConfigureW", "DeleteFilesW",
  "ExitFARW", "FreeFindDataW", "FreeVirtualFindDataW", "GetFilesW",
  "GetFindDataW", "GetGlobalInfoW", "GetMinFarVersionW", "GetOpenPluginInfoW",
  "GetPluginInfoW", "GetVirtualFindDataW", "MakeDirectoryW", "OpenFilePluginW",
  "OpenPluginW", "ProcessDialogEventW", "ProcessEditorEventW",
  "ProcessEditorInputW", "ProcessEventW", "ProcessHostFileW", "ProcessKeyW",
  "ProcessSynchroEventW", "ProcessViewerEventW", "PutFilesW", "SetDirectoryW",
  "SetFindListW", "SetStartupInfoW", "GetCustomDataW", "FreeCustomDataW",
};

namespace {

WrappedPlugin* g_FirstInstance = nullptr;

}  // namespace

// Fits plain records only: memset would overwrite the internals of a type with a constructor or
// virtual functions.
template <typename T>
static void ZeroRecord(T& r) {
  memset(static_cast<void*>(&r), 0, sizeof(T));
}

// WrapperNew places the object in memory that is not zeroed, so a plain field left out here would
// hold garbage. That matters most for pointers, which the destructor passes to WrapperFree.
WrappedPlugin::WrappedPlugin(const LoaderInfo* info)
    : m_FindDataMap(), m_DirListMap(), m_PluginDirListMap() {
  mh_Loader = info->hLoader;
  mh_Dll = nullptr;

  ms_ErrorLine[0] = 0;
  ms_PluginPath[0] = 0;
  ms_IniFile[0] = 0;
  ms_PluginFile[0] = 0;
  ms_Title[0] = 0;
  ms_Description[0] = 0;
  ms_Author[0] = 0;
  ms_RegRoot[0] = 0;
  ms_ForcePrefix[0] = 0;
  mn_MinFarVersion = 0;
  mn_SupportedExports = 0;
  mp_ErrorText = nullptr;
  mn_ErrorTextSize = 0;
  ZeroRecord(m_Version);
  mn_FakeFarVersion = 0;
  mb_DoNotFreeLibrary = FALSE;
  mb_LoadOnStartup = FALSE;
  ZeroRecord(m_PluginGuid);
  ZeroRecord(m_DialogsGuid);
  ZeroRecord(m_ApiMessageGuid);
  ZeroRecord(m_ApiMenuGuid);
  ZeroRecord(m_ApiInputGuid);
  mb_IdentityFixed = FALSE;
  mb_IniUnusable = FALSE;
  mb_IniReadOnly = FALSE;
  mb_DerivedGuidsTraced = FALSE;
  mn_PluginMenuGuids = 0;
  mp_PluginMenuGuids = nullptr;
  mn_DiskMenuGuids = 0;
  mp_DiskMenuGuids = nullptr;
  mn_PluginConfigGuids = 0;
  mp_PluginConfigGuids = nullptr;
  ZeroRecord(m_Info2);
  mp_InfoLines = nullptr;
  mn_InfoLines = 0;
  mp_PanelModes = nullptr;
  mn_PanelModes = 0;
  ZeroRecord(m_KeyBar);
  ZeroRecord(m_KeyBarLabels);
  ZeroRecord(m_ItemList2);
  ZeroRecord(m_ItemList3);
  ZeroRecord(m_SharedCells2);
  ZeroRecord(m_SharedCells3);
  ZeroRecord(m_ListColors2);
  mn_EditorColorPriority = 0;
  mb_EditorChanged = false;
  mb_ProcessingKey = false;
  mp_AnalyseCopy = nullptr;
  mpsz_AnalyseStopName = nullptr;
  mp_ViewerFileName = nullptr;
  mn_ViewerFileNameSize = 0;
  mn_OldPutFilesParams = 0;
  ZeroRecord(m_DlgEvent);
  mn_KeyEventMsg = 0;
  mn_CloseEventMsg = 0;
  mp_ListItems3 = nullptr;
  mn_ListItems3 = 0;
  mp_ListItems2 = nullptr;
  mn_ListItems2 = 0;
  ZeroRecord(m_GetDlgItem);
  lbPsi2 = FALSE;
  ZeroRecord(psi3);
  ZeroRecord(fsf3);
  ZeroRecord(psi2);
  ZeroRecord(fsf2);
  mp_MacroError = nullptr;
  mn_MacroErrorSize = 0;

  mn_AnalyzeMode = 2;
  // Labels points into this same object, and has to be set after the ZeroRecord calls, which would
  // wipe it.
  m_KeyBar.Labels = m_KeyBarLabels;
  m_KeyBar.CountLabels = 0;
  m_GetDlgItem.StructSize = sizeof(far3::FarGetDialogItem);
  m_GetDlgItem.Size = 0;
  m_GetDlgItem.Item = nullptr;

  ClearExports();

  mp_ErrorText = info->ErrorText;
  mn_ErrorTextSize = info->ErrorTextSize;
  // Copies SERVICE_COUNT entries, so the loader's table must hold at least that many.
  memcpy(m_Services, info->Services, sizeof(m_Services));

  mp_NextInstance = g_FirstInstance;
  g_FirstInstance = this;
}

WrappedPlugin::~WrappedPlugin() {
  // Walking the links instead of the instances lets the head and a middle entry be removed by the
  // same assignment.
  for (WrappedPlugin** link = &g_FirstInstance; *link; link = &(*link)->mp_NextInstance) {
    if (*link == this) {
      *link = mp_NextInstance;
      break;
    }
  }
  ReleaseSysId(this, m_Info2.SysID);

  WrapperFree(m_ItemList2.Items);
  WrapperFree(m_ItemList3.Items);
  if (!m_SharedCells2.mb_PluginOwned) WrapperFree(m_SharedCells2.mp_Cells);
  WrapperFree(m_SharedCells3.mp_Cells);

  WrapperFree(mp_PluginMenuGuids);
  WrapperFree(mp_DiskMenuGuids);
  WrapperFree(mp_PluginConfigGuids);
  FreeSnapshot(&m_IniSnapshot);

  WrapperFree(mp_AnalyseCopy);
  WrapperFree(mp_InfoLines);
  WrapperFree(mp_PanelModes);
  WrapperFree(m_GetDlgItem.Item);

  // The stop name is module-wide and may by now belong to another instance, so it is freed only
  // while it is still this one's.
  if (mpsz_AnalyseStopName && mpsz_AnalyseStopName == g_AnalyseStopName) {
    WrapperFree(g_AnalyseStopName);
    g_AnalyseStopName = nullptr;
  }

  WrapperFree(mp_MacroError);
  WrapperFree(mp_ViewerFileName);
  WrapperFree(mp_ListItems3);
  WrapperFree(mp_ListItems2);
  // The three maps are destroyed by the member destructors, in reverse order
  // of construction; the arrays their entries point to are not theirs.
}

// A later registration replaces an earlier one with the same SysID.
void RegisterSysId(WrappedPlugin* wpi, DWORD sysId) {
  if (sysId && g_PluginsBySysId) (*g_PluginsBySysId)[sysId] = wpi;
}

void ReleaseSysId(WrappedPlugin* wpi, DWORD sysId) {
  if (!sysId || !g_PluginsBySysId) return;
  SysIdMap::iterator entry = g_PluginsBySysId->find(sysId);
  if (entry == g_PluginsBySysId->end() || entry->second != wpi) return;
  // The list runs from newest to oldest, so the newest match inherits. If A, B and C were created
  // in that order with SysID 5 and the entry names A, releasing A passes it to C.
  for (WrappedPlugin* other = g_FirstInstance; other; other = other->mp_NextInstance) {
    if (other != wpi && other->m_Info2.SysID == sysId) {
      entry->second = other;
      return;
    }
  }
  g_PluginsBySysId->erase(entry);
}

// Clears the flag together with the pointers, so stale addresses cannot pass for resolved ones.
void WrappedPlugin::ClearExports() {
  mb_ExportsResolved = FALSE;
  memset(&m_Far2Exports, 0, sizeof(m_Far2Exports));
}

}  // namespace kestrix
