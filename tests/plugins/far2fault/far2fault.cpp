// Sample Far 2 plugin whose second plugins-menu item faults: opening it
// raises a structured exception, as a broken plugin does, for tests of a
// host that catches it. The first item opens no panel.
#include <windows.h>

#include "api/far2.h"

namespace {

const wchar_t* const kPluginMenu[] = {L"Fault sample: fine", L"Fault sample: faults"};

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) { (void)info; }

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->StructSize = sizeof(*info);
  info->PluginMenuStrings = kPluginMenu;
  info->PluginMenuStringsNumber = 2;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (openFrom == far2::OPEN_PLUGINSMENU && item == 1)
    RaiseException(0xE0F2F001, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return INVALID_HANDLE_VALUE;
}

}  // extern "C"
