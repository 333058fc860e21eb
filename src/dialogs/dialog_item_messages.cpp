/*
 * Carries out the dialog messages that need more than a change of number: those that hold a whole
 * item, wrap list data or are emulated. The plugin's own message goes out through c.hostFn, while
 * most follow-up questions use AskHost. Items are converted by the functions of dialog_items, with
 * buffers taken from the instance, the dialog record or the single call. Far 3 items carry no Far
 * 2 colour, so SendDialogItemMessage records it in the dialog wrapper and the two get functions
 * add it back through AddFixedColorBits.
 */
#include "dialogs/dialog_item_messages.h"

#include <cstring>

#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/dialog_wrapper.h"

namespace kestrix {

namespace {

// The part of the Far 2 flags that is lost in conversion and kept in mp_ItemColors instead.
const DWORD kColorBits = far2::DIF_COLORMASK | far2::DIF_SETCOLOR;
// Header of a list data block: tag, then the Far 2 data size.
const size_t kListDataHeader = 8;

// Uses SendDlgMessage even when c.hostFn is DefDlgProc. Without that function the answer is 0,
// which the size checks below treat as no item.
intptr_t AskHost(const DlgMessageCall& c, intptr_t msg, intptr_t param1, void* param2) {
  return c.wpi->psi3.SendDlgMessage ? c.wpi->psi3.SendDlgMessage(c.hDlg3, msg, param1, param2) : 0;
}

}  // namespace

// The conversion to Far 2 has already cleared these bits, so the OR yields exactly the stored
// colour and not a mix of two. Without a wrapper, a slot or DIF_SETCOLOR in the slot, the flags
// stay as they are.
void AddFixedColorBits(HANDLE hDlg3, intptr_t index, DWORD& flags) {
  DialogWrapper* d = WrapperOfHostDialog(hDlg3);
  if (d && d->HasColorSlot(index) && (d->mp_ItemColors[index] & far2::DIF_SETCOLOR))
    flags |= d->mp_ItemColors[index];
}

LONG_PTR GetDialogItemMessage(const DlgMessageCall& c, far2::FarDialogItem* item) {
  WrappedPlugin* wpi = c.wpi;
  if (!item) return c.hostFn(c.hDlg3, far3::DM_GETDLGITEM, c.Param1, nullptr);
  far3::FarGetDialogItem ask = {sizeof(far3::FarGetDialogItem), 0, nullptr};
  intptr_t size = c.hostFn(c.hDlg3, far3::DM_GETDLGITEM, c.Param1, &ask);
  if (size <= 0) return size;
  // The item is followed by its strings: one buffer of the instance, grown
  // when an item needs more.
  far3::FarGetDialogItem& got = wpi->m_GetDlgItem;
  // The old contents are not needed, so the buffer is replaced and not resized. With 300 bytes at
  // hand, an item of 200 reuses them and one of 500 gets a new block.
  if (!got.Item || got.Size < (size_t)size) {
    WrapperFree(got.Item);
    got.Item = static_cast<far3::FarDialogItem*>(WrapperCalloc(1, (size_t)size));
    got.Size = got.Item ? (size_t)size : 0;
    if (!got.Item) return size;
  }
  got.StructSize = sizeof(far3::FarGetDialogItem);
  // The host is told the whole capacity and writes no further.
  intptr_t size2 = AskHost(c, far3::DM_GETDLGITEM, c.Param1, &got);
  // An answer that is larger than the buffer or shorter than the fixed record is not converted;
  // the plugin's item then stays untouched.
  if (size2 > 0 && (size_t)size2 <= got.Size && (size_t)size2 >= sizeof(far3::FarDialogItem)) {
    // The plugin's item now points into the instance's buffers, so its strings, list and cells
    // last only until a later query reuses them.
    Far3DialogItemToFar2(*got.Item, *item, wpi->m_ItemList2, wpi->m_SharedCells2, false);
    AddFixedColorBits(c.hDlg3, c.Param1, item->Flags);
  }
  return size2;
}

LONG_PTR GetDialogItemShortMessage(const DlgMessageCall& c, far2::FarDialogItem* item) {
  WrappedPlugin* wpi = c.wpi;
  if (!item) return c.hostFn(c.hDlg3, far3::DM_GETDLGITEMSHORT, c.Param1, nullptr);
  far3::FarDialogItem item3;
  // The conversion below runs whatever the host answers, so a failed query must leave zeros here
  // and not stack garbage.
  memset(&item3, 0, sizeof(item3));
  intptr_t result = c.hostFn(c.hDlg3, far3::DM_GETDLGITEMSHORT, c.Param1, &item3);
  Far3DialogItemToFar2(item3, *item, wpi->m_ItemList2, wpi->m_SharedCells2, true);
  if (item->Type == far2::DI_COMBOBOX || item->Type == far2::DI_LISTBOX)
    item->ListPos = static_cast<int>(AskHost(c, far3::DM_LISTGETCURPOS, c.Param1, nullptr));
  AddFixedColorBits(c.hDlg3, c.Param1, item->Flags);
  return result;
}

LONG_PTR SendDialogItemMessage(const DlgMessageCall& c, intptr_t msg3, int msg2,
                               const far2::FarDialogItem* item) {
  WrappedPlugin* wpi = c.wpi;
  if (!item) return 0;
  far3::FarDialogItem item3;
  memset(&item3, 0, sizeof(item3));
  Far3CellBuffer callCells = {0, nullptr};
  // With a dialog record the converted cells outlast this call; without one they live in callCells
  // and are freed after the host returns.
  Far3CellBuffer& cells = c.dialog ? c.dialog->Cells3At(c.Param1) : callCells;
  Far2DialogItemToFar3(*item, item3, wpi->m_ItemList3, cells);
  // Recorded before the host is called, so events raised while it handles the message already find
  // the new values. The drawing and edit notifications do not change these records.
  if (msg2 == far2::DM_SETDLGITEM || msg2 == far2::DM_SETDLGITEMSHORT) {
    if (DialogWrapper* d = WrapperOfHostDialog(c.hDlg3)) {
      // Later colour events and the after-run copy follow the new colour;
      // later drawing events hand the plugin its new cells.
      if (d->HasColorSlot(c.Param1))
        d->mp_ItemColors[c.Param1] = (item->Flags & far2::DIF_SETCOLOR) ? (item->Flags & kColorBits) : 0;
      if (item->Type == far2::DI_USERCONTROL && item->VBuf) {
        Far2CellBuffer& cells2 = d->Cells2At(c.Param1);
        // Frees cells of the wrapper's own before the plugin's pointer replaces them. The
        // mb_PluginOwned mark set below keeps that pointer from being freed here later.
        ReleaseCellStore(cells2);
        cells2.mn_Cells = UserControlCells(item->X1, item->Y1, item->X2, item->Y2);
        cells2.mp_Cells = item->VBuf;
        cells2.mb_PluginOwned = 1;
      }
    }
  }
  intptr_t result = c.hostFn(c.hDlg3, msg3, c.Param1, &item3);
  ReleaseCellStore(callCells);
  return result;
}

LONG_PTR ListSetDataMessage(const DlgMessageCall& c, const far2::FarListItemData* data) {
  if (!data) return 0;
  // A negative size, or a pointer with nothing behind it, carries no data.
  if (data->DataSize < 0 || (data->DataSize > 4 && !data->Data)) return 0;
  size_t size = (size_t)data->DataSize;
  // Eight bytes of header plus at least four zeroed bytes, so that UnwrapListData can read a whole
  // DWORD even for shorter data.
  BYTE* block = static_cast<BYTE*>(WrapperCalloc(1, size + 12));
  if (!block) return 0;
  DWORD header[2] = {kListDataTag, (DWORD)size};
  memcpy(block, header, sizeof(header));
  // Up to four bytes travel in the Data field itself, not behind it. DataSize 4 with Data 0x1234
  // gives a block of 16 bytes: the tag, 4, 0x1234 and four zero bytes.
  if (size <= 4)
    memcpy(block + kListDataHeader, &data->Data, size);
  else
    memcpy(block + kListDataHeader, data->Data, size);
  far3::FarListItemData data3 = {sizeof(far3::FarListItemData), data->Index, size + 12, block};
  intptr_t result = c.hostFn(c.hDlg3, far3::DM_LISTSETDATA, c.Param1, &data3);
  // The host keeps its own copy of the bytes.
  WrapperFree(block);
  return result;
}

LONG_PTR UnwrapListData(const DlgMessageCall& c, LONG_PTR index, intptr_t answer) {
  if (!answer) return answer;
  // Only a block of ours is read: the host says how many bytes it keeps.
  intptr_t kept = AskHost(c, far3::DM_LISTGETDATASIZE, c.Param1, reinterpret_cast<void*>(index));
  // Twelve bytes are the least that ListSetDataMessage sends; anything shorter is passed on as it
  // came.
  if (kept < (intptr_t)(kListDataHeader + 4)) return answer;
  const DWORD* block = reinterpret_cast<const DWORD*>(answer);
  if (block[0] != kListDataTag) return answer;
  // Small data comes back as the value, so the 0x1234 stored above returns as 0x1234. Larger data
  // comes back as a pointer into the host's block, just past the header.
  if (block[1] <= 4) return static_cast<LONG_PTR>(block[2]);
  return answer + (intptr_t)kListDataHeader;
}

LONG_PTR ListSetMouseReaction(const DlgMessageCall& c, LONG_PTR mode) {
  far3::FarGetDialogItem ask = {sizeof(far3::FarGetDialogItem), 0, nullptr};
  intptr_t size = AskHost(c, far3::DM_GETDLGITEM, c.Param1, &ask);
  if (size < (intptr_t)sizeof(far3::FarDialogItem)) return 0;
  // A buffer for this call alone, so pointers the plugin still holds from GetDialogItemMessage
  // stay valid.
  far3::FarDialogItem* item = static_cast<far3::FarDialogItem*>(WrapperCalloc(1, (size_t)size));
  if (!item) return 0;
  far3::FarGetDialogItem got = {sizeof(far3::FarGetDialogItem), (size_t)size, item};
  // A different size means that the item changed between the two questions or was not delivered,
  // so nothing is written back.
  if (AskHost(c, far3::DM_GETDLGITEM, c.Param1, &got) != size) {
    WrapperFree(item);
    return 0;
  }
  const unsigned long long always = far3::DIF_LISTTRACKMOUSE, inFocus = far3::DIF_LISTTRACKMOUSEINFOCUS;
  unsigned long long flags = item->Flags;
  // Taken before the switch changes the flags; if both bits are set, the focus mode wins.
  LONG_PTR previous = (flags & inFocus) ? far2::LMRT_ONLYFOCUS
                      : (flags & always) ? far2::LMRT_ALWAYS
                                         : far2::LMRT_NEVER;
  switch (mode) {
    case far2::LMRT_NEVER:
      flags &= ~(always | inFocus);
      break;
    case far2::LMRT_ALWAYS:
      flags = (flags | always) & ~inFocus;
      break;
    case far2::LMRT_ONLYFOCUS:
      flags = (flags | inFocus) & ~always;
      break;
    // An unknown mode changes nothing and so works as a query for the current one.
    default:
      break;
  }
  if (flags != item->Flags) {
    item->Flags = flags;
    AskHost(c, far3::DM_SETDLGITEM, c.Param1, item);
  }
  WrapperFree(item);
  return previous;
}

}  // namespace kestrix
