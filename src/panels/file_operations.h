// The panel's file operations and navigation: close, compare, delete, get,
// put, make folder, process host file, change folder.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

void WINAPI ClosePanelW(WrappedPlugin* wpi, const far3::ClosePanelInfo* info);
intptr_t WINAPI CompareW(WrappedPlugin* wpi, const far3::CompareInfo* info);
intptr_t WINAPI DeleteFilesW(WrappedPlugin* wpi, const far3::DeleteFilesInfo* info);
intptr_t WINAPI GetFilesW(WrappedPlugin* wpi, far3::GetFilesInfo* info);
intptr_t WINAPI PutFilesW(WrappedPlugin* wpi, const far3::PutFilesInfo* info);
intptr_t WINAPI MakeDirectoryW(WrappedPlugin* wpi, far3::MakeDirectoryInfo* info);
intptr_t WINAPI ProcessHostFileW(WrappedPlugin* wpi, const far3::ProcessHostFileInfo* info);
intptr_t WINAPI SetDirectoryW(WrappedPlugin* wpi, const far3::SetDirectoryInfo* info);

}  // namespace kestrix
