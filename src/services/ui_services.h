// The simple user-interface members of psi2: help, screen save/restore,
// text output, menus, messages, mask comparison, language strings and input
// boxes. Each one calls the host's Far 3 service of the same job; the
// dialog-like ones carry the plugin's GUID and the fixed GUID the INI file
// keeps for that service.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Far 2 flag words as their Far 3 counterparts (high half always 0).
// ShowHelp: the five help bits keep their values, the rest is dropped.
unsigned long long MapHelpFlags(DWORD Flags);
// Message: warning/error/keep-background stay, left-align and all-in-one
// move down one bit, FMSG_DOWN goes; a known button set passes, an unknown
// one (0x70000..0xF0000) is dropped with everything else.
unsigned long long MapMessageFlags(DWORD Flags);
// InputBox: the six low bits stay, FIB_EDITPATH moves from 0x01000000 to
// 0x40; the rest is dropped.
unsigned long long MapInputBoxFlags(DWORD Flags);
// Menu: the four low display bits stay, FMENU_CHANGECONSOLETITLE moves to
// 0x10; FMENU_USEEXT (only the item layout) and the rest are dropped.
unsigned long long MapMenuFlags(DWORD Flags);

// The psi2 members, as the entry slots call them: instance first, then the
// Far 2 arguments.
BOOL WINAPI ShowHelp(WrappedPlugin* wpi, const wchar_t* ModuleName, const wchar_t* HelpTopic,
                     DWORD Flags);
HANDLE WINAPI SaveScreen(WrappedPlugin* wpi, int X1, int Y1, int X2, int Y2);
void WINAPI RestoreScreen(WrappedPlugin* wpi, HANDLE hScreen);
// A null string flushes the host's text output; it gets an all-zero colour.
void WINAPI Text(WrappedPlugin* wpi, int X, int Y, int Color, const wchar_t* Str);
// Item is an array of far2::FarMenuItemEx when Flags has FMENU_USEEXT.
// No items: -1, and the host is not asked. Items or break keys that cannot
// be read as far as the call says: -1 and a trace line. An item's own
// check-mark character reaches the host in the low word of its flags. The
// host writes the break code straight into *BreakCode.
int WINAPI Menu(WrappedPlugin* wpi, INT_PTR PluginNumber, int X, int Y, int MaxHeight,
                DWORD Flags, const wchar_t* Title, const wchar_t* Bottom,
                const wchar_t* HelpTopic, const int* BreakKeys, int* BreakCode,
                const far2::FarMenuItem* Item, int ItemsNumber);
// A negative count, or fewer than two items without FMSG_ALLINONE or
// FMSG_ERRORTYPE: -1, and the host is not asked. So is an item array that
// cannot be read for its count (or an all-in-one text without its end),
// with a trace line.
int WINAPI Message(WrappedPlugin* wpi, INT_PTR PluginNumber, DWORD Flags,
                   const wchar_t* HelpTopic, const wchar_t* const* Items, int ItemsNumber,
                   int ButtonsNumber);
int WINAPI CmpName(WrappedPlugin* wpi, const wchar_t* Pattern, const wchar_t* String,
                   int SkipPath);
// Never null: another module's number, or a text the host does not have,
// gives an empty string.
const wchar_t* WINAPI GetMsg(WrappedPlugin* wpi, INT_PTR PluginNumber, int MsgId);
int WINAPI InputBox(WrappedPlugin* wpi, const wchar_t* Title, const wchar_t* SubTitle,
                    const wchar_t* HistoryName, const wchar_t* SrcText, wchar_t* DestText,
                    int DestLength, const wchar_t* HelpTopic, DWORD Flags);

}  // namespace kestrix
