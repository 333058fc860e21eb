// The simulated host's dialog manager. DialogInit keeps its own copy of the
// Far 3 items (as Far 3 does: the caller's array is not written to),
// DialogRun sends what Far 3 sends (DN_INITDIALOG, the colour and drawing
// events, DN_GOTFOCUS, then the scripted user input as DN_CONTROLINPUT,
// DN_BTNCLICK, DN_EDITCHANGE, DN_LISTCHANGE, and DN_CLOSE), and the DM_
// messages are answered from the host's item state. A dialog prints as text.
//
// Like Far 3 build 3000, DialogInit refuses a dialog of no items, with a
// null item array, or for a PluginId that names no loaded plugin
// (INVALID_HANDLE_VALUE), records whose StructSize is too
// small are refused, and messages to handles that are not live dialogs
// answer 0.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/far3.h"

namespace simhost {

// One thing the user does while a dialog runs.
struct DialogInput {
  enum Kind { KEY, CLICK, TYPE, PICK, WHEEL };
  Kind kind = KEY;
  intptr_t item = -1;  // CLICK, TYPE, PICK, WHEEL: the item
  WORD vk = 0;         // KEY
  wchar_t ch = 0;
  DWORD controlState = 0;
  std::wstring text;   // TYPE: the edit's new text
  intptr_t pos = 0;    // PICK: list position; WHEEL: >0 forward, <0 back

  static DialogInput Key(WORD vk, wchar_t ch = 0, DWORD controlState = 0);
  static DialogInput Escape() { return Key(VK_ESCAPE, 27); }
  static DialogInput Enter() { return Key(VK_RETURN, 13); }
  static DialogInput Click(intptr_t item);
  static DialogInput Type(intptr_t item, const std::wstring& text);
  static DialogInput Pick(intptr_t item, intptr_t pos);
  static DialogInput Wheel(intptr_t item, intptr_t direction);
};

// One message the host delivered to a dialog procedure.
struct DialogEvent {
  intptr_t Msg = 0;
  intptr_t Param1 = 0;
  long long Param2 = 0;  // the value itself (a number, or the record's address)
  long long Result = 0;
  std::wstring text;     // DN_EDITCHANGE: the item's text as sent
};

// The host's copy of one item.
struct HostDialogItem {
  far3::FARDIALOGITEMTYPES Type = far3::DI_TEXT;
  intptr_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  intptr_t Selected = 0;
  unsigned long long Flags = 0;
  std::wstring Text, History, Mask;
  bool hasHistory = false, hasMask = false;
  size_t MaxLength = 0;
  intptr_t UserData = 0;
  far3::FAR_CHAR_INFO* VBuf = nullptr;  // the caller's cells, as Far 3 keeps them
  std::vector<std::wstring> ListTexts;
  std::vector<unsigned long long> ListFlags;
  std::vector<std::vector<BYTE>> ListData;
  intptr_t ListPos = 0, ListTop = 0;
  std::wstring ListTitle, ListBottom;
  far3::FarColor LastColor = {};  // Colors[0] after the last DN_CTLCOLORDLGITEM
  bool colored = false;
  // Storage for records handed out (DM_GETDLGITEM, drawing events).
  std::vector<far3::FarListItem> listItems;
  far3::FarList list = {};
};

struct HostDialog {
  GUID PluginId = {}, Id = {};
  intptr_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::wstring HelpTopic;
  far3::FARDIALOGFLAGS Flags = 0;
  far3::FARWINDOWPROC DlgProc = nullptr;
  void* Param = nullptr;
  std::vector<HostDialogItem> Items;
  intptr_t Focus = 0;
  bool running = false;
  bool closeRequested = false;
  intptr_t closeWith = -1;
  bool freePending = false;
  intptr_t ExitCode = -1;
  int Runs = 0;
  std::vector<DialogEvent> Events;
};

// "DN_BTNCLICK" and the like for the events a dialog gets; empty for others.
const wchar_t* DialogMessageName(intptr_t msg);

class DialogEngine {
 public:
  // Inputs for the next DialogRun that has none (one list per run, in
  // order). A run whose inputs end with the dialog still open is closed
  // with Esc; if the procedure refuses that too, the host ends it (-1).
  void ScriptRun(const std::vector<DialogInput>& inputs) { m_Scripts.push_back(inputs); }
  // Scripted runs no DialogRun has taken yet.
  size_t UnusedRuns() const { return m_Scripts.size(); }
  // Prints every dialog when its run starts and ends (for the demo).
  void SetEcho(bool on) { m_Echo = on; }

  HostDialog* Find(HANDLE hDlg);
  size_t LiveDialogs() const { return m_Dialogs.size(); }
  // The last dialog made, or null.
  HANDLE LastDialog() const { return m_Last; }
  // The dialog as the user sees it: frame, labels, check boxes, edits with
  // their text, buttons; the focused item is marked with '>'.
  std::wstring Render(HANDLE hDlg);

  // --- the services ---------------------------------------------------------
  HANDLE Init(const GUID* PluginId, const GUID* Id, intptr_t X1, intptr_t Y1, intptr_t X2,
              intptr_t Y2, const wchar_t* HelpTopic, const far3::FarDialogItem* Item,
              size_t ItemsNumber, far3::FARDIALOGFLAGS Flags, far3::FARWINDOWPROC DlgProc,
              void* Param);
  intptr_t Run(HANDLE hDlg);
  void Free(HANDLE hDlg);
  intptr_t Send(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2);
  intptr_t Default(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2);

 private:
  intptr_t Deliver(HostDialog& d, intptr_t Msg, intptr_t Param1, void* Param2);
  void Draw(HostDialog& d);
  void Apply(HostDialog& d, const DialogInput& input);
  void Activate(HostDialog& d, intptr_t item);
  void MoveFocus(HostDialog& d, intptr_t item);
  bool TryClose(HostDialog& d, intptr_t id);
  void Destroy(HANDLE hDlg);

  std::map<HANDLE, std::unique_ptr<HostDialog>> m_Dialogs;
  std::deque<std::vector<DialogInput>> m_Scripts;
  HANDLE m_Last = nullptr;
  bool m_Echo = false;
};

}  // namespace simhost
