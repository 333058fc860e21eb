// Sample Far 2 plugin: the smallest plugin a user could drop next to a
// loader. Two plugins-menu items, one disk-menu item, one configuration
// item; opening asks a yes/no question through psi.Message.
//
// Every call it receives is logged, one line each, both in memory
// (SampleLog) and in "<module name>.log" next to the module, so a test can
// still read the log after Kestrix has unloaded the library.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
std::wstring g_Log;
wchar_t g_LogPath[MAX_PATH];

// Open returns this plus (OpenFrom << 8) plus the item number, so the host
// can tell which call produced the handle it got.
constexpr UINT_PTR kHandleBase = 0x4B580000;

const wchar_t* const kPluginMenu[] = {L"Basic sample: first", L"Basic sample: second"};
const wchar_t* const kDiskMenu[] = {L"Basic sample disk"};
const wchar_t* const kConfigMenu[] = {L"Basic sample settings"};

void AppendToFile(const std::wstring& line) {
  if (!g_LogPath[0]) return;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &utf8[0], bytes,
                      nullptr, nullptr);
  HANDLE file = CreateFileW(g_LogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

void Log(const wchar_t* format, ...) {
  wchar_t text[1024];
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(text, 1023, format, args);
  va_end(args);
  if (n < 0 || n > 1023) n = 1023;
  text[n] = 0;
  std::wstring line = text;
  line += L'\n';
  g_Log += line;
  AppendToFile(line);
}

const wchar_t* OrNull(const wchar_t* s) { return s ? s : L"(null)"; }

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) {
    Log(L"SetStartupInfoW null");
    return;
  }
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
  g_Started = true;
  Log(L"SetStartupInfoW StructSize=%d FSF.StructSize=%d ModuleNumber=0x%08X RootKey=%ls "
      L"ModuleName=%ls",
      info->StructSize, info->FSF ? info->FSF->StructSize : 0,
      static_cast<unsigned>(info->ModuleNumber), OrNull(info->RootKey),
      OrNull(info->ModuleName));
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) {
    Log(L"GetPluginInfoW null");
    return;
  }
  Log(L"GetPluginInfoW StructSize=%d", info->StructSize);
  info->Flags = far2::PF_EDITOR;
  info->PluginMenuStrings = kPluginMenu;
  info->PluginMenuStringsNumber = 2;
  info->DiskMenuStrings = kDiskMenu;
  info->DiskMenuStringsNumber = 1;
  info->PluginConfigStrings = kConfigMenu;
  info->PluginConfigStringsNumber = 1;
  info->CommandPrefix = L"basic";
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  Log(L"OpenPluginW OpenFrom=%d Item=%d", openFrom, static_cast<int>(item));
  if (!g_Started || !g_Psi.Message) return INVALID_HANDLE_VALUE;
  const wchar_t* title = g_Psi.GetMsg ? g_Psi.GetMsg(g_Psi.ModuleNumber, 0) : nullptr;
  if (!title || !*title) title = L"far2basic";
  const wchar_t* items[] = {title, L"Open the far2basic panel?", L"&Yes", L"&No"};
  int answer = g_Psi.Message(g_Psi.ModuleNumber, 0, L"Contents", items, 4, 2);
  Log(L"Message=%d Title=%ls", answer, title);
  if (answer != 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(kHandleBase + (static_cast<UINT_PTR>(openFrom & 0xFF) << 8) +
                                  (static_cast<UINT_PTR>(item) & 0xFF));
}

void WINAPI ExitFARW() { Log(L"ExitFARW"); }

const wchar_t* WINAPI SampleLog() { return g_Log.c_str(); }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    DWORD n = GetModuleFileNameW(instance, g_LogPath, MAX_PATH);
    wchar_t* dot = (n > 0 && n < MAX_PATH - 4) ? wcsrchr(g_LogPath, L'.') : nullptr;
    if (dot && !wcschr(dot, L'\\'))
      wcscpy(dot, L".log");
    else
      g_LogPath[0] = 0;
  }
  return TRUE;
}
