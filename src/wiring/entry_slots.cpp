// The 76 entry slots handed to the loader. Each is a standard-call function
// taking the instance first, then exactly the arguments of the Far 3 export
// or Far 2 service it serves.
#include <windows.h>

#include <type_traits>

#include "core/export_filter.h"
#include "wiring/init_plugin.h"
#include "plugin/open_exit.h"
#include "core/passthrough_entries.h"
#include "panels/dir_lists.h"
#include "panels/panel_control.h"
#include "plugin/startup_info.h"
#include "core/wrapped_plugin.h"
#include "services/plugin_filter_regexp.h"
#include "services/standard_functions.h"
#include "services/ui_services.h"

namespace kestrix {

namespace {

// Slots whose translators are not built yet answer the neutral value of
// their export or service.
template <int N, typename... A>
struct NeutralSlot : NeutralSlot<N - 1, UINT_PTR, A...> {};

template <typename... A>
struct NeutralSlot<0, A...> {
  template <UINT_PTR Result>
  static UINT_PTR WINAPI Answer(WrappedPlugin*, A...) {
    return Result;
  }
};

// Which slots the last FillEntries gave a neutral answer.
bool g_NeutralEntries[ENTRY_COUNT];

template <int Entry, UINT_PTR Result = 0>
EntryPoint Neutral() {
  g_NeutralEntries[Entry] = true;
  return reinterpret_cast<EntryPoint>(
      &NeutralSlot<kEntryArgCount[Entry]>::template Answer<Result>);
}

// Compile-time guard: a translator placed into a slot takes the instance and
// exactly the slot's number of 32-bit arguments, and pops them itself.
template <typename T>
struct SlotShape;
template <typename R, typename... A>
struct SlotShape<R(WINAPI*)(WrappedPlugin*, A...)> {
  static constexpr int args = (int)sizeof...(A);
  static constexpr bool words = (... && (sizeof(A) == 4));
};

template <int Entry, typename Fn>
EntryPoint Slot(Fn fn) {
  static_assert(SlotShape<Fn>::args == kEntryArgCount[Entry], "argument count of the slot");
  static_assert(SlotShape<Fn>::words, "every argument is one 32-bit word");
  g_NeutralEntries[Entry] = false;
  return reinterpret_cast<EntryPoint>(fn);
}

const UINT_PTR kInvalidHandle = (UINT_PTR)-1;
const UINT_PTR kNoCompare = (UINT_PTR)-2;

}  // namespace

bool EntryAnswersNeutrally(int entry) {
  return entry >= 0 && entry < ENTRY_COUNT && g_NeutralEntries[entry];
}

void FillEntries(EntryPoint e[ENTRY_COUNT]) {
  e[ENTRY_KestrinGetProcAddress] = Slot<ENTRY_KestrinGetProcAddress>(&FilterExport);
  e[ENTRY_KestrinGetOldProcAddress] = Slot<ENTRY_KestrinGetOldProcAddress>(&GetWrappedExport);
  e[ENTRY_SetStartupInfoW] = Slot<ENTRY_SetStartupInfoW>(&SetStartupInfoW);
  e[ENTRY_GetGlobalInfoW] = Slot<ENTRY_GetGlobalInfoW>(&GetGlobalInfoW);
  e[ENTRY_GetPluginInfoW] = Slot<ENTRY_GetPluginInfoW>(&GetPluginInfoW);
  e[ENTRY_OpenW] = Slot<ENTRY_OpenW>(&OpenW);
  e[ENTRY_AnalyseW] = Neutral<ENTRY_AnalyseW>();
  e[ENTRY_CloseAnalyseW] = Neutral<ENTRY_CloseAnalyseW>();
  e[ENTRY_ClosePanelW] = Neutral<ENTRY_ClosePanelW>();
  e[ENTRY_CompareW] = Neutral<ENTRY_CompareW, kNoCompare>();
  e[ENTRY_ConfigureW] = Neutral<ENTRY_ConfigureW>();
  e[ENTRY_DeleteFilesW] = Neutral<ENTRY_DeleteFilesW>();
  e[ENTRY_ExitFARW] = Slot<ENTRY_ExitFARW>(&ExitFARW);
  e[ENTRY_FreeVirtualFindDataW] = Neutral<ENTRY_FreeVirtualFindDataW>();
  e[ENTRY_GetFilesW] = Neutral<ENTRY_GetFilesW>();
  e[ENTRY_GetFindDataW] = Neutral<ENTRY_GetFindDataW>();
  e[ENTRY_FreeFindDataW] = Neutral<ENTRY_FreeFindDataW>();
  e[ENTRY_GetOpenPanelInfoW] = Neutral<ENTRY_GetOpenPanelInfoW>();
  e[ENTRY_MakeDirectoryW] = Neutral<ENTRY_MakeDirectoryW>();
  e[ENTRY_ProcessDialogEventW] = Neutral<ENTRY_ProcessDialogEventW>();
  e[ENTRY_ProcessEditorEventW] = Neutral<ENTRY_ProcessEditorEventW>();
  e[ENTRY_ProcessEditorInputW] = Neutral<ENTRY_ProcessEditorInputW>();
  e[ENTRY_ProcessPanelEventW] = Neutral<ENTRY_ProcessPanelEventW>();
  e[ENTRY_ProcessHostFileW] = Neutral<ENTRY_ProcessHostFileW>();
  e[ENTRY_ProcessPanelInputW] = Neutral<ENTRY_ProcessPanelInputW>();
  e[ENTRY_Unserved25] = Slot<ENTRY_Unserved25>(&UnservedEntry);
  e[ENTRY_ProcessSynchroEventW] = Neutral<ENTRY_ProcessSynchroEventW>();
  e[ENTRY_ProcessViewerEventW] = Neutral<ENTRY_ProcessViewerEventW>();
  e[ENTRY_PutFilesW] = Neutral<ENTRY_PutFilesW>();
  e[ENTRY_SetDirectoryW] = Neutral<ENTRY_SetDirectoryW>();
  e[ENTRY_SetFindListW] = Neutral<ENTRY_SetFindListW>();
  e[ENTRY_GetCustomDataW] = Slot<ENTRY_GetCustomDataW>(&PassGetCustomData);
  e[ENTRY_FreeCustomDataW] = Slot<ENTRY_FreeCustomDataW>(&PassFreeCustomData);

  e[ENTRY_psi2_DefDlgProc] = Neutral<ENTRY_psi2_DefDlgProc>();
  e[ENTRY_psi2_SendDlgMessage] = Neutral<ENTRY_psi2_SendDlgMessage>();
  e[ENTRY_psi2_ShowHelp] = Slot<ENTRY_psi2_ShowHelp>(&ShowHelp);
  e[ENTRY_psi2_SaveScreen] = Slot<ENTRY_psi2_SaveScreen>(&SaveScreen);
  e[ENTRY_psi2_RestoreScreen] = Slot<ENTRY_psi2_RestoreScreen>(&RestoreScreen);
  e[ENTRY_psi2_Text] = Slot<ENTRY_psi2_Text>(&Text);
  e[ENTRY_psi2_Editor] = Neutral<ENTRY_psi2_Editor>();
  e[ENTRY_psi2_Viewer] = Neutral<ENTRY_psi2_Viewer>();
  e[ENTRY_psi2_Menu] = Slot<ENTRY_psi2_Menu>(&Menu);
  e[ENTRY_psi2_Message] = Slot<ENTRY_psi2_Message>(&Message);
  e[ENTRY_psi2_DialogInit] = Neutral<ENTRY_psi2_DialogInit, kInvalidHandle>();
  e[ENTRY_psi2_DialogRun] = Neutral<ENTRY_psi2_DialogRun, (UINT_PTR)-1>();
  e[ENTRY_psi2_DialogFree] = Neutral<ENTRY_psi2_DialogFree>();
  e[ENTRY_psi2_Control] = Slot<ENTRY_psi2_Control>(&Control);
  e[ENTRY_psi2_GetDirList] = Slot<ENTRY_psi2_GetDirList>(&GetDirList);
  e[ENTRY_psi2_FreeDirList] = Slot<ENTRY_psi2_FreeDirList>(&FreeDirList);
  e[ENTRY_psi2_GetPluginDirList] = Slot<ENTRY_psi2_GetPluginDirList>(&GetPluginDirList);
  e[ENTRY_psi2_FreePluginDirList] = Slot<ENTRY_psi2_FreePluginDirList>(&FreePluginDirList);
  e[ENTRY_psi2_CmpName] = Slot<ENTRY_psi2_CmpName>(&CmpName);
  e[ENTRY_psi2_GetMsg] = Slot<ENTRY_psi2_GetMsg>(&GetMsg);
  e[ENTRY_psi2_AdvControl] = Neutral<ENTRY_psi2_AdvControl>();
  e[ENTRY_psi2_ViewerControl] = Neutral<ENTRY_psi2_ViewerControl>();
  e[ENTRY_psi2_EditorControl] = Neutral<ENTRY_psi2_EditorControl>();
  e[ENTRY_psi2_InputBox] = Slot<ENTRY_psi2_InputBox>(&InputBox);
  e[ENTRY_psi2_PluginsControl] = Slot<ENTRY_psi2_PluginsControl>(&PluginsControl);
  e[ENTRY_psi2_FileFilterControl] = Slot<ENTRY_psi2_FileFilterControl>(&FileFilterControl);
  e[ENTRY_psi2_RegExpControl] = Slot<ENTRY_psi2_RegExpControl>(&RegExpControl);

  e[ENTRY_fsf2_GetFileOwner] = Slot<ENTRY_fsf2_GetFileOwner>(&GetFileOwner);
  e[ENTRY_fsf2_GetPathRoot] = Slot<ENTRY_fsf2_GetPathRoot>(&GetPathRoot);
  e[ENTRY_fsf2_CopyToClipboard] = Slot<ENTRY_fsf2_CopyToClipboard>(&CopyToClipboard);
  e[ENTRY_fsf2_PasteFromClipboard] = Slot<ENTRY_fsf2_PasteFromClipboard>(&PasteFromClipboard);
  e[ENTRY_fsf2_XLat] = Slot<ENTRY_fsf2_XLat>(&XLat);
  e[ENTRY_fsf2_GetNumberOfLinks] = Slot<ENTRY_fsf2_GetNumberOfLinks>(&PassGetNumberOfLinks);
  e[ENTRY_fsf2_FarRecursiveSearch] = Slot<ENTRY_fsf2_FarRecursiveSearch>(&FarRecursiveSearch);
  e[ENTRY_fsf2_MkTemp] = Slot<ENTRY_fsf2_MkTemp>(&MkTemp);
  e[ENTRY_fsf2_ProcessName] = Slot<ENTRY_fsf2_ProcessName>(&ProcessName);
  e[ENTRY_fsf2_MkLink] = Slot<ENTRY_fsf2_MkLink>(&MkLink);
  e[ENTRY_fsf2_ConvertPath] = Slot<ENTRY_fsf2_ConvertPath>(&ConvertPath);
  e[ENTRY_fsf2_GetReparsePointInfo] = Slot<ENTRY_fsf2_GetReparsePointInfo>(&GetReparsePointInfo);
  e[ENTRY_fsf2_GetCurrentDirectory] = Slot<ENTRY_fsf2_GetCurrentDirectory>(&FarGetCurrentDirectory);
  e[ENTRY_fsf2_qsort] = Slot<ENTRY_fsf2_qsort>(&FarQSort);
  e[ENTRY_fsf2_qsortex] = Slot<ENTRY_fsf2_qsortex>(&FarQSortEx);
  e[ENTRY_fsf2_bsearch] = Slot<ENTRY_fsf2_bsearch>(&FarBSearch);
}

}  // namespace kestrix
