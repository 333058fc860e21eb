/*
 * Sets up and tears down the process-wide maps and the private heap they live on. ModuleStartup
 * keeps maps that already exist; ModuleShutdown nulls each pointer, so a later start makes new
 * ones.
 */
#include "core/module_state.h"

#include "core/host_hook.h"
#include "core/trace.h"
#include "core/wrapper_heap.h"

namespace kestrix {

HMODULE g_hModule = nullptr;
PointerMap* g_Far3DialogByWrapper = nullptr;
PointerMap* g_WrapperByFar3Dialog = nullptr;
SysIdMap* g_PluginsBySysId = nullptr;
wchar_t* g_AnalyseStopName = nullptr;

void ModuleStartup(HMODULE module) {
  g_hModule = module;
  // Must come first: the maps below are allocated from this heap.
  CreateWrapperHeap();
  if (!g_Far3DialogByWrapper) g_Far3DialogByWrapper = WrapperNew<PointerMap>();
  if (!g_WrapperByFar3Dialog) g_WrapperByFar3Dialog = WrapperNew<PointerMap>();
  if (!g_PluginsBySysId) g_PluginsBySysId = WrapperNew<SysIdMap>();
  HookHostGetProcAddress();
}

void ModuleShutdown() {
  if (g_AnalyseStopName) {
    WrapperFree(g_AnalyseStopName);
    g_AnalyseStopName = nullptr;
  }
  WrapperDelete(g_Far3DialogByWrapper);
  g_Far3DialogByWrapper = nullptr;
  WrapperDelete(g_WrapperByFar3Dialog);
  g_WrapperByFar3Dialog = nullptr;
  WrapperDelete(g_PluginsBySysId);
  g_PluginsBySysId = nullptr;
  // Only after everything allocated from the heap has been released.
  DestroyWrapperHeap();
  CloseTraceListeners();
}

}  // namespace kestrix
