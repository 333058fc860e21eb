// The simulated host's directory lists: GetDirList walks a real folder tree
// (names relative to the folder asked for); GetPluginDirList answers the
// items a test scripted for the plugin panel. Every list handed out is
// remembered until FreeDirList or FreePluginDirList gives it back with the
// same address; anything else handed back is counted as a stray free.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"
#include "file_panels.h"

namespace simhost {

struct ScriptedPluginItem {
  PanelEntry entry;
  unsigned long long flags = 0;
  void* userData = nullptr;
  const wchar_t* description = nullptr;
};

intptr_t HostDirList(const wchar_t* Dir, far3::PluginPanelItem** pPanelItem, size_t* pItemsNumber);
intptr_t HostPluginDirList(const wchar_t* Dir, far3::PluginPanelItem** pPanelItem,
                           size_t* pItemsNumber);
void HostFreeList(far3::PluginPanelItem* PanelItem, size_t nItemsNumber);

// FarRecursiveSearch over a real folder: every entry whose name matches
// one of the masks (',' or ';' between them) reaches the callback with its
// full name; FRS_RECUR goes into folders, FRS_RETUPDIR also reports each
// folder once more after its contents, and a callback answering 0 stops the
// walk.
void HostRecursiveSearch(const wchar_t* InitDir, const wchar_t* Mask, far3::FRSUSERFUNC Func,
                         far3::FRSMODE Flags, void* Param);

// Items GetPluginDirList answers from now on (an empty script refuses).
void ScriptPluginDirList(const std::vector<ScriptedPluginItem>& items);
size_t LiveHostLists();
size_t StrayListFrees();      // frees of an address the host never handed out
size_t MiscountedListFrees(); // frees with a count other than the one handed out
void ResetHostLists();

}  // namespace simhost
