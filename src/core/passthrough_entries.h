// Entries passed straight through to the wrapped library or the host.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

UINT_PTR WINAPI UnservedEntry(WrappedPlugin* wpi, UINT_PTR arg);
intptr_t WINAPI PassGetCustomData(WrappedPlugin* wpi, const wchar_t* FilePath,
                                  wchar_t** CustomData);
void WINAPI PassFreeCustomData(WrappedPlugin* wpi, wchar_t* CustomData);
int WINAPI PassGetNumberOfLinks(WrappedPlugin* wpi, const wchar_t* Name);

}  // namespace kestrix
