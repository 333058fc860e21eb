// The host's analysis step over the wrapped library: does it open this
// file? Served by the library's own AnalyseW, or by OpenFilePluginW, which
// tests and opens in one call.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

HANDLE WINAPI AnalyseW(WrappedPlugin* wpi, const far3::AnalyseInfo* info);
void WINAPI CloseAnalyseW(WrappedPlugin* wpi, const far3::CloseAnalyseInfo* info);

// The Far 2 form of the host's analysis record, as the library's AnalyseW
// and OpenPluginW(OPEN_ANALYSE) both receive it: file data only when there
// is some that can be read. False (out untouched) when the data is larger
// than a Far 2 size can say.
bool Far3AnalyseInfoToFar2(const far3::AnalyseInfo* info, far2::AnalyseData* out);

// The menu-closing macro posted after a library answered "dealt with" (-2).
extern const wchar_t kCloseMenuMacro[];

}  // namespace kestrix
