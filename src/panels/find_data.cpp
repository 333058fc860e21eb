#include "panels/find_data.h"

#include "core/guarded_read.h"
#include "core/owned_blocks.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/far2_panel_exports.h"
#include "panels/op_mode.h"
#include "panels/panel_items.h"

namespace kestrix {

const OwnedKind kFindDataArrays = {L"find data"};

namespace {

void CallFar2FreeFindData(WrappedPlugin* wpi, HANDLE hPanel, far2::PluginPanelItem* items,
                          int count) {
  if (wpi->m_Far2Exports.FreeFindDataW)
    reinterpret_cast<far2fn::FreeFindData>(wpi->m_Far2Exports.FreeFindDataW)(hPanel, items, count);
}

}  // namespace

intptr_t WINAPI GetFindDataW(WrappedPlugin* wpi, far3::GetFindDataInfo* info) {
  TraceScope scope(L"GetFindDataW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.GetFindDataW || !info) return 0;

  far2::PluginPanelItem* items2 = nullptr;
  int count = 0;
  int result = reinterpret_cast<far2fn::GetFindData>(wpi->m_Far2Exports.GetFindDataW)(
      info->hPanel, &items2, &count, Far3OpModeToFar2(info->OpMode));
  if (!result) return 0;

  if (count > 0 && items2) {
    far3::PluginPanelItem* items3 = Far2PanelItemsToFar3(items2, count);
    if (!items3) {
      // The host cannot be given the list (it cannot be read for that
      // count); the library gets its own back at once and the host is told
      // the listing failed.
      TraceUnreadable(wpi->ms_PluginFile, L"GetFindDataW: items");
      CallFar2FreeFindData(wpi, info->hPanel, items2, count);
      return 0;
    }
    wpi->m_FindDataMap[items3] = items2;
    HandOutBlock(kFindDataArrays, items3);
    info->PanelItem = items3;
    info->ItemsNumber = (size_t)count;
  } else if (items2) {
    // Nothing to show, but the library handed out an array: the host will
    // never return it, so it goes back now.
    CallFar2FreeFindData(wpi, info->hPanel, items2, count);
  }
  return result;
}

void WINAPI FreeFindDataW(WrappedPlugin* wpi, const far3::FreeFindDataInfo* info) {
  TraceScope scope(L"FreeFindDataW", wpi->ms_PluginFile);
  if (!info || !info->PanelItem) return;
  // Only arrays handed out by this instance are released; anything else (a
  // second free, a foreign pointer) is not ours to touch.
  PointerMap::iterator it = wpi->m_FindDataMap.find(info->PanelItem);
  if (it == wpi->m_FindDataMap.end() || !TakeBackBlock(kFindDataArrays, info->PanelItem)) return;
  far2::PluginPanelItem* items2 = static_cast<far2::PluginPanelItem*>(it->second);
  wpi->m_FindDataMap.erase(it);
  CallFar2FreeFindData(wpi, info->hPanel, items2, (int)info->ItemsNumber);
  WrapperFree(info->PanelItem);
}

intptr_t WINAPI SetFindListW(WrappedPlugin* wpi, const far3::SetFindListInfo* info) {
  wchar_t text[64];
  FormatText(text, 64, L"SetFindListW(count=%u)", info ? (unsigned)info->ItemsNumber : 0u);
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.SetFindListW || !info) return 0;
  far2::PluginPanelItem* items2 = Far3PanelItemsToFar2(info->PanelItem, info->ItemsNumber);
  if (!items2) return 0;
  int result = reinterpret_cast<far2fn::SetFindList>(wpi->m_Far2Exports.SetFindListW)(
      info->hPanel, items2, (int)info->ItemsNumber);
  WrapperFree(items2);
  return result;
}

void WINAPI FreeVirtualFindDataW(WrappedPlugin* wpi, const far3::FreeFindDataInfo*) {
  // Far 3 never hands out virtual find data for a Far 2 library: nothing to free.
  TraceScope scope(L"FreeVirtualFindDataW", wpi->ms_PluginFile);
}

}  // namespace kestrix
