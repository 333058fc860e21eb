// A Far 2 panel plugin for the panel benchmark: its panel lists a large,
// prebuilt list of files (100,000 unless BenchItems sets another count), so
// that listing costs the plugin nothing and what is measured is the way
// through loader and Kestrix. BenchItems also hands the list to the
// benchmark for its baseline.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/far2.h"

namespace {

const wchar_t* const kMenu[] = {L"Benchmark panel"};
std::vector<far2::PluginPanelItem> g_Items;
std::vector<std::wstring> g_Names;
const wchar_t* const kColumns[] = {L"c0", L"c1"};

void Build(int count) {
  g_Names.resize((size_t)count);
  g_Items.assign((size_t)count, far2::PluginPanelItem());
  for (int i = 0; i < count; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"file%06d.dat", i);
    g_Names[(size_t)i] = name;
  }
  for (int i = 0; i < count; ++i) {
    far2::PluginPanelItem& it = g_Items[(size_t)i];
    memset(&it, 0, sizeof(it));
    it.FindData.dwFileAttributes = (i % 10 == 0) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    it.FindData.ftCreationTime = {(DWORD)i, 0x01D00000u};
    it.FindData.ftLastAccessTime = {(DWORD)i + 1, 0x01D00000u};
    it.FindData.ftLastWriteTime = {(DWORD)i + 2, 0x01D00000u};
    it.FindData.nFileSize = 1000ULL * (unsigned)i;
    it.FindData.nPackSize = 500ULL * (unsigned)i;
    it.FindData.lpwszFileName = g_Names[(size_t)i].c_str();
    it.Description = L"benchmark item";
    it.Owner = L"bench";
    it.CustomColumnData = kColumns;
    it.CustomColumnNumber = 2;
    it.Flags = (i % 7 == 0) ? (DWORD)far2::PPIF_SELECTED : 0u;
    it.NumberOfLinks = 1;
    it.CRC32 = (DWORD)i * 2654435761u;
  }
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo*) {
  if (g_Items.empty()) Build(100000);
}
int WINAPI GetMinFarVersionW() { return 0x07080200; }
void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}
HANDLE WINAPI OpenPluginW(int, INT_PTR) { return reinterpret_cast<HANDLE>(0xBE7C); }
void WINAPI ClosePluginW(HANDLE) {}
void WINAPI GetOpenPluginInfoW(HANDLE, far2::OpenPluginInfo* info) {
  info->Flags = far2::OPIF_ADDDOTS;
  info->PanelTitle = L"bench";
}
int WINAPI GetFindDataW(HANDLE, far2::PluginPanelItem** items, int* count, int) {
  *items = g_Items.data();
  *count = (int)g_Items.size();
  return TRUE;
}
void WINAPI FreeFindDataW(HANDLE, far2::PluginPanelItem*, int) {}
void WINAPI ExitFARW() {}

// The list the panel shows, for the benchmark's baseline; count > 0 rebuilds it.
const far2::PluginPanelItem* WINAPI BenchItems(int* count) {
  if (*count > 0) Build(*count);
  *count = (int)g_Items.size();
  return g_Items.data();
}

}  // extern "C"
