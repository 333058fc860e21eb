/*
 * Turns a Far 3 open request into the matching Far 2 call and ends a plugin instance. OpenW sorts
 * requests by origin: macro calls are answered on their own path, while the others choose between
 * OpenPluginW and OpenFilePluginW and share one translation of the result. Far 3 names menu items
 * by GUID, so the GUID lists stored in the instance must be filled before an open can find the
 * right index. ExitFARW tears the instance down in a fixed order and deletes it.
 */
#include "plugin/open_exit.h"

#include <cstring>

#include "core/module_state.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_wrapper.h"
#include "panels/archive_analysis.h"

namespace kestrix {

namespace {

typedef far2::PFN_OpenPluginW OpenPluginFn;
typedef far2::PFN_OpenFilePluginW OpenFilePluginFn;

const HANDLE kFar2Invalid = INVALID_HANDLE_VALUE;
const HANDLE kFar2Cancelled = reinterpret_cast<HANDLE>(-2);
const DWORD kFileHeadBytes = 8192;

HANDLE CallOpenPlugin(WrappedPlugin* wpi, int from, INT_PTR item) {
  return reinterpret_cast<OpenPluginFn>(wpi->m_Far2Exports.OpenPluginW)(from, item);
}

// Far 3 takes a macro-call answer from 0x10000 up (other than -1) for a
// FarMacroCall record and reads through it. Far 2 gave the macro no
// pointer: a refusal is nothing, a small value stays, and anything else (a
// panel handle, a pointer of the plugin's) becomes a plain "done".
HANDLE MacroCallResult(HANDLE far2) {
  const UINT_PTR value = reinterpret_cast<UINT_PTR>(far2);
  // For example -1 becomes null, 0x1234 goes back unchanged, and 0x00450000 becomes 1. The cancel
  // value -2 is also above the limit, so it too ends as 1.
  if (far2 == kFar2Invalid) return nullptr;
  if (value < 0x10000) return far2;
  return reinterpret_cast<HANDLE>(1);
}

bool HasText(const wchar_t* s) { return s && s[0]; }

bool IsZeroGuid(const GUID& g) {
  static const GUID kZero = {};
  return memcmp(&g, &kZero, sizeof(GUID)) == 0;
}

}  // namespace

// Picks the disk-menu list for the two disk-menu origins and the plugins-menu list for any other.
// The result 0 stands both for the first item and for no match, so callers cannot tell the two
// apart.
int FindMenuItemIndex(const WrappedPlugin* wpi, int from, const GUID* guid) {
  const GUID* guids = wpi->mp_PluginMenuGuids;
  int count = wpi->mn_PluginMenuGuids;
  if (from == far3::OPEN_LEFTDISKMENU || from == far3::OPEN_RIGHTDISKMENU) {
    guids = wpi->mp_DiskMenuGuids;
    count = wpi->mn_DiskMenuGuids;
  }
  if (!guid || IsZeroGuid(*guid) || !guids) return 0;
  for (int i = 0; i < count; ++i)
    if (memcmp(&guids[i], guid, sizeof(GUID)) == 0) return i;
  return 0;
}

// Returns the Far 2 origin, made of a base for the current macro area plus OPEN_FROMMACRO, and
// puts the macro's first value in *item. Without a MacroControl service the area counts as 0,
// which gives base 0.
int MacroOpenFrom(WrappedPlugin* wpi, const far3::OpenMacroInfo* data, INT_PTR* item) {
  intptr_t area = wpi->psi3.MacroControl
                      ? wpi->psi3.MacroControl(&wpi->m_PluginGuid, far3::MCTL_GETAREA, 0, nullptr)
                      : 0;
  int base;
  switch (area) {
    case 1: case 5: case 10: case 11: case 12: case 13: case 15:
      base = far2::OPEN_FILEPANEL;
      break;
    case 2:
      base = far2::OPEN_VIEWER;
      break;
    case 3:
      base = far2::OPEN_EDITOR;
      break;
    case 4: case 16:
      base = far2::OPEN_DIALOG;
      break;
    default:
      base = 0;
      break;
  }
  *item = 0;
  int value = base + far2::OPEN_FROMMACRO;
  // Only the first value is used, since Far 2 has a single item parameter. With an absent, short
  // or empty record *item stays 0.
  if (data && data->StructSize >= sizeof(far3::OpenMacroInfo) && data->Count > 0 && data->Values) {
    const far3::FarMacroValue& v = data->Values[0];
    switch (v.Type) {
      // Only the low 32 bits are kept: 0x100000005 arrives as 5.
      case far3::FMVT_INTEGER:
        *item = (INT_PTR)(DWORD)(v.Integer & 0xFFFFFFFF);
        break;
      case far3::FMVT_STRING:
        *item = reinterpret_cast<INT_PTR>(v.String);
        // The string mark is added only for a real pointer, so a null string reaches the plugin as
        // a plain macro call with item 0.
        if (v.String) value += far2::OPEN_FROMMACROSTRING;
        break;
      // The cast drops the fraction: 2.9 arrives as 2.
      case far3::FMVT_DOUBLE:
        *item = (INT_PTR)v.Double;
        break;
      default:
        *item = 0;
        break;
    }
  }
  return value;
}

// Gives OpenFilePluginW the name with up to kFileHeadBytes from the start of the file. The plugin
// is called even when the file cannot be opened or read, then with a length of 0. The buffer is
// freed right after the call, so the data is valid only during it.
HANDLE OpenFileWithData(WrappedPlugin* wpi, const wchar_t* name) {
  unsigned char* data = static_cast<unsigned char*>(WrapperAlloc(kFileHeadBytes));
  DWORD got = 0;
  if (data && name) {
    wchar_t* path = nullptr;
    if (wpi->fsf3.ConvertPath) {
      // The first call, without a buffer, asks for the length in characters; the second fills a
      // buffer of that size. If no path can be made, the name is opened as given.
      size_t need = wpi->fsf3.ConvertPath(far3::CPM_NATIVE, name, nullptr, 0);
      if (need) {
        path = static_cast<wchar_t*>(WrapperAlloc(need * sizeof(wchar_t)));
        if (path) wpi->fsf3.ConvertPath(far3::CPM_NATIVE, name, path, need);
      }
    }
    // Sharing is for reading only, so a file that another handle holds open for writing does not
    // open here and the plugin gets no data.
    HANDLE h = CreateFileW(path ? path : name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (!ReadFile(h, data, kFileHeadBytes, &got, nullptr)) got = 0;
      CloseHandle(h);
    }
    WrapperFree(path);
  }
  // The plugin gets the name as the caller passed it; the converted path serves only to read the
  // file.
  HANDLE result = reinterpret_cast<OpenFilePluginFn>(wpi->m_Far2Exports.OpenFilePluginW)(
      name, data, (int)got, 0);
  WrapperFree(data);
  return result;
}

HANDLE WINAPI OpenW(WrappedPlugin* wpi, const far3::OpenInfo* info) {
  wchar_t text[64];
  FormatText(text, 64, L"OpenW(0x%08X)", info ? (unsigned)info->OpenFrom : 0u);
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!info) return nullptr;

  const Far2Exports& e = wpi->m_Far2Exports;
  HANDLE result = kFar2Invalid;

  // A macro answer returns from here, since MacroCallResult has already put it in the form the
  // host expects. A plugin without a SysID or OpenPluginW is not called and the answer is -1.
  if (info->OpenFrom == far3::OPEN_FROMMACRO) {
    if (wpi->m_Info2.SysID && e.OpenPluginW) {
      INT_PTR item = 0;
      int from = MacroOpenFrom(wpi, reinterpret_cast<const far3::OpenMacroInfo*>(info->Data),
                               &item);
      result = MacroCallResult(CallOpenPlugin(wpi, from, item));
    }
    return result;
  }

  const int from = (int)(info->OpenFrom & 0xFF);
  const int index = FindMenuItemIndex(wpi, from, info->Guid);
  const bool ownPrefix = wpi->m_Info2.CommandPrefix && wpi->m_Info2.CommandPrefix[0];

  // Matches the test in GetPluginInfoW that hands the host the forced prefix: text typed after
  // that prefix is a file name for OpenFilePluginW. A plugin with its own prefix gets its command
  // line through the switch below.
  if (from == far3::OPEN_COMMANDLINE && wpi->ms_ForcePrefix[0] && !ownPrefix &&
      e.OpenFilePluginW) {
    const far3::OpenCommandLineInfo* cmd =
        reinterpret_cast<const far3::OpenCommandLineInfo*>(info->Data);
    result = OpenFileWithData(wpi, cmd ? cmd->CommandLine : nullptr);
  } else if (from == far3::OPEN_ANALYSE) {
    const far3::OpenAnalyseInfo* oa = reinterpret_cast<const far3::OpenAnalyseInfo*>(info->Data);
    if (oa && oa->StructSize >= sizeof(far3::OpenAnalyseInfo)) {
      if (oa->Handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
      UINT_PTR h = reinterpret_cast<UINT_PTR>(oa->Handle);
      // With a handle of 0 or 1, a plugin that has both exports is opened now from the analysis
      // data. Any other handle is passed through as the result. The Far 2 record lives on this
      // stack, so it is valid only during the call.
      if ((h == 0 || h == 1) && e.AnalyseW && e.OpenPluginW && oa->Info) {
        far2::AnalyseData ad;
        if (Far3AnalyseInfoToFar2(oa->Info, &ad))
          result = CallOpenPlugin(wpi, far2::OPEN_ANALYSE, reinterpret_cast<INT_PTR>(&ad));
      } else {
        result = oa->Handle;
      }
    }
  } else if (!e.OpenPluginW || from > far3::OPEN_RIGHTDISKMENU) {
    result = kFar2Invalid;
  } else {
    switch (from) {
      case far3::OPEN_LEFTDISKMENU:
      case far3::OPEN_RIGHTDISKMENU:
        result = CallOpenPlugin(wpi, far2::OPEN_DISKMENU, index);
        break;
      case far3::OPEN_PLUGINSMENU:
        result = CallOpenPlugin(wpi, far2::OPEN_PLUGINSMENU, index);
        break;
      case far3::OPEN_FINDLIST:
        if (e.SetFindListW) result = CallOpenPlugin(wpi, far2::OPEN_FINDLIST, info->Data);
        break;
      case far3::OPEN_SHORTCUT: {
        const far3::OpenShortcutInfo* sc =
            reinterpret_cast<const far3::OpenShortcutInfo*>(info->Data);
        // A folder shortcut carries the data the panel gave for it, which
        // Far 2 passes back as it is; only a shortcut without any gets a
        // guess at the plugin's default place.
        const wchar_t* data = sc ? sc->ShortcutData : nullptr;
        // The host file comes first: a shortcut into a file is reopened through OpenFilePluginW
        // even when it also carries data.
        if (e.OpenFilePluginW && sc && HasText(sc->HostFile)) {
          result = OpenFileWithData(wpi, sc->HostFile);
        } else if (e.OpenFilePluginW && !HasText(data)) {
          // With exactly one menu string the choice is clear, so item 0 is opened; with none or
          // several the plugin gets an empty command line.
          if (wpi->m_Info2.PluginMenuStringsNumber == 1)
            result = CallOpenPlugin(wpi, far2::OPEN_PLUGINSMENU, 0);
          else
            result = CallOpenPlugin(wpi, far2::OPEN_COMMANDLINE, reinterpret_cast<INT_PTR>(L""));
        } else {
          result = CallOpenPlugin(wpi, far2::OPEN_SHORTCUT, reinterpret_cast<INT_PTR>(data));
        }
        break;
      }
      case far3::OPEN_COMMANDLINE: {
        const far3::OpenCommandLineInfo* cmd =
            reinterpret_cast<const far3::OpenCommandLineInfo*>(info->Data);
        result = CallOpenPlugin(wpi, far2::OPEN_COMMANDLINE,
                                reinterpret_cast<INT_PTR>(cmd ? cmd->CommandLine : nullptr));
        break;
      }
      // From the editor and the viewer the host names the chosen item of
      // the plugins menu by its GUID; Far 2 wants its index.
      case far3::OPEN_EDITOR:
      case far3::OPEN_VIEWER:
        result = CallOpenPlugin(wpi, from, index);
        break;
      case far3::OPEN_FILEPANEL:
        result = CallOpenPlugin(wpi, from, info->Data);
        break;
      case far3::OPEN_DIALOG: {
        const far3::OpenDlgPluginData* dlg =
            reinterpret_cast<const far3::OpenDlgPluginData*>(info->Data);
        far2::OpenDlgPluginData d2;
        d2.ItemNumber = index;
        d2.hDlg = nullptr;
        if (dlg) {
          d2.hDlg = dlg->hDlg;
          // The plugin knows a dialog by its wrapper, so the host's handle is looked up in the
          // map. A dialog that is not in it keeps the host's handle.
          if (g_WrapperByFar3Dialog) {
            PointerMap::const_iterator it = g_WrapperByFar3Dialog->find(dlg->hDlg);
            if (it != g_WrapperByFar3Dialog->end()) d2.hDlg = it->second;
          }
        }
        result = CallOpenPlugin(wpi, far2::OPEN_DIALOG, reinterpret_cast<INT_PTR>(&d2));
        break;
      }
      default:
        result = kFar2Invalid;
        break;
    }
  }

  // Released only after the plugin calls above have returned, and set to null so that a later open
  // does not free it again.
  if (wpi->mp_AnalyseCopy) {
    WrapperFree(wpi->mp_AnalyseCopy);
    wpi->mp_AnalyseCopy = nullptr;
  }
  if (result == kFar2Invalid) return nullptr;
  // Far 3 tells a cancelled analysis from a refused one, so only there does -2 become
  // INVALID_HANDLE_VALUE; for other origins it ends as null, like a refusal.
  if (result == kFar2Cancelled) return from == far3::OPEN_ANALYSE ? INVALID_HANDLE_VALUE : nullptr;
  return result;
}

// Ends the instance in this order: plugin's exit call, its leftover dialogs, the library, the
// export pointers, the object. wpi is gone when this returns.
void WINAPI ExitFARW(WrappedPlugin* wpi, const far3::ExitInfo*) {
  TraceScope scope(L"ExitFARW", wpi->ms_PluginFile);
  const Far2Exports& e = wpi->m_Far2Exports;
  // The exit export is called without arguments, the Far 2 form. A library that also exports
  // GetGlobalInfoW does not get this call.
  if (e.ExitFARW && !e.GetGlobalInfoW) reinterpret_cast<void(WINAPI*)()>(e.ExitFARW)();
  // Dialogs the library made and never freed go with it, while the texts
  // its items point to are still loaded.
  FreeInstanceDialogs(wpi);
  if (wpi->mh_Dll) {
    // With mb_DoNotFreeLibrary set the module stays loaded and only the instance's handle to it is
    // dropped.
    if (!wpi->mb_DoNotFreeLibrary) FreeLibrary(wpi->mh_Dll);
    wpi->mh_Dll = nullptr;
  }
  // The export pointers lead into the library released above, so they must not outlast it.
  wpi->ClearExports();
  WrapperDelete(wpi);
}

}  // namespace kestrix
