/*
 * Turns the host's Far 3 panel requests into calls on the wrapped library's Far 2 exports:
 * closing, comparing, deleting, copying out and in, making and changing directories. A missing
 * export or null record ends a request before the library is reached. Otherwise the operation mode
 * and any item list are converted, the export pointer is cast to its Far 2 signature, and its
 * result goes back to the host. Converted lists live only for the duration of the call, so nothing
 * is kept between requests.
 */
#include "panels/file_operations.h"

#include <cstring>

#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/far2_panel_exports.h"
#include "panels/op_mode.h"
#include "panels/panel_info.h"
#include "panels/panel_items.h"

namespace kestrix {

namespace {

// Returned instead of a comparison result when the library cannot be asked; 0 would not do, since
// it reads as "equal".
const intptr_t kCompareByHost = -2;
const DWORD kSavedDirChars = 260;

// A temporary Far 2 copy of the host's item list, freed on scope exit.
struct Far2ItemList {
  // The count is derived from items, so items must stay declared before count: members initialize
  // in declaration order. A null array yields a count of 0 whatever number the host gave.
  Far2ItemList(const far3::PluginPanelItem* source, size_t number)
      : items(Far3PanelItemsToFar2(source, number)), count(items ? (int)number : 0) {}
  ~Far2ItemList() { WrapperFree(items); }
  // Copying is barred because two objects holding the same array would both free it.
  Far2ItemList(const Far2ItemList&) = delete;
  Far2ItemList& operator=(const Far2ItemList&) = delete;
  far2::PluginPanelItem* items;
  int count;
};

}  // namespace

void WINAPI ClosePanelW(WrappedPlugin* wpi, const far3::ClosePanelInfo* info) {
  TraceScope scope(L"ClosePanelW", wpi->ms_PluginFile);
  if (wpi->m_Far2Exports.ClosePluginW && info)
    reinterpret_cast<far2fn::ClosePlugin>(wpi->m_Far2Exports.ClosePluginW)(info->hPanel);
}

intptr_t WINAPI CompareW(WrappedPlugin* wpi, const far3::CompareInfo* info) {
  TraceScope scope(L"CompareW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.CompareW || !info || !info->Item1 || !info->Item2) return kCompareByHost;
  far2::PluginPanelItem item1, item2;
  memset(&item1, 0, sizeof(item1));
  memset(&item2, 0, sizeof(item2));
  Far3PanelItemToFar2(info->Item1, &item1);
  // User data is not part of the plain item conversion, so the two calls after this one add it for
  // the library's comparison.
  Far3PanelItemToFar2(info->Item2, &item2);
  Far3UserDataToFar2(info->Item1, &item1);
  Far3UserDataToFar2(info->Item2, &item2);
  return reinterpret_cast<far2fn::Compare>(wpi->m_Far2Exports.CompareW)(
      info->hPanel, &item1, &item2, (unsigned)Far3SortModeToFar2((int)info->Mode));
}

intptr_t WINAPI DeleteFilesW(WrappedPlugin* wpi, const far3::DeleteFilesInfo* info) {
  TraceScope scope(L"DeleteFilesW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.DeleteFilesW || !info) return 0;
  Far2ItemList list(info->PanelItem, info->ItemsNumber);
  // Without a converted list the library is not called and the host gets 0; ProcessHostFileW
  // differs and calls it anyway.
  if (!list.items) return 0;
  return reinterpret_cast<far2fn::DeleteFiles>(wpi->m_Far2Exports.DeleteFilesW)(
      info->hPanel, list.items, list.count, Far3OpModeToFar2(info->OpMode));
}

intptr_t WINAPI GetFilesW(WrappedPlugin* wpi, far3::GetFilesInfo* info) {
  TraceScope scope(L"GetFilesW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.GetFilesW || !info) return 0;
  Far2ItemList list(info->PanelItem, info->ItemsNumber);
  if (!list.items) return 0;
  // The library may point the destination elsewhere; the host reads it back.
  return reinterpret_cast<far2fn::GetFiles>(wpi->m_Far2Exports.GetFilesW)(
      info->hPanel, list.items, list.count, info->Move, &info->DestPath,
      Far3OpModeToFar2(info->OpMode));
}

intptr_t WINAPI PutFilesW(WrappedPlugin* wpi, const far3::PutFilesInfo* info) {
  TraceScope scope(L"PutFilesW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.PutFilesW || !info) return 0;
  Far2ItemList list(info->PanelItem, info->ItemsNumber);
  if (!list.items) return 0;
  const int opMode = Far3OpModeToFar2(info->OpMode);
  // One export pointer serves both signatures; this setting alone picks the cast, so it must match
  // the argument list the library was built with.
  if (wpi->mn_OldPutFilesParams != 1) {
    return reinterpret_cast<far2fn::PutFiles>(wpi->m_Far2Exports.PutFilesW)(
        info->hPanel, list.items, list.count, info->Move, info->SrcPath, opMode);
  }
  // The earlier signature has no source path: the library finds the files
  // relative to the current directory.
  wchar_t saved[kSavedDirChars];
  // An empty string means "nothing to restore", and both directory switches below depend on it.
  saved[0] = 0;
  if (info->SrcPath) {
    DWORD n = GetCurrentDirectoryW(kSavedDirChars, saved);
    // On success the returned length excludes the terminator, otherwise it is the size needed. A
    // path of 259 characters returns 259 and is kept; one of 260 returns 261 and is dropped.
    if (n == 0 || n >= kSavedDirChars) saved[0] = 0;  // too long to restore: leave it alone
    if (saved[0]) SetCurrentDirectoryW(info->SrcPath);
  }
  // The result is held so that the directory, shared by the whole process, is put back before
  // returning.
  int result = reinterpret_cast<far2fn::PutFilesOld>(wpi->m_Far2Exports.PutFilesW)(
      info->hPanel, list.items, list.count, info->Move, opMode);
  if (saved[0]) SetCurrentDirectoryW(saved);
  return result;
}

intptr_t WINAPI MakeDirectoryW(WrappedPlugin* wpi, far3::MakeDirectoryInfo* info) {
  TraceScope scope(L"MakeDirectoryW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.MakeDirectoryW || !info) return 0;
  // The address of Name is passed, so a name the library substitutes lands in the host's record.
  return reinterpret_cast<far2fn::MakeDirectory>(wpi->m_Far2Exports.MakeDirectoryW)(
      info->hPanel, &info->Name, Far3OpModeToFar2(info->OpMode));
}

intptr_t WINAPI ProcessHostFileW(WrappedPlugin* wpi, const far3::ProcessHostFileInfo* info) {
  TraceScope scope(L"ProcessHostFileW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.ProcessHostFileW || !info) return 0;
  Far2ItemList list(info->PanelItem, info->ItemsNumber);
  // Called with no items too: a null list with a count of 0, never a count
  // the library would read through a null pointer.
  return reinterpret_cast<far2fn::ProcessHostFile>(wpi->m_Far2Exports.ProcessHostFileW)(
      info->hPanel, list.items, list.count, Far3OpModeToFar2(info->OpMode));
}

intptr_t WINAPI SetDirectoryW(WrappedPlugin* wpi, const far3::SetDirectoryInfo* info) {
  TraceScope scope(L"SetDirectoryW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.SetDirectoryW || !info) return 0;
  return reinterpret_cast<far2fn::SetDirectory>(wpi->m_Far2Exports.SetDirectoryW)(
      info->hPanel, info->Dir, Far3OpModeToFar2(info->OpMode));
}

}  // namespace kestrix
