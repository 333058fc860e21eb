// Sample Far 2 plugin that a test can make misbehave: before the host asks
// for its plugin information, BadSetMenuCounts sets menu counts that it
// reports without string arrays. The psi table it received is exported
// (BadStartupInfo), so a test can call the services with bad arguments
// exactly as a plugin does: arrays shorter than their counts, pointers
// Kestrix never handed out.
#include <windows.h>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
int g_PluginMenu = 0, g_DiskMenu = 0, g_ConfigMenu = 0;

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
  // Counts, but no strings to go with them.
  info->PluginMenuStrings = nullptr;
  info->PluginMenuStringsNumber = g_PluginMenu;
  info->DiskMenuStrings = nullptr;
  info->DiskMenuStringsNumber = g_DiskMenu;
  info->PluginConfigStrings = nullptr;
  info->PluginConfigStringsNumber = g_ConfigMenu;
}

HANDLE WINAPI OpenPluginW(int, INT_PTR) { return INVALID_HANDLE_VALUE; }

void WINAPI BadSetMenuCounts(int plugin, int disk, int config) {
  g_PluginMenu = plugin;
  g_DiskMenu = disk;
  g_ConfigMenu = config;
}

const far2::PluginStartupInfo* WINAPI BadStartupInfo() { return g_Started ? &g_Psi : nullptr; }

}  // extern "C"
