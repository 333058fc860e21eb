// The messages that carry a whole dialog item, wrap list item data or have
// no host counterpart; TranslateDlgMessage hands them here.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;
class DialogWrapper;

// One plugin message on its way to the host.
struct DlgMessageCall {
  WrappedPlugin* wpi;
  far3::FARAPISENDDLGMESSAGE hostFn;  // the host's SendDlgMessage or DefDlgProc
  HANDLE hDlg3;                       // the host dialog
  DialogWrapper* dialog;              // record of the plugin's handle, or null
  int Param1;
};

// DM_GETDLGITEM: asks the size first, then fetches into the instance's
// growing buffer and converts into the plugin's item.
LONG_PTR GetDialogItemMessage(const DlgMessageCall& c, far2::FarDialogItem* item);
// DM_GETDLGITEMSHORT: the item without its list; lists show their position.
LONG_PTR GetDialogItemShortMessage(const DlgMessageCall& c, far2::FarDialogItem* item);
// DM_SETDLGITEM, DM_SETDLGITEMSHORT, DN_DRAWDLGITEM, DN_EDITCHANGE: the
// plugin's item sent in Far 3 form under `msg3`.
LONG_PTR SendDialogItemMessage(const DlgMessageCall& c, intptr_t msg3, int msg2,
                               const far2::FarDialogItem* item);
// DM_LISTSETDATA: the data goes inside a tagged block the host copies.
LONG_PTR ListSetDataMessage(const DlgMessageCall& c, const far2::FarListItemData* data);
// DM_LISTGETDATA: the host's answer for list item `index`, unwrapped.
LONG_PTR UnwrapListData(const DlgMessageCall& c, LONG_PTR index, intptr_t answer);
// DM_LISTSETMOUSEREACTION, emulated with the item's list flags.
LONG_PTR ListSetMouseReaction(const DlgMessageCall& c, LONG_PTR mode);

// The colour bits the wrapper keeps for item `index` of the dialog of a
// host handle, OR-ed into `flags` when the item has a fixed colour.
void AddFixedColorBits(HANDLE hDlg3, intptr_t index, DWORD& flags);

}  // namespace kestrix
