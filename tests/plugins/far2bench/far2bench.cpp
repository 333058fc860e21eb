// Sample Far 2 plugin for the benchmarks: the exports of a small menu
// plugin that do nothing but answer, so that what is measured around them
// is the cost of reaching them.
#include <windows.h>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;

const wchar_t* const kPluginMenu[] = {L"Bench sample: first", L"Bench sample: second"};
const wchar_t* const kDiskMenu[] = {L"Bench sample disk"};
const wchar_t* const kConfigMenu[] = {L"Bench sample settings"};

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->StructSize = sizeof(*info);
  info->Flags = 0;
  info->DiskMenuStrings = kDiskMenu;
  info->DiskMenuStringsNumber = 1;
  info->PluginMenuStrings = kPluginMenu;
  info->PluginMenuStringsNumber = 2;
  info->PluginConfigStrings = kConfigMenu;
  info->PluginConfigStringsNumber = 1;
  info->CommandPrefix = nullptr;
}

// Does its work without a panel: answers "no panel".
HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  (void)openFrom;
  (void)item;
  return INVALID_HANDLE_VALUE;
}

void WINAPI ExitFARW() {}

}  // extern "C"
