// The simulated host's service tables: a Far 3 PluginStartupInfo and
// FarStandardFunctions (build 3000 layout) whose every member is a real
// function that records its call with the current host and answers it:
// from the host's script (Message, Menu, InputBox), its language tables
// (GetMsg), its settings (MacroControl area query), for real (ConvertPath,
// key names, PointToName, ProcessName, GetNumberOfLinks, the string
// helpers), or with 0.
#pragma once

#include "api/far3.h"

namespace simhost {

void FillStandardFunctions(far3::FarStandardFunctions* fsf);

// Fills the record for one plugin; `fsf` must outlive the plugin.
void FillStartupInfo(far3::PluginStartupInfo* psi, const wchar_t* moduleName,
                     far3::FarStandardFunctions* fsf);

// Plain mask match as the host's ProcessName does it: '*' and '?',
// case-insensitive, "*.*" also matching names without a dot.
bool MaskMatches(const wchar_t* mask, const wchar_t* name);

}  // namespace simhost
