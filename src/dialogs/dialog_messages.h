// The plugin's messages to its dialogs: psi2.SendDlgMessage and
// psi2.DefDlgProc. Both resolve the handle, renumber the message, rebuild
// the Param2 record in its Far 3 layout, call the host and copy results back
// into the plugin's Far 2 record; they differ only in the host function.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Tag of the block that carries a list item's data through the host.
constexpr DWORD kListDataTag = 'K' | ('X' << 8) | ('L' << 16) | ((DWORD)'D' << 24);

// Set when the plugin hands the event being delivered back to DefDlgProc
// unchanged: the host's answer to it. The dialog procedure tells from it
// whether the plugin chose colours of its own or passed on the host's.
struct HandBackRecord {
  bool valid;
  LONG_PTR answer;
};
extern HandBackRecord g_HandBack;

LONG_PTR TranslateDlgMessage(WrappedPlugin* wpi, far3::FARAPISENDDLGMESSAGE hostFn, HANDLE hDlg,
                             int Msg, int Param1, LONG_PTR Param2);

LONG_PTR WINAPI SendDlgMessage(WrappedPlugin* wpi, HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2);
LONG_PTR WINAPI DefDlgProc(WrappedPlugin* wpi, HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2);

}  // namespace kestrix
