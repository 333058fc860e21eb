// A Far 2 file plugin (opens archives by name, no panel file operations),
// reporting its minimum Far version. It records its calls in far2files.log
// next to itself.
#include <windows.h>

#include <cstdio>
#include <string>

#include "api/far2.h"

namespace {

// DllMain stores the module handle first, because Log derives the log file's path from it. After
// that each logged export appends one line, opening and closing the file every time, so the lines
// written so far survive a later crash.
HMODULE g_Self;
far2::PluginStartupInfo g_Psi;
const wchar_t* const kMenu[] = {L"Files"};

void Log(const std::wstring& line) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_Self, path, MAX_PATH);
  std::wstring log(path, n);
  // Replaces the extension of the module path: far2files.dll gives far2files.log in the same
  // folder.
  log = log.substr(0, log.find_last_of(L'.')) + L".log";
  FILE* f = _wfopen(log.c_str(), L"ab");
  if (!f) return;
  std::string utf8(line.begin(), line.end());
  utf8 += "\n";
  fwrite(utf8.data(), 1, utf8.size(), f);
  fclose(f);
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  Log(L"SetStartupInfoW");
}

int WINAPI GetMinFarVersionW() { return 0x07080200; }

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  Log(L"OpenPluginW " + std::to_wstring(openFrom));
  return INVALID_HANDLE_VALUE;
}

HANDLE WINAPI OpenFilePluginW(const wchar_t* name, const unsigned char* data, int size, int opMode) {
  Log(std::wstring(L"OpenFilePluginW ") + (name ? name : L"(null)") + L" " + std::to_wstring(size));
  // A made-up value that is not INVALID_HANDLE_VALUE, so the open counts as a success. Nothing
  // here dereferences it.
  return reinterpret_cast<HANDLE>(0x0F11E);
}

void WINAPI ExitFARW() { Log(L"ExitFARW"); }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // With a null g_Self, GetModuleFileNameW would return the path of the host program instead.
  if (reason == DLL_PROCESS_ATTACH) g_Self = instance;
  return TRUE;
}
