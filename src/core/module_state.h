// State that exists once per process, shared by every loader's instance.
#pragma once

#include <windows.h>

#include "core/pointer_map.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

extern HMODULE g_hModule;                  // Kestrix itself; set once started
extern PointerMap* g_Far3DialogByWrapper;  // DialogWrapper -> host dialog
extern PointerMap* g_WrapperByFar3Dialog;  // host dialog -> DialogWrapper
extern SysIdMap* g_PluginsBySysId;         // Far 2 SysID -> instance
extern wchar_t* g_AnalyseStopName;         // kept between analysis calls

void ModuleStartup(HMODULE module);
void ModuleShutdown();

}  // namespace kestrix
