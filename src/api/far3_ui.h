// Far Manager 3 plugin API (build 3000), 32-bit: menus, messages, help and
// input boxes (PluginStartupInfo::Menu, Message, ShowHelp, InputBox).
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------
constexpr FARMENUFLAGS FMENU_NONE = 0;
// Each menu flag is one separate bit, so they combine with OR: FMENU_SHOWAMPERSAND |
// FMENU_WRAPMODE is 3.
constexpr FARMENUFLAGS FMENU_SHOWAMPERSAND = 0x0000000000000001ULL;
constexpr FARMENUFLAGS FMENU_WRAPMODE = 0x0000000000000002ULL;
constexpr FARMENUFLAGS FMENU_AUTOHIGHLIGHT = 0x0000000000000004ULL;
constexpr FARMENUFLAGS FMENU_REVERSEAUTOHIGHLIGHT = 0x0000000000000008ULL;
constexpr FARMENUFLAGS FMENU_CHANGECONSOLETITLE = 0x0000000000000010ULL;

constexpr MENUITEMFLAGS MIF_NONE = 0;
// Item flags start at bit 16 and are single bits too, so the low 16 bits stay clear in every
// combination of them.
constexpr MENUITEMFLAGS MIF_SELECTED = 0x0000000000010000ULL;
constexpr MENUITEMFLAGS MIF_CHECKED = 0x0000000000020000ULL;
constexpr MENUITEMFLAGS MIF_SEPARATOR = 0x0000000000040000ULL;
constexpr MENUITEMFLAGS MIF_DISABLE = 0x0000000000080000ULL;
constexpr MENUITEMFLAGS MIF_GRAYED = 0x0000000000100000ULL;
constexpr MENUITEMFLAGS MIF_HIDDEN = 0x0000000000200000ULL;

// One menu line in the 32-bit binary layout. The order and width of the members are the contract,
// so a change here has to keep the offsets asserted below.
struct FarMenuItem {
  MENUITEMFLAGS Flags;
  const wchar_t* Text;
  // Held by value, not by pointer: it fills bytes 12 to 19, so a larger FarKey would push UserData
  // off offset 20.
  struct FarKey AccelKey;
  intptr_t UserData;
  // Two 4-byte slots that bring the size to 32, a multiple of 8, so an array has no tail padding
  // and item i starts at byte 32 * i.
  intptr_t Reserved[2];
};
static_assert(sizeof(FarMenuItem) == 32, "FarMenuItem");
// The 8 comes from the 64-bit Flags. An ABI that aligns such members to 4 would give the same size
// and offsets, so only this check would notice it.
static_assert(alignof(FarMenuItem) == 8, "FarMenuItem alignment");
static_assert(offsetof(FarMenuItem, Flags) == 0, "FarMenuItem.Flags");
static_assert(offsetof(FarMenuItem, Text) == 8, "FarMenuItem.Text");
static_assert(offsetof(FarMenuItem, AccelKey) == 12, "FarMenuItem.AccelKey");
static_assert(offsetof(FarMenuItem, UserData) == 20, "FarMenuItem.UserData");
static_assert(offsetof(FarMenuItem, Reserved) == 24, "FarMenuItem.Reserved");

// ---------------------------------------------------------------------------
// Message
// ---------------------------------------------------------------------------
constexpr FARMESSAGEFLAGS FMSG_NONE = 0;
constexpr FARMESSAGEFLAGS FMSG_WARNING = 0x0000000000000001ULL;
constexpr FARMESSAGEFLAGS FMSG_ERRORTYPE = 0x0000000000000002ULL;
constexpr FARMESSAGEFLAGS FMSG_KEEPBACKGROUND = 0x0000000000000004ULL;
constexpr FARMESSAGEFLAGS FMSG_LEFTALIGN = 0x0000000000000008ULL;
constexpr FARMESSAGEFLAGS FMSG_ALLINONE = 0x0000000000000010ULL;
// From here the values are a number counted in steps of 0x10000, not separate bits. OK | OKCANCEL
// equals ABORTRETRYIGNORE (0x30000), and YESNOCANCEL contains the YESNO bit, so pass just one and
// compare the whole field when testing.
constexpr FARMESSAGEFLAGS FMSG_MB_OK = 0x0000000000010000ULL;
constexpr FARMESSAGEFLAGS FMSG_MB_OKCANCEL = 0x0000000000020000ULL;
constexpr FARMESSAGEFLAGS FMSG_MB_ABORTRETRYIGNORE = 0x0000000000030000ULL;
constexpr FARMESSAGEFLAGS FMSG_MB_YESNO = 0x0000000000040000ULL;
constexpr FARMESSAGEFLAGS FMSG_MB_YESNOCANCEL = 0x0000000000050000ULL;
constexpr FARMESSAGEFLAGS FMSG_MB_RETRYCANCEL = 0x0000000000060000ULL;

// ---------------------------------------------------------------------------
// ShowHelp
// ---------------------------------------------------------------------------
constexpr FARHELPFLAGS FHELP_NOSHOWERROR = 0x0000000080000000ULL;
// Zero, so it cannot be tested with &; it is the case where none of the low source bits below is
// set.
constexpr FARHELPFLAGS FHELP_SELFHELP = 0x0000000000000000ULL;
constexpr FARHELPFLAGS FHELP_FARHELP = 0x0000000000000001ULL;
constexpr FARHELPFLAGS FHELP_CUSTOMFILE = 0x0000000000000002ULL;
constexpr FARHELPFLAGS FHELP_CUSTOMPATH = 0x0000000000000004ULL;
constexpr FARHELPFLAGS FHELP_GUID = 0x0000000000000008ULL;
// Bit 30, well above the low bits, so it can be added to one of them: with FHELP_CUSTOMPATH the
// result is 0x40000004.
constexpr FARHELPFLAGS FHELP_USECONTENTS = 0x0000000040000000ULL;

// ---------------------------------------------------------------------------
// InputBox
// ---------------------------------------------------------------------------
constexpr INPUTBOXFLAGS FIB_NONE = 0;
constexpr INPUTBOXFLAGS FIB_ENABLEEMPTY = 0x0000000000000001ULL;
constexpr INPUTBOXFLAGS FIB_PASSWORD = 0x0000000000000002ULL;
constexpr INPUTBOXFLAGS FIB_EXPANDENV = 0x0000000000000004ULL;
constexpr INPUTBOXFLAGS FIB_NOUSELASTHISTORY = 0x0000000000000008ULL;
constexpr INPUTBOXFLAGS FIB_BUTTONS = 0x0000000000000010ULL;
constexpr INPUTBOXFLAGS FIB_NOAMPERSAND = 0x0000000000000020ULL;
constexpr INPUTBOXFLAGS FIB_EDITPATH = 0x0000000000000040ULL;
// A bit of its own that does not include FIB_EDITPATH (0x40); testing for one does not find the
// other.
constexpr INPUTBOXFLAGS FIB_EDITPATHEXEC = 0x0000000000000080ULL;

}  // namespace far3
