#include "panels/dir_lists.h"

#include <climits>
#include <cstring>

#include "core/owned_blocks.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/panel_items.h"

namespace kestrix {

namespace {

const OwnedKind kDirLists = {L"directory list"};
const OwnedKind kPluginDirLists = {L"plugin directory list"};

// What a Far 2 array stands for on the host's side.
struct HostList {
  far3::PluginPanelItem* items;
  size_t count;
};

const HANDLE kAnyPanel = reinterpret_cast<HANDLE>(-1);

// The module's count pointer may be null; the host always gets one.
size_t CountBehind(const int* pItemsNumber) {
  return pItemsNumber && *pItemsNumber > 0 ? static_cast<size_t>(*pItemsNumber) : 0;
}

void WriteCount(int* pItemsNumber, size_t count) {
  if (pItemsNumber) *pItemsNumber = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// Registers the Far 2 array against the host list; false (nothing kept)
// when the record cannot be made.
bool Remember(PointerMap& map, const void* array, far3::PluginPanelItem* items, size_t count) {
  HostList* list = static_cast<HostList*>(WrapperAlloc(sizeof(HostList)));
  if (!list) return false;
  list->items = items;
  list->count = count;
  map[array] = list;
  return true;
}

// The host list recorded for the array, removed from the map; a zero list
// when none is.
HostList Forget(PointerMap& map, const void* array) {
  HostList result = {nullptr, 0};
  PointerMap::iterator it = map.find(array);
  if (it == map.end()) return result;
  HostList* list = static_cast<HostList*>(it->second);
  map.erase(it);
  if (list) {
    result = *list;
    WrapperFree(list);
  }
  return result;
}

}  // namespace

int WINAPI GetDirList(WrappedPlugin* wpi, const wchar_t* Dir, far2::FAR_FIND_DATA** pPanelItem,
                      int* pItemsNumber) {
  TraceScope scope(L"psi2.GetDirList", wpi->ms_PluginFile);
  if (!wpi->psi3.GetDirList || !wpi->psi3.FreeDirList) return 0;
  far3::PluginPanelItem* items = nullptr;
  size_t count = CountBehind(pItemsNumber);
  intptr_t result = wpi->psi3.GetDirList(Dir, &items, &count);
  WriteCount(pItemsNumber, count);
  if (!result) return 0;
  // A list that cannot be converted (no place to put it, a count beyond
  // what the module can hold) goes straight back to the host.
  far2::FAR_FIND_DATA* list = nullptr;
  if (pPanelItem && count <= static_cast<size_t>(INT_MAX) / sizeof(far2::FAR_FIND_DATA))
    list = static_cast<far2::FAR_FIND_DATA*>(
        HandOutCalloc(kDirLists, count, sizeof(far2::FAR_FIND_DATA)));
  if (!list || !Remember(wpi->m_DirListMap, list, items, count)) {
    if (list) FreeHandedOut(kDirLists, list);
    wpi->psi3.FreeDirList(items, count);
    WriteCount(pItemsNumber, 0);
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    far2::PluginPanelItem item;
    memset(&item, 0, sizeof(item));
    Far3PanelItemToFar2(&items[i], &item);
    list[i] = item.FindData;
  }
  *pPanelItem = list;
  return static_cast<int>(result);
}

void WINAPI FreeDirList(WrappedPlugin* wpi, far2::FAR_FIND_DATA* PanelItem, int ItemsNumber) {
  TraceScope scope(L"psi2.FreeDirList", wpi->ms_PluginFile);
  if (!TakeBackBlock(kDirLists, PanelItem)) return;
  HostList list = Forget(wpi->m_DirListMap, PanelItem);
  // The host frees as many items as it handed out, whatever count comes back.
  if (list.items && wpi->psi3.FreeDirList) wpi->psi3.FreeDirList(list.items, list.count);
  WrapperFree(PanelItem);
}

int WINAPI GetPluginDirList(WrappedPlugin* wpi, INT_PTR PluginNumber, HANDLE hPlugin,
                            const wchar_t* Dir, far2::PluginPanelItem** pPanelItem,
                            int* pItemsNumber) {
  TraceScope scope(L"psi2.GetPluginDirList", wpi->ms_PluginFile);
  if (!wpi->psi3.GetPluginDirList || !wpi->psi3.FreePluginDirList) return 0;
  far3::PluginPanelItem* items = nullptr;
  size_t count = CountBehind(pItemsNumber);
  intptr_t result = wpi->psi3.GetPluginDirList(&wpi->m_PluginGuid, hPlugin, Dir, &items, &count);
  WriteCount(pItemsNumber, count);
  if (!result) return 0;
  far2::PluginPanelItem* list = nullptr;
  if (pPanelItem && count <= static_cast<size_t>(INT_MAX) / sizeof(far2::PluginPanelItem))
    list = static_cast<far2::PluginPanelItem*>(
        HandOutCalloc(kPluginDirLists, count, sizeof(far2::PluginPanelItem)));
  if (!list || !Remember(wpi->m_PluginDirListMap, list, items, count)) {
    if (list) FreeHandedOut(kPluginDirLists, list);
    wpi->psi3.FreePluginDirList(kAnyPanel, items, count);
    WriteCount(pItemsNumber, 0);
    return 0;
  }
  // Zero-filled first, so user data never crosses.
  for (size_t i = 0; i < count; ++i) Far3PanelItemToFar2(&items[i], &list[i]);
  *pPanelItem = list;
  return static_cast<int>(result);
}

void WINAPI FreePluginDirList(WrappedPlugin* wpi, far2::PluginPanelItem* PanelItem,
                              int ItemsNumber) {
  TraceScope scope(L"psi2.FreePluginDirList", wpi->ms_PluginFile);
  if (!TakeBackBlock(kPluginDirLists, PanelItem)) return;
  HostList list = Forget(wpi->m_PluginDirListMap, PanelItem);
  if (list.items && wpi->psi3.FreePluginDirList)
    wpi->psi3.FreePluginDirList(kAnyPanel, list.items, list.count);
  WrapperFree(PanelItem);
}

}  // namespace kestrix
