// Sample Far 2 viewer plugin: its menu item opens far2viewer.txt (next to
// the plugin) in the viewer; when the viewer has read the file
// (ProcessViewerEventW VE_READ) it asks VCTL_GETINFO for the file name,
// size and modes, switches to hexadecimal with word wrap (VCTL_SETMODE),
// moves to the middle (VCTL_SETPOSITION), and sets its key bar. It keeps
// the ID of the viewer that closes (VE_CLOSE gives a pointer to it).
#include <windows.h>

#include <string>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
bool g_Started = false;
std::wstring g_SeenName;
__int64 g_SeenSize = -1, g_SeenPos = -1;
int g_SeenWrap = -1, g_SeenWordWrap = -1, g_SeenHex = -1;
int g_OpenResult = -100;
int g_ClosedViewer = -100;
const wchar_t* const kMenu[] = {L"View the sample file"};
wchar_t kSearch[] = L"Search";

std::wstring SampleFile() {
  wchar_t path[MAX_PATH];
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&SampleFile), &self);
  GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring file = path;
  return file.substr(0, file.find_last_of(L'\\') + 1) + L"far2viewer.txt";
}

void Inspect() {
  far2::ViewerInfo vi;
  ZeroMemory(&vi, sizeof(vi));
  vi.StructSize = sizeof(vi);
  if (!g_Psi.ViewerControl(far2::VCTL_GETINFO, &vi)) return;
  g_SeenName = vi.FileName ? vi.FileName : L"(null)";
  g_SeenSize = vi.FileSize;
  far2::ViewerSetMode hex = {far2::VSMT_HEX, {1}, 0, 0};
  g_Psi.ViewerControl(far2::VCTL_SETMODE, &hex);
  far2::ViewerSetMode wrap = {far2::VSMT_WRAP, {0}, 0, 0};
  g_Psi.ViewerControl(far2::VCTL_SETMODE, &wrap);
  far2::ViewerSetMode word = {far2::VSMT_WORDWRAP, {1}, 0, 0};
  g_Psi.ViewerControl(far2::VCTL_SETMODE, &word);
  far2::ViewerSetPosition pos = {far2::VSP_PERCENT, 50, 0};
  g_Psi.ViewerControl(far2::VCTL_SETPOSITION, &pos);
  g_SeenPos = pos.StartPos;
  ZeroMemory(&vi, sizeof(vi));
  vi.StructSize = sizeof(vi);
  if (g_Psi.ViewerControl(far2::VCTL_GETINFO, &vi)) {
    g_SeenWrap = vi.CurMode.Wrap;
    g_SeenWordWrap = vi.CurMode.WordWrap;
    g_SeenHex = vi.CurMode.Hex;
  }
  far2::KeyBarTitles bar;
  ZeroMemory(&bar, sizeof(bar));
  bar.Titles[6] = kSearch;
  g_Psi.ViewerControl(far2::VCTL_SETKEYBAR, &bar);
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->StructSize = sizeof(*info);
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  std::wstring file = SampleFile();
  g_OpenResult = g_Psi.Viewer(file.c_str(), nullptr, 0, 0, -1, -1,
                              far2::VF_NONMODAL | far2::VF_IMMEDIATERETURN | far2::VF_ENABLE_F6, (UINT)-1);
  return INVALID_HANDLE_VALUE;
}

int WINAPI ProcessViewerEventW(int event, void* param) {
  if (event == far2::VE_READ) Inspect();
  if (event == far2::VE_CLOSE && param) g_ClosedViewer = *static_cast<int*>(param);
  return 0;
}

// What the plugin saw, as one line for a test or the demo.
const wchar_t* WINAPI ViewerReport() {
  static std::wstring report;
  report = L"open=" + std::to_wstring(g_OpenResult) + L" name=" + g_SeenName + L" size=" +
           std::to_wstring(g_SeenSize) + L" pos=" + std::to_wstring(g_SeenPos) + L" wrap=" +
           std::to_wstring(g_SeenWrap) + L" wordwrap=" + std::to_wstring(g_SeenWordWrap) + L" hex=" +
           std::to_wstring(g_SeenHex) + L" closed=" + std::to_wstring(g_ClosedViewer);
  return report.c_str();
}

}  // extern "C"
