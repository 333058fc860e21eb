/*
 * Loads the wrapped library once per instance, looks up its exports and hooks the module.
 * LoadWrappedLibrary leaves a loaded handle alone and otherwise tries the path; on failure it
 * builds a long message for the caller's buffer and a short line in ms_ErrorLine. On success
 * ResolveExports fills the export table, from which SupportedExportsOf derives the capability
 * bits.
 */
#include "core/library_loader.h"

#include <cwchar>

#include "core/configuration.h"
#include "core/import_hooks.h"
#include "core/text_format.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

const int kMessageChars = 1024;

}  // namespace

void ResolveExports(WrappedPlugin* wpi) {
  wpi->mb_ExportsResolved = TRUE;
  // The structure is filled as an array, so its members must be pointers in the same order as
  // kFar2ExportNames. A missing export becomes null.
  FARPROC* slots = reinterpret_cast<FARPROC*>(&wpi->m_Far2Exports);
  for (int i = 0; i < kFar2ExportCount; ++i)
    slots[i] = GetProcAddress(wpi->mh_Dll, kFar2ExportNames[i]);

  const Far2Exports& e = wpi->m_Far2Exports;
  if (e.GetMinFarVersionW) {
    DWORD version = (DWORD)reinterpret_cast<int(WINAPI*)()>(e.GetMinFarVersionW)();
    // The INI file is written only when the library's answer differs from the known version, so an
    // unchanged library causes no write.
    if (version != wpi->mn_MinFarVersion) {
      wpi->mn_MinFarVersion = version;
      wchar_t text[16];
      FormatText(text, 16, L"0x%08X", (unsigned)version);
      if (!wpi->mb_IniReadOnly) {
        // Dropped before the write, so no later pass takes the old MinFarVersion from the
        // snapshot.
        DropSnapshot(&wpi->m_IniSnapshot);
        WritePrivateProfileStringW(kIniSection, L"MinFarVersion", text, wpi->ms_IniFile);
      }
    }
  }

  wpi->mn_SupportedExports = SupportedExportsOf(e);
}

unsigned SupportedExportsOf(const Far2Exports& e) {
  unsigned bits = 0;
  // One of the two exports is enough: a library with only OpenFilePluginW still gets
  // SUPPORTS_ANALYSE.
  if (e.AnalyseW || e.OpenFilePluginW) bits |= SUPPORTS_ANALYSE;
  if (e.GetCustomDataW) bits |= SUPPORTS_CUSTOMDATA;
  if (e.ProcessDialogEventW) bits |= SUPPORTS_DIALOGEVENT;
  if (e.ProcessEditorEventW || e.ProcessEditorInputW) bits |= SUPPORTS_EDITOREVENT;
  if (e.SetFindListW) bits |= SUPPORTS_FINDLIST;
  if (e.ProcessViewerEventW) bits |= SUPPORTS_VIEWEREVENT;
  if (e.GetFilesW) bits |= SUPPORTS_GETFILES;
  if (e.PutFilesW) bits |= SUPPORTS_PUTFILES;
  if (e.DeleteFilesW) bits |= SUPPORTS_DELETEFILES;
  return bits;
}

bool LoadWrappedLibrary(WrappedPlugin* wpi) {
  if (!wpi->ms_PluginPath[0]) return false;

  wchar_t message[kMessageChars];
  message[0] = 0;

  if (!wpi->mh_Dll) {
    bool reported = false;
    DWORD error = 0;
    // A "*" cannot be part of a Windows file name, so no load is tried and the error is set by
    // hand.
    if (wcschr(wpi->ms_PluginPath, L'*')) {
      FormatText(message, kMessageChars, L"Kestrix\nPlugin module not found: \n%ls",
               wpi->ms_PluginPath);
      wchar_t loader[MAX_PATH + 1];
      LoaderPath(wpi->mh_Loader, loader, MAX_PATH + 1);
      FormatText(wpi->ms_ErrorLine, 520, L"[%ls] Plugin not found", loader);
      error = ERROR_FILE_NOT_FOUND;
      reported = true;
    } else {
      // With a directory in the path, the library's own dependencies are searched for in its
      // directory as well; a bare name takes the normal search order.
      if (wcschr(wpi->ms_PluginPath, L'\\'))
        wpi->mh_Dll = LoadLibraryExW(wpi->ms_PluginPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      else
        wpi->mh_Dll = LoadLibraryW(wpi->ms_PluginPath);
      // Read at once, before another call can replace it; it is used only when the handle is null.
      error = GetLastError();
    }

    if (!wpi->mh_Dll) {
      if (!message[0]) {
        int n = FormatText(message, kMessageChars,
                         L"Kestrix\nPlugin loading failed!\n%ls\nErrCode=0x%08X\n",
                         wpi->ms_PluginPath, (unsigned)error);
        // With n = 100, 1024 - 1 - 100 leaves 923 characters for the system's text.
        DWORD room = (DWORD)(kMessageChars - 1 - n);
        if (room > 0) {
          wchar_t* sys = message + n;
          // Without IGNORE_INSERTS, a system message holding "%1" would ask for arguments that are
          // not passed.
          DWORD got = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     sys, room, nullptr);
          // When no text is found `got` is 0, and the message ends after the error code.
          sys[got < room ? got : room - 1] = 0;
          for (wchar_t* p = sys; *p; ++p)
            if (*p == L'\r') *p = L' ';
        }
      }
      if (!reported) {
        wchar_t loader[MAX_PATH + 1];
        const wchar_t* who = PluginOrLoaderName(wpi, loader, MAX_PATH + 1);
        FormatText(wpi->ms_ErrorLine, 520, L"[%ls] Load plugin failed x%X", who, (unsigned)error);
      }
      if (wpi->mp_ErrorText && wpi->mn_ErrorTextSize > 0)
        lstrcpynW(wpi->mp_ErrorText, message, wpi->mn_ErrorTextSize);
    }
  }

  if (wpi->mh_Dll && !wpi->mb_ExportsResolved) ResolveExports(wpi);
  // Runs on every call that has a library, also when an earlier call loaded it; the exports are
  // resolved just once.
  if (wpi->mh_Dll) HookModule(wpi->ms_PluginFile, wpi->mh_Dll, true);
  return wpi->mh_Dll != nullptr;
}

}  // namespace kestrix
