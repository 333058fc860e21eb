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

// The module's side of a list the host handed out: a Far 2 array it owns,
// remembered against the host list. A list that cannot be handed on (no
// place to put it, a count beyond what the module can hold, no memory) goes
// straight back to the host and reads as refused.
template <typename Far2Item, typename Fill, typename GiveBack>
int HandOnList(const OwnedKind& kind, PointerMap& map, intptr_t result, far3::PluginPanelItem* items,
               size_t count, Far2Item** pPanelItem, int* pItemsNumber, Fill fill, GiveBack giveBack) {
  WriteCount(pItemsNumber, count);
  if (!result) return 0;
  Far2Item* list = nullptr;
  if (pPanelItem && count <= static_cast<size_t>(INT_MAX) / sizeof(Far2Item))
    list = static_cast<Far2Item*>(HandOutCalloc(kind, count, sizeof(Far2Item)));
  if (!list || !Remember(map, list, items, count)) {
    if (list) FreeHandedOut(kind, list);
    giveBack(items, count);
    WriteCount(pItemsNumber, 0);
    return 0;
  }
  // Zero-filled first, so nothing but the converted fields (no user data)
  // reaches the module.
  for (size_t i = 0; i < count; ++i) fill(items[i], list[i]);
  *pPanelItem = list;
  return static_cast<int>(result);
}

// Only an array handed out and not yet freed is taken back; the host gets
// its list back with the count it handed out, whatever count the module gives.
template <typename GiveBack>
void TakeBackList(const OwnedKind& kind, PointerMap& map, void* array, GiveBack giveBack) {
  if (!TakeBackBlock(kind, array)) return;
  HostList list = Forget(map, array);
  if (list.items) giveBack(list.items, list.count);
  WrapperFree(array);
}

}  // namespace

int WINAPI GetDirList(WrappedPlugin* wpi, const wchar_t* Dir, far2::FAR_FIND_DATA** pPanelItem,
                      int* pItemsNumber) {
  TraceScope scope(L"psi2.GetDirList", wpi->ms_PluginFile);
  if (!wpi->psi3.GetDirList || !wpi->psi3.FreeDirList) return 0;
  far3::PluginPanelItem* items = nullptr;
  size_t count = CountBehind(pItemsNumber);
  intptr_t result = wpi->psi3.GetDirList(Dir, &items, &count);
  return HandOnList(
      kDirLists, wpi->m_DirListMap, result, items, count, pPanelItem, pItemsNumber,
      [](const far3::PluginPanelItem& from, far2::FAR_FIND_DATA& to) {
        far2::PluginPanelItem item;
        memset(&item, 0, sizeof(item));
        Far3PanelItemToFar2(&from, &item);
        to = item.FindData;
      },
      [wpi](far3::PluginPanelItem* list, size_t n) { wpi->psi3.FreeDirList(list, n); });
}

void WINAPI FreeDirList(WrappedPlugin* wpi, far2::FAR_FIND_DATA* PanelItem, int ItemsNumber) {
  TraceScope scope(L"psi2.FreeDirList", wpi->ms_PluginFile);
  TakeBackList(kDirLists, wpi->m_DirListMap, PanelItem, [wpi](far3::PluginPanelItem* list, size_t n) {
    if (wpi->psi3.FreeDirList) wpi->psi3.FreeDirList(list, n);
  });
}

int WINAPI GetPluginDirList(WrappedPlugin* wpi, INT_PTR PluginNumber, HANDLE hPlugin,
                            const wchar_t* Dir, far2::PluginPanelItem** pPanelItem,
                            int* pItemsNumber) {
  TraceScope scope(L"psi2.GetPluginDirList", wpi->ms_PluginFile);
  if (!wpi->psi3.GetPluginDirList || !wpi->psi3.FreePluginDirList) return 0;
  far3::PluginPanelItem* items = nullptr;
  size_t count = CountBehind(pItemsNumber);
  intptr_t result = wpi->psi3.GetPluginDirList(&wpi->m_PluginGuid, hPlugin, Dir, &items, &count);
  return HandOnList(
      kPluginDirLists, wpi->m_PluginDirListMap, result, items, count, pPanelItem, pItemsNumber,
      [](const far3::PluginPanelItem& from, far2::PluginPanelItem& to) { Far3PanelItemToFar2(&from, &to); },
      [wpi](far3::PluginPanelItem* list, size_t n) { wpi->psi3.FreePluginDirList(kAnyPanel, list, n); });
}

void WINAPI FreePluginDirList(WrappedPlugin* wpi, far2::PluginPanelItem* PanelItem,
                              int ItemsNumber) {
  TraceScope scope(L"psi2.FreePluginDirList", wpi->ms_PluginFile);
  TakeBackList(kPluginDirLists, wpi->m_PluginDirListMap, PanelItem,
               [wpi](far3::PluginPanelItem* list, size_t n) {
                 if (wpi->psi3.FreePluginDirList) wpi->psi3.FreePluginDirList(kAnyPanel, list, n);
               });
}

}  // namespace kestrix
