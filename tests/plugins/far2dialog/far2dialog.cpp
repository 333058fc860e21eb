// Sample Far 2 plugin with a configuration dialog in the idiom of real Far 2
// plugins: a double box, labels, an edit with history and one with a mask,
// check boxes (one three-state), radio buttons, a combo box and a list box
// whose items carry data, a user control, OK and Cancel. Its procedure
// enables and hides items on DN_BTNCLICK, colours a label, draws the user
// control, validates on DN_CLOSE and reads every value back; after the run
// it tells the user what it saved in a message box. A second dialog is
// driven with messages before DialogRun.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "api/far2.h"
#include "far2dialog.h"

using namespace far2dialog;

namespace {

far2::PluginStartupInfo g_Psi;
// Own copy of the function table: SetStartupInfoW points g_Psi.FSF here, so the pointer does not
// depend on the table the caller passed in.
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
// Static, so it starts as all zeros. The counters add up over runs, while the read-back fields
// keep the values of the last run that wrote them.
Values g_Values;
// The position is the item number OpenPluginW receives: 0 runs the configuration dialog, 1 the
// early-message dialog. The configuration menu offers the first string only.
const wchar_t* g_MenuStrings[2] = {L"far2dialog settings", L"far2dialog early messages"};

// The Far 2 idiom: items described as a table, the array built from it.
struct InitItem {
  int Type, X1, Y1, X2, Y2;
  DWORD Flags;
  const wchar_t* Data;
};

// A row's position is its dialog item ID, so the rows must stay in the order of ConfigItem. A row
// moved without its enumerator would send every CI_ message to the wrong control. Focus, history,
// mask, lists and the initial radio choice have no column here; RunConfig sets them.
const InitItem kConfig[CI_COUNT] = {
    {far2::DI_DOUBLEBOX, 3, 1, 62, 19, 0, L"far2dialog settings"},
    {far2::DI_TEXT, 5, 2, 0, 2, 0, L"&Name:"},
    {far2::DI_EDIT, 13, 2, 36, 2, far2::DIF_HISTORY, L"server"},
    {far2::DI_TEXT, 5, 3, 0, 3, far2::DIF_SETCOLOR | 0x1E, L"&Port:"},
    {far2::DI_FIXEDIT, 13, 3, 17, 3, far2::DIF_MASKEDIT, L"8080"},
    {far2::DI_CHECKBOX, 5, 5, 0, 5, 0, L"Enable &logging"},
    {far2::DI_CHECKBOX, 9, 6, 0, 6, far2::DIF_3STATE | far2::DIF_DISABLE, L"&Verbose"},
    {far2::DI_CHECKBOX, 5, 7, 0, 7, 0, L"Show &advanced"},
    {far2::DI_RADIOBUTTON, 5, 9, 0, 9, far2::DIF_GROUP, L"&Fast"},
    {far2::DI_RADIOBUTTON, 5, 10, 0, 10, 0, L"&Safe"},
    {far2::DI_TEXT, 5, 12, 0, 12, 0, L"&Mode:"},
    {far2::DI_COMBOBOX, 13, 12, 28, 12, far2::DIF_DROPDOWNLIST, L""},
    {far2::DI_LISTBOX, 40, 5, 58, 9, 0, L"Colour"},
    {far2::DI_TEXT, 5, 14, 0, 14, far2::DIF_HIDDEN, L"Retries: 3"},
    {far2::DI_USERCONTROL, 40, 12, 58, 12, 0, nullptr},
    {far2::DI_TEXT, 0, 17, 0, 17, far2::DIF_SEPARATOR, L""},
    {far2::DI_BUTTON, 0, 18, 0, 18, far2::DIF_CENTERGROUP, L"OK"},
    {far2::DI_BUTTON, 0, 18, 0, 18, far2::DIF_CENTERGROUP, L"Cancel"},
};

// LIF_SELECTED sits on index 1, so the combo box starts on Manual.
far2::FarListItem g_ModeItems[3] = {{0, L"Auto", {}}, {far2::LIF_SELECTED, L"Manual", {}}, {0, L"Off", {}}};
far2::FarList g_Modes = {3, g_ModeItems};
far2::FarListItem g_ColorItems[3] = {{0, L"Red", {}}, {0, L"Green", {}}, {0, L"Blue", {}}};
far2::FarList g_Colors = {3, g_ColorItems};
// Parallel to g_ColorItems: entry i is the data attached to list item i, for example 0x00FF00 for
// Green at index 1.
const LONG_PTR kColorData[3] = {0xFF0000, 0x00FF00, 0x0000FF};
// One cell for each column of the CI_BAR row, whose X runs from 40 to 58 inclusive: 58 - 40 + 1 =
// 19. The drawing loop in ConfigProc uses the same 19, so the three change together.
CHAR_INFO g_Bar[19];

// Copies with truncation; size counts characters, not bytes, and must be at least 1. wcsncpy
// leaves no terminator when the source fills the space, hence the explicit one: with size 16 at
// most 15 characters survive. A null source gives an empty string.
void Copy(wchar_t* to, size_t size, const wchar_t* from) {
  if (!from) from = L"";
  wcsncpy(to, from, size - 1);
  to[size - 1] = 0;
}

LONG_PTR Send(HANDLE hDlg, int msg, int p1, LONG_PTR p2) { return g_Psi.SendDlgMessage(hDlg, msg, p1, p2); }

// Runs from DN_CLOSE, while the dialog and its handle still exist; everything is copied into
// g_Values so that ShowSaved can use it after DialogFree.
void ReadBack(HANDLE hDlg) {
  g_Values.logging = (int)Send(hDlg, far2::DM_GETCHECK, CI_LOGGING, 0);
  g_Values.verbose = (int)Send(hDlg, far2::DM_GETCHECK, CI_VERBOSE, 0);
  g_Values.advanced = (int)Send(hDlg, far2::DM_GETCHECK, CI_ADVANCED, 0);
  g_Values.fast = (int)Send(hDlg, far2::DM_GETCHECK, CI_FAST, 0);
  g_Values.safe = (int)Send(hDlg, far2::DM_GETCHECK, CI_SAFE, 0);
  // The name goes straight into name[64]; the MaxLen of 60 set in RunConfig leaves room for the
  // terminator.
  Send(hDlg, far2::DM_GETTEXTPTR, CI_NAME, (LONG_PTR)g_Values.name);
  Copy(g_Values.port, 16, (const wchar_t*)Send(hDlg, far2::DM_GETCONSTTEXTPTR, CI_PORT, 0));
  // Preset to -1, so a host that leaves the structure untouched does not look like a selection of
  // item 0.
  far2::FarListPos pos = {-1, -1};
  Send(hDlg, far2::DM_LISTGETCURPOS, CI_MODE, (LONG_PTR)&pos);
  g_Values.mode = pos.SelectPos;
  g_Values.color = (int)Send(hDlg, far2::DM_LISTGETCURPOS, CI_COLORS, 0);
  // Uses the position just read as the item index, so this must follow the line that sets color.
  g_Values.colorData = Send(hDlg, far2::DM_LISTGETDATA, CI_COLORS, g_Values.color);
  // The whole item, as plugins that want the combo box's text and list ask.
  LONG_PTR size = Send(hDlg, far2::DM_GETDLGITEM, CI_MODE, 0);
  if (size > 0) {
    far2::FarDialogItem item;
    memset(&item, 0, sizeof(item));
    Send(hDlg, far2::DM_GETDLGITEM, CI_MODE, (LONG_PTR)&item);
    Copy(g_Values.modeText, 32, item.PtrData);
    g_Values.modeItems = item.ListItems ? item.ListItems->ItemsNumber : -1;
  }
}

LONG_PTR WINAPI ConfigProc(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2) {
  switch (Msg) {
    case far2::DN_INITDIALOG:
      for (int i = 0; i < 3; ++i) {
        // The colour value itself travels in the pointer field, not the address of a kColorData
        // element; ReadBack takes it back as a plain number.
        far2::FarListItemData data = {i, sizeof(LONG_PTR), (void*)kColorData[i], 0};
        Send(hDlg, far2::DM_LISTSETDATA, CI_COLORS, (LONG_PTR)&data);
      }
      break;
    case far2::DN_BTNCLICK:
      if (Param1 == CI_LOGGING) {
        // Param2 is the box's new state. The table starts logging unticked and verbose disabled,
        // so the two agree before the first click.
        Send(hDlg, far2::DM_ENABLE, CI_VERBOSE, Param2 ? 1 : 0);
        // A parameter of -1 asks for the state without changing it, which records what the host
        // really did with the request above.
        g_Values.verboseEnabled = (int)Send(hDlg, far2::DM_ENABLE, CI_VERBOSE, -1);
        return TRUE;
      }
      if (Param1 == CI_ADVANCED) {
        Send(hDlg, far2::DM_SHOWITEM, CI_RETRIES, Param2 ? 1 : 0);
        g_Values.retriesShown = (int)Send(hDlg, far2::DM_SHOWITEM, CI_RETRIES, -1);
        return TRUE;
      }
      break;
    case far2::DN_CTLCOLORDLGITEM:
      // The name label in yellow on blue, whatever the palette says.
      if (Param1 == CI_NAMELABEL) return (Param2 & 0xFFFFFF00) | 0x1E;
      break;
    case far2::DN_DRAWDLGITEM:
      if (Param1 == CI_BAR) {
        far2::FarDialogItem* item = (far2::FarDialogItem*)Param2;
        // Cells 0 to 2 get the letters R, G and B, the remaining 16 get #. A null VBuf ends the
        // loop before anything is written.
        for (int i = 0; i < 19 && item->VBuf; ++i) {
          item->VBuf[i].Char.UnicodeChar = i < 3 ? L"RGB"[i] : L'#';
          item->VBuf[i].Attributes = (WORD)(i < 3 ? 0x4F : 0x1F);
        }
      }
      break;
    case far2::DN_CLOSE:
      // Only OK is validated and read back. Any other way out closes at once and leaves the values
      // of an earlier run in g_Values.
      if (Param1 == CI_OK) {
        if (Send(hDlg, far2::DM_GETTEXTLENGTH, CI_NAME, 0) == 0) {
          ++g_Values.closeRefused;
          const wchar_t* lines[] = {L"far2dialog", L"The name must not be empty", L"OK"};
          g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_WARNING, nullptr, lines, 3, 1);
          // FALSE keeps the dialog open so the user can correct the name.
          return FALSE;
        }
        ReadBack(hDlg);
      }
      return TRUE;
    default:
      break;
  }
  return g_Psi.DefDlgProc(hDlg, Msg, Param1, Param2);
}

void ShowSaved() {
  std::wstring line1 = std::wstring(L"Name: ") + g_Values.name + L", port " + g_Values.port;
  std::wstring line2 = std::wstring(L"Logging ") + (g_Values.logging ? L"on" : L"off") + L", verbose " +
                       std::to_wstring(g_Values.verbose) + L", " + (g_Values.fast ? L"fast" : L"safe");
  std::wstring line3 = std::wstring(L"Mode ") + g_Values.modeText + L", colour " +
                       std::to_wstring(g_Values.color) + L" (data 0x" +
                       [](LONG_PTR v) { wchar_t b[16]; swprintf(b, 16, L"%06lX", (long)v); return std::wstring(b); }(g_Values.colorData) + L")";
  // The array borrows the strings' buffers, so line1 to line3 must live until Message returns. The
  // last entry is the button, as the final argument of 1 says.
  const wchar_t* lines[] = {L"far2dialog saved", line1.c_str(), line2.c_str(), line3.c_str(), L"OK"};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_LEFTALIGN, nullptr, lines, 5, 1);
}

// Returns the item that closed the dialog, or -1 if it could not be created. Neither -1 nor Cancel
// equals CI_OK, so callers need only that one comparison.
int RunConfig() {
  far2::FarDialogItem items[CI_COUNT];
  // Fields the table does not cover must be zero, since the host reads the whole structure.
  memset(items, 0, sizeof(items));
  for (int i = 0; i < CI_COUNT; ++i) {
    items[i].Type = kConfig[i].Type;
    items[i].X1 = kConfig[i].X1;
    items[i].Y1 = kConfig[i].Y1;
    items[i].X2 = kConfig[i].X2;
    items[i].Y2 = kConfig[i].Y2;
    items[i].Flags = kConfig[i].Flags;
    items[i].PtrData = kConfig[i].Data;
  }
  items[CI_NAME].History = L"far2dialog.name";
  items[CI_NAME].Focus = 1;
  items[CI_NAME].MaxLen = 60;
  items[CI_PORT].Mask = L"99999";
  items[CI_FAST].Selected = 1;
  items[CI_MODE].ListItems = &g_Modes;
  items[CI_COLORS].ListItems = &g_Colors;
  for (CHAR_INFO& c : g_Bar) {
    c.Char.UnicodeChar = L' ';
    c.Attributes = 0x07;
  }
  items[CI_BAR].VBuf = g_Bar;
  items[CI_OK].DefaultButton = 1;
  // With -1, -1 as the corner the host centres the dialog, and 66 and 21 are its width and height.
  HANDLE hDlg = g_Psi.DialogInit(g_Psi.ModuleNumber, -1, -1, 66, 21, L"Config", items, CI_COUNT, 0, 0,
                                 ConfigProc, 0);
  if (hDlg == INVALID_HANDLE_VALUE) return -1;
  ++g_Values.runs;
  int result = g_Psi.DialogRun(hDlg);
  g_Values.result = result;
  // Read from the plugin's own array, not by message, to show whether the host writes results back
  // into it.
  g_Values.loggingInArray = items[CI_LOGGING].Selected;
  g_Psi.DialogFree(hDlg);
  if (result == CI_OK) ShowSaved();
  return result;
}

// A dialog filled with messages before it runs.
void RunEarly() {
  far2::FarDialogItem items[4];
  memset(items, 0, sizeof(items));
  items[0].Type = far2::DI_DOUBLEBOX;
  items[0].X1 = 3;
  items[0].Y1 = 1;
  items[0].X2 = 36;
  items[0].Y2 = 6;
  items[0].PtrData = L"Early";
  items[1].Type = far2::DI_EDIT;
  items[1].X1 = 5;
  items[1].Y1 = 2;
  items[1].X2 = 34;
  items[1].Y2 = 2;
  items[1].PtrData = L"";
  items[2].Type = far2::DI_CHECKBOX;
  items[2].X1 = 5;
  items[2].Y1 = 3;
  items[2].PtrData = L"Checked before the run";
  items[3].Type = far2::DI_BUTTON;
  items[3].X1 = 5;
  items[3].Y1 = 4;
  items[3].PtrData = L"Close";
  items[3].DefaultButton = 1;
  HANDLE hDlg = g_Psi.DialogInit(g_Psi.ModuleNumber, -1, -1, 40, 8, nullptr, items, 4, 0, 0, nullptr, 0);
  if (hDlg == INVALID_HANDLE_VALUE) return;
  // These messages go out between DialogInit and DialogRun, so the host must already accept them
  // on a dialog not yet shown. The text has 11 characters, the length expected below.
  Send(hDlg, far2::DM_SETTEXTPTR, 1, (LONG_PTR)L"preset text");
  Send(hDlg, far2::DM_SETCHECK, 2, 1);
  g_Values.earlyTextLength = (int)Send(hDlg, far2::DM_GETTEXTLENGTH, 1, 0);
  g_Values.earlyResult = g_Psi.DialogRun(hDlg);
  g_Values.earlyCheck = items[2].Selected;
  // The handle still answers after DialogRun returns; the text must be fetched before DialogFree
  // ends that.
  Send(hDlg, far2::DM_GETTEXTPTR, 1, (LONG_PTR)g_Values.earlyText);
  g_Psi.DialogFree(hDlg);
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info || !g_Started) return;
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 2;
  info->PluginConfigStrings = g_MenuStrings;
  info->PluginConfigStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  if (item == 1)
    RunEarly();
  else
    RunConfig();
  return INVALID_HANDLE_VALUE;
}

// Reports success only when OK closed the dialog; before SetStartupInfoW the short circuit keeps
// RunConfig from calling through an empty g_Psi.
int WINAPI ConfigureW(int item) { return g_Started && RunConfig() == CI_OK; }

// Counts events without checking whose dialog they concern, so other dialogs the host reports are
// included. Returning 0 leaves the event to the host.
int WINAPI ProcessDialogEventW(int Event, void* Param) {
  if (Event == far2::DE_DLGPROCINIT && Param) ++g_Values.dialogEvents;
  if (Event == far2::DE_DLGPROCEND && Param) ++g_Values.dialogEventsEnd;
  return 0;
}

// Hands out the live structure, not a snapshot: a later run changes what the caller sees, and the
// pointer is valid only while the module is loaded.
const Values* WINAPI DlgValues() { return &g_Values; }

}  // extern "C"
