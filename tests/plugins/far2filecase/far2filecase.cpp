// Sample Far 2 plugin in the manner of the file-case converters: run from
// the plugins menu it walks the active panel's folder tree with GetDirList
// and gives every file whose name matches its mask a lower-case name, then
// returns the list and updates the panel.
#include <windows.h>

#include <string>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
const wchar_t* g_MenuStrings[] = {L"File names to lower case"};
const wchar_t kMask[] = L"*.txt";
int g_Renamed = -1;
int g_Listed = -1;

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  wchar_t folder[MAX_PATH];
  if (g_Psi.Control(far2::PANEL_ACTIVE, far2::FCTL_GETPANELDIR, MAX_PATH,
                    reinterpret_cast<LONG_PTR>(folder)) <= 0)
    return INVALID_HANDLE_VALUE;
  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  if (!g_Psi.GetDirList(folder, &list, &count)) return INVALID_HANDLE_VALUE;
  g_Listed = count;
  g_Renamed = 0;
  for (int i = 0; i < count; ++i) {
    const far2::FAR_FIND_DATA& data = list[i];
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !data.lpwszFileName) continue;
    if (!g_Psi.CmpName(kMask, data.lpwszFileName, TRUE)) continue;
    std::wstring relative = data.lpwszFileName;
    size_t cut = relative.find_last_of(L'\\');
    std::wstring name = cut == std::wstring::npos ? relative : relative.substr(cut + 1);
    std::wstring lower = name;
    g_Fsf.LStrlwr(&lower[0]);
    if (lower == name) continue;
    std::wstring from = std::wstring(folder) + L"\\" + relative;
    std::wstring to = from.substr(0, from.size() - name.size()) + lower;
    // Through a passing name: a file system that ignores case may take a
    // rename that only changes case for no rename at all.
    std::wstring passing = from + L".case~";
    if (!MoveFileW(from.c_str(), passing.c_str())) continue;
    if (MoveFileW(passing.c_str(), to.c_str()))
      ++g_Renamed;
    else
      MoveFileW(passing.c_str(), from.c_str());
  }
  g_Psi.FreeDirList(list, count);
  g_Psi.Control(far2::PANEL_ACTIVE, far2::FCTL_UPDATEPANEL, 1, 0);
  g_Psi.Control(far2::PANEL_ACTIVE, far2::FCTL_REDRAWPANEL, 0, 0);
  return INVALID_HANDLE_VALUE;
}

int WINAPI FileCaseRenamed() { return g_Renamed; }
int WINAPI FileCaseListed() { return g_Listed; }

}  // extern "C"
