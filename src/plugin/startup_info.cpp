/*
 * Brings a wrapped plugin to life and reports it to the host. SetStartupInfoW keeps copies of the
 * host's tables, loads the library, builds the Far 2 tables from those copies and the wrapper's
 * own services, and hands them to the plugin. GetPluginInfoW then asks the plugin for its Far 2
 * description and translates it, or shows an error line as a menu item when startup did not
 * finish. Menu items get their GUIDs from numbered configuration entries, kept in the instance so
 * that OpenW and ConfigureW can turn a GUID back into an index.
 */
#include "plugin/startup_info.h"

#include <cstring>

#include "core/configuration.h"
#include "core/guarded_read.h"
#include "core/library_loader.h"
#include "core/module_state.h"
#include "core/owned_blocks.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "input/key_names.h"

namespace kestrix {

namespace {

// Outlives the call: the host reads the diagnostic item's text later.
const wchar_t* g_DiagnosticItem = nullptr;

template <typename To, typename From>
To As(From f) {
  return reinterpret_cast<To>(f);
}

}  // namespace

void WINAPI GetGlobalInfoW(WrappedPlugin* wpi, far3::GlobalInfo* info) {
  // Read first, because the version, GUID and texts reported below are taken from the instance.
  // This happens even when info is null.
  ReadConfiguration(wpi);
  if (!info) return;
  info->MinFarVersion.Major = 3;
  info->MinFarVersion.Minor = 0;
  info->MinFarVersion.Revision = 0;
  info->MinFarVersion.Build = 2949;
  info->MinFarVersion.Stage = (far3::VERSION_STAGE)0;
  info->Version = wpi->m_Version;
  info->Guid = wpi->m_PluginGuid;
  // The texts are passed as pointers into the instance, not as copies, so they are valid only as
  // long as it is.
  info->Title = wpi->ms_Title;
  info->Description = wpi->ms_Description;
  info->Author = wpi->ms_Author;
}

// Fills fsf2 and psi2 from the host functions in fsf3 and the wrapper's service entries. The
// library must be loaded first, since its module handle goes into the table.
void BuildFar2Tables(WrappedPlugin* wpi) {
  const EntryPoint* s = wpi->m_Services;
  const far3::FarStandardFunctions& h = wpi->fsf3;
  far2::FarStandardFunctions& f = wpi->fsf2;
  // Zeroing first leaves any member not assigned below null instead of holding an old value.
  memset(&f, 0, sizeof(f));
  f.StructSize = sizeof(far2::FarStandardFunctions);
  // The host functions taken as they are have the same signature in both
  // APIs; plain assignments let the compiler hold them to it.
  f.atoi = h.atoi;
  f.atoi64 = h.atoi64;
  f.itoa = h.itoa;
  f.itoa64 = h.itoa64;
  f.sprintf = h.sprintf;
  f.sscanf = h.sscanf;
  // Service entries are cast, so the compiler cannot check them: the SVC_ index and the function
  // type on each such line must be kept in step by hand.
  f.qsort = As<far2::FARSTDQSORT>(s[SVC_qsort]);
  f.bsearch = As<far2::FARSTDBSEARCH>(s[SVC_bsearch]);
  f.qsortex = As<far2::FARSTDQSORTEX>(s[SVC_qsortex]);
  f.snprintf = h.snprintf;
  f.LIsLower = h.LIsLower;
  f.LIsUpper = h.LIsUpper;
  f.LIsAlpha = h.LIsAlpha;
  f.LIsAlphanum = h.LIsAlphanum;
  f.LUpper = h.LUpper;
  f.LLower = h.LLower;
  f.LUpperBuf = h.LUpperBuf;
  f.LLowerBuf = h.LLowerBuf;
  f.LStrupr = h.LStrupr;
  f.LStrlwr = h.LStrlwr;
  f.LStricmp = h.LStricmp;
  f.LStrnicmp = h.LStrnicmp;
  f.Unquote = h.Unquote;
  f.LTrim = h.LTrim;
  f.RTrim = h.RTrim;
  f.Trim = h.Trim;
  f.TruncStr = h.TruncStr;
  f.TruncPathStr = h.TruncPathStr;
  f.QuoteSpaceOnly = h.QuoteSpaceOnly;
  f.PointToName = h.PointToName;
  f.GetPathRoot = As<far2::FARSTDGETPATHROOT>(s[SVC_GetPathRoot]);
  f.AddEndSlash = h.AddEndSlash;
  f.CopyToClipboard = As<far2::FARSTDCOPYTOCLIPBOARD>(s[SVC_CopyToClipboard]);
  f.PasteFromClipboard = As<far2::FARSTDPASTEFROMCLIPBOARD>(s[SVC_PasteFromClipboard]);
  f.FarKeyToName = &FarKeyToName;
  f.FarNameToKey = &FarNameToKey;
  f.FarInputRecordToKey = &FarInputRecordToKey;
  f.XLat = As<far2::FARSTDXLAT>(s[SVC_XLat]);
  f.GetFileOwner = As<far2::FARSTDGETFILEOWNER>(s[SVC_GetFileOwner]);
  f.GetNumberOfLinks = As<far2::FARSTDGETNUMBEROFLINKS>(s[SVC_GetNumberOfLinks]);
  f.FarRecursiveSearch = As<far2::FARSTDRECURSIVESEARCH>(s[SVC_FarRecursiveSearch]);
  f.MkTemp = As<far2::FARSTDMKTEMP>(s[SVC_MkTemp]);
  f.DeleteBuffer = &DeleteBuffer;
  f.ProcessName = As<far2::FARSTDPROCESSNAME>(s[SVC_ProcessName]);
  f.MkLink = As<far2::FARSTDMKLINK>(s[SVC_MkLink]);
  f.ConvertPath = As<far2::FARCONVERTPATH>(s[SVC_ConvertPath]);
  f.GetReparsePointInfo = As<far2::FARGETREPARSEPOINTINFO>(s[SVC_GetReparsePointInfo]);
  f.GetCurrentDirectory = As<far2::FARGETCURRENTDIRECTORY>(s[SVC_GetCurrentDirectory]);

  far2::PluginStartupInfo& p = wpi->psi2;
  memset(&p, 0, sizeof(p));
  p.StructSize = sizeof(far2::PluginStartupInfo);
  p.ModuleName = wpi->ms_PluginPath;
  // The module handle serves as the plugin's number, which tells loaded plugins apart.
  p.ModuleNumber = reinterpret_cast<INT_PTR>(wpi->mh_Dll);
  p.RootKey = wpi->ms_RegRoot;
  p.Menu = As<far2::FARAPIMENU>(s[SVC_Menu]);
  p.Message = As<far2::FARAPIMESSAGE>(s[SVC_Message]);
  p.GetMsg = As<far2::FARAPIGETMSG>(s[SVC_GetMsg]);
  p.Control = As<far2::FARAPICONTROL>(s[SVC_Control]);
  p.SaveScreen = As<far2::FARAPISAVESCREEN>(s[SVC_SaveScreen]);
  p.RestoreScreen = As<far2::FARAPIRESTORESCREEN>(s[SVC_RestoreScreen]);
  p.GetDirList = As<far2::FARAPIGETDIRLIST>(s[SVC_GetDirList]);
  p.GetPluginDirList = As<far2::FARAPIGETPLUGINDIRLIST>(s[SVC_GetPluginDirList]);
  p.FreeDirList = As<far2::FARAPIFREEDIRLIST>(s[SVC_FreeDirList]);
  p.FreePluginDirList = As<far2::FARAPIFREEPLUGINDIRLIST>(s[SVC_FreePluginDirList]);
  p.Viewer = As<far2::FARAPIVIEWER>(s[SVC_Viewer]);
  p.Editor = As<far2::FARAPIEDITOR>(s[SVC_Editor]);
  p.CmpName = As<far2::FARAPICMPNAME>(s[SVC_CmpName]);
  p.Text = As<far2::FARAPITEXT>(s[SVC_Text]);
  p.EditorControl = As<far2::FARAPIEDITORCONTROL>(s[SVC_EditorControl]);
  // The table points at the instance's own fsf2, so the instance must stay at its address while
  // the plugin uses psi2.
  p.FSF = &wpi->fsf2;
  p.ShowHelp = As<far2::FARAPISHOWHELP>(s[SVC_ShowHelp]);
  p.AdvControl = As<far2::FARAPIADVCONTROL>(s[SVC_AdvControl]);
  p.InputBox = As<far2::FARAPIINPUTBOX>(s[SVC_InputBox]);
  p.DialogInit = As<far2::FARAPIDIALOGINIT>(s[SVC_DialogInit]);
  p.DialogRun = As<far2::FARAPIDIALOGRUN>(s[SVC_DialogRun]);
  p.DialogFree = As<far2::FARAPIDIALOGFREE>(s[SVC_DialogFree]);
  p.SendDlgMessage = As<far2::FARAPISENDDLGMESSAGE>(s[SVC_SendDlgMessage]);
  p.DefDlgProc = As<far2::FARAPIDEFDLGPROC>(s[SVC_DefDlgProc]);
  p.Reserved = 0;
  p.ViewerControl = As<far2::FARAPIVIEWERCONTROL>(s[SVC_ViewerControl]);
  p.PluginsControl = As<far2::FARAPIPLUGINSCONTROL>(s[SVC_PluginsControl]);
  p.FileFilterControl = As<far2::FARAPIFILEFILTERCONTROL>(s[SVC_FileFilterControl]);
  p.RegExpControl = As<far2::FARAPIREGEXPCONTROL>(s[SVC_RegExpControl]);
}

// The steps build on each other: host tables, configuration, library, Far 2 tables, the plugin's
// own startup, and then its description and menu GUIDs.
void WINAPI SetStartupInfoW(WrappedPlugin* wpi, const far3::PluginStartupInfo* info) {
  if (info) {
    memcpy(&wpi->psi3, info, sizeof(wpi->psi3));
    if (info->FSF) memcpy(&wpi->fsf3, info->FSF, sizeof(wpi->fsf3));
  }
  // The copied record still points at the host's function table, so it is turned to the instance's
  // copy.
  wpi->psi3.FSF = &wpi->fsf3;
  SetHostKeyNameFunctions(wpi->fsf3.FarInputRecordToName, wpi->fsf3.FarNameToInputRecord);

  ReadConfiguration(wpi);
  // Leaving here keeps lbPsi2 from being set, and GetPluginInfoW then offers the error line in
  // place of the plugin's menu.
  if (!LoadWrappedLibrary(wpi)) return;

  TraceScope scope(L"SetStartupInfoW", wpi->ms_PluginFile);
  BuildFar2Tables(wpi);
  // Set once both tables are complete; GetPluginInfoW does not ask the plugin for anything before
  // that.
  wpi->lbPsi2 = TRUE;
  if (wpi->m_Far2Exports.SetStartupInfoW)
    As<void(WINAPI*)(const far2::PluginStartupInfo*)>(wpi->m_Far2Exports.SetStartupInfoW)(
        &wpi->psi2);
  RefreshPluginInfo(wpi);
  // Far 3 with its plugin cache filled opens a menu item by the GUID it
  // cached, without asking GetPluginInfoW first: the GUIDs are known now.
  far3::PluginInfo menus;
  // This record is thrown away. The call is made for the GUID lists it stores in the instance.
  memset(&menus, 0, sizeof(menus));
  BuildAllMenuGuids(wpi, &menus);
}

// Asks the plugin again for its Far 2 description, starting from a cleared record. Without the
// export the record stays empty apart from its size and perhaps the preload flag.
void RefreshPluginInfo(WrappedPlugin* wpi) {
  TraceScope scope(L"GetPluginInfoW", wpi->ms_PluginFile);
  // Saved before the record is cleared, since a changed SysID must have its old registration
  // released.
  DWORD oldSysId = wpi->m_Info2.SysID;
  memset(&wpi->m_Info2, 0, sizeof(wpi->m_Info2));
  wpi->m_Info2.StructSize = sizeof(far2::PluginInfo);
  if (wpi->m_Far2Exports.GetPluginInfoW)
    As<void(WINAPI*)(far2::PluginInfo*)>(wpi->m_Far2Exports.GetPluginInfoW)(&wpi->m_Info2);
  DWORD sysId = wpi->m_Info2.SysID;
  if (oldSysId != sysId) ReleaseSysId(wpi, oldSysId);
  RegisterSysId(wpi, sysId);
  if (wpi->mb_LoadOnStartup) wpi->m_Info2.Flags |= far2::PF_PRELOAD;
}

// Gives each menu its strings and GUIDs in three passes: choose what can be shown, read the
// missing GUIDs, then fill the host's records. The report member carries the number of items to
// show from pass to pass. When stringsReadable is true the caller has already checked the arrays,
// and the check for each menu is skipped.
void BuildMenuGuids(WrappedPlugin* wpi, MenuGuids* menus, int menuCount, bool stringsReadable) {
  NumberedGuids sets[3];
  MenuGuids* reading[3];
  int toRead = 0;
  for (int m = 0; m < menuCount; ++m) {
    MenuGuids& menu = menus[m];
    menu.report = 0;
    // Without strings there is nothing to show: Far 3 would read through
    // the null array, or past the end of one shorter than its count.
    if (menu.count < 1 || !menu.strings) continue;
    if (!stringsReadable &&
        !CanReadMemory(menu.strings, (size_t)menu.count * sizeof(*menu.strings))) {
      TraceUnreadable(wpi->ms_PluginFile, L"GetPluginInfoW: menu strings");
      continue;
    }
    menu.report = menu.count;
    // A stored list that is long enough is reused: with 3 stored and 2 strings now, the first 2
    // are reported. With 2 stored and 3 strings, the list is freed and read anew.
    if (*menu.stored < menu.count || !*menu.guids) {
      WrapperFree(*menu.guids);
      *menu.stored = 0;
      *menu.guids = static_cast<GUID*>(WrapperCalloc((size_t)menu.count, sizeof(GUID)));
      // Up to three menus wait for the shared read below; any further one is read on its own, as
      // the local arrays have no room for it.
      if (toRead < 3) {
        sets[toRead] = NumberedGuids{menu.keyPattern, menu.count, *menu.guids, 0};
        reading[toRead++] = &menu;
      } else {
        *menu.stored = ReadNumberedGuids(wpi, menu.keyPattern, menu.count, *menu.guids);
        if (*menu.stored < menu.count) menu.report = *menu.stored;
      }
    }
  }
  // The menus that need their GUIDs read share one read and one write.
  if (toRead) ReadNumberedGuidSets(wpi, sets, toRead);
  // If only 3 GUIDs were filled for 5 strings, 3 items are reported, because an item without a
  // GUID could not be found again when it is chosen.
  for (int r = 0; r < toRead; ++r) {
    *reading[r]->stored = sets[r].filled;
    if (sets[r].filled < reading[r]->count) reading[r]->report = sets[r].filled;
  }
  // Runs last, since the reads above can still lower report. A menu with nothing to report leaves
  // the host's record untouched.
  for (int m = 0; m < menuCount; ++m) {
    const MenuGuids& menu = menus[m];
    if (menu.report > 0) {
      menu.target->Guids = *menu.guids;
      menu.target->Strings = menu.strings;
      menu.target->Count = (size_t)menu.report;
    }
  }
}

namespace {

// A plugin keeps its menu string arrays side by side (static arrays of one
// image section); one look at the memory from the first to the end of the
// last then answers for all three. False when they lie far apart or
// anything between them cannot be read: each is looked at on its own.
bool MenuArraysReadableTogether(const far2::PluginInfo& i2) {
  const int counts[] = {i2.PluginMenuStringsNumber, i2.DiskMenuStringsNumber,
                        i2.PluginConfigStringsNumber};
  const wchar_t* const* const arrays[] = {i2.PluginMenuStrings, i2.DiskMenuStrings,
                                          i2.PluginConfigStrings};
  const size_t kMaxSpan = 64 * 1024;
  // Starting values turned inside out let the first array set both ends. If no menu has strings
  // they stay so, and the test after the loop returns false.
  ULONG_PTR low = ~ULONG_PTR(0), high = 0;
  for (int i = 0; i < 3; ++i) {
    if (counts[i] < 1 || !arrays[i]) continue;
    // Checked before the multiplication so that the byte size cannot overflow. With 4-byte
    // pointers the limit is 16384 strings.
    if ((size_t)counts[i] > kMaxSpan / sizeof(*arrays[i])) return false;
    const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(arrays[i]);
    const ULONG_PTR end = start + (size_t)counts[i] * sizeof(*arrays[i]);
    if (end < start) return false;
    if (start < low) low = start;
    if (end > high) high = end;
  }
  // For example, 4 pointers at 0x1000 and 2 at 0x1100, each 4 bytes, give the range 0x1000 to
  // 0x1108: 264 bytes, looked at once.
  if (high <= low || high - low > kMaxSpan) return false;
  return CanReadMemory(reinterpret_cast<const void*>(low), high - low);
}

}  // namespace

// Ties each of the three menus to its key pattern, its strings, the GUID list in the instance and
// the host's record. m_Info2 must be fresh, because counts and strings come from it.
void BuildAllMenuGuids(WrappedPlugin* wpi, far3::PluginInfo* info) {
  const far2::PluginInfo& i2 = wpi->m_Info2;
  const bool readable = MenuArraysReadableTogether(i2);
  MenuGuids menus[] = {
      {L"PluginMenuGUID%i", i2.PluginMenuStringsNumber, i2.PluginMenuStrings,
       &wpi->mp_PluginMenuGuids, &wpi->mn_PluginMenuGuids, &info->PluginMenu, 0},
      {L"DiskMenuGUID%i", i2.DiskMenuStringsNumber, i2.DiskMenuStrings, &wpi->mp_DiskMenuGuids,
       &wpi->mn_DiskMenuGuids, &info->DiskMenu, 0},
      {L"PluginConfigGUID%i", i2.PluginConfigStringsNumber, i2.PluginConfigStrings,
       &wpi->mp_PluginConfigGuids, &wpi->mn_PluginConfigGuids, &info->PluginConfig, 0},
  };
  BuildMenuGuids(wpi, menus, 3, readable);
}

// Reports flags, menus and command prefix to the host. Each call asks the plugin anew, so changed
// menu texts are picked up.
void WINAPI GetPluginInfoW(WrappedPlugin* wpi, far3::PluginInfo* info) {
  if (!info || info->StructSize == 0) return;

  if (!wpi->lbPsi2 || !wpi->mh_Dll) {
    // An error line already written by an earlier step is kept. Otherwise a general one names the
    // missing part: lbPsi2 when the library is loaded, mh_Dll when it is not.
    if (!wpi->ms_ErrorLine[0]) {
      wchar_t loader[MAX_PATH + 1];
      const wchar_t* who = PluginOrLoaderName(wpi, loader, 257);
      FormatText(wpi->ms_ErrorLine, 520, L"[%ls] %ls x%08X", who,
                 wpi->mh_Dll ? L"lbPsi2" : L"mh_Dll", 0u);
    }
    g_DiagnosticItem = wpi->ms_ErrorLine;
    // The error line becomes a single menu item under the plugin's own GUID, so no stored menu
    // list is needed.
    info->PluginMenu.Guids = &wpi->m_PluginGuid;
    info->PluginMenu.Strings = &g_DiagnosticItem;
    info->PluginMenu.Count = 1;
    return;
  }

  // A plugin that describes nothing and is not to be preloaded leaves the host's record as it
  // came.
  if (!wpi->m_Far2Exports.GetPluginInfoW && !wpi->mb_LoadOnStartup) return;

  RefreshPluginInfo(wpi);

  // Only these flags go to the host; any other bit the plugin sets is dropped.
  static const DWORD kPassedFlags = far2::PF_PRELOAD | far2::PF_DISABLEPANELS | far2::PF_EDITOR |
                                    far2::PF_VIEWER | far2::PF_FULLCMDLINE | far2::PF_DIALOG;
  info->Flags |= (far3::PLUGIN_FLAGS)(wpi->m_Info2.Flags & kPassedFlags);

  BuildAllMenuGuids(wpi, info);

  const far2::PluginInfo& i2 = wpi->m_Info2;
  bool ownPrefix = i2.CommandPrefix && i2.CommandPrefix[0];
  // The forced prefix is offered only under the conditions OpenW tests before it routes a command
  // line to OpenFilePluginW. Change both together, or typed text would reach the wrong export.
  if (wpi->ms_ForcePrefix[0] && !ownPrefix && wpi->m_Far2Exports.OpenFilePluginW)
    info->CommandPrefix = wpi->ms_ForcePrefix;
  else
    info->CommandPrefix = i2.CommandPrefix;
}

}  // namespace kestrix
