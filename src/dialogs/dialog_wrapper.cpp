#include "dialogs/dialog_wrapper.h"

#include <cstdint>
#include <cstring>

#include "core/guarded_read.h"
#include "core/module_state.h"
#include "core/owned_blocks.h"
#include "core/pointer_map.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_items.h"

namespace kestrix {

namespace {

// Every wrapper is a handle handed to the wrapped library until its
// DialogFree; only such handles are ever read as wrappers.
const OwnedKind kDialogHandles = {L"dialog handle"};
size_t g_LiveDialogs = 0;
// Every live wrapper, newest first.
DialogWrapper* g_FirstLiveDialog = nullptr;

// Addresses of the last wrappers freed, so a message to a freed handle is
// answered here instead of reaching the host as if it were one of its
// dialogs. An address leaves the ring when a new wrapper gets it.
const int kFreedRing = 32;
const void* g_FreedDialogs[kFreedRing];
int g_FreedNext = 0;

void ForgetFreed(const void* p) {
  for (int i = 0; i < kFreedRing; ++i)
    if (g_FreedDialogs[i] == p) g_FreedDialogs[i] = nullptr;
}

void RegisterDialog(DialogWrapper* d) {
  HandOutBlock(kDialogHandles, d);
  ++g_LiveDialogs;
  ForgetFreed(d);
  d->mp_NextLive = g_FirstLiveDialog;
  g_FirstLiveDialog = d;
}

void UnregisterDialog(DialogWrapper* d) {
  if (TakeBackBlock(kDialogHandles, d)) --g_LiveDialogs;
  for (DialogWrapper** link = &g_FirstLiveDialog; *link; link = &(*link)->mp_NextLive) {
    if (*link == d) {
      *link = d->mp_NextLive;
      break;
    }
  }
  d->mp_NextLive = nullptr;
  g_FreedDialogs[g_FreedNext] = d;
  g_FreedNext = (g_FreedNext + 1) % kFreedRing;
}

// More items than any console can show; a larger count is garbage.
const unsigned kMaxDialogItems = 0x10000;

void EraseFrom(PointerMap* map, const void* key) {
  if (map) map->erase(key);
}

bool IsEditWithLength(int type) {
  return type == far2::DI_EDIT || type == far2::DI_PSWEDIT || type == far2::DI_FIXEDIT ||
         type == far2::DI_COMBOBOX;
}

// The host dialog goes first, then everything the record holds.
void DestroyDialog(DialogWrapper* d) {
  EraseFrom(g_Far3DialogByWrapper, d);
  if (IsHostDialog(d->mh_Dlg3)) {
    if (d->wpi->psi3.DialogFree) d->wpi->psi3.DialogFree(d->mh_Dlg3);
    EraseFrom(g_WrapperByFar3Dialog, d->mh_Dlg3);
  }
  d->mh_Dlg3 = nullptr;
  UnregisterDialog(d);
  WrapperDelete(d);
}

}  // namespace

DialogWrapper::DialogWrapper(WrappedPlugin* owner) {
  // Plain record: every field starts zeroed.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mn_Signature = kDialogSignature;
  wpi = owner;
}

DialogWrapper::~DialogWrapper() {
  WrapperFree(ms_HelpTopic);
  WrapperFree(mp_ItemColors);
  if (mp_Cells2)
    for (unsigned i = 0; i < mn_ItemsNumber; ++i) ReleaseCellStore(mp_Cells2[i]);
  WrapperFree(mp_Cells2);
  ReleaseCellStore(m_SpareCells2);
  if (mp_Cells3)
    for (unsigned i = 0; i < mn_ItemsNumber; ++i) ReleaseCellStore(mp_Cells3[i]);
  WrapperFree(mp_Cells3);
  ReleaseCellStore(m_SpareCells3);
  if (mp_Lists3)
    for (unsigned i = 0; i < mn_ItemsNumber; ++i) ReleaseListStore(mp_Lists3[i]);
  WrapperFree(mp_Lists3);
  WrapperFree(mp_Items3);
  // A stale handle must never read as a wrapper again.
  mn_Signature = 0;
}

Far2CellBuffer& DialogWrapper::Cells2At(intptr_t index) {
  if (mp_Cells2 && (size_t)index < (size_t)mn_ItemsNumber) return mp_Cells2[index];
  return m_SpareCells2;
}

Far3CellBuffer& DialogWrapper::Cells3At(intptr_t index) {
  if (mp_Cells3 && (size_t)index < (size_t)mn_ItemsNumber) return mp_Cells3[index];
  return m_SpareCells3;
}

HANDLE DialogWrapper::EnsureHostDialog() {
  if (!mp_Items3 && mp_Items2 && mn_ItemsNumber > 0) {
    mp_Items3 = static_cast<far3::FarDialogItem*>(
        WrapperCalloc(mn_ItemsNumber, sizeof(far3::FarDialogItem)));
    if (!mp_Lists3)
      mp_Lists3 = static_cast<far3::FarList*>(WrapperCalloc(mn_ItemsNumber, sizeof(far3::FarList)));
    if (!mp_Items3 || !mp_Lists3) {
      WrapperFree(mp_Items3);
      mp_Items3 = nullptr;
      return nullptr;
    }
    for (unsigned i = 0; i < mn_ItemsNumber; ++i)
      Far2DialogItemToFar3(mp_Items2[i], mp_Items3[i], mp_Lists3[i], Cells3At(i));
  }
  if (IsHostDialog(mh_Dlg3)) return mh_Dlg3;
  if (!wpi->psi3.DialogInit) return nullptr;
  far3::FARDIALOGFLAGS flags = (far3::FARDIALOGFLAGS)(mn_Flags & 0xF);
  HANDLE h = wpi->psi3.DialogInit(&m_PluginId, &m_DialogId, X1, Y1, X2, Y2, ms_HelpTopic,
                                  mp_Items3, mn_ItemsNumber, 0, flags, &WrapperDlgProc,
                                  reinterpret_cast<void*>(mp_Param));
  if (!IsHostDialog(h)) {
    // Refused: the converted items stay and a later call tries again.
    mh_Dlg3 = nullptr;
    return nullptr;
  }
  mh_Dlg3 = h;
  if (g_Far3DialogByWrapper) (*g_Far3DialogByWrapper)[this] = h;
  if (g_WrapperByFar3Dialog) (*g_WrapperByFar3Dialog)[h] = this;
  return h;
}

DialogWrapper* FindAnyDialogWrapper(const void* handle) {
  if (!IsHandedOut(kDialogHandles, handle)) return nullptr;
  return static_cast<DialogWrapper*>(const_cast<void*>(handle));
}

DialogWrapper* FindDialogWrapper(WrappedPlugin* wpi, const void* handle) {
  DialogWrapper* d = FindAnyDialogWrapper(handle);
  return d && d->wpi == wpi ? d : nullptr;
}

bool IsFreedDialogWrapper(const void* handle) {
  if (!handle) return false;
  for (int i = 0; i < kFreedRing; ++i)
    if (g_FreedDialogs[i] == handle) return true;
  return false;
}

DialogWrapper* WrapperOfHostDialog(HANDLE hDlg3) {
  if (!IsHostDialog(hDlg3) || !g_WrapperByFar3Dialog) return nullptr;
  PointerMap::const_iterator it = g_WrapperByFar3Dialog->find(hDlg3);
  return it == g_WrapperByFar3Dialog->end() ? nullptr : static_cast<DialogWrapper*>(it->second);
}

size_t LiveDialogWrappers() { return g_LiveDialogs; }

void FreeInstanceDialogs(WrappedPlugin* wpi) {
  DialogWrapper** link = &g_FirstLiveDialog;
  while (*link) {
    DialogWrapper* d = *link;
    if (d->wpi == wpi && !d->mn_Running) {
      DestroyDialog(d);  // unlinks d: *link is now the next one
      continue;
    }
    link = &d->mp_NextLive;
  }
}

HANDLE WINAPI DialogInit(WrappedPlugin* wpi, INT_PTR PluginNumber, int X1, int Y1, int X2, int Y2,
                         const wchar_t* HelpTopic, far2::FarDialogItem* Item,
                         unsigned int ItemsNumber, DWORD Reserved, DWORD Flags,
                         far2::FARWINDOWPROC DlgProc, LONG_PTR Param) {
  TraceScope scope(L"psi2.DialogInit", wpi->ms_PluginFile);
  // Far 2 reports a dialog it could not make as INVALID_HANDLE_VALUE, and
  // its plugins test for that value.
  // The item array may be shorter than the plugin says: a count that runs
  // past readable memory would fault here or in the host, and a huge one
  // would ask the private heap for more than it can give.
  if (Item && ItemsNumber > 0 &&
      ((size_t)ItemsNumber > SIZE_MAX / sizeof(far2::FarDialogItem) ||
       !CanReadMemory(Item, (size_t)ItemsNumber * sizeof(far2::FarDialogItem)))) {
    TraceUnreadable(wpi->ms_PluginFile, L"psi2.DialogInit: items");
    return INVALID_HANDLE_VALUE;
  }
  // Without an array there are no items: the host never gets a count for
  // a null array.
  if (!Item) ItemsNumber = 0;
  DialogWrapper* d = WrapperNew<DialogWrapper>(wpi);
  if (!d) return INVALID_HANDLE_VALUE;
  d->X1 = X1;
  d->Y1 = Y1;
  d->X2 = X2;
  d->Y2 = Y2;
  d->mn_Flags = Flags;
  d->mp_DlgProc = DlgProc;
  d->mp_Param = Param;
  d->mn_ItemsNumber = ItemsNumber;
  d->m_PluginId = wpi->m_PluginGuid;
  d->m_DialogId = wpi->m_DialogsGuid;
  bool ok = true;
  // An item array shorter than its count is refused before anything is
  // read from it or written into it.
  if (Item && ItemsNumber > 0 &&
      (ItemsNumber > kMaxDialogItems || !CanReadMemory(Item, ItemsNumber * sizeof(far2::FarDialogItem)))) {
    TraceUnreadable(wpi->ms_PluginFile, L"psi2.DialogInit: dialog items");
    ok = false;
  }
  if (ok && HelpTopic) ok = (d->ms_HelpTopic = WrapperStrDup(HelpTopic)) != nullptr;
  if (ok && ItemsNumber > 0 && Item) {
    d->mp_ItemColors = static_cast<DWORD*>(WrapperCalloc(ItemsNumber, sizeof(DWORD)));
    d->mp_Cells2 = static_cast<Far2CellBuffer*>(WrapperCalloc(ItemsNumber, sizeof(Far2CellBuffer)));
    d->mp_Cells3 = static_cast<Far3CellBuffer*>(WrapperCalloc(ItemsNumber, sizeof(Far3CellBuffer)));
    ok = d->mp_ItemColors && d->mp_Cells2 && d->mp_Cells3;
    if (ok) {
      d->mp_Items2 = Item;
      for (unsigned i = 0; i < ItemsNumber; ++i) {
        far2::FarDialogItem& item = Item[i];
        // Only edits and combo boxes have a text length in Far 3.
        if (item.MaxLen && !IsEditWithLength(item.Type)) item.MaxLen = 0;
        d->mp_ItemColors[i] = item.Flags & (far2::DIF_COLORMASK | far2::DIF_SETCOLOR);
        if (item.Type == far2::DI_USERCONTROL && item.VBuf) {
          Far2CellBuffer& cells = d->mp_Cells2[i];
          cells.mn_Cells = UserControlCells(item.X1, item.Y1, item.X2, item.Y2);
          cells.mp_Cells = item.VBuf;
          cells.mb_PluginOwned = 1;
        }
      }
    }
  }
  if (!ok) {
    WrapperDelete(d);
    return INVALID_HANDLE_VALUE;
  }
  RegisterDialog(d);
  return d;
}

int WINAPI DialogRun(WrappedPlugin* wpi, HANDLE hDlg) {
  TraceScope scope(L"psi2.DialogRun", wpi->ms_PluginFile);
  DialogWrapper* d = FindDialogWrapper(wpi, hDlg);
  // Unknown or freed handles, and a second run from inside the dialog's own
  // procedure, are refused.
  if (!d || d->mn_Running || d->mb_FreePending || !wpi->psi3.DialogRun) return -1;
  HANDLE h = d->EnsureHostDialog();
  if (!h) return -1;
  ++d->mn_Running;
  intptr_t result = wpi->psi3.DialogRun(h);
  --d->mn_Running;
  if (d->mb_FreePending) {
    DestroyDialog(d);
    return static_cast<int>(result);
  }
  if (d->mp_Items3 && d->mp_Items2) {
    for (unsigned i = 0; i < d->mn_ItemsNumber; ++i) {
      far2::FarDialogItem& item = d->mp_Items2[i];
      int type = d->mp_Items3[i].Type;
      // The host keeps its own copy of the items: the final check state is
      // asked for, as the plugin's array shows it in Far 2.
      if ((type == far3::DI_CHECKBOX || type == far3::DI_RADIOBUTTON) && wpi->psi3.SendDlgMessage)
        item.Selected =
            static_cast<int>(wpi->psi3.SendDlgMessage(h, far3::DM_GETCHECK, (intptr_t)i, nullptr));
      item.Flags = (item.Flags & ~(DWORD)(far2::DIF_COLORMASK | far2::DIF_SETCOLOR)) |
                   d->mp_ItemColors[i];
    }
  }
  return static_cast<int>(result);
}

void WINAPI DialogFree(WrappedPlugin* wpi, HANDLE hDlg) {
  TraceScope scope(L"psi2.DialogFree", wpi->ms_PluginFile);
  DialogWrapper* d = FindDialogWrapper(wpi, hDlg);
  if (!d || d->mb_FreePending) return;
  if (d->mn_Running) {
    // Freed from inside its own procedure: the host dialog is asked to
    // close and the record goes when the run returns.
    d->mb_FreePending = true;
    if (wpi->psi3.SendDlgMessage)
      wpi->psi3.SendDlgMessage(d->mh_Dlg3, far3::DM_CLOSE, -1, nullptr);
    return;
  }
  DestroyDialog(d);
}

}  // namespace kestrix
