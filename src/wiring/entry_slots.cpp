// The 76 entry slots handed to the loader. Each is a standard-call function
// taking the instance first, then exactly the arguments of the Far 3 export
// or Far 2 service it serves.
#include <windows.h>

#include <type_traits>

#include "core/export_filter.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/dialog_procedure.h"
#include "dialogs/dialog_wrapper.h"
#include "wiring/init_plugin.h"
#include "plugin/open_exit.h"
#include "core/passthrough_entries.h"
#include "editor/editor_control.h"
#include "editor/editor_events.h"
#include "editor/viewer_control.h"
#include "panels/archive_analysis.h"
#include "panels/dir_lists.h"
#include "panels/file_operations.h"
#include "panels/find_data.h"
#include "panels/panel_control.h"
#include "panels/panel_info.h"
#include "panels/panel_input.h"
#include "plugin/configure_synchro.h"
#include "plugin/startup_info.h"
#include "core/wrapped_plugin.h"
#include "services/adv_control.h"
#include "services/plugin_filter_regexp.h"
#include "services/standard_functions.h"
#include "services/ui_services.h"

namespace kestrix {

namespace {

// Which slots the last FillEntries filled with a translator.
bool g_ServedEntries[ENTRY_COUNT];

// Compile-time guard: a translator placed into a slot takes the instance and
// exactly the slot's number of 32-bit arguments, and pops them itself.
template <typename T>
struct SlotShape;
// The primary template has no body, so a function that does not match this form fails to compile
// at Slot. To match, it needs the WINAPI convention and WrappedPlugin* as its first parameter; on
// 32-bit x86 a cdecl function has another type and is turned away here.
template <typename R, typename... A>
struct SlotShape<R(WINAPI*)(WrappedPlugin*, A...)> {
  // Counts what follows the instance, because kEntryArgCount leaves the instance out: a translator
  // taking (WrappedPlugin*, a, b) gives 2.
  static constexpr int args = (int)sizeof...(A);
  // A fold over && gives true for an empty pack, so a translator that takes just the instance
  // passes. An 8-byte argument would occupy two stack words while being counted once, and is
  // refused.
  static constexpr bool words = (... && (sizeof(A) == 4));
};

// The slot number is a template argument so that both checks can run at compile time. What remains
// at run time is the mark in g_ServedEntries and the cast.
template <int Entry, typename Fn>
EntryPoint Slot(Fn fn) {
  // A standard-call function pops its own arguments. If its count differed from what the caller
  // pushes, the stack pointer would be off after the call returns, far from the cause.
  static_assert(SlotShape<Fn>::args == kEntryArgCount[Entry], "argument count of the slot");
  static_assert(SlotShape<Fn>::words, "every argument is one 32-bit word");
  // Set when FillEntries runs, not when the template is compiled, so EntryIsServed answers false
  // for a slot until the first FillEntries.
  g_ServedEntries[Entry] = true;
  // The cast drops the signature; past this point the compiler can no longer notice a translator
  // that does not fit its slot.
  return reinterpret_cast<EntryPoint>(fn);
}

}  // namespace

// The range test comes first and short-circuits, so -1 or ENTRY_COUNT gives false without an
// access outside the array.
bool EntryIsServed(int entry) {
  return entry >= 0 && entry < ENTRY_COUNT && g_ServedEntries[entry];
}

// The parameter is a plain pointer despite its written bound, so the caller must provide room for
// ENTRY_COUNT entries. Each line names its slot twice, as the index and as the template argument;
// the two must agree, because the second picks the argument count to check and the flag to set,
// while the first decides where the pointer lands.
void FillEntries(EntryPoint e[ENTRY_COUNT]) {
  e[ENTRY_KestrinGetProcAddress] = Slot<ENTRY_KestrinGetProcAddress>(&FilterExport);
  e[ENTRY_KestrinGetOldProcAddress] = Slot<ENTRY_KestrinGetOldProcAddress>(&GetWrappedExport);
  e[ENTRY_SetStartupInfoW] = Slot<ENTRY_SetStartupInfoW>(&SetStartupInfoW);
  e[ENTRY_GetGlobalInfoW] = Slot<ENTRY_GetGlobalInfoW>(&GetGlobalInfoW);
  e[ENTRY_GetPluginInfoW] = Slot<ENTRY_GetPluginInfoW>(&GetPluginInfoW);
  e[ENTRY_OpenW] = Slot<ENTRY_OpenW>(&OpenW);
  e[ENTRY_AnalyseW] = Slot<ENTRY_AnalyseW>(&AnalyseW);
  e[ENTRY_CloseAnalyseW] = Slot<ENTRY_CloseAnalyseW>(&CloseAnalyseW);
  e[ENTRY_ClosePanelW] = Slot<ENTRY_ClosePanelW>(&ClosePanelW);
  e[ENTRY_CompareW] = Slot<ENTRY_CompareW>(&CompareW);
  e[ENTRY_ConfigureW] = Slot<ENTRY_ConfigureW>(&ConfigureW);
  e[ENTRY_DeleteFilesW] = Slot<ENTRY_DeleteFilesW>(&DeleteFilesW);
  e[ENTRY_ExitFARW] = Slot<ENTRY_ExitFARW>(&ExitFARW);
  e[ENTRY_FreeVirtualFindDataW] = Slot<ENTRY_FreeVirtualFindDataW>(&FreeVirtualFindDataW);
  e[ENTRY_GetFilesW] = Slot<ENTRY_GetFilesW>(&GetFilesW);
  e[ENTRY_GetFindDataW] = Slot<ENTRY_GetFindDataW>(&GetFindDataW);
  e[ENTRY_FreeFindDataW] = Slot<ENTRY_FreeFindDataW>(&FreeFindDataW);
  e[ENTRY_GetOpenPanelInfoW] = Slot<ENTRY_GetOpenPanelInfoW>(&GetOpenPanelInfoW);
  e[ENTRY_MakeDirectoryW] = Slot<ENTRY_MakeDirectoryW>(&MakeDirectoryW);
  e[ENTRY_ProcessDialogEventW] = Slot<ENTRY_ProcessDialogEventW>(&ProcessDialogEventW);
  e[ENTRY_ProcessEditorEventW] = Slot<ENTRY_ProcessEditorEventW>(&ProcessEditorEventW);
  e[ENTRY_ProcessEditorInputW] = Slot<ENTRY_ProcessEditorInputW>(&ProcessEditorInputW);
  e[ENTRY_ProcessPanelEventW] = Slot<ENTRY_ProcessPanelEventW>(&ProcessPanelEventW);
  e[ENTRY_ProcessHostFileW] = Slot<ENTRY_ProcessHostFileW>(&ProcessHostFileW);
  e[ENTRY_ProcessPanelInputW] = Slot<ENTRY_ProcessPanelInputW>(&ProcessPanelInputW);
  // This slot gets a real function instead of a null pointer, so a call through it returns
  // normally, and EntryIsServed counts it as filled.
  e[ENTRY_Unserved25] = Slot<ENTRY_Unserved25>(&UnservedEntry);
  e[ENTRY_ProcessSynchroEventW] = Slot<ENTRY_ProcessSynchroEventW>(&ProcessSynchroEventW);
  e[ENTRY_ProcessViewerEventW] = Slot<ENTRY_ProcessViewerEventW>(&ProcessViewerEventW);
  e[ENTRY_PutFilesW] = Slot<ENTRY_PutFilesW>(&PutFilesW);
  e[ENTRY_SetDirectoryW] = Slot<ENTRY_SetDirectoryW>(&SetDirectoryW);
  e[ENTRY_SetFindListW] = Slot<ENTRY_SetFindListW>(&SetFindListW);
  e[ENTRY_GetCustomDataW] = Slot<ENTRY_GetCustomDataW>(&PassGetCustomData);
  e[ENTRY_FreeCustomDataW] = Slot<ENTRY_FreeCustomDataW>(&PassFreeCustomData);

  // From here on the direction of the calls turns round: the Far 2 plugin calls these slots as
  // services, whereas the exports above are called from the host's side.
  e[ENTRY_psi2_DefDlgProc] = Slot<ENTRY_psi2_DefDlgProc>(&DefDlgProc);
  e[ENTRY_psi2_SendDlgMessage] = Slot<ENTRY_psi2_SendDlgMessage>(&SendDlgMessage);
  e[ENTRY_psi2_ShowHelp] = Slot<ENTRY_psi2_ShowHelp>(&ShowHelp);
  e[ENTRY_psi2_SaveScreen] = Slot<ENTRY_psi2_SaveScreen>(&SaveScreen);
  e[ENTRY_psi2_RestoreScreen] = Slot<ENTRY_psi2_RestoreScreen>(&RestoreScreen);
  e[ENTRY_psi2_Text] = Slot<ENTRY_psi2_Text>(&Text);
  e[ENTRY_psi2_Editor] = Slot<ENTRY_psi2_Editor>(&Editor);
  e[ENTRY_psi2_Viewer] = Slot<ENTRY_psi2_Viewer>(&Viewer);
  e[ENTRY_psi2_Menu] = Slot<ENTRY_psi2_Menu>(&Menu);
  e[ENTRY_psi2_Message] = Slot<ENTRY_psi2_Message>(&Message);
  e[ENTRY_psi2_DialogInit] = Slot<ENTRY_psi2_DialogInit>(&DialogInit);
  e[ENTRY_psi2_DialogRun] = Slot<ENTRY_psi2_DialogRun>(&DialogRun);
  e[ENTRY_psi2_DialogFree] = Slot<ENTRY_psi2_DialogFree>(&DialogFree);
  e[ENTRY_psi2_Control] = Slot<ENTRY_psi2_Control>(&Control);
  e[ENTRY_psi2_GetDirList] = Slot<ENTRY_psi2_GetDirList>(&GetDirList);
  e[ENTRY_psi2_FreeDirList] = Slot<ENTRY_psi2_FreeDirList>(&FreeDirList);
  e[ENTRY_psi2_GetPluginDirList] = Slot<ENTRY_psi2_GetPluginDirList>(&GetPluginDirList);
  e[ENTRY_psi2_FreePluginDirList] = Slot<ENTRY_psi2_FreePluginDirList>(&FreePluginDirList);
  e[ENTRY_psi2_CmpName] = Slot<ENTRY_psi2_CmpName>(&CmpName);
  e[ENTRY_psi2_GetMsg] = Slot<ENTRY_psi2_GetMsg>(&GetMsg);
  e[ENTRY_psi2_AdvControl] = Slot<ENTRY_psi2_AdvControl>(&AdvControl);
  e[ENTRY_psi2_ViewerControl] = Slot<ENTRY_psi2_ViewerControl>(&ViewerControl);
  e[ENTRY_psi2_EditorControl] = Slot<ENTRY_psi2_EditorControl>(&EditorControl);
  e[ENTRY_psi2_InputBox] = Slot<ENTRY_psi2_InputBox>(&InputBox);
  e[ENTRY_psi2_PluginsControl] = Slot<ENTRY_psi2_PluginsControl>(&PluginsControl);
  e[ENTRY_psi2_FileFilterControl] = Slot<ENTRY_psi2_FileFilterControl>(&FileFilterControl);
  e[ENTRY_psi2_RegExpControl] = Slot<ENTRY_psi2_RegExpControl>(&RegExpControl);

  // The standard functions use the same convention, with the instance in front, though the Far 2
  // signature the plugin sees has no such parameter.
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
  // windows.h defines GetCurrentDirectory as a macro for the system's A or W function, so that
  // bare name would not reach a translator. The ENTRY_ constant is a token of its own and is not
  // expanded.
  e[ENTRY_fsf2_GetCurrentDirectory] = Slot<ENTRY_fsf2_GetCurrentDirectory>(&FarGetCurrentDirectory);
  // This translator and the two below bear names different from the C library's qsort and bsearch,
  // whose functions take no instance and would not match SlotShape.
  e[ENTRY_fsf2_qsort] = Slot<ENTRY_fsf2_qsort>(&FarQSort);
  e[ENTRY_fsf2_qsortex] = Slot<ENTRY_fsf2_qsortex>(&FarQSortEx);
  e[ENTRY_fsf2_bsearch] = Slot<ENTRY_fsf2_bsearch>(&FarBSearch);
}

}  // namespace kestrix
