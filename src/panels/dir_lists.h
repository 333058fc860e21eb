// psi2 GetDirList/FreeDirList and GetPluginDirList/FreePluginDirList: the
// host's Far 3 item lists handed to the module as Far 2 arrays that Kestrix
// owns. Each Far 2 array remembers its host list (and the count the host
// gave) until the module frees it; only an array handed out and not yet
// freed is taken back, so a foreign or doubly freed array reaches neither
// the heap nor the host.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

int WINAPI GetDirList(WrappedPlugin* wpi, const wchar_t* Dir, far2::FAR_FIND_DATA** pPanelItem,
                      int* pItemsNumber);
void WINAPI FreeDirList(WrappedPlugin* wpi, far2::FAR_FIND_DATA* PanelItem, int ItemsNumber);
int WINAPI GetPluginDirList(WrappedPlugin* wpi, INT_PTR PluginNumber, HANDLE hPlugin,
                            const wchar_t* Dir, far2::PluginPanelItem** pPanelItem,
                            int* pItemsNumber);
void WINAPI FreePluginDirList(WrappedPlugin* wpi, far2::PluginPanelItem* PanelItem,
                              int ItemsNumber);

}  // namespace kestrix
