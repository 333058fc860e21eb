// Far Manager 2 Unicode plugin API, 32-bit: the records, function-pointer
// types and constants that the wrapped Far 2 module exchanges with us.
// Every record is packed on 2-byte boundaries, exactly as the Far 2 module
// was compiled; the static_asserts after each record pin its layout.
#pragma once

#include <windows.h>
#include <cstddef>

#include "api/far2_constants.h"
#include "api/far2_keys.h"

namespace far2 {

// Lays down the binary contract for calls between this program and a wrapped Far 2 module. Records
// travel by pointer and are read in place by both sides, so size, member order and packing must
// match byte for byte; function-pointer types fix the argument count and calling convention.
// PluginStartupInfo hands the module its host services and points to FarStandardFunctions for the
// helpers, while the PFN_ types describe the calls going the other way, into the module. The
// layouts count on 4-byte pointers, LONG_PTR and size_t, hence this check: a 64-bit build would
// stop here first.
static_assert(sizeof(void*) == 4, "the Far 2 layouts are those of the 32-bit build");

// ---------------------------------------------------------------------------
// Callback types shared by the records and services.

struct FAR_FIND_DATA;

// Param2 is a LONG_PTR because a message can carry a number or a pointer in it. SendDlgMessage and
// DefDlgProc further down take the same four arguments and return the same type, so a message can
// be handed from one to another without repacking.
typedef LONG_PTR (WINAPI *FARWINDOWPROC)(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2);
// This needs the forward declaration of FAR_FIND_DATA above, since the record is defined later,
// inside the packed region. A pointer to an incomplete type is enough here; the packing is settled
// where the record is defined.
typedef int (WINAPI *FRSUSERFUNC)(const FAR_FIND_DATA *FData, const wchar_t *FullName, void *Param);

enum CONVERTPATHMODES {
  // The values are written out because they cross the binary boundary as plain numbers:
  // FARCONVERTPATH takes this enum by value in one 32-bit stack word. Renumbering or reordering
  // them would compile and silently select another conversion.
  CPM_FULL = 0,
  CPM_REAL = 1,
  CPM_NATIVE = 2,
};

#pragma pack(push, 2)

// ---------------------------------------------------------------------------
// Panel items and find data

struct FAR_FIND_DATA {
  // The four members up to nFileSize take 4 + 3 * 8 = 28 bytes, so the first 64-bit size starts at
  // 28, which is not a multiple of 8. Packing on 2 keeps it there. With 8-byte alignment it would
  // move to 32 and the record would grow from 52 to 56 bytes.
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  unsigned __int64 nFileSize;
  unsigned __int64 nPackSize;
  // Both names are bare pointers, so copying the record copies addresses and not text. A copy is
  // usable only as long as the strings of the original are still alive.
  const wchar_t *lpwszFileName;
  const wchar_t *lpwszAlternateFileName;
};
// The size check alone would miss two swapped members of equal width, and the offset checks alone
// would miss a member added at the end. Together they turn either change into a compile error,
// which is why the records here carry both kinds.
static_assert(sizeof(FAR_FIND_DATA) == 52, "");
static_assert(offsetof(FAR_FIND_DATA, dwFileAttributes) == 0, "");
static_assert(offsetof(FAR_FIND_DATA, ftCreationTime) == 4, "");
static_assert(offsetof(FAR_FIND_DATA, ftLastAccessTime) == 12, "");
static_assert(offsetof(FAR_FIND_DATA, ftLastWriteTime) == 20, "");
static_assert(offsetof(FAR_FIND_DATA, nFileSize) == 28, "");
static_assert(offsetof(FAR_FIND_DATA, nPackSize) == 36, "");
static_assert(offsetof(FAR_FIND_DATA, lpwszFileName) == 44, "");
static_assert(offsetof(FAR_FIND_DATA, lpwszAlternateFileName) == 48, "");

struct PluginPanelItem {
  // The find data is embedded by value, so its 52 bytes push Flags to offset 52. Ten 4-byte words
  // follow, giving 92.
  FAR_FIND_DATA FindData;
  DWORD Flags;
  DWORD NumberOfLinks;
  const wchar_t *Description;
  const wchar_t *Owner;
  // Points to an array of string pointers whose length is CustomColumnNumber, the next member. The
  // two have to be changed together, and a deep copy must duplicate both the pointer array and the
  // strings.
  const wchar_t *const *CustomColumnData;
  int CustomColumnNumber;
  // One pointer-sized word that belongs to the module that made the item. It may hold a number or
  // an address, so it has to travel back unchanged when the item is returned to its module.
  DWORD_PTR UserData;
  DWORD CRC32;
  DWORD_PTR Reserved[2];
};
// Items are passed as contiguous arrays, so 92 is also the stride: item 1 starts at byte 92 and
// item 2 at 184. Without the packing the embedded find data would take 56 bytes and the stride
// would be 96, making every item after the first unreadable.
static_assert(sizeof(PluginPanelItem) == 92, "");
static_assert(offsetof(PluginPanelItem, FindData) == 0, "");
static_assert(offsetof(PluginPanelItem, Flags) == 52, "");
static_assert(offsetof(PluginPanelItem, NumberOfLinks) == 56, "");
static_assert(offsetof(PluginPanelItem, Description) == 60, "");
static_assert(offsetof(PluginPanelItem, Owner) == 64, "");
static_assert(offsetof(PluginPanelItem, CustomColumnData) == 68, "");
static_assert(offsetof(PluginPanelItem, CustomColumnNumber) == 72, "");
static_assert(offsetof(PluginPanelItem, UserData) == 76, "");
static_assert(offsetof(PluginPanelItem, CRC32) == 80, "");
static_assert(offsetof(PluginPanelItem, Reserved) == 84, "");

// ---------------------------------------------------------------------------
// Menus

struct FarMenuItem {
  // The three members after the text are full ints, not flag bits, so each menu line takes 16
  // bytes. The extended form below folds such states into a Flags word placed first.
  const wchar_t *Text;
  int Selected;
  int Checked;
  int Separator;
};
static_assert(sizeof(FarMenuItem) == 16, "");
static_assert(offsetof(FarMenuItem, Text) == 0, "");
static_assert(offsetof(FarMenuItem, Selected) == 4, "");
static_assert(offsetof(FarMenuItem, Checked) == 8, "");
static_assert(offsetof(FarMenuItem, Separator) == 12, "");

struct FarMenuItemEx {
  // Flags comes first here, so Text sits at offset 4 instead of 0 and the stride is 20 instead of
  // 16. The Menu service type declares FarMenuItem, so an array of this form reaches it through a
  // cast, and the FMENU_USEEXT flag of the call tells which form was passed. Reading one as the
  // other takes flags for a text pointer.
  DWORD Flags;
  const wchar_t *Text;
  DWORD AccelKey;
  DWORD Reserved;
  DWORD_PTR UserData;
};
static_assert(sizeof(FarMenuItemEx) == 20, "");
static_assert(offsetof(FarMenuItemEx, Flags) == 0, "");
static_assert(offsetof(FarMenuItemEx, Text) == 4, "");
static_assert(offsetof(FarMenuItemEx, AccelKey) == 8, "");
static_assert(offsetof(FarMenuItemEx, Reserved) == 12, "");
static_assert(offsetof(FarMenuItemEx, UserData) == 16, "");

// ---------------------------------------------------------------------------
// Dialogs

struct FarListItem {
  // The three reserved words bring the item from 8 to 20 bytes. They count toward the stride of
  // the array behind FarList.Items as well as the size of the records that embed an item.
  DWORD Flags;
  const wchar_t *Text;
  DWORD Reserved[3];
};
static_assert(sizeof(FarListItem) == 20, "");
static_assert(offsetof(FarListItem, Flags) == 0, "");
static_assert(offsetof(FarListItem, Text) == 4, "");
static_assert(offsetof(FarListItem, Reserved) == 8, "");

struct FarList {
  // Holds a count and a pointer, not the items themselves. A dialog item of a list type refers to
  // this record through its ListItems member, so there are two pointer hops from the dialog item
  // to a list entry.
  int ItemsNumber;
  FarListItem *Items;
};
static_assert(sizeof(FarList) == 8, "");
static_assert(offsetof(FarList, ItemsNumber) == 0, "");
static_assert(offsetof(FarList, Items) == 4, "");

struct FarListUpdate {
  // The item is embedded by value after the index, so 4 + 20 = 24 bytes. FarListInsert and
  // FarListGetItem have the same layout but remain separate types; a change to FarListItem alters
  // all three at once.
  int Index;
  FarListItem Item;
};
static_assert(sizeof(FarListUpdate) == 24, "");
static_assert(offsetof(FarListUpdate, Index) == 0, "");
static_assert(offsetof(FarListUpdate, Item) == 4, "");

struct FarListInsert {
  int Index;
  FarListItem Item;
};
static_assert(sizeof(FarListInsert) == 24, "");
static_assert(offsetof(FarListInsert, Index) == 0, "");
static_assert(offsetof(FarListInsert, Item) == 4, "");

struct FarListGetItem {
  // Same shape as the update and insert records, but the data runs the other way: the caller
  // supplies the index and the item behind it is filled in by the answer. The record therefore has
  // to be writable.
  int ItemIndex;
  FarListItem Item;
};
static_assert(sizeof(FarListGetItem) == 24, "");
static_assert(offsetof(FarListGetItem, ItemIndex) == 0, "");
static_assert(offsetof(FarListGetItem, Item) == 4, "");

struct FarListPos {
  // Both are item indexes: the selected line and the first line shown. FarListInfo repeats the
  // pair in the same order at offsets 8 and 12.
  int SelectPos;
  int TopPos;
};
static_assert(sizeof(FarListPos) == 8, "");
static_assert(offsetof(FarListPos, SelectPos) == 0, "");
static_assert(offsetof(FarListPos, TopPos) == 4, "");

struct FarListFind {
  // The start index lets a search go on from a given item, and the pattern is borrowed for the
  // duration of the call. Flags is a bit word that changes how the pattern is compared.
  int StartIndex;
  const wchar_t *Pattern;
  DWORD Flags;
  DWORD Reserved;
};
static_assert(sizeof(FarListFind) == 16, "");
static_assert(offsetof(FarListFind, StartIndex) == 0, "");
static_assert(offsetof(FarListFind, Pattern) == 4, "");
static_assert(offsetof(FarListFind, Flags) == 8, "");
static_assert(offsetof(FarListFind, Reserved) == 12, "");

struct FarListDelete {
  int StartIndex;
  int Count;
};
static_assert(sizeof(FarListDelete) == 8, "");
static_assert(offsetof(FarListDelete, StartIndex) == 0, "");
static_assert(offsetof(FarListDelete, Count) == 4, "");

struct FarListInfo {
  // Six words of data and six reserved words make 48 bytes. The reserved tail is part of the size
  // the module allocates, so whoever fills the record may clear it but must not write past it.
  DWORD Flags;
  int ItemsNumber;
  int SelectPos;
  int TopPos;
  int MaxHeight;
  int MaxLength;
  DWORD Reserved[6];
};
static_assert(sizeof(FarListInfo) == 48, "");
static_assert(offsetof(FarListInfo, Flags) == 0, "");
static_assert(offsetof(FarListInfo, ItemsNumber) == 4, "");
static_assert(offsetof(FarListInfo, SelectPos) == 8, "");
static_assert(offsetof(FarListInfo, TopPos) == 12, "");
static_assert(offsetof(FarListInfo, MaxHeight) == 16, "");
static_assert(offsetof(FarListInfo, MaxLength) == 20, "");
static_assert(offsetof(FarListInfo, Reserved) == 24, "");

struct FarListItemData {
  // DataSize describes what Data points to, since a void pointer carries no length. The item index
  // comes first, so the record says both which entry is meant and how much data belongs to it.
  int Index;
  int DataSize;
  void *Data;
  DWORD Reserved;
};
static_assert(sizeof(FarListItemData) == 16, "");
static_assert(offsetof(FarListItemData, Index) == 0, "");
static_assert(offsetof(FarListItemData, DataSize) == 4, "");
static_assert(offsetof(FarListItemData, Data) == 8, "");
static_assert(offsetof(FarListItemData, Reserved) == 12, "");

struct FarListTitles {
  // Each length stands before its text, so the pairs are (0, 4) and (8, 12). The order is the
  // reverse of pointer-then-size records such as WindowInfo, which is easy to mix up when filling
  // members by position.
  int TitleLen;
  const wchar_t *Title;
  int BottomLen;
  const wchar_t *Bottom;
};
static_assert(sizeof(FarListTitles) == 16, "");
static_assert(offsetof(FarListTitles, TitleLen) == 0, "");
static_assert(offsetof(FarListTitles, Title) == 4, "");
static_assert(offsetof(FarListTitles, BottomLen) == 8, "");
static_assert(offsetof(FarListTitles, Bottom) == 12, "");

struct FarListColors {
  // Colors points to ColorCount single bytes, one per colour entry. Code that exchanges it with
  // wider colour records must convert entry by entry; a block copy would use the wrong stride.
  DWORD Flags;
  DWORD Reserved;
  int ColorCount;
  LPBYTE Colors;
};
static_assert(sizeof(FarListColors) == 16, "");
static_assert(offsetof(FarListColors, Flags) == 0, "");
static_assert(offsetof(FarListColors, Reserved) == 4, "");
static_assert(offsetof(FarListColors, ColorCount) == 8, "");
static_assert(offsetof(FarListColors, Colors) == 12, "");

// The word at offset 24 means something different per item type. Besides
// the API's own member names it is reachable as the plain word `Param`, for
// code that moves it across without caring which member is meant.
struct FarDialogItem {
  // The six ints up to Focus fill bytes 0 to 23, which places the union at 24. Type decides which
  // union member is meaningful, so it must be looked at before any of them is followed as a
  // pointer.
  int Type;
  int X1;
  int Y1;
  int X2;
  int Y2;
  int Focus;
  // Every member here is 4 bytes wide in a 32-bit build, so the union takes exactly one word and
  // Flags follows at 28. Setting ListPos to 3 leaves the same 32 bits in Param, so moving Param
  // moves whichever member was set. A wider member would shift the rest of the record.
  union {
    DWORD_PTR Reserved;
    DWORD_PTR Param;
    int Selected;
    const wchar_t *History;
    const wchar_t *Mask;
    FarList *ListItems;
    int ListPos;
    CHAR_INFO *VBuf;
  };
  DWORD Flags;
  int DefaultButton;
  // The text is held by pointer, not in a buffer inside the record, so the item stays at 44 bytes
  // however long the text is. MaxLen after it is a size_t, which is 4 bytes here.
  const wchar_t *PtrData;
  size_t MaxLen;
};
// DialogInit takes an array of these with a count, so 44 is the distance between neighbouring
// items as well as the size of one.
static_assert(sizeof(FarDialogItem) == 44, "");
static_assert(offsetof(FarDialogItem, Type) == 0, "");
static_assert(offsetof(FarDialogItem, X1) == 4, "");
static_assert(offsetof(FarDialogItem, Y1) == 8, "");
static_assert(offsetof(FarDialogItem, X2) == 12, "");
static_assert(offsetof(FarDialogItem, Y2) == 16, "");
static_assert(offsetof(FarDialogItem, Focus) == 20, "");
static_assert(offsetof(FarDialogItem, Flags) == 28, "");
static_assert(offsetof(FarDialogItem, DefaultButton) == 32, "");
static_assert(offsetof(FarDialogItem, PtrData) == 36, "");
static_assert(offsetof(FarDialogItem, MaxLen) == 40, "");
// These checks put each named union member at 24. They guard against one of them being moved out
// of the union, which would make a whole-word copy through Param lose it.
static_assert(offsetof(FarDialogItem, Param) == 24, "");
static_assert(offsetof(FarDialogItem, Selected) == 24, "");
static_assert(offsetof(FarDialogItem, History) == 24, "");
static_assert(offsetof(FarDialogItem, Mask) == 24, "");
static_assert(offsetof(FarDialogItem, ListItems) == 24, "");
static_assert(offsetof(FarDialogItem, ListPos) == 24, "");
static_assert(offsetof(FarDialogItem, VBuf) == 24, "");

struct FarDialogItemData {
  // The length comes first and the buffer pointer second, and the pointer is not const because the
  // same record serves both to hand text over and to receive it. When receiving, the buffer must
  // belong to the caller.
  size_t PtrLength;
  wchar_t *PtrData;
};
static_assert(sizeof(FarDialogItemData) == 8, "");
static_assert(offsetof(FarDialogItemData, PtrLength) == 0, "");
static_assert(offsetof(FarDialogItemData, PtrData) == 4, "");

struct FarDialogEvent {
  // Packs the four arguments of a dialog procedure call into one record, in the same order as
  // FARWINDOWPROC, and adds a Result word. ProcessDialogEventW has a single pointer for its data,
  // so this is how a whole dialog message reaches the module and how its answer gets back.
  HANDLE hDlg;
  int Msg;
  int Param1;
  LONG_PTR Param2;
  LONG_PTR Result;
};
static_assert(sizeof(FarDialogEvent) == 20, "");
static_assert(offsetof(FarDialogEvent, hDlg) == 0, "");
static_assert(offsetof(FarDialogEvent, Msg) == 4, "");
static_assert(offsetof(FarDialogEvent, Param1) == 8, "");
static_assert(offsetof(FarDialogEvent, Param2) == 12, "");
static_assert(offsetof(FarDialogEvent, Result) == 16, "");

struct OpenDlgPluginData {
  // Travels as the single Item argument of OpenPluginW, cast to INT_PTR, when a module is opened
  // from a dialog. It is needed because that argument has room for just one word.
  int ItemNumber;
  HANDLE hDlg;
};
static_assert(sizeof(OpenDlgPluginData) == 8, "");
static_assert(offsetof(OpenDlgPluginData, ItemNumber) == 0, "");
static_assert(offsetof(OpenDlgPluginData, hDlg) == 4, "");

struct DialogInfo {
  // The size has to be set before the record is handed over, as it tells the receiver how much it
  // may fill. A GUID is 16 bytes with 4-byte alignment, so it follows directly at offset 4 and the
  // total is 20.
  int StructSize;
  GUID Id;
};
static_assert(sizeof(DialogInfo) == 20, "");
static_assert(offsetof(DialogInfo, StructSize) == 0, "");
static_assert(offsetof(DialogInfo, Id) == 4, "");

// ---------------------------------------------------------------------------
// Panels

struct InfoPanelLine {
  // An ordinary row uses Text and Data as its two columns, while a nonzero Separator marks the row
  // as a divider. OpenPluginInfo.InfoLines points to an array of these with a 12-byte stride.
  const wchar_t *Text;
  const wchar_t *Data;
  int Separator;
};
static_assert(sizeof(InfoPanelLine) == 12, "");
static_assert(offsetof(InfoPanelLine, Text) == 0, "");
static_assert(offsetof(InfoPanelLine, Data) == 4, "");
static_assert(offsetof(InfoPanelLine, Separator) == 8, "");

struct PanelMode {
  const wchar_t *ColumnTypes;
  const wchar_t *ColumnWidths;
  // Points to an array of string pointers, yet no count stands beside it. Its length follows from
  // the columns listed in ColumnTypes, so that string has to be parsed before the array is walked.
  const wchar_t *const *ColumnTitles;
  int FullScreen;
  int DetailedStatus;
  int AlignExtensions;
  int CaseConversion;
  const wchar_t *StatusColumnTypes;
  const wchar_t *StatusColumnWidths;
  DWORD Reserved[2];
};
static_assert(sizeof(PanelMode) == 44, "");
static_assert(offsetof(PanelMode, ColumnTypes) == 0, "");
static_assert(offsetof(PanelMode, ColumnWidths) == 4, "");
static_assert(offsetof(PanelMode, ColumnTitles) == 8, "");
static_assert(offsetof(PanelMode, FullScreen) == 12, "");
static_assert(offsetof(PanelMode, DetailedStatus) == 16, "");
static_assert(offsetof(PanelMode, AlignExtensions) == 20, "");
static_assert(offsetof(PanelMode, CaseConversion) == 24, "");
static_assert(offsetof(PanelMode, StatusColumnTypes) == 28, "");
static_assert(offsetof(PanelMode, StatusColumnWidths) == 32, "");
static_assert(offsetof(PanelMode, Reserved) == 36, "");

struct KeyBarTitles {
  // Seven groups of twelve pointers, one group per modifier state and one slot per function key. A
  // group takes 12 * 4 = 48 bytes, so the slot for F5 with Shift is at 144 + 4 * 4 = 160.
  // Reordering groups of equal size would keep the total at 336, which is why each group's offset
  // is checked.
  wchar_t *Titles[12];
  wchar_t *CtrlTitles[12];
  wchar_t *AltTitles[12];
  wchar_t *ShiftTitles[12];
  wchar_t *CtrlShiftTitles[12];
  wchar_t *AltShiftTitles[12];
  wchar_t *CtrlAltTitles[12];
};
static_assert(sizeof(KeyBarTitles) == 336, "");
static_assert(offsetof(KeyBarTitles, Titles) == 0, "");
static_assert(offsetof(KeyBarTitles, CtrlTitles) == 48, "");
static_assert(offsetof(KeyBarTitles, AltTitles) == 96, "");
static_assert(offsetof(KeyBarTitles, ShiftTitles) == 144, "");
static_assert(offsetof(KeyBarTitles, CtrlShiftTitles) == 192, "");
static_assert(offsetof(KeyBarTitles, AltShiftTitles) == 240, "");
static_assert(offsetof(KeyBarTitles, CtrlAltTitles) == 288, "");

struct OpenPluginInfo {
  // Eighteen 4-byte words make 72 bytes. The module's GetOpenPluginInfoW returns void, so all it
  // has to say comes back through this record, and StructSize tells it which form the caller
  // offers.
  int StructSize;
  DWORD Flags;
  const wchar_t *HostFile;
  const wchar_t *CurDir;
  const wchar_t *Format;
  const wchar_t *PanelTitle;
  // Here and in the two groups below, a pointer is followed by its element count. The record does
  // not contain the arrays, so they live in the module's memory and both halves of a pair must be
  // read from the same answer.
  const InfoPanelLine *InfoLines;
  int InfoLinesNumber;
  const wchar_t *const *DescrFiles;
  int DescrFilesNumber;
  const PanelMode *PanelModesArray;
  int PanelModesNumber;
  int StartPanelMode;
  int StartSortMode;
  int StartSortOrder;
  const KeyBarTitles *KeyBar;
  const wchar_t *ShortcutData;
  // A long is 32 bits on Windows, so this closes the record at 68 + 4 = 72.
  long Reserved;
};
static_assert(sizeof(OpenPluginInfo) == 72, "");
static_assert(offsetof(OpenPluginInfo, StructSize) == 0, "");
static_assert(offsetof(OpenPluginInfo, Flags) == 4, "");
static_assert(offsetof(OpenPluginInfo, HostFile) == 8, "");
static_assert(offsetof(OpenPluginInfo, CurDir) == 12, "");
static_assert(offsetof(OpenPluginInfo, Format) == 16, "");
static_assert(offsetof(OpenPluginInfo, PanelTitle) == 20, "");
static_assert(offsetof(OpenPluginInfo, InfoLines) == 24, "");
static_assert(offsetof(OpenPluginInfo, InfoLinesNumber) == 28, "");
static_assert(offsetof(OpenPluginInfo, DescrFiles) == 32, "");
static_assert(offsetof(OpenPluginInfo, DescrFilesNumber) == 36, "");
static_assert(offsetof(OpenPluginInfo, PanelModesArray) == 40, "");
static_assert(offsetof(OpenPluginInfo, PanelModesNumber) == 44, "");
static_assert(offsetof(OpenPluginInfo, StartPanelMode) == 48, "");
static_assert(offsetof(OpenPluginInfo, StartSortMode) == 52, "");
static_assert(offsetof(OpenPluginInfo, StartSortOrder) == 56, "");
static_assert(offsetof(OpenPluginInfo, KeyBar) == 60, "");
static_assert(offsetof(OpenPluginInfo, ShortcutData) == 64, "");
static_assert(offsetof(OpenPluginInfo, Reserved) == 68, "");

struct PanelInfo {
  // Unlike OpenPluginInfo, this record has no size member, so the receiver cannot detect a shorter
  // or longer form. The agreed 68 bytes are the whole protection against writing past the caller's
  // copy.
  int PanelType;
  int Plugin;
  // RECT holds four 32-bit values, so it fills bytes 8 to 23 and ItemsNumber follows at 24 without
  // padding.
  RECT PanelRect;
  int ItemsNumber;
  int SelectedItemsNumber;
  int CurrentItem;
  int TopPanelItem;
  int Visible;
  int Focus;
  int ViewMode;
  int ShortNames;
  int SortMode;
  DWORD Flags;
  DWORD Reserved;
};
static_assert(sizeof(PanelInfo) == 68, "");
static_assert(offsetof(PanelInfo, PanelType) == 0, "");
static_assert(offsetof(PanelInfo, Plugin) == 4, "");
static_assert(offsetof(PanelInfo, PanelRect) == 8, "");
static_assert(offsetof(PanelInfo, ItemsNumber) == 24, "");
static_assert(offsetof(PanelInfo, SelectedItemsNumber) == 28, "");
static_assert(offsetof(PanelInfo, CurrentItem) == 32, "");
static_assert(offsetof(PanelInfo, TopPanelItem) == 36, "");
static_assert(offsetof(PanelInfo, Visible) == 40, "");
static_assert(offsetof(PanelInfo, Focus) == 44, "");
static_assert(offsetof(PanelInfo, ViewMode) == 48, "");
static_assert(offsetof(PanelInfo, ShortNames) == 52, "");
static_assert(offsetof(PanelInfo, SortMode) == 56, "");
static_assert(offsetof(PanelInfo, Flags) == 60, "");
static_assert(offsetof(PanelInfo, Reserved) == 64, "");

struct PanelRedrawInfo {
  // The two indexes appear in the same order as in PanelInfo, where they sit at offsets 32 and 36.
  // A caller can therefore read them there and pass them on here to keep the cursor and scroll
  // position across a redraw.
  int CurrentItem;
  int TopPanelItem;
};
static_assert(sizeof(PanelRedrawInfo) == 8, "");
static_assert(offsetof(PanelRedrawInfo, CurrentItem) == 0, "");
static_assert(offsetof(PanelRedrawInfo, TopPanelItem) == 4, "");

struct CmdLineSelect {
  // A start and an end, not a start and a length, so changing one end does not require adjusting
  // the other.
  int SelStart;
  int SelEnd;
};
static_assert(sizeof(CmdLineSelect) == 8, "");
static_assert(offsetof(CmdLineSelect, SelStart) == 0, "");
static_assert(offsetof(CmdLineSelect, SelEnd) == 4, "");

// Handed to the module's AnalyseW and to OpenPluginW(OPEN_ANALYSE, ...).
struct AnalyseData {
  // The buffer holds dwBufferSize raw bytes from the start of the file. They are not text with a
  // terminator, so the length has to be respected when they are examined.
  int StructSize;
  const wchar_t *lpwszFileName;
  const unsigned char *pBuffer;
  DWORD dwBufferSize;
  int OpMode;
};
static_assert(sizeof(AnalyseData) == 20, "");
static_assert(offsetof(AnalyseData, StructSize) == 0, "");
static_assert(offsetof(AnalyseData, lpwszFileName) == 4, "");
static_assert(offsetof(AnalyseData, pBuffer) == 8, "");
static_assert(offsetof(AnalyseData, dwBufferSize) == 12, "");
static_assert(offsetof(AnalyseData, OpMode) == 16, "");

// ---------------------------------------------------------------------------
// Plugin information

struct PluginInfo {
  int StructSize;
  // A bit word that states where the module wants to appear and how it is to be loaded. It is
  // separate from the string arrays below, which supply the visible entries.
  DWORD Flags;
  const wchar_t *const *DiskMenuStrings;
  // This reserved pointer stands between the disk menu strings and their count, so that count is
  // at 16 and not at 12. The plugin menu and configuration pairs below have no such gap; treating
  // the three alike would read this pointer as a number.
  int *Reserved0;
  int DiskMenuStringsNumber;
  const wchar_t *const *PluginMenuStrings;
  int PluginMenuStringsNumber;
  const wchar_t *const *PluginConfigStrings;
  int PluginConfigStringsNumber;
  const wchar_t *CommandPrefix;
  // The eleventh word, giving 44 bytes. It is a number that identifies the module to callers, in
  // contrast to the GUID that the Far 3 side uses.
  DWORD SysID;
};
static_assert(sizeof(PluginInfo) == 44, "");
static_assert(offsetof(PluginInfo, StructSize) == 0, "");
static_assert(offsetof(PluginInfo, Flags) == 4, "");
static_assert(offsetof(PluginInfo, DiskMenuStrings) == 8, "");
static_assert(offsetof(PluginInfo, Reserved0) == 12, "");
static_assert(offsetof(PluginInfo, DiskMenuStringsNumber) == 16, "");
static_assert(offsetof(PluginInfo, PluginMenuStrings) == 20, "");
static_assert(offsetof(PluginInfo, PluginMenuStringsNumber) == 24, "");
static_assert(offsetof(PluginInfo, PluginConfigStrings) == 28, "");
static_assert(offsetof(PluginInfo, PluginConfigStringsNumber) == 32, "");
static_assert(offsetof(PluginInfo, CommandPrefix) == 36, "");
static_assert(offsetof(PluginInfo, SysID) == 40, "");

// ---------------------------------------------------------------------------
// Advanced control

struct WindowInfo {
  // An input as well as an output: the caller puts the window's position here to say which window
  // is asked about, and the other members describe it on return.
  int Pos;
  int Type;
  int Modified;
  int Current;
  // A writable buffer of the caller, with its capacity in the next member; Name and NameSize work
  // the same way. Both sizes must be set before the call, since leftover values there would be
  // taken for real capacities.
  wchar_t *TypeName;
  int TypeNameSize;
  wchar_t *Name;
  int NameSize;
};
static_assert(sizeof(WindowInfo) == 32, "");
static_assert(offsetof(WindowInfo, Pos) == 0, "");
static_assert(offsetof(WindowInfo, Type) == 4, "");
static_assert(offsetof(WindowInfo, Modified) == 8, "");
static_assert(offsetof(WindowInfo, Current) == 12, "");
static_assert(offsetof(WindowInfo, TypeName) == 16, "");
static_assert(offsetof(WindowInfo, TypeNameSize) == 20, "");
static_assert(offsetof(WindowInfo, Name) == 24, "");
static_assert(offsetof(WindowInfo, NameSize) == 28, "");

struct KeySequence {
  // Count gives the number of key codes behind Sequence, each a 32-bit DWORD. The array is const,
  // so the receiver reads the keys without changing the sender's copy.
  DWORD Flags;
  int Count;
  const DWORD *Sequence;
};
static_assert(sizeof(KeySequence) == 12, "");
static_assert(offsetof(KeySequence, Flags) == 0, "");
static_assert(offsetof(KeySequence, Count) == 4, "");
static_assert(offsetof(KeySequence, Sequence) == 8, "");

struct MacroParseResult {
  DWORD ErrCode;
  // COORD consists of two 16-bit values and fills one 4-byte word, which leaves ErrSrc at 8.
  // Replacing it with two ints would make the record 16 bytes and enlarge the union in
  // ActlKeyMacro too.
  COORD ErrPos;
  const wchar_t *ErrSrc;
};
static_assert(sizeof(MacroParseResult) == 12, "");
static_assert(offsetof(MacroParseResult, ErrCode) == 0, "");
static_assert(offsetof(MacroParseResult, ErrPos) == 4, "");
static_assert(offsetof(MacroParseResult, ErrSrc) == 8, "");

struct ActlKeyMacroPlainText {
  const wchar_t *SequenceText;
  DWORD Flags;
  DWORD AKey;  // a Far 2 key code
};
// Twelve bytes here, twelve in MacroParseResult and three reserved words in the union below: the
// equal sizes let ActlKeyMacro stay at 16 bytes whichever member is in use.
static_assert(sizeof(ActlKeyMacroPlainText) == 12, "");

struct ActlKeyMacro {
  // Tells which union member applies. On a request PlainText carries the macro text; after a
  // syntax check MacroResult holds the outcome in the same bytes, so the request data must be read
  // before it is overwritten.
  int Command;
  union {
    ActlKeyMacroPlainText PlainText;
    MacroParseResult MacroResult;
    DWORD_PTR Reserved[3];
  } Param;
};
static_assert(sizeof(ActlKeyMacro) == 16, "");
static_assert(offsetof(ActlKeyMacro, Command) == 0, "");
static_assert(offsetof(ActlKeyMacro, Param) == 4, "");
// The union type has no name, so its size is taken from the member of a temporary. sizeof does not
// evaluate its operand, so no object is created.
static_assert(sizeof(ActlKeyMacro().Param) == 12, "");
// The offsets are measured from the start of ActlKeyMacro through the nested members: AKey is 8
// bytes into PlainText, which itself starts at 4, giving 12.
static_assert(offsetof(ActlKeyMacro, Param.PlainText.SequenceText) == 4, "");
static_assert(offsetof(ActlKeyMacro, Param.PlainText.Flags) == 8, "");
static_assert(offsetof(ActlKeyMacro, Param.PlainText.AKey) == 12, "");
static_assert(offsetof(ActlKeyMacro, Param.MacroResult) == 4, "");

struct ActlEjectMedia {
  // The drive letter occupies a whole DWORD although a character would fit in less, so the flags
  // word follows at 4.
  DWORD Letter;
  DWORD Flags;
};
static_assert(sizeof(ActlEjectMedia) == 8, "");
static_assert(offsetof(ActlEjectMedia, Letter) == 0, "");
static_assert(offsetof(ActlEjectMedia, Flags) == 4, "");

struct FarSetColors {
  DWORD Flags;
  // Names the first entry to change, and ColorCount bytes from Colors are applied from there. With
  // StartIndex 10 and ColorCount 3 the entries touched are 10, 11 and 12.
  int StartIndex;
  int ColorCount;
  LPBYTE Colors;
};
static_assert(sizeof(FarSetColors) == 16, "");
static_assert(offsetof(FarSetColors, Flags) == 0, "");
static_assert(offsetof(FarSetColors, StartIndex) == 4, "");
static_assert(offsetof(FarSetColors, ColorCount) == 8, "");
static_assert(offsetof(FarSetColors, Colors) == 12, "");

struct PROGRESSVALUE {
  // Packing does not alter the offsets here, but it lowers the alignment of the record to 2. An
  // instance made by the module may lie at an address that is not a multiple of 8, so code must
  // not count on 8-byte alignment behind such a pointer.
  unsigned __int64 Completed;
  unsigned __int64 Total;
};
static_assert(sizeof(PROGRESSVALUE) == 16, "");
static_assert(offsetof(PROGRESSVALUE, Completed) == 0, "");
static_assert(offsetof(PROGRESSVALUE, Total) == 8, "");

// ---------------------------------------------------------------------------
// Editor

struct EditorGetString {
  // The caller names the line here and receives the rest. Text and line ending come back as
  // separate pointers, so StringLength is the length of the text without its ending.
  int StringNumber;
  const wchar_t *StringText;
  const wchar_t *StringEOL;
  int StringLength;
  // The selected part of this one line, given as two positions in it. A block over several lines
  // is thus collected by asking line after line.
  int SelStart;
  int SelEnd;
};
static_assert(sizeof(EditorGetString) == 24, "");
static_assert(offsetof(EditorGetString, StringNumber) == 0, "");
static_assert(offsetof(EditorGetString, StringText) == 4, "");
static_assert(offsetof(EditorGetString, StringEOL) == 8, "");
static_assert(offsetof(EditorGetString, StringLength) == 12, "");
static_assert(offsetof(EditorGetString, SelStart) == 16, "");
static_assert(offsetof(EditorGetString, SelEnd) == 20, "");

struct EditorSetString {
  // The first four members match EditorGetString in order and offset, so the values from a read
  // can be written back after a change. The selection pair is missing here, which leaves 16 bytes
  // instead of 24.
  int StringNumber;
  const wchar_t *StringText;
  const wchar_t *StringEOL;
  int StringLength;
};
static_assert(sizeof(EditorSetString) == 16, "");
static_assert(offsetof(EditorSetString, StringNumber) == 0, "");
static_assert(offsetof(EditorSetString, StringText) == 4, "");
static_assert(offsetof(EditorSetString, StringEOL) == 8, "");
static_assert(offsetof(EditorSetString, StringLength) == 12, "");

struct EditorInfo {
  // Seventeen words of state and five reserved ones make 88 bytes. There is no size member, so
  // this layout is fixed by agreement alone.
  int EditorID;
  int WindowSizeX;
  int WindowSizeY;
  int TotalLines;
  int CurLine;
  // CurPos counts characters in the line, CurTabPos counts screen columns after tab expansion.
  // With a tab size of 8, a cursor just after one leading tab has CurPos 1 and CurTabPos 8.
  int CurPos;
  int CurTabPos;
  int TopScreenLine;
  int LeftPos;
  int Overtype;
  int BlockType;
  int BlockStartLine;
  DWORD Options;
  int TabSize;
  // The number of elements that each array of EditorBookMarks needs, so this record is asked for
  // before bookmarks are read.
  int BookMarkCount;
  DWORD CurState;
  UINT CodePage;
  DWORD Reserved[5];
};
static_assert(sizeof(EditorInfo) == 88, "");
static_assert(offsetof(EditorInfo, EditorID) == 0, "");
static_assert(offsetof(EditorInfo, WindowSizeX) == 4, "");
static_assert(offsetof(EditorInfo, WindowSizeY) == 8, "");
static_assert(offsetof(EditorInfo, TotalLines) == 12, "");
static_assert(offsetof(EditorInfo, CurLine) == 16, "");
static_assert(offsetof(EditorInfo, CurPos) == 20, "");
static_assert(offsetof(EditorInfo, CurTabPos) == 24, "");
static_assert(offsetof(EditorInfo, TopScreenLine) == 28, "");
static_assert(offsetof(EditorInfo, LeftPos) == 32, "");
static_assert(offsetof(EditorInfo, Overtype) == 36, "");
static_assert(offsetof(EditorInfo, BlockType) == 40, "");
static_assert(offsetof(EditorInfo, BlockStartLine) == 44, "");
static_assert(offsetof(EditorInfo, Options) == 48, "");
static_assert(offsetof(EditorInfo, TabSize) == 52, "");
static_assert(offsetof(EditorInfo, BookMarkCount) == 56, "");
static_assert(offsetof(EditorInfo, CurState) == 60, "");
static_assert(offsetof(EditorInfo, CodePage) == 64, "");
static_assert(offsetof(EditorInfo, Reserved) == 68, "");

struct EditorBookMarks {
  // Four parallel arrays supplied by the caller: element i of each describes bookmark i. They hold
  // long, which is as wide as int on Windows but a distinct type, so an int array would need a
  // conversion.
  long *Line;
  long *Cursor;
  long *ScreenLine;
  long *LeftPos;
  DWORD Reserved[4];
};
static_assert(sizeof(EditorBookMarks) == 32, "");
static_assert(offsetof(EditorBookMarks, Line) == 0, "");
static_assert(offsetof(EditorBookMarks, Cursor) == 4, "");
static_assert(offsetof(EditorBookMarks, ScreenLine) == 8, "");
static_assert(offsetof(EditorBookMarks, LeftPos) == 12, "");
static_assert(offsetof(EditorBookMarks, Reserved) == 16, "");

struct EditorSetPosition {
  // These six members follow the same order as bytes 16 to 39 of EditorInfo, from CurLine to
  // Overtype. That makes it simple to save the position from there and restore it through this
  // record.
  int CurLine;
  int CurPos;
  int CurTabPos;
  int TopScreenLine;
  int LeftPos;
  int Overtype;
};
static_assert(sizeof(EditorSetPosition) == 24, "");
static_assert(offsetof(EditorSetPosition, CurLine) == 0, "");
static_assert(offsetof(EditorSetPosition, CurPos) == 4, "");
static_assert(offsetof(EditorSetPosition, CurTabPos) == 8, "");
static_assert(offsetof(EditorSetPosition, TopScreenLine) == 12, "");
static_assert(offsetof(EditorSetPosition, LeftPos) == 16, "");
static_assert(offsetof(EditorSetPosition, Overtype) == 20, "");

struct EditorSelect {
  // The first two members correspond to BlockType and BlockStartLine in EditorInfo, but position,
  // width and height are found only here. A selection therefore cannot be rebuilt from EditorInfo
  // alone.
  int BlockType;
  int BlockStartLine;
  int BlockStartPos;
  int BlockWidth;
  int BlockHeight;
};
static_assert(sizeof(EditorSelect) == 20, "");
static_assert(offsetof(EditorSelect, BlockType) == 0, "");
static_assert(offsetof(EditorSelect, BlockStartLine) == 4, "");
static_assert(offsetof(EditorSelect, BlockStartPos) == 8, "");
static_assert(offsetof(EditorSelect, BlockWidth) == 12, "");
static_assert(offsetof(EditorSelect, BlockHeight) == 16, "");

struct EditorColor {
  // Serves both for setting a colour and for asking about one. ColorItem matters when asking, as
  // it numbers the coloured pieces of a line so that a caller can step through them.
  int StringNumber;
  int ColorItem;
  int StartPos;
  int EndPos;
  int Color;
};
static_assert(sizeof(EditorColor) == 20, "");
static_assert(offsetof(EditorColor, StringNumber) == 0, "");
static_assert(offsetof(EditorColor, ColorItem) == 4, "");
static_assert(offsetof(EditorColor, StartPos) == 8, "");
static_assert(offsetof(EditorColor, EndPos) == 12, "");
static_assert(offsetof(EditorColor, Color) == 16, "");

struct EditorConvertPos {
  // SrcPos goes in and DestPos comes out, for the line named first. The command of the call
  // decides the direction, character position to tab column or back, so the record does not show
  // which unit each holds.
  int StringNumber;
  int SrcPos;
  int DestPos;
};
static_assert(sizeof(EditorConvertPos) == 12, "");
static_assert(offsetof(EditorConvertPos, StringNumber) == 0, "");
static_assert(offsetof(EditorConvertPos, SrcPos) == 4, "");
static_assert(offsetof(EditorConvertPos, DestPos) == 8, "");

struct EditorSaveFile {
  // Name, line ending and code page are given together, so a save can change all of them in one
  // call. Both strings are borrowed from the caller.
  const wchar_t *FileName;
  const wchar_t *FileEOL;
  UINT CodePage;
};
static_assert(sizeof(EditorSaveFile) == 12, "");
static_assert(offsetof(EditorSaveFile, FileName) == 0, "");
static_assert(offsetof(EditorSaveFile, FileEOL) == 4, "");
static_assert(offsetof(EditorSaveFile, CodePage) == 8, "");

struct EditorSetParameter {
  // Selects the union member: some parameters are a number in iParam, others a text buffer in
  // wszParam. Reading the wrong one would take a small number for an address, so Type has to be
  // checked first.
  int Type;
  union {
    int iParam;
    wchar_t *wszParam;
    DWORD Reserved1;
  } Param;
  DWORD Flags;
  // Goes with wszParam and bounds the text buffer there; with a numeric parameter there is no
  // buffer to bound.
  DWORD Size;
};
static_assert(sizeof(EditorSetParameter) == 16, "");
static_assert(offsetof(EditorSetParameter, Type) == 0, "");
static_assert(offsetof(EditorSetParameter, Param) == 4, "");
static_assert(offsetof(EditorSetParameter, Flags) == 8, "");
static_assert(offsetof(EditorSetParameter, Size) == 12, "");

struct EditorUndoRedo {
  int Command;
  // Three spare words bring the record to 16 bytes. A module allocates all of them, so the size
  // must stay even though the command is the one meaningful member.
  DWORD_PTR Reserved[3];
};
static_assert(sizeof(EditorUndoRedo) == 16, "");
static_assert(offsetof(EditorUndoRedo, Command) == 0, "");
static_assert(offsetof(EditorUndoRedo, Reserved) == 4, "");

// ---------------------------------------------------------------------------
// Viewer

struct ViewerMode {
  // ViewerInfo embeds this record by value. Its 32 bytes, half of them reserved, are the distance
  // between CurMode at 44 and LeftPos at 76, so a change here moves LeftPos as well.
  UINT CodePage;
  int Wrap;
  int WordWrap;
  // Text or hexadecimal is a single int here. The viewer modes on the Far 3 side also include a
  // dump view, so a translator has to map three states onto this one member.
  int Hex;
  DWORD Reserved[4];
};
static_assert(sizeof(ViewerMode) == 32, "");
static_assert(offsetof(ViewerMode, CodePage) == 0, "");
static_assert(offsetof(ViewerMode, Wrap) == 4, "");
static_assert(offsetof(ViewerMode, WordWrap) == 8, "");
static_assert(offsetof(ViewerMode, Hex) == 12, "");
static_assert(offsetof(ViewerMode, Reserved) == 16, "");

struct ViewerInfo {
  // Must hold the record's size before the call, since it identifies the form the caller
  // allocated.
  int StructSize;
  int ViewerID;
  const wchar_t *FileName;
  // Starts at 12 because three words come before it. With 8-byte alignment it would start at 16,
  // LeftPos would move from 76 to 80 and the record would grow from 84 to 88, so the packing
  // matters for nearly every member after FileName.
  __int64 FileSize;
  __int64 FilePos;
  int WindowSizeX;
  int WindowSizeY;
  DWORD Options;
  int TabSize;
  ViewerMode CurMode;
  __int64 LeftPos;
};
static_assert(sizeof(ViewerInfo) == 84, "");
static_assert(offsetof(ViewerInfo, StructSize) == 0, "");
static_assert(offsetof(ViewerInfo, ViewerID) == 4, "");
static_assert(offsetof(ViewerInfo, FileName) == 8, "");
static_assert(offsetof(ViewerInfo, FileSize) == 12, "");
static_assert(offsetof(ViewerInfo, FilePos) == 20, "");
static_assert(offsetof(ViewerInfo, WindowSizeX) == 28, "");
static_assert(offsetof(ViewerInfo, WindowSizeY) == 32, "");
static_assert(offsetof(ViewerInfo, Options) == 36, "");
static_assert(offsetof(ViewerInfo, TabSize) == 40, "");
static_assert(offsetof(ViewerInfo, CurMode) == 44, "");
static_assert(offsetof(ViewerInfo, LeftPos) == 76, "");

struct ViewerSetPosition {
  DWORD Flags;
  // Sits directly after the 4-byte flags, at offset 4. Natural alignment would place it at 8 and
  // make the record 24 bytes instead of 20.
  __int64 StartPos;
  __int64 LeftPos;
};
static_assert(sizeof(ViewerSetPosition) == 20, "");
static_assert(offsetof(ViewerSetPosition, Flags) == 0, "");
static_assert(offsetof(ViewerSetPosition, StartPos) == 4, "");
static_assert(offsetof(ViewerSetPosition, LeftPos) == 12, "");

struct ViewerSelect {
  __int64 BlockStartPos;
  // The start is 64-bit but the length is an int, so one selection cannot exceed 2147483647. A
  // longer 64-bit length has to be narrowed deliberately before it is stored here. The packing
  // also drops the 4 bytes of tail padding that would make the record 16 bytes.
  int BlockLen;
};
static_assert(sizeof(ViewerSelect) == 12, "");
static_assert(offsetof(ViewerSelect, BlockStartPos) == 0, "");
static_assert(offsetof(ViewerSelect, BlockLen) == 8, "");

struct ViewerSetMode {
  // Works like EditorSetParameter: the type picks the union member, and the first three members
  // have the same offsets. The last word is reserved here, where the editor record holds a buffer
  // size, so no capacity goes with wszParam.
  int Type;
  union {
    int iParam;
    wchar_t *wszParam;
  } Param;
  DWORD Flags;
  DWORD Reserved;
};
static_assert(sizeof(ViewerSetMode) == 16, "");
static_assert(offsetof(ViewerSetMode, Type) == 0, "");
static_assert(offsetof(ViewerSetMode, Param) == 4, "");
static_assert(offsetof(ViewerSetMode, Flags) == 8, "");
static_assert(offsetof(ViewerSetMode, Reserved) == 12, "");

// ---------------------------------------------------------------------------
// Regular expressions

struct RegExpMatch {
  // A pair of positions in the searched text, so the matched length is end minus start. The
  // matches form an array with an 8-byte stride: element 0 is the whole match and later ones are
  // the bracketed groups.
  int start;
  int end;
};
static_assert(sizeof(RegExpMatch) == 8, "");
static_assert(offsetof(RegExpMatch, start) == 0, "");
static_assert(offsetof(RegExpMatch, end) == 4, "");

struct RegExpSearch {
  const wchar_t *Text;
  // The search starts here, while Length bounds the text. To find the next match a caller moves
  // Position past the last one; an empty match has equal start and end, so the position needs an
  // extra step or the loop would stand still.
  int Position;
  int Length;
  RegExpMatch *Match;
  // Capacity of the Match array on the way in and the number of filled entries on the way out. It
  // has to be set again before the record is reused, or the smaller count left from the last
  // search would be taken as the capacity.
  int Count;
  void *Reserved;
};
static_assert(sizeof(RegExpSearch) == 24, "");
static_assert(offsetof(RegExpSearch, Text) == 0, "");
static_assert(offsetof(RegExpSearch, Position) == 4, "");
static_assert(offsetof(RegExpSearch, Length) == 8, "");
static_assert(offsetof(RegExpSearch, Match) == 12, "");
static_assert(offsetof(RegExpSearch, Count) == 16, "");
static_assert(offsetof(RegExpSearch, Reserved) == 20, "");

#pragma pack(pop)

// Win32 records the Far 2 API passes by pointer; their layout is the
// system's, asserted here because the translators depend on it.
static_assert(sizeof(CHAR_INFO) == 4, "");
// Char is a union of an 8-bit and a 16-bit character, so the attributes word follows at 2. VBuf in
// FarDialogItem points to a grid of these 4-byte cells.
static_assert(offsetof(CHAR_INFO, Char) == 0, "");
static_assert(offsetof(CHAR_INFO, Attributes) == 2, "");
static_assert(sizeof(INPUT_RECORD) == 20, "");
// Shows that the system headers were read with their normal packing. Under 2-byte packing Event
// would move from 4 to 2 and the size would drop from 20 to 18, so an include placed inside a
// packed region would be caught here.
static_assert(alignof(INPUT_RECORD) == 4, "");
static_assert(offsetof(INPUT_RECORD, EventType) == 0, "");
static_assert(offsetof(INPUT_RECORD, Event) == 4, "");
static_assert(sizeof(MOUSE_EVENT_RECORD) == 16, "");
static_assert(sizeof(COORD) == 4, "");

// ---------------------------------------------------------------------------
// Service function types of PluginStartupInfo

typedef int (WINAPI *FARAPIMENU)(INT_PTR PluginNumber, int X, int Y, int MaxHeight, DWORD Flags,
                                 const wchar_t *Title, const wchar_t *Bottom, const wchar_t *HelpTopic,
                                 const int *BreakKeys, int *BreakCode, const FarMenuItem *Item,
                                 int ItemsNumber);
// Items is normally an array of ItemsNumber strings, the first being the title and the last
// ButtonsNumber of them the buttons. With the FMSG_ALLINONE flag it is a single newline-separated
// string cast to this type, so Flags must be tested before the array is indexed.
typedef int (WINAPI *FARAPIMESSAGE)(INT_PTR PluginNumber, DWORD Flags, const wchar_t *HelpTopic,
                                    const wchar_t *const *Items, int ItemsNumber, int ButtonsNumber);
// Hands back a pointer to text it does not give away: the string is const and the caller does not
// free it.
typedef const wchar_t *(WINAPI *FARAPIGETMSG)(INT_PTR PluginNumber, int MsgId);
// The meaning of Param1 and Param2 depends on Command. Param2 can be a number or the address of
// one of the records above, so it cannot be translated without knowing the command.
typedef int (WINAPI *FARAPICONTROL)(HANDLE hPlugin, int Command, int Param1, LONG_PTR Param2);
typedef HANDLE (WINAPI *FARAPISAVESCREEN)(int X1, int Y1, int X2, int Y2);
// Takes the handle from SaveScreen and completes the pair; a saved area that is not given back
// here stays allocated.
typedef void (WINAPI *FARAPIRESTORESCREEN)(HANDLE hScreen);
// The list is allocated on the host's side and its address and length are returned through the
// last two arguments. It must go back through FreeDirList with the same count, not through the
// module's own allocator.
typedef int (WINAPI *FARAPIGETDIRLIST)(const wchar_t *Dir, FAR_FIND_DATA **pPanelItem, int *pItemsNumber);
typedef int (WINAPI *FARAPIGETPLUGINDIRLIST)(INT_PTR PluginNumber, HANDLE hPlugin, const wchar_t *Dir,
                                             PluginPanelItem **pPanelItem, int *pItemsNumber);
typedef void (WINAPI *FARAPIFREEDIRLIST)(FAR_FIND_DATA *PanelItem, int nItemsNumber);
// The two free functions are not interchangeable: this list has 92-byte items, the one from
// GetDirList 52-byte items. Giving a list to the wrong one would step through memory with the
// wrong stride.
typedef void (WINAPI *FARAPIFREEPLUGINDIRLIST)(PluginPanelItem *PanelItem, int nItemsNumber);
typedef int (WINAPI *FARAPIVIEWER)(const wchar_t *FileName, const wchar_t *Title, int X1, int Y1, int X2,
                                   int Y2, DWORD Flags, UINT CodePage);
// Takes the Viewer arguments plus a starting line and column before the code page, ten words
// against eight. Under WINAPI the callee removes them, so calling through the wrong type leaves
// the stack off by 8 bytes.
typedef int (WINAPI *FARAPIEDITOR)(const wchar_t *FileName, const wchar_t *Title, int X1, int Y1, int X2,
                                   int Y2, DWORD Flags, int StartLine, int StartChar, UINT CodePage);
typedef int (WINAPI *FARAPICMPNAME)(const wchar_t *Pattern, const wchar_t *String, int SkipPath);
typedef void (WINAPI *FARAPITEXT)(int X, int Y, int Color, const wchar_t *Str);
// There is no editor ID among the arguments, so a call concerns the current editor. Param may hold
// a small number instead of an address for some commands, so it must not be followed before
// Command is known.
typedef int (WINAPI *FARAPIEDITORCONTROL)(int Command, void *Param);
typedef BOOL (WINAPI *FARAPISHOWHELP)(const wchar_t *ModuleName, const wchar_t *Topic, DWORD Flags);
// Returns INT_PTR, not int, because some commands answer with a pointer-sized value such as a
// window handle.
typedef INT_PTR (WINAPI *FARAPIADVCONTROL)(INT_PTR ModuleNumber, int Command, void *Param);
// SrcText is the initial text and DestText the caller's buffer for the answer, bounded by
// DestLength. They are separate arguments, so the original text is still at hand after a cancel.
typedef int (WINAPI *FARAPIINPUTBOX)(const wchar_t *Title, const wchar_t *SubTitle, const wchar_t *HistoryName,
                                     const wchar_t *SrcText, wchar_t *DestText, int DestLength,
                                     const wchar_t *HelpTopic, DWORD Flags);
// Creates the dialog and returns a handle; DialogRun then shows it and DialogFree releases it, in
// that order. Results are read between the last two steps, since the handle is no longer valid
// after the release. Param is passed through to the dialog procedure with the initial message.
typedef HANDLE (WINAPI *FARAPIDIALOGINIT)(INT_PTR PluginNumber, int X1, int Y1, int X2, int Y2,
                                          const wchar_t *HelpTopic, FarDialogItem *Item,
                                          unsigned int ItemsNumber, DWORD Reserved, DWORD Flags,
                                          FARWINDOWPROC DlgProc, LONG_PTR Param);
typedef int (WINAPI *FARAPIDIALOGRUN)(HANDLE hDlg);
typedef void (WINAPI *FARAPIDIALOGFREE)(HANDLE hDlg);
typedef LONG_PTR (WINAPI *FARAPISENDDLGMESSAGE)(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2);
// A module's dialog procedure calls this for the messages it does not handle. Since the signature
// equals FARWINDOWPROC, it can also stand in where the module gave no procedure of its own.
typedef LONG_PTR (WINAPI *FARAPIDEFDLGPROC)(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2);
typedef int (WINAPI *FARAPIVIEWERCONTROL)(int Command, void *Param);
typedef int (WINAPI *FARAPIPLUGINSCONTROL)(HANDLE hHandle, int Command, int Param1, LONG_PTR Param2);
typedef int (WINAPI *FARAPIFILEFILTERCONTROL)(HANDLE hHandle, int Command, int Param1, LONG_PTR Param2);
// Takes one parameter word after the command, whereas the two control types above take an int and
// a word. A shared forwarder therefore has to pass three words here and four there.
typedef int (WINAPI *FARAPIREGEXPCONTROL)(HANDLE hHandle, int Command, LONG_PTR Param);

// ---------------------------------------------------------------------------
// Standard function types of FarStandardFunctions

typedef int (WINAPIV *FARSTDSPRINTF)(wchar_t *Buffer, const wchar_t *Format, ...);
// Functions with a variable argument list use WINAPIV, the C convention in which the caller clears
// the stack, because the callee cannot know how many arguments it received. Declaring this one
// WINAPI like its neighbours would unbalance the stack.
typedef int (WINAPIV *FARSTDSNPRINTF)(wchar_t *Buffer, size_t Sizebuf, const wchar_t *Format, ...);
typedef int (WINAPIV *FARSTDSSCANF)(const wchar_t *Buffer, const wchar_t *Format, ...);
typedef void (WINAPI *FARSTDQSORT)(void *base, size_t nelem, size_t width,
                                   int (__cdecl *fcmp)(const void *, const void *));
// The service itself is WINAPI but the comparison function is __cdecl, so a callback passed on
// must keep that convention. The extra userparam reaches each comparison as a third argument,
// which spares the callback from using global state.
typedef void (WINAPI *FARSTDQSORTEX)(void *base, size_t nelem, size_t width,
                                     int (__cdecl *fcmp)(const void *, const void *, void *userparam),
                                     void *userparam);
typedef void *(WINAPI *FARSTDBSEARCH)(const void *key, const void *base, size_t nelem, size_t width,
                                      int (__cdecl *fcmp)(const void *, const void *));
typedef int (WINAPI *FARSTDGETFILEOWNER)(const wchar_t *Computer, const wchar_t *Name, wchar_t *Owner,
                                         int Size);
typedef int (WINAPI *FARSTDGETNUMBEROFLINKS)(const wchar_t *Name);
typedef int (WINAPI *FARSTDATOI)(const wchar_t *s);
typedef __int64 (WINAPI *FARSTDATOI64)(const wchar_t *s);
// No buffer size is passed, so the caller has to provide enough room for the base. The smallest
// 64-bit value in base 10 takes 20 characters and a terminator, 21 in all; base 2 can need 64
// digits and a terminator.
typedef wchar_t *(WINAPI *FARSTDITOA64)(__int64 value, wchar_t *string, int radix);
typedef wchar_t *(WINAPI *FARSTDITOA)(int value, wchar_t *string, int radix);
// The trimming functions change the string in place, so they must not be given a literal. The
// returned pointer is for chaining calls and is not a new string to be freed.
typedef wchar_t *(WINAPI *FARSTDLTRIM)(wchar_t *Str);
typedef wchar_t *(WINAPI *FARSTDRTRIM)(wchar_t *Str);
typedef wchar_t *(WINAPI *FARSTDTRIM)(wchar_t *Str);
typedef wchar_t *(WINAPI *FARSTDTRUNCSTR)(wchar_t *Str, int MaxLength);
typedef wchar_t *(WINAPI *FARSTDTRUNCPATHSTR)(wchar_t *Str, int MaxLength);
// Edits in place and may lengthen the text by two quotes without being told the buffer size. A
// 3-character name with a space in it becomes 5 characters, so 6 must be available with the
// terminator.
typedef wchar_t *(WINAPI *FARSTDQUOTESPACEONLY)(wchar_t *Str);
typedef const wchar_t *(WINAPI *FARSTDPOINTTONAME)(const wchar_t *Path);
typedef int (WINAPI *FARSTDGETPATHROOT)(const wchar_t *Path, wchar_t *Root, int DestSize);
// May append one character in place, so the buffer needs a spare position beyond the terminator.
typedef BOOL (WINAPI *FARSTDADDENDSLASH)(wchar_t *Path);
typedef int (WINAPI *FARSTDCOPYTOCLIPBOARD)(const wchar_t *Data);
// Returns a newly allocated copy of the text, which the caller gives back through DeleteBuffer.
// The module must not use its own allocator for that, as the memory comes from the other side.
typedef wchar_t *(WINAPI *FARSTDPASTEFROMCLIPBOARD)(void);
typedef int (WINAPI *FARSTDINPUTRECORDTOKEY)(const INPUT_RECORD *r);
typedef int (WINAPI *FARSTDLOCALISLOWER)(wchar_t Ch);
typedef int (WINAPI *FARSTDLOCALISUPPER)(wchar_t Ch);
typedef int (WINAPI *FARSTDLOCALISALPHA)(wchar_t Ch);
typedef int (WINAPI *FARSTDLOCALISALPHANUM)(wchar_t Ch);
typedef wchar_t (WINAPI *FARSTDLOCALUPPER)(wchar_t LowerChar);
typedef wchar_t (WINAPI *FARSTDLOCALLOWER)(wchar_t UpperChar);
// Converts exactly Length characters and needs no terminator, so it suits part of a longer string.
// The LStrupr and LStrlwr forms below have no length and run to the terminator.
typedef void (WINAPI *FARSTDLOCALUPPERBUF)(wchar_t *Buf, int Length);
typedef void (WINAPI *FARSTDLOCALLOWERBUF)(wchar_t *Buf, int Length);
typedef void (WINAPI *FARSTDLOCALSTRUPR)(wchar_t *s1);
typedef void (WINAPI *FARSTDLOCALSTRLWR)(wchar_t *s1);
typedef int (WINAPI *FARSTDLOCALSTRICMP)(const wchar_t *s1, const wchar_t *s2);
typedef int (WINAPI *FARSTDLOCALSTRNICMP)(const wchar_t *s1, const wchar_t *s2, int n);
typedef void (WINAPI *FARSTDUNQUOTE)(wchar_t *Str);
// Returns size_t where the reverse function returns an int key code. KeyText is bounded by Size,
// and the key is a Far 2 code, so it has to be translated before it is given to anything that
// counts in Far 3 keys.
typedef size_t (WINAPI *FARSTDKEYTOKEYNAME)(int Key, wchar_t *KeyText, size_t Size);
typedef int (WINAPI *FARSTDKEYNAMETOKEY)(const wchar_t *Name);
typedef wchar_t *(WINAPI *FARSTDXLAT)(wchar_t *Line, int StartPos, int EndPos, DWORD Flags);
typedef void (WINAPI *FARSTDRECURSIVESEARCH)(const wchar_t *InitDir, const wchar_t *Mask, FRSUSERFUNC Func,
                                             DWORD Flags, void *Param);
typedef int (WINAPI *FARSTDMKTEMP)(wchar_t *Dest, DWORD size, const wchar_t *Prefix);
typedef void (WINAPI *FARSTDDELETEBUFFER)(void *Buffer);
typedef int (WINAPI *FARSTDPROCESSNAME)(const wchar_t *param1, wchar_t *param2, DWORD size, DWORD flags);
typedef int (WINAPI *FARSTDMKLINK)(const wchar_t *Src, const wchar_t *Dest, DWORD Flags);
// The enum travels by value as one 32-bit word, and DestSize bounds the output. Source and
// destination are separate arguments, so the source text stays const.
typedef int (WINAPI *FARCONVERTPATH)(CONVERTPATHMODES Mode, const wchar_t *Src, wchar_t *Dest, int DestSize);
typedef int (WINAPI *FARGETREPARSEPOINTINFO)(const wchar_t *Src, wchar_t *Dest, int DestSize);
// Size comes before the buffer, as in the Win32 function of the same name and unlike most of the
// helpers above, which put the buffer first.
typedef DWORD (WINAPI *FARGETCURRENTDIRECTORY)(DWORD Size, wchar_t *Buffer);

#pragma pack(push, 2)

// Note: <windows.h> maps GetCurrentDirectory to GetCurrentDirectoryW; the
// member is renamed the same way everywhere the header is seen, so code
// keeps writing fsf.GetCurrentDirectory.
struct FarStandardFunctions {
  // The table is 57 words: this one, 10 C-style helpers, 8 reserved, 12 character functions and 26
  // others, so 57 * 4 = 228. A module calls by offset, so a new member in the middle would
  // redirect all later calls.
  int StructSize;

  FARSTDATOI atoi;
  FARSTDATOI64 atoi64;
  FARSTDITOA itoa;
  FARSTDITOA64 itoa64;
  // This member, sscanf and snprintf use the caller-cleans convention while their neighbours are
  // WINAPI. Since the table mixes both, a generic stub cannot be placed in every slot.
  FARSTDSPRINTF sprintf;
  FARSTDSSCANF sscanf;
  FARSTDQSORT qsort;
  FARSTDBSEARCH bsearch;
  FARSTDQSORTEX qsortex;
  FARSTDSNPRINTF snprintf;

  // Holds bytes 44 to 75. Without these eight words LIsLower would slide from 76 to 44 and all
  // functions after it would be called through the wrong slot.
  DWORD_PTR Reserved[8];

  FARSTDLOCALISLOWER LIsLower;
  FARSTDLOCALISUPPER LIsUpper;
  FARSTDLOCALISALPHA LIsAlpha;
  FARSTDLOCALISALPHANUM LIsAlphanum;
  FARSTDLOCALUPPER LUpper;
  FARSTDLOCALLOWER LLower;
  FARSTDLOCALUPPERBUF LUpperBuf;
  FARSTDLOCALLOWERBUF LLowerBuf;
  FARSTDLOCALSTRUPR LStrupr;
  FARSTDLOCALSTRLWR LStrlwr;
  FARSTDLOCALSTRICMP LStricmp;
  FARSTDLOCALSTRNICMP LStrnicmp;

  FARSTDUNQUOTE Unquote;
  FARSTDLTRIM LTrim;
  FARSTDRTRIM RTrim;
  FARSTDTRIM Trim;
  FARSTDTRUNCSTR TruncStr;
  FARSTDTRUNCPATHSTR TruncPathStr;
  FARSTDQUOTESPACEONLY QuoteSpaceOnly;
  FARSTDPOINTTONAME PointToName;
  FARSTDGETPATHROOT GetPathRoot;
  FARSTDADDENDSLASH AddEndSlash;
  FARSTDCOPYTOCLIPBOARD CopyToClipboard;
  FARSTDPASTEFROMCLIPBOARD PasteFromClipboard;
  FARSTDKEYTOKEYNAME FarKeyToName;
  FARSTDKEYNAMETOKEY FarNameToKey;
  FARSTDINPUTRECORDTOKEY FarInputRecordToKey;
  FARSTDXLAT XLat;
  FARSTDGETFILEOWNER GetFileOwner;
  FARSTDGETNUMBEROFLINKS GetNumberOfLinks;
  FARSTDRECURSIVESEARCH FarRecursiveSearch;
  FARSTDMKTEMP MkTemp;
  FARSTDDELETEBUFFER DeleteBuffer;
  FARSTDPROCESSNAME ProcessName;
  FARSTDMKLINK MkLink;
  FARCONVERTPATH ConvertPath;
  FARGETREPARSEPOINTINFO GetReparsePointInfo;
  FARGETCURRENTDIRECTORY GetCurrentDirectory;
};
static_assert(sizeof(FarStandardFunctions) == 228, "");
static_assert(offsetof(FarStandardFunctions, StructSize) == 0, "");
static_assert(offsetof(FarStandardFunctions, atoi) == 4, "");
static_assert(offsetof(FarStandardFunctions, atoi64) == 8, "");
static_assert(offsetof(FarStandardFunctions, itoa) == 12, "");
static_assert(offsetof(FarStandardFunctions, itoa64) == 16, "");
static_assert(offsetof(FarStandardFunctions, sprintf) == 20, "");
static_assert(offsetof(FarStandardFunctions, sscanf) == 24, "");
static_assert(offsetof(FarStandardFunctions, qsort) == 28, "");
static_assert(offsetof(FarStandardFunctions, bsearch) == 32, "");
static_assert(offsetof(FarStandardFunctions, qsortex) == 36, "");
static_assert(offsetof(FarStandardFunctions, snprintf) == 40, "");
static_assert(offsetof(FarStandardFunctions, Reserved) == 44, "");
static_assert(offsetof(FarStandardFunctions, LIsLower) == 76, "");
static_assert(offsetof(FarStandardFunctions, LIsUpper) == 80, "");
static_assert(offsetof(FarStandardFunctions, LIsAlpha) == 84, "");
static_assert(offsetof(FarStandardFunctions, LIsAlphanum) == 88, "");
static_assert(offsetof(FarStandardFunctions, LUpper) == 92, "");
static_assert(offsetof(FarStandardFunctions, LLower) == 96, "");
static_assert(offsetof(FarStandardFunctions, LUpperBuf) == 100, "");
static_assert(offsetof(FarStandardFunctions, LLowerBuf) == 104, "");
static_assert(offsetof(FarStandardFunctions, LStrupr) == 108, "");
static_assert(offsetof(FarStandardFunctions, LStrlwr) == 112, "");
static_assert(offsetof(FarStandardFunctions, LStricmp) == 116, "");
static_assert(offsetof(FarStandardFunctions, LStrnicmp) == 120, "");
static_assert(offsetof(FarStandardFunctions, Unquote) == 124, "");
static_assert(offsetof(FarStandardFunctions, LTrim) == 128, "");
static_assert(offsetof(FarStandardFunctions, RTrim) == 132, "");
static_assert(offsetof(FarStandardFunctions, Trim) == 136, "");
static_assert(offsetof(FarStandardFunctions, TruncStr) == 140, "");
static_assert(offsetof(FarStandardFunctions, TruncPathStr) == 144, "");
static_assert(offsetof(FarStandardFunctions, QuoteSpaceOnly) == 148, "");
static_assert(offsetof(FarStandardFunctions, PointToName) == 152, "");
static_assert(offsetof(FarStandardFunctions, GetPathRoot) == 156, "");
static_assert(offsetof(FarStandardFunctions, AddEndSlash) == 160, "");
static_assert(offsetof(FarStandardFunctions, CopyToClipboard) == 164, "");
static_assert(offsetof(FarStandardFunctions, PasteFromClipboard) == 168, "");
static_assert(offsetof(FarStandardFunctions, FarKeyToName) == 172, "");
static_assert(offsetof(FarStandardFunctions, FarNameToKey) == 176, "");
static_assert(offsetof(FarStandardFunctions, FarInputRecordToKey) == 180, "");
static_assert(offsetof(FarStandardFunctions, XLat) == 184, "");
static_assert(offsetof(FarStandardFunctions, GetFileOwner) == 188, "");
static_assert(offsetof(FarStandardFunctions, GetNumberOfLinks) == 192, "");
static_assert(offsetof(FarStandardFunctions, FarRecursiveSearch) == 196, "");
static_assert(offsetof(FarStandardFunctions, MkTemp) == 200, "");
static_assert(offsetof(FarStandardFunctions, DeleteBuffer) == 204, "");
static_assert(offsetof(FarStandardFunctions, ProcessName) == 208, "");
static_assert(offsetof(FarStandardFunctions, MkLink) == 212, "");
static_assert(offsetof(FarStandardFunctions, ConvertPath) == 216, "");
static_assert(offsetof(FarStandardFunctions, GetReparsePointInfo) == 220, "");
static_assert(offsetof(FarStandardFunctions, GetCurrentDirectory) == 224, "");

// An alias for the same type, used by the FSF member below. It adds no second layout to keep in
// step.
typedef FarStandardFunctions FARSTANDARDFUNCTIONS;

struct PluginStartupInfo {
  // The record is 33 words, 132 bytes. A module may check this size before it relies on the later
  // members, so it must be set to the full size of the table being offered.
  int StructSize;
  const wchar_t *ModuleName;
  // The module passes this value back as the first argument of services such as Menu, Message and
  // GetMsg, which is how the host side tells callers apart. It is opaque to the module and must
  // stay the same for as long as the module is loaded.
  INT_PTR ModuleNumber;
  const wchar_t *RootKey;
  FARAPIMENU Menu;
  FARAPIMESSAGE Message;
  FARAPIGETMSG GetMsg;
  FARAPICONTROL Control;
  FARAPISAVESCREEN SaveScreen;
  FARAPIRESTORESCREEN RestoreScreen;
  FARAPIGETDIRLIST GetDirList;
  FARAPIGETPLUGINDIRLIST GetPluginDirList;
  FARAPIFREEDIRLIST FreeDirList;
  FARAPIFREEPLUGINDIRLIST FreePluginDirList;
  FARAPIVIEWER Viewer;
  FARAPIEDITOR Editor;
  FARAPICMPNAME CmpName;
  FARAPITEXT Text;
  FARAPIEDITORCONTROL EditorControl;

  // A pointer, not an embedded table. A module that copies this record keeps the same address, so
  // the table behind it must outlive the SetStartupInfoW call unless the module copies it as well,
  // as the loader does with its Far 3 counterpart.
  FARSTANDARDFUNCTIONS *FSF;

  FARAPISHOWHELP ShowHelp;
  FARAPIADVCONTROL AdvControl;
  FARAPIINPUTBOX InputBox;
  FARAPIDIALOGINIT DialogInit;
  FARAPIDIALOGRUN DialogRun;
  FARAPIDIALOGFREE DialogFree;

  FARAPISENDDLGMESSAGE SendDlgMessage;
  FARAPIDEFDLGPROC DefDlgProc;
  // Keeps ViewerControl at 116. The four control functions after it would each be called one slot
  // off if it were dropped.
  DWORD_PTR Reserved;
  FARAPIVIEWERCONTROL ViewerControl;
  FARAPIPLUGINSCONTROL PluginsControl;
  FARAPIFILEFILTERCONTROL FileFilterControl;
  FARAPIREGEXPCONTROL RegExpControl;
};
static_assert(sizeof(PluginStartupInfo) == 132, "");
static_assert(offsetof(PluginStartupInfo, StructSize) == 0, "");
static_assert(offsetof(PluginStartupInfo, ModuleName) == 4, "");
static_assert(offsetof(PluginStartupInfo, ModuleNumber) == 8, "");
static_assert(offsetof(PluginStartupInfo, RootKey) == 12, "");
static_assert(offsetof(PluginStartupInfo, Menu) == 16, "");
static_assert(offsetof(PluginStartupInfo, Message) == 20, "");
static_assert(offsetof(PluginStartupInfo, GetMsg) == 24, "");
static_assert(offsetof(PluginStartupInfo, Control) == 28, "");
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 32, "");
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 36, "");
static_assert(offsetof(PluginStartupInfo, GetDirList) == 40, "");
static_assert(offsetof(PluginStartupInfo, GetPluginDirList) == 44, "");
static_assert(offsetof(PluginStartupInfo, FreeDirList) == 48, "");
static_assert(offsetof(PluginStartupInfo, FreePluginDirList) == 52, "");
static_assert(offsetof(PluginStartupInfo, Viewer) == 56, "");
static_assert(offsetof(PluginStartupInfo, Editor) == 60, "");
static_assert(offsetof(PluginStartupInfo, CmpName) == 64, "");
static_assert(offsetof(PluginStartupInfo, Text) == 68, "");
static_assert(offsetof(PluginStartupInfo, EditorControl) == 72, "");
static_assert(offsetof(PluginStartupInfo, FSF) == 76, "");
static_assert(offsetof(PluginStartupInfo, ShowHelp) == 80, "");
static_assert(offsetof(PluginStartupInfo, AdvControl) == 84, "");
static_assert(offsetof(PluginStartupInfo, InputBox) == 88, "");
static_assert(offsetof(PluginStartupInfo, DialogInit) == 92, "");
static_assert(offsetof(PluginStartupInfo, DialogRun) == 96, "");
static_assert(offsetof(PluginStartupInfo, DialogFree) == 100, "");
static_assert(offsetof(PluginStartupInfo, SendDlgMessage) == 104, "");
static_assert(offsetof(PluginStartupInfo, DefDlgProc) == 108, "");
static_assert(offsetof(PluginStartupInfo, Reserved) == 112, "");
static_assert(offsetof(PluginStartupInfo, ViewerControl) == 116, "");
static_assert(offsetof(PluginStartupInfo, PluginsControl) == 120, "");
static_assert(offsetof(PluginStartupInfo, FileFilterControl) == 124, "");
static_assert(offsetof(PluginStartupInfo, RegExpControl) == 128, "");

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Exports of a Far 2 module, in the shapes we call them.

typedef int (WINAPI *PFN_AnalyseW)(const AnalyseData *pData);
typedef void (WINAPI *PFN_ClosePluginW)(HANDLE hPlugin);
// Both items are const, so the comparison must not alter them. The result is a sign that orders
// the pair, with -2 asking the host to compare by itself.
typedef int (WINAPI *PFN_CompareW)(HANDLE hPlugin, const PluginPanelItem *Item1, const PluginPanelItem *Item2,
                                   unsigned int Mode);
typedef int (WINAPI *PFN_ConfigureW)(int ItemNumber);
typedef int (WINAPI *PFN_DeleteFilesW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber, int OpMode);
// Takes no arguments, while the Far 3 export of the same name receives an ExitInfo pointer.
// Passing that pointer on to this form would leave an extra word on the stack.
typedef void (WINAPI *PFN_ExitFARW)(void);
// Returns the array that GetFindDataW allocated. It has to reach the same module with the same
// address and count, so translated copies of the items cannot be passed here in place of the
// originals.
typedef void (WINAPI *PFN_FreeFindDataW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber);
typedef void (WINAPI *PFN_FreeVirtualFindDataW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber);
// DestPath is the address of a pointer, so the module can replace the destination with a string of
// its own. The caller must read the pointer again after the call and must not free what it finds
// there.
typedef int (WINAPI *PFN_GetFilesW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber, int Move,
                                    const wchar_t **DestPath, int OpMode);
// The module allocates the item array and returns it through the two output arguments. The items
// can be used until FreeFindDataW is called, so any translation has to be finished before that.
typedef int (WINAPI *PFN_GetFindDataW)(HANDLE hPlugin, PluginPanelItem **pPanelItem, int *pItemsNumber,
                                       int OpMode);
// Only ever looked at to recognise a Far 3 module; never called.
typedef void (WINAPI *PFN_GetGlobalInfoW)(void *Info);
typedef int (WINAPI *PFN_GetMinFarVersionW)(void);
typedef void (WINAPI *PFN_GetOpenPluginInfoW)(HANDLE hPlugin, OpenPluginInfo *Info);
typedef void (WINAPI *PFN_GetPluginInfoW)(PluginInfo *Info);
// Gives a path as its last argument, where GetFindDataW has the operation mode. Its results go
// back through FreeVirtualFindDataW, not through FreeFindDataW.
typedef int (WINAPI *PFN_GetVirtualFindDataW)(HANDLE hPlugin, PluginPanelItem **pPanelItem, int *pItemsNumber,
                                              const wchar_t *Path);
// Name is the address of a pointer for the same reason as DestPath in GetFilesW: the module may
// ask for another name and point to its own text.
typedef int (WINAPI *PFN_MakeDirectoryW)(HANDLE hPlugin, const wchar_t **Name, int OpMode);
typedef HANDLE (WINAPI *PFN_OpenFilePluginW)(const wchar_t *Name, const unsigned char *Data, int DataSize,
                                             int OpMode);
// Item is a single word whose meaning depends on OpenFrom: a menu index, a command line or the
// address of a record. It has to be interpreted together with the first argument. Failure is
// reported as INVALID_HANDLE_VALUE, not as null.
typedef HANDLE (WINAPI *PFN_OpenPluginW)(int OpenFrom, INT_PTR Item);
// For dialog events Param points to a FarDialogEvent, and the answer is written to its Result
// member. The int returned merely says whether the event was handled.
typedef int (WINAPI *PFN_ProcessDialogEventW)(int Event, void *Param);
typedef int (WINAPI *PFN_ProcessEditorEventW)(int Event, void *Param);
typedef int (WINAPI *PFN_ProcessEditorInputW)(const INPUT_RECORD *Rec);
// Carries a panel handle, unlike the dialog, editor and viewer event exports, because it concerns
// one open panel of the module and not the module as a whole.
typedef int (WINAPI *PFN_ProcessEventW)(HANDLE hPlugin, int Event, void *Param);
typedef int (WINAPI *PFN_ProcessHostFileW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber,
                                           int OpMode);
// Receives a key code and a separate modifier word instead of the INPUT_RECORD given to
// ProcessEditorInputW, so a keyboard record must be split before this is called.
typedef int (WINAPI *PFN_ProcessKeyW)(HANDLE hPlugin, int Key, unsigned int ControlState);
typedef int (WINAPI *PFN_ProcessSynchroEventW)(int Event, void *Param);
typedef int (WINAPI *PFN_ProcessViewerEventW)(int Event, void *Param);
// Later Far 2 builds pass the source folder; older modules take five
// arguments (no SrcPath) and are called through PFN_PutFilesOldW.
typedef int (WINAPI *PFN_PutFilesW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber, int Move,
                                    const wchar_t *SrcPath, int OpMode);
// The two forms cannot stand in for each other. This one expects 5 * 4 = 20 bytes of arguments and
// removes just those; a six-argument call would leave 4 bytes behind, and the module would read
// the SrcPath address as OpMode.
typedef int (WINAPI *PFN_PutFilesOldW)(HANDLE hPlugin, PluginPanelItem *PanelItem, int ItemsNumber, int Move,
                                       int OpMode);
typedef int (WINAPI *PFN_SetDirectoryW)(HANDLE hPlugin, const wchar_t *Dir, int OpMode);
typedef int (WINAPI *PFN_SetFindListW)(HANDLE hPlugin, const PluginPanelItem *PanelItem, int ItemsNumber);
// Hands over the service table once the module is loaded, so it has to be called before any export
// that may use those services.
typedef void (WINAPI *PFN_SetStartupInfoW)(const PluginStartupInfo *Info);
typedef int (WINAPI *PFN_GetCustomDataW)(const wchar_t *FilePath, wchar_t **CustomData);
// Releases the string that GetCustomDataW returned through its second argument. The text belongs
// to the module's allocator, so the same module has to free it.
typedef void (WINAPI *PFN_FreeCustomDataW)(wchar_t *CustomData);

}  // namespace far2
