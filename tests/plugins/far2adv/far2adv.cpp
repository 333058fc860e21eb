// Sample Far 2 plugin that asks the host about itself through AdvControl:
// menu item 0 reports the Far version, the windows, some settings and the
// word delimiters in a message; item 1 posts a key sequence; item 2 runs a
// macro that calls the case-conversion plugin by its Far 2 SysID
// (CALLPLUGIN), and checks a broken macro to show the error it gets back.
#include <windows.h>

#include <cstdio>
#include <string>

#include "api/far2.h"

namespace {

// Drives the host through one function pointer table: SetStartupInfoW copies it into g_Psi, and
// Adv then passes each AdvControl request through that copy. OpenPluginW picks an action by menu
// item, and each action replaces g_Report with its own findings, so the text describes only the
// latest action. AdvReport exposes that text to a caller outside the host. No action opens a
// panel, which is why OpenPluginW returns INVALID_HANDLE_VALUE on every path.
far2::PluginStartupInfo g_Psi;
bool g_Started = false;
std::wstring g_Report;
const wchar_t* const kMenu[] = {L"Report what Far says", L"Post keys", L"Call the case plugin"};
const DWORD kEditCaseSysId = 0x45435331;

INT_PTR Adv(int command, void* param = nullptr) { return g_Psi.AdvControl(g_Psi.ModuleNumber, command, param); }

// Only the low 32 bits are shown: -1 becomes 0xFFFFFFFF, ten characters, which fits the buffer
// with its terminator.
std::wstring Hex(INT_PTR value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%X", (unsigned)value);
  return text;
}

void Report() {
  DWORD version = 0;
  Adv(far2::ACTL_GETFARVERSION, &version);
  // The low word holds major and minor, the high word the build: 0x07080200 gives "version 2.0
  // build 1800".
  g_Report = L"version " + std::to_wstring(HIBYTE(LOWORD(version))) + L"." + std::to_wstring(LOBYTE(LOWORD(version))) +
             L" build " + std::to_wstring(HIWORD(version));
  int windows = (int)Adv(far2::ACTL_GETWINDOWCOUNT);
  g_Report += L"; windows " + std::to_wstring(windows);
  for (int i = 0; i < windows; ++i) {
    wchar_t type[32] = L"", name[MAX_PATH] = L"";
    // Both buffers travel with their capacities in characters, and start empty so that text the
    // host leaves unset adds nothing.
    far2::WindowInfo wi = {i, 0, 0, 0, type, 32, name, MAX_PATH};
    if (Adv(far2::ACTL_GETWINDOWINFO, &wi))
      g_Report += std::wstring(L", ") + type + (wi.Current ? L"*" : L"") + L" " + name;
  }
  g_Report += L"; system " + Hex(Adv(far2::ACTL_GETSYSTEMSETTINGS));
  g_Report += L"; panels " + Hex(Adv(far2::ACTL_GETPANELSETTINGS));
  g_Report += L"; confirmations " + Hex(Adv(far2::ACTL_GETCONFIRMATIONS));
  wchar_t div[260];
  Adv(far2::ACTL_GETSYSWORDDIV, div);
  g_Report += std::wstring(L"; word delimiters ") + div;
  // The second line points into g_Report, so the string must stay unchanged until Message returns.
  const wchar_t* lines[] = {L"far2adv", g_Report.c_str()};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_MB_OK, nullptr, lines, 2, 0);
}

void PostKeys() {
  DWORD keys[] = {far2::KEY_CTRL | 'A', far2::KEY_ENTER, 'x', far2::KEY_F10};
  // The 4 must match the length of keys, since the host sees only a pointer.
  far2::KeySequence sequence = {far2::KSFLAGS_DISABLEOUTPUT, 4, keys};
  g_Report = L"posted: " + std::to_wstring(Adv(far2::ACTL_POSTKEYSEQUENCE, &sequence));
}

void CallCasePlugin() {
  wchar_t text[80];
  swprintf(text, 80, L"callplugin(0x%X, 0)", kEditCaseSysId);
  far2::ActlKeyMacro macro;
  ZeroMemory(&macro, sizeof(macro));
  macro.Command = far2::MCMD_POSTMACROSTRING;
  macro.Param.PlainText.SequenceText = text;
  g_Report = L"macro: " + std::to_wstring(Adv(far2::ACTL_KEYMACRO, &macro));
  // Cleared before each command so that no field of the previous one is carried over.
  ZeroMemory(&macro, sizeof(macro));
  macro.Command = far2::MCMD_CHECKMACRO;
  macro.Param.PlainText.SequenceText = L"Keys('Enter'";
  INT_PTR ok = Adv(far2::ACTL_KEYMACRO, &macro);
  // The parse result is read before macro is cleared again, and a null ErrSrc is replaced because
  // appending a null pointer to a wstring is undefined.
  g_Report += L"; check: " + std::to_wstring(ok) + L" error " + std::to_wstring((int)macro.Param.MacroResult.ErrCode) +
              L" at " + std::to_wstring(macro.Param.MacroResult.ErrPos.X) + L" in " +
              (macro.Param.MacroResult.ErrSrc ? macro.Param.MacroResult.ErrSrc : L"(null)");
  ZeroMemory(&macro, sizeof(macro));
  macro.Command = far2::MCMD_GETAREA;
  g_Report += L"; area " + std::to_wstring(Adv(far2::ACTL_KEYMACRO, &macro));
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->StructSize = sizeof(*info);
  info->Flags = far2::PF_EDITOR;
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 3;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  // Without the startup table AdvControl would be a null pointer, so nothing runs before
  // SetStartupInfoW.
  if (!g_Started) return INVALID_HANDLE_VALUE;
  if (item == 0) Report();
  if (item == 1) PostKeys();
  if (item == 2) CallCasePlugin();
  return INVALID_HANDLE_VALUE;
}

// The pointer holds only until the next action changes g_Report.
const wchar_t* WINAPI AdvReport() { return g_Report.c_str(); }

}  // extern "C"
