// A careless Far 2 panel plugin: its panel description has counts that do
// not match its arrays (three info lines and no array, a negative number of
// description files, twelve panel modes), a key bar with no titles, null
// strings and a record size it overwrites; its listing succeeds with a
// negative count and an array it expects back, and after "SetDirectoryW fail"
// every listing fails. It records in far2badpanel.log what came back to it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../sample_log.h"
#include "api/far2.h"

namespace {

const wchar_t* const kMenu[] = {L"Careless panel"};
far2::PanelMode g_Modes[12];
far2::KeyBarTitles g_KeyBar;
bool g_Failing;
int g_Outstanding;

using sample::Log;

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo*) {}
int WINAPI GetMinFarVersionW() { return 0x07080200; }
void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}
HANDLE WINAPI OpenPluginW(int, INT_PTR) { return reinterpret_cast<HANDLE>(0xBAD); }
void WINAPI ClosePluginW(HANDLE) { Log(L"ClosePluginW"); }

void WINAPI GetOpenPluginInfoW(HANDLE, far2::OpenPluginInfo* info) {
  for (int i = 0; i < 12; ++i) {
    g_Modes[i].ColumnTypes = L"N";
    g_Modes[i].ColumnWidths = L"0";
    g_Modes[i].FullScreen = i == 11;
  }
  info->StructSize = 0;
  info->Flags = 0xFFFF0000u;  // only bits Far 3 does not share, and the checksum
  info->PanelTitle = nullptr;
  info->CurDir = nullptr;
  info->InfoLines = nullptr;
  info->InfoLinesNumber = 3;
  info->DescrFiles = nullptr;
  info->DescrFilesNumber = -1;
  info->PanelModesArray = g_Modes;
  info->PanelModesNumber = 12;
  info->StartPanelMode = 0;
  info->StartSortMode = 99;
  info->KeyBar = &g_KeyBar;
}

int WINAPI GetFindDataW(HANDLE, far2::PluginPanelItem** items, int* count, int) {
  if (g_Failing) {
    Log(L"GetFindDataW fails");
    return FALSE;
  }
  *items = new far2::PluginPanelItem[2]();
  *count = -3;
  ++g_Outstanding;
  Log(L"GetFindDataW -3");
  return TRUE;
}

void WINAPI FreeFindDataW(HANDLE, far2::PluginPanelItem* items, int count) {
  --g_Outstanding;
  Log(L"FreeFindDataW " + std::to_wstring(count) + L" outstanding " + std::to_wstring(g_Outstanding));
  delete[] items;
}

int WINAPI SetDirectoryW(HANDLE, const wchar_t* dir, int) {
  if (dir && std::wstring(dir) == L"fail") g_Failing = true;
  return TRUE;
}

void WINAPI ExitFARW() { Log(L"ExitFARW outstanding " + std::to_wstring(g_Outstanding)); }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) sample::Self() = instance;
  return TRUE;
}
