// One DialogWrapper per Far 2 dialog: its address is the dialog handle the
// wrapped library sees. The host dialog is made when first needed (at
// DialogRun or at the first message) with WrapperDlgProc as its procedure;
// the two module-wide maps tie each wrapper to its host dialog and back.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"
#include "core/cell_buffers.h"

namespace kestrix {

class WrappedPlugin;

// "KXDG" in memory order.
constexpr DWORD kDialogSignature = 'K' | ('X' << 8) | ('D' << 16) | ((DWORD)'G' << 24);

class DialogWrapper {
 public:
  DialogWrapper(WrappedPlugin* owner);
  ~DialogWrapper();
  DialogWrapper(const DialogWrapper&) = delete;
  DialogWrapper& operator=(const DialogWrapper&) = delete;

  // The host dialog, made now if needed; null when the host refuses it.
  HANDLE EnsureHostDialog();
  // The cell stores of item `index`; a spare record outside the array.
  Far2CellBuffer& Cells2At(intptr_t index);
  Far3CellBuffer& Cells3At(intptr_t index);
  // True when `index` (unsigned) names an item with a colour slot.
  bool HasColorSlot(intptr_t index) const {
    return mp_ItemColors && (size_t)index < (size_t)mn_ItemsNumber;
  }

  DWORD mn_Signature;
  HANDLE mh_Dlg3;
  WrappedPlugin* wpi;
  int X1, Y1, X2, Y2;
  wchar_t* ms_HelpTopic;
  far2::FarDialogItem* mp_Items2;
  DWORD* mp_ItemColors;  // per item: its Far 2 flags & 0x1FF (colour + DIF_SETCOLOR)
  far3::FarDialogItem* mp_Items3;
  far3::FarList* mp_Lists3;
  Far2CellBuffer* mp_Cells2;
  Far2CellBuffer m_SpareCells2;
  Far3CellBuffer* mp_Cells3;
  Far3CellBuffer m_SpareCells3;
  unsigned mn_ItemsNumber;
  DWORD mn_Flags;
  far2::FARWINDOWPROC mp_DlgProc;
  LONG_PTR mp_Param;
  GUID m_PluginId;
  GUID m_DialogId;
  // Host runs in progress (a run inside the dialog's own procedure is refused).
  int mn_Running;
  // DialogFree came while the dialog was running: the record goes when the
  // run ends, and the plugin's procedure hears nothing more.
  bool mb_FreePending;
  // The next live wrapper of the module (any instance), for the sweep at
  // the end of an instance.
  DialogWrapper* mp_NextLive;
};

// The host's DialogInit answers INVALID_HANDLE_VALUE (or null) when it
// refuses a dialog; neither is ever used as a dialog.
inline bool IsHostDialog(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A live wrapper of this instance, or null (freed, foreign, garbage).
DialogWrapper* FindDialogWrapper(WrappedPlugin* wpi, const void* handle);
// A live wrapper of any instance, or null.
DialogWrapper* FindAnyDialogWrapper(const void* handle);
// True for the address of a wrapper freed lately and not given out again.
bool IsFreedDialogWrapper(const void* handle);
// The wrapper of a host dialog handle, or null.
DialogWrapper* WrapperOfHostDialog(HANDLE hDlg3);
// Live wrappers of all instances (for leak checks).
size_t LiveDialogWrappers();

// The end of an instance: every dialog it made and never freed goes, its
// host dialog freed through the host's DialogFree and both map entries
// erased, so nothing of it outlives the instance. A dialog whose run is
// still on the stack is left to that run.
void FreeInstanceDialogs(WrappedPlugin* wpi);

// The psi2 members, as the entry slots call them. DialogInit answers
// INVALID_HANDLE_VALUE when it cannot make the record; DialogRun answers -1
// for a handle that is not a live dialog of the instance, or whose host
// dialog cannot be made; DialogFree ignores such handles.
HANDLE WINAPI DialogInit(WrappedPlugin* wpi, INT_PTR PluginNumber, int X1, int Y1, int X2, int Y2,
                         const wchar_t* HelpTopic, far2::FarDialogItem* Item,
                         unsigned int ItemsNumber, DWORD Reserved, DWORD Flags,
                         far2::FARWINDOWPROC DlgProc, LONG_PTR Param);
int WINAPI DialogRun(WrappedPlugin* wpi, HANDLE hDlg);
void WINAPI DialogFree(WrappedPlugin* wpi, HANDLE hDlg);

// Far 3 procedure of every host dialog Kestrix makes (dialog_procedure.cpp).
intptr_t WINAPI WrapperDlgProc(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2);

}  // namespace kestrix
