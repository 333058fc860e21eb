// Sample Far 2 plugin that talks to the user: its plugins-menu items are
// named with psi.GetMsg (the host's language table), and opening one asks a
// question with psi.Message, then repeats the answer it got in a second
// message. The button is also kept for a test to read (UiLastButton); the
// psi table it received is exported too (UiStartupInfo) so a test can call
// every member the way a plugin does.
#include <windows.h>

#include <string>

#include "api/far2.h"

namespace {

// Language table: what the host answers GetMsg with.
enum MessageId {
  MMenuGreet = 0,
  MMenuAsk = 1,
  MTitle = 2,
  MQuestion = 3,
  MYes = 4,
  MNo = 5,
};

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
const wchar_t* g_MenuStrings[2];
int g_LastButton = -100;  // no message shown yet
int g_LastItem = -1;
int g_Messages = 0;

const wchar_t* Msg(int id) { return g_Psi.GetMsg(g_Psi.ModuleNumber, id); }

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
  if (!info || !g_Started) return;
  // Asked every time: the strings belong to the host's table.
  g_MenuStrings[0] = Msg(MMenuGreet);
  g_MenuStrings[1] = Msg(MMenuAsk);
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 2;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  g_LastItem = static_cast<int>(item);
  const wchar_t* items[] = {Msg(MTitle), Msg(MQuestion), Msg(MYes), Msg(MNo)};
  g_LastButton = g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_WARNING | far2::FMSG_LEFTALIGN,
                               L"Question", items, 4, 2);
  ++g_Messages;
  // Tell the user what came back, so the choice shows on the host's side.
  std::wstring answer = L"Your answer: ";
  answer += g_LastButton == 0 ? Msg(MYes) : g_LastButton == 1 ? Msg(MNo) : L"(none)";
  const wchar_t* reply[] = {Msg(MTitle), answer.c_str()};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_MB_OK, nullptr, reply, 2, 0);
  // Nothing to show on a panel.
  return INVALID_HANDLE_VALUE;
}

int WINAPI UiLastButton() { return g_LastButton; }
int WINAPI UiLastItem() { return g_LastItem; }
int WINAPI UiMessageCount() { return g_Messages; }
const far2::PluginStartupInfo* WINAPI UiStartupInfo() { return g_Started ? &g_Psi : nullptr; }

}  // extern "C"
