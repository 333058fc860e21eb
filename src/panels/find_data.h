// Whole item lists between host and wrapped library: the panel's files
// (GetFindDataW / FreeFindDataW) and the found-files list (SetFindListW).
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;
struct OwnedKind;

// The Far 3 item arrays GetFindDataW hands to the host.
extern const OwnedKind kFindDataArrays;

intptr_t WINAPI GetFindDataW(WrappedPlugin* wpi, far3::GetFindDataInfo* info);
void WINAPI FreeFindDataW(WrappedPlugin* wpi, const far3::FreeFindDataInfo* info);
intptr_t WINAPI SetFindListW(WrappedPlugin* wpi, const far3::SetFindListInfo* info);
void WINAPI FreeVirtualFindDataW(WrappedPlugin* wpi, const far3::FreeFindDataInfo* info);

}  // namespace kestrix
