#include "services/ui_services.h"

#include <cstdint>
#include <cstring>

#include "core/guarded_read.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "input/color_translation.h"
#include "input/key_translation.h"

namespace kestrix {

namespace {

// The host writes its 32-bit break code straight into the module's int.
static_assert(sizeof(intptr_t) == sizeof(int), "break code is one 32-bit word");

const wchar_t kEmptyText[] = L"";

// Bits of a Far 2 menu break key: virtual key below, PKF_ state above.
const DWORD kBreakKeyVkMask = 0x0000FFFF;
const int kBreakKeyStateShift = 16;

// Far 2 FarMenuItemEx flags that have the same meaning in Far 3.
const DWORD kMenuItemExFlags = far2::MIF_SELECTED | far2::MIF_CHECKED | far2::MIF_SEPARATOR |
                               far2::MIF_DISABLE | far2::MIF_GRAYED | far2::MIF_HIDDEN;
// Both keep an item's own check-mark character in the low word of the
// flags; Far 2 also takes a character there without MIF_CHECKED as checked.
const DWORD kCheckMarkMask = 0x0000FFFF;

// Longest break-key list read before its terminator; a list without one is
// refused rather than read on.
const size_t kMaxBreakKeys = 0x10000;
// Longest all-in-one message text read before its terminator.
const size_t kMaxMessageChars = 0x100000;

// FarMenuItem.Checked: 1 (or any value without a character) is the usual
// mark, a value above 1 carries its own character in the low word.
far3::MENUITEMFLAGS CheckFlags(int checked) {
  if (!checked) return 0;
  far3::MENUITEMFLAGS mark = checked > 1 ? (static_cast<DWORD>(checked) & kCheckMarkMask) : 0;
  return far3::MIF_CHECKED | mark;
}

void Far2MenuItemToFar3(const far2::FarMenuItem& from, far3::FarMenuItem& to) {
  to.Text = from.Text;
  to.Flags = (from.Selected ? far3::MIF_SELECTED : 0) | CheckFlags(from.Checked) |
             (from.Separator ? far3::MIF_SEPARATOR : 0);
}

void Far2MenuItemExToFar3(const far2::FarMenuItemEx& from, far3::FarMenuItem& to) {
  const DWORD mark = from.Flags & kCheckMarkMask;
  to.Flags = (from.Flags & kMenuItemExFlags) | (mark ? far3::MIF_CHECKED | mark : 0);
  to.Text = from.Text;
  to.UserData = static_cast<intptr_t>(from.UserData);
  INPUT_RECORD record;
  memset(&record, 0, sizeof(record));
  Far2KeyToInputRecord(from.AccelKey, &record, nullptr);
  if (record.EventType == KEY_EVENT) {
    to.AccelKey.VirtualKeyCode = record.Event.KeyEvent.wVirtualKeyCode;
    to.AccelKey.ControlKeyState = record.Event.KeyEvent.dwControlKeyState;
  }
}

// Zero-filled, so every field a conversion leaves alone reaches the host as 0.
far3::FarMenuItem* ConvertMenuItems(DWORD flags, const far2::FarMenuItem* items, int count) {
  far3::FarMenuItem* result =
      static_cast<far3::FarMenuItem*>(WrapperCalloc((size_t)count, sizeof(far3::FarMenuItem)));
  if (!result) return nullptr;
  if (flags & far2::FMENU_USEEXT) {
    const far2::FarMenuItemEx* ex = reinterpret_cast<const far2::FarMenuItemEx*>(items);
    for (int i = 0; i < count; ++i) Far2MenuItemExToFar3(ex[i], result[i]);
  } else {
    for (int i = 0; i < count; ++i) Far2MenuItemToFar3(items[i], result[i]);
  }
  return result;
}

// The Far 3 list ends with an all-zero entry, like the Far 2 one with a 0.
far3::FarKey* ConvertBreakKeys(const int* keys, size_t count) {
  far3::FarKey* result =
      static_cast<far3::FarKey*>(WrapperCalloc(count + 1, sizeof(far3::FarKey)));
  if (!result) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    DWORD key = static_cast<DWORD>(keys[i]);
    DWORD state = key >> kBreakKeyStateShift;
    result[i].VirtualKeyCode = static_cast<WORD>(key & kBreakKeyVkMask);
    result[i].ControlKeyState = ((state & far2::PKF_CONTROL) ? LEFT_CTRL_PRESSED : 0) |
                                ((state & far2::PKF_ALT) ? LEFT_ALT_PRESSED : 0) |
                                ((state & far2::PKF_SHIFT) ? SHIFT_PRESSED : 0);
  }
  return result;
}

}  // namespace

unsigned long long MapHelpFlags(DWORD Flags) {
  return Flags & (far2::FHELP_FARHELP | far2::FHELP_CUSTOMFILE | far2::FHELP_CUSTOMPATH |
                  far2::FHELP_USECONTENTS | far2::FHELP_NOSHOWERROR);
}

unsigned long long MapMessageFlags(DWORD Flags) {
  unsigned long long result = 0;
  if (Flags & far2::FMSG_WARNING) result |= far3::FMSG_WARNING;
  if (Flags & far2::FMSG_ERRORTYPE) result |= far3::FMSG_ERRORTYPE;
  if (Flags & far2::FMSG_KEEPBACKGROUND) result |= far3::FMSG_KEEPBACKGROUND;
  if (Flags & far2::FMSG_LEFTALIGN) result |= far3::FMSG_LEFTALIGN;
  if (Flags & far2::FMSG_ALLINONE) result |= far3::FMSG_ALLINONE;
  DWORD buttons = Flags & 0x000F0000;
  if (buttons >= far2::FMSG_MB_OK && buttons <= far2::FMSG_MB_RETRYCANCEL) result |= buttons;
  return result;
}

unsigned long long MapInputBoxFlags(DWORD Flags) {
  unsigned long long result =
      Flags & (far2::FIB_ENABLEEMPTY | far2::FIB_PASSWORD | far2::FIB_EXPANDENV |
               far2::FIB_NOUSELASTHISTORY | far2::FIB_BUTTONS | far2::FIB_NOAMPERSAND);
  if (Flags & far2::FIB_EDITPATH) result |= far3::FIB_EDITPATH;
  return result;
}

unsigned long long MapMenuFlags(DWORD Flags) {
  unsigned long long result =
      Flags & (far2::FMENU_SHOWAMPERSAND | far2::FMENU_WRAPMODE | far2::FMENU_AUTOHIGHLIGHT |
               far2::FMENU_REVERSEAUTOHIGHLIGHT);
  if (Flags & far2::FMENU_CHANGECONSOLETITLE) result |= far3::FMENU_CHANGECONSOLETITLE;
  return result;
}

BOOL WINAPI ShowHelp(WrappedPlugin* wpi, const wchar_t* ModuleName, const wchar_t* HelpTopic,
                     DWORD Flags) {
  TraceScope scope(L"psi2.ShowHelp", wpi->ms_PluginFile);
  if (!wpi->psi3.ShowHelp) return FALSE;
  return wpi->psi3.ShowHelp(ModuleName, HelpTopic, MapHelpFlags(Flags));
}

HANDLE WINAPI SaveScreen(WrappedPlugin* wpi, int X1, int Y1, int X2, int Y2) {
  TraceScope scope(L"psi2.SaveScreen", wpi->ms_PluginFile);
  if (!wpi->psi3.SaveScreen) return nullptr;
  return wpi->psi3.SaveScreen(X1, Y1, X2, Y2);
}

void WINAPI RestoreScreen(WrappedPlugin* wpi, HANDLE hScreen) {
  TraceScope scope(L"psi2.RestoreScreen", wpi->ms_PluginFile);
  if (wpi->psi3.RestoreScreen) wpi->psi3.RestoreScreen(hScreen);
}

void WINAPI Text(WrappedPlugin* wpi, int X, int Y, int Color, const wchar_t* Str) {
  TraceScope scope(L"psi2.Text", wpi->ms_PluginFile);
  if (!wpi->psi3.Text) return;
  far3::FarColor color;
  memset(&color, 0, sizeof(color));
  if (Str) Far2ColorToFar3(static_cast<BYTE>(Color), color);
  wpi->psi3.Text(X, Y, &color, Str);
}

int WINAPI Menu(WrappedPlugin* wpi, INT_PTR PluginNumber, int X, int Y, int MaxHeight,
                DWORD Flags, const wchar_t* Title, const wchar_t* Bottom,
                const wchar_t* HelpTopic, const int* BreakKeys, int* BreakCode,
                const far2::FarMenuItem* Item, int ItemsNumber) {
  TraceScope scope(L"psi2.Menu", wpi->ms_PluginFile);
  if (!Item || ItemsNumber <= 0 || !wpi->psi3.Menu) return -1;
  // The plugin's arrays may be shorter than it says: read nothing that is
  // not there, and end the call as for a plugin that faulted.
  const size_t itemSize =
      (Flags & far2::FMENU_USEEXT) ? sizeof(far2::FarMenuItemEx) : sizeof(far2::FarMenuItem);
  if ((size_t)ItemsNumber > SIZE_MAX / itemSize ||
      !CanReadMemory(Item, (size_t)ItemsNumber * itemSize)) {
    TraceUnreadable(wpi->ms_PluginFile, L"psi2.Menu: items");
    return -1;
  }
  size_t breakKeyCount = 0;
  if (BreakKeys && !CountUntilZero(BreakKeys, sizeof(int), kMaxBreakKeys, &breakKeyCount)) {
    TraceUnreadable(wpi->ms_PluginFile, L"psi2.Menu: break keys");
    return -1;
  }
  far3::FarMenuItem* items = ConvertMenuItems(Flags, Item, ItemsNumber);
  if (!items) return -1;
  far3::FarKey* breakKeys = nullptr;
  if (BreakKeys) {
    breakKeys = ConvertBreakKeys(BreakKeys, breakKeyCount);
    if (!breakKeys) {
      WrapperFree(items);
      return -1;
    }
  }
  intptr_t result = wpi->psi3.Menu(&wpi->m_PluginGuid, &wpi->m_ApiMenuGuid, X, Y, MaxHeight,
                                   MapMenuFlags(Flags), Title, Bottom, HelpTopic, breakKeys,
                                   reinterpret_cast<intptr_t*>(BreakCode), items,
                                   static_cast<size_t>(ItemsNumber));
  WrapperFree(breakKeys);
  WrapperFree(items);
  return static_cast<int>(result);
}

int WINAPI Message(WrappedPlugin* wpi, INT_PTR PluginNumber, DWORD Flags,
                   const wchar_t* HelpTopic, const wchar_t* const* Items, int ItemsNumber,
                   int ButtonsNumber) {
  TraceScope scope(L"psi2.Message", wpi->ms_PluginFile);
  if (!wpi->psi3.Message || ItemsNumber < 0) return -1;
  // A title and at least one line, unless the items are one text or an
  // error message (which brings its own line).
  if (ItemsNumber < 2 && !(Flags & (far2::FMSG_ALLINONE | far2::FMSG_ERRORTYPE))) return -1;
  // The host reads the lines the count promises (or the one text up to its
  // end): the same rule as for a menu's items.
  size_t chars = 0;
  const bool readable =
      (Flags & far2::FMSG_ALLINONE)
          ? CountUntilZero(Items, sizeof(wchar_t), kMaxMessageChars, &chars)
          : CanReadMemory(Items, (size_t)ItemsNumber * sizeof(const wchar_t*));
  if (!readable) {
    TraceUnreadable(wpi->ms_PluginFile, L"psi2.Message: items");
    return -1;
  }
  return static_cast<int>(wpi->psi3.Message(&wpi->m_PluginGuid, &wpi->m_ApiMessageGuid,
                                            MapMessageFlags(Flags), HelpTopic, Items,
                                            static_cast<size_t>(ItemsNumber), ButtonsNumber));
}

int WINAPI CmpName(WrappedPlugin* wpi, const wchar_t* Pattern, const wchar_t* String,
                   int SkipPath) {
  TraceScope scope(L"psi2.CmdName", wpi->ms_PluginFile);
  if (!wpi->fsf3.ProcessName || (SkipPath && !wpi->fsf3.PointToName)) return 0;
  if (SkipPath) String = wpi->fsf3.PointToName(String);
  // The host's plain comparison: no buffer, no options. It does not write
  // to the name in this mode.
  return static_cast<int>(
      wpi->fsf3.ProcessName(Pattern, const_cast<wchar_t*>(String), 0, far3::PN_CMPNAME));
}

const wchar_t* WINAPI GetMsg(WrappedPlugin* wpi, INT_PTR PluginNumber, int MsgId) {
  wchar_t text[40];
  FormatText(text, 40, L"psi2.GetMsg(%i)", MsgId);
  TraceScope scope(text, wpi->ms_PluginFile);
  // Only the module's own strings are in the host's table under our GUID.
  if (PluginNumber != reinterpret_cast<INT_PTR>(wpi->mh_Dll) || !wpi->psi3.GetMsg)
    return kEmptyText;
  const wchar_t* message = wpi->psi3.GetMsg(&wpi->m_PluginGuid, MsgId);
  return message ? message : kEmptyText;
}

int WINAPI InputBox(WrappedPlugin* wpi, const wchar_t* Title, const wchar_t* SubTitle,
                    const wchar_t* HistoryName, const wchar_t* SrcText, wchar_t* DestText,
                    int DestLength, const wchar_t* HelpTopic, DWORD Flags) {
  TraceScope scope(L"psi2.InputBox", wpi->ms_PluginFile);
  if (!wpi->psi3.InputBox) return 0;
  // A negative size would reach the host as a huge one, and a size without
  // a buffer as a write through null: the plugin gets "cancelled".
  if (DestLength < 0 || (!DestText && DestLength > 0)) return 0;
  return static_cast<int>(wpi->psi3.InputBox(
      &wpi->m_PluginGuid, &wpi->m_ApiInputGuid, Title, SubTitle, HistoryName, SrcText, DestText,
      static_cast<size_t>(DestLength), HelpTopic, MapInputBoxFlags(Flags)));
}

}  // namespace kestrix
