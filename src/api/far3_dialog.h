// Far Manager 3 plugin API (build 3000), 32-bit: host dialogs — items, item
// flags, dialog messages and notifications, list records, dialog events.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------
enum FARDIALOGITEMTYPES {
  DI_TEXT = 0,
  DI_VTEXT = 1,
  DI_SINGLEBOX = 2,
  DI_DOUBLEBOX = 3,
  DI_EDIT = 4,
  DI_PSWEDIT = 5,
  DI_FIXEDIT = 6,
  DI_BUTTON = 7,
  DI_CHECKBOX = 8,
  DI_RADIOBUTTON = 9,
  DI_COMBOBOX = 10,
  DI_LISTBOX = 11,
  // The value jumps from 11 to 255, so a table indexed directly by item type must allow for the
  // gap or treat user controls separately.
  DI_USERCONTROL = 255,
};

// Item flags. Several values have one meaning per item kind (edit, list,
// check box); the names of each meaning are declared.
constexpr FARDIALOGITEMFLAGS DIF_NONE = 0;
// This bit and the next constant are the same number, so look at the item's Type before testing
// it: 0x400000 means a mask on an edit item and mouse tracking on a list.
constexpr FARDIALOGITEMFLAGS DIF_MASKEDIT = 0x0000000000400000ULL;
constexpr FARDIALOGITEMFLAGS DIF_LISTTRACKMOUSE = 0x0000000000400000ULL;
// Three names share this bit, for lists, edits and check boxes. Copying flags from an item of one
// kind to another can therefore switch on an unrelated behaviour, such as DIF_3STATE turning into
// focus tracking on a list.
constexpr FARDIALOGITEMFLAGS DIF_LISTTRACKMOUSEINFOCUS = 0x0000000000800000ULL;
constexpr FARDIALOGITEMFLAGS DIF_SELECTONENTRY = 0x0000000000800000ULL;
constexpr FARDIALOGITEMFLAGS DIF_3STATE = 0x0000000000800000ULL;
// Shares its value with DIF_LISTWRAPMODE: a path edit and a wrapping list carry the same bit.
constexpr FARDIALOGITEMFLAGS DIF_EDITPATH = 0x0000000001000000ULL;
constexpr FARDIALOGITEMFLAGS DIF_LISTWRAPMODE = 0x0000000001000000ULL;
// This flag and DIF_FOCUS lie above bit 31. Passing item flags through a DWORD or an int drops
// both silently, so keep them in FARDIALOGITEMFLAGS throughout.
constexpr FARDIALOGITEMFLAGS DIF_DEFAULTBUTTON = 0x0000000100000000ULL;
constexpr FARDIALOGITEMFLAGS DIF_FOCUS = 0x0000000200000000ULL;

// List items (combo box and list box contents).
constexpr LISTITEMFLAGS LIF_NONE = 0;
// The list item flags declared here start at bit 16 and do not overlap, so they combine freely:
// LIF_SELECTED with LIF_CHECKED gives 0x30000.
constexpr LISTITEMFLAGS LIF_SELECTED = 0x0000000000010000ULL;
constexpr LISTITEMFLAGS LIF_CHECKED = 0x0000000000020000ULL;
constexpr LISTITEMFLAGS LIF_SEPARATOR = 0x0000000000040000ULL;
constexpr LISTITEMFLAGS LIF_DISABLE = 0x0000000000080000ULL;
constexpr LISTITEMFLAGS LIF_GRAYED = 0x0000000000100000ULL;
constexpr LISTITEMFLAGS LIF_HIDDEN = 0x0000000000200000ULL;

// Lists are arrays of this record with a stride of 24 bytes. The members end at byte 20, and the
// alignment of the 64-bit Flags adds four bytes so that the next element's Flags is aligned too.
struct FarListItem {
  LISTITEMFLAGS Flags;
  const wchar_t* Text;
  intptr_t Reserved[2];
};
static_assert(sizeof(FarListItem) == 24, "FarListItem");
static_assert(alignof(FarListItem) == 8, "FarListItem alignment");
static_assert(offsetof(FarListItem, Flags) == 0, "FarListItem.Flags");
static_assert(offsetof(FarListItem, Text) == 8, "FarListItem.Text");
static_assert(offsetof(FarListItem, Reserved) == 12, "FarListItem.Reserved");

struct FarList {
  // Holds the size of this 12-byte header, not of the array behind Items.
  size_t StructSize;
  size_t ItemsNumber;
  // Must point to at least ItemsNumber consecutive records. The header stores just the address, so
  // the array has to outlive the call that uses it.
  struct FarListItem* Items;
};
static_assert(sizeof(FarList) == 12, "FarList");
static_assert(offsetof(FarList, StructSize) == 0, "FarList.StructSize");
static_assert(offsetof(FarList, ItemsNumber) == 4, "FarList.ItemsNumber");
static_assert(offsetof(FarList, Items) == 8, "FarList.Items");

// One character cell of a DI_USERCONTROL.
struct FAR_CHAR_INFO {
  // The character takes two bytes, and six bytes of padding follow because FarColor must start on
  // an 8-byte boundary. A cell is thus 8 + 24 = 32 bytes, and a 10 by 3 control needs 30 cells, or
  // 960 bytes.
  WCHAR Char;
  struct FarColor Attributes;
};
static_assert(sizeof(FAR_CHAR_INFO) == 32, "FAR_CHAR_INFO");
static_assert(offsetof(FAR_CHAR_INFO, Char) == 0, "FAR_CHAR_INFO.Char");
static_assert(offsetof(FAR_CHAR_INFO, Attributes) == 8, "FAR_CHAR_INFO.Attributes");

// The per-type word of an item: check state, list or user-control cells.
union FarDialogItemParam {
  // The members overlay one another, so just one is meaningful at a time and the item's Type
  // decides which. Reading Selected on a list item yields the list's address as a number.
  intptr_t Selected;
  struct FarList* ListItems;
  struct FAR_CHAR_INFO* VBuf;
  intptr_t Reserved0;
};
static_assert(sizeof(FarDialogItemParam) == 4, "FarDialogItemParam");

// A dialog is described by an array of these records, and an item's index in that array is the
// number by which messages address it. Inserting an item in the middle therefore renumbers the
// ones after it.
struct FarDialogItem {
  enum FARDIALOGITEMTYPES Type;
  // The corner coordinates are inclusive. For a user control with X1 = 3 and X2 = 12 the width is
  // 12 - 3 + 1 = 10 columns, and VBuf must hold width times height cells.
  intptr_t X1;
  intptr_t Y1;
  intptr_t X2;
  intptr_t Y2;
  // The API declares the word as an anonymous union (item.Selected,
  // item.ListItems, item.VBuf); Param names the same four bytes as a whole.
  union {
    // Copying Param moves the word without having to choose a member by Type. A write to any
    // member of the union replaces the others, so setting Selected after ListItems destroys the
    // list pointer.
    union FarDialogItemParam Param;
    intptr_t Selected;
    struct FarList* ListItems;
    struct FAR_CHAR_INFO* VBuf;
    intptr_t Reserved0;
  };
  const wchar_t* History;
  const wchar_t* Mask;
  // Type, the four coordinates, the union and two pointers fill exactly 32 bytes, so Flags is
  // aligned without padding. A member added or removed above would shift it away from where the
  // host reads it.
  FARDIALOGITEMFLAGS Flags;
  // The record holds a pointer to the text, not a copy, and the text cannot be changed through it.
  // What the user typed in a running dialog is read with DM_GETTEXT and FarDialogItemData.
  const wchar_t* Data;
  size_t MaxLength;
  // Wide enough for an integer or a pointer in this 32-bit build, so a plugin can attach its own
  // state to an item.
  intptr_t UserData;
  intptr_t Reserved[2];
};
// The members end at byte 60 and the 8-byte alignment adds four more. This size is also the stride
// of the item array, so an error here would misplace all items after the first.
static_assert(sizeof(FarDialogItem) == 64, "FarDialogItem");
static_assert(alignof(FarDialogItem) == 8, "FarDialogItem alignment");
static_assert(offsetof(FarDialogItem, Type) == 0, "FarDialogItem.Type");
static_assert(offsetof(FarDialogItem, X1) == 4, "FarDialogItem.X1");
static_assert(offsetof(FarDialogItem, Y1) == 8, "FarDialogItem.Y1");
static_assert(offsetof(FarDialogItem, X2) == 12, "FarDialogItem.X2");
static_assert(offsetof(FarDialogItem, Y2) == 16, "FarDialogItem.Y2");
static_assert(offsetof(FarDialogItem, Param) == 20, "FarDialogItem.Param");
static_assert(offsetof(FarDialogItem, Selected) == 20, "FarDialogItem.Selected");
static_assert(offsetof(FarDialogItem, ListItems) == 20, "FarDialogItem.ListItems");
static_assert(offsetof(FarDialogItem, VBuf) == 20, "FarDialogItem.VBuf");
static_assert(offsetof(FarDialogItem, History) == 24, "FarDialogItem.History");
static_assert(offsetof(FarDialogItem, Mask) == 28, "FarDialogItem.Mask");
static_assert(offsetof(FarDialogItem, Flags) == 32, "FarDialogItem.Flags");
static_assert(offsetof(FarDialogItem, Data) == 40, "FarDialogItem.Data");
static_assert(offsetof(FarDialogItem, MaxLength) == 44, "FarDialogItem.MaxLength");
static_assert(offsetof(FarDialogItem, UserData) == 48, "FarDialogItem.UserData");
static_assert(offsetof(FarDialogItem, Reserved) == 52, "FarDialogItem.Reserved");

// ---------------------------------------------------------------------------
// Dialog flags (DialogInit)
// ---------------------------------------------------------------------------
constexpr FARDIALOGFLAGS FDLG_NONE = 0;
// These bits apply to the dialog as a whole. FARDIALOGFLAGS and FARDIALOGITEMFLAGS are the same
// integer type underneath, so the compiler does not notice a DIF_ flag passed in place of an FDLG_
// one.
constexpr FARDIALOGFLAGS FDLG_WARNING = 0x0000000000000001ULL;
constexpr FARDIALOGFLAGS FDLG_SMALLDIALOG = 0x0000000000000002ULL;
constexpr FARDIALOGFLAGS FDLG_NODRAWSHADOW = 0x0000000000000004ULL;
constexpr FARDIALOGFLAGS FDLG_NODRAWPANEL = 0x0000000000000008ULL;

// ---------------------------------------------------------------------------
// Messages (SendDlgMessage) and notifications (dialog procedure)
// ---------------------------------------------------------------------------
enum FARMESSAGE {
  DM_FIRST = 0,
  DM_CLOSE = 1,
  DM_ENABLE = 2,
  DM_ENABLEREDRAW = 3,
  DM_GETDLGDATA = 4,
  DM_GETDLGITEM = 5,
  DM_GETDLGRECT = 6,
  DM_GETTEXT = 7,
  // The number 8 is skipped here, and 21 before DM_SETTEXTPTR. The values are written out because
  // the host knows messages by number; letting the compiler count would shift the ones after each
  // gap.
  DM_KEY = 9,
  DM_MOVEDIALOG = 10,
  DM_SETDLGDATA = 11,
  DM_SETDLGITEM = 12,
  DM_SETFOCUS = 13,
  DM_REDRAW = 14,
  DM_SETTEXT = 15,
  DM_SETMAXTEXTLENGTH = 16,
  DM_SHOWDIALOG = 17,
  DM_GETFOCUS = 18,
  DM_GETCURSORPOS = 19,
  DM_SETCURSORPOS = 20,
  DM_SETTEXTPTR = 22,
  DM_SHOWITEM = 23,
  DM_ADDHISTORY = 24,
  DM_GETCHECK = 25,
  DM_SETCHECK = 26,
  DM_SET3STATE = 27,
  DM_LISTSORT = 28,
  DM_LISTGETITEM = 29,
  DM_LISTGETCURPOS = 30,
  DM_LISTSETCURPOS = 31,
  DM_LISTDELETE = 32,
  DM_LISTADD = 33,
  DM_LISTADDSTR = 34,
  DM_LISTUPDATE = 35,
  DM_LISTINSERT = 36,
  DM_LISTFINDSTRING = 37,
  DM_LISTINFO = 38,
  DM_LISTGETDATA = 39,
  DM_LISTSETDATA = 40,
  DM_LISTSETTITLES = 41,
  DM_LISTGETTITLES = 42,
  DM_RESIZEDIALOG = 43,
  DM_SETITEMPOSITION = 44,
  DM_GETDROPDOWNOPENED = 45,
  DM_SETDROPDOWNOPENED = 46,
  DM_SETHISTORY = 47,
  DM_GETITEMPOSITION = 48,
  DM_SETINPUTNOTIFY = 49,
  // A second name for 49. Using both names as case labels in one switch is a compile error, since
  // the labels would be duplicates.
  DM_SETMOUSEEVENTNOTIFY = DM_SETINPUTNOTIFY,
  DM_EDITUNCHANGEDFLAG = 50,
  DM_GETITEMDATA = 51,
  DM_SETITEMDATA = 52,
  DM_LISTSET = 53,
  DM_GETCURSORSIZE = 54,
  DM_SETCURSORSIZE = 55,
  DM_LISTGETDATASIZE = 56,
  DM_GETSELECTION = 57,
  DM_SETSELECTION = 58,
  DM_GETEDITPOSITION = 59,
  DM_SETEDITPOSITION = 60,
  DM_SETCOMBOBOXEVENT = 61,
  DM_GETCOMBOBOXEVENT = 62,
  DM_GETCONSTTEXTPTR = 63,
  DM_GETDLGITEMSHORT = 64,
  DM_SETDLGITEMSHORT = 65,
  DM_GETDIALOGINFO = 66,

  // Notifications have a range of their own starting at 0x1000, well above the numbered DM_
  // requests that end at 66. One message parameter can thus carry either kind without ambiguity.
  DN_FIRST = 0x1000,
  DN_BTNCLICK = 0x1001,
  DN_CTLCOLORDIALOG = 0x1002,
  DN_CTLCOLORDLGITEM = 0x1003,
  DN_CTLCOLORDLGLIST = 0x1004,
  DN_DRAWDIALOG = 0x1005,
  DN_DRAWDLGITEM = 0x1006,
  DN_EDITCHANGE = 0x1007,
  DN_ENTERIDLE = 0x1008,
  DN_GOTFOCUS = 0x1009,
  DN_HELP = 0x100A,
  DN_HOTKEY = 0x100B,
  DN_INITDIALOG = 0x100C,
  DN_KILLFOCUS = 0x100D,
  DN_LISTCHANGE = 0x100E,
  DN_DRAGGED = 0x100F,
  DN_RESIZECONSOLE = 0x1010,
  DN_DRAWDIALOGDONE = 0x1011,
  DN_LISTHOTKEY = 0x1012,
  DN_INPUT = 0x1013,
  DN_CONTROLINPUT = 0x1014,
  DN_CLOSE = 0x1015,
  DN_GETVALUE = 0x1016,

  // Start of the range for a plugin's own messages. Define them as offsets, such as DM_USER + 1,
  // so that they stay clear of the host's DM_ and DN_ numbers.
  DM_USER = 0x4000,

  // Evaluates to 0x0FFF, and DM_ALLKEYMODE to 0x0FFE. Both lie just below DN_FIRST, so a test for
  // Msg >= DN_FIRST does not take these two requests for notifications.
  DM_KILLSAVESCREEN = DN_FIRST - 1,
  DM_ALLKEYMODE = DN_FIRST - 2,
};

// ---------------------------------------------------------------------------
// Message records
// ---------------------------------------------------------------------------
struct FarDialogItemData {
  size_t StructSize;
  // Counts characters without the terminating zero. To read a text of length 5 with DM_GETTEXT,
  // PtrData needs room for 6 characters, which is 12 bytes.
  size_t PtrLength;
  wchar_t* PtrData;
};
static_assert(sizeof(FarDialogItemData) == 12, "FarDialogItemData");
static_assert(offsetof(FarDialogItemData, StructSize) == 0, "FarDialogItemData.StructSize");
static_assert(offsetof(FarDialogItemData, PtrLength) == 4, "FarDialogItemData.PtrLength");
static_assert(offsetof(FarDialogItemData, PtrData) == 8, "FarDialogItemData.PtrData");

// DM_GETDLGITEM: Size bytes at Item receive the item followed by its data.
struct FarGetDialogItem {
  size_t StructSize;
  // Not to be confused with StructSize, which is the 12 bytes of this record. Size covers the
  // whole block at Item, so it has to exceed the 64 bytes of FarDialogItem by whatever the item's
  // data takes.
  size_t Size;
  // One block holds the item and its data, so releasing it ends the life of both. Copy any text
  // that is needed longer.
  struct FarDialogItem* Item;
};
static_assert(sizeof(FarGetDialogItem) == 12, "FarGetDialogItem");
static_assert(offsetof(FarGetDialogItem, StructSize) == 0, "FarGetDialogItem.StructSize");
static_assert(offsetof(FarGetDialogItem, Size) == 4, "FarGetDialogItem.Size");
static_assert(offsetof(FarGetDialogItem, Item) == 8, "FarGetDialogItem.Item");

struct FarListGetItem {
  size_t StructSize;
  intptr_t ItemIndex;
  // The item is embedded, so 8 + 24 = 32 bytes with no gap. Its Text member is still just a
  // pointer, and copying this record does not copy the string.
  struct FarListItem Item;
};
static_assert(sizeof(FarListGetItem) == 32, "FarListGetItem");
static_assert(offsetof(FarListGetItem, StructSize) == 0, "FarListGetItem.StructSize");
static_assert(offsetof(FarListGetItem, ItemIndex) == 4, "FarListGetItem.ItemIndex");
static_assert(offsetof(FarListGetItem, Item) == 8, "FarListGetItem.Item");

struct FarListPos {
  size_t StructSize;
  // SelectPos is the current item and TopPos the first visible one. They are separate, so a list
  // can be scrolled and still keep its selection.
  intptr_t SelectPos;
  intptr_t TopPos;
};
static_assert(sizeof(FarListPos) == 12, "FarListPos");
static_assert(offsetof(FarListPos, StructSize) == 0, "FarListPos.StructSize");
static_assert(offsetof(FarListPos, SelectPos) == 4, "FarListPos.SelectPos");
static_assert(offsetof(FarListPos, TopPos) == 8, "FarListPos.TopPos");

struct FarListDelete {
  size_t StructSize;
  // StartIndex and Count describe a run: 2 and 3 remove items 2, 3 and 4, after which the former
  // item 5 has index 2. Indexes saved before the deletion must be adjusted.
  intptr_t StartIndex;
  intptr_t Count;
};
static_assert(sizeof(FarListDelete) == 12, "FarListDelete");
static_assert(offsetof(FarListDelete, StructSize) == 0, "FarListDelete.StructSize");
static_assert(offsetof(FarListDelete, StartIndex) == 4, "FarListDelete.StartIndex");
static_assert(offsetof(FarListDelete, Count) == 8, "FarListDelete.Count");

struct FarListFind {
  size_t StructSize;
  // To find further matches, repeat the request with the index of the last hit plus one; reusing
  // the same index would find the same item again.
  intptr_t StartIndex;
  const wchar_t* Pattern;
  // The three members above take 12 bytes, so four bytes of padding put this one on offset 16.
  FARLISTFINDFLAGS Flags;
};
static_assert(sizeof(FarListFind) == 24, "FarListFind");
static_assert(offsetof(FarListFind, StructSize) == 0, "FarListFind.StructSize");
static_assert(offsetof(FarListFind, StartIndex) == 4, "FarListFind.StartIndex");
static_assert(offsetof(FarListFind, Pattern) == 8, "FarListFind.Pattern");
static_assert(offsetof(FarListFind, Flags) == 16, "FarListFind.Flags");

// A snapshot of the list's state. Its numbers go stale as soon as items are added or deleted, so
// request it again after such a change.
struct FarListInfo {
  size_t StructSize;
  FARLISTINFOFLAGS Flags;
  size_t ItemsNumber;
  intptr_t SelectPos;
  intptr_t TopPos;
  intptr_t MaxHeight;
  intptr_t MaxLength;
};
// The 8-byte Flags causes padding twice: four bytes after StructSize, and four at the end, where
// the members stop at 36.
static_assert(sizeof(FarListInfo) == 40, "FarListInfo");
static_assert(offsetof(FarListInfo, StructSize) == 0, "FarListInfo.StructSize");
static_assert(offsetof(FarListInfo, Flags) == 8, "FarListInfo.Flags");
static_assert(offsetof(FarListInfo, ItemsNumber) == 16, "FarListInfo.ItemsNumber");
static_assert(offsetof(FarListInfo, SelectPos) == 20, "FarListInfo.SelectPos");
static_assert(offsetof(FarListInfo, TopPos) == 24, "FarListInfo.TopPos");
static_assert(offsetof(FarListInfo, MaxHeight) == 28, "FarListInfo.MaxHeight");
static_assert(offsetof(FarListInfo, MaxLength) == 32, "FarListInfo.MaxLength");

// Inserting moves the item at Index and those behind it down by one, whereas FarListUpdate below
// replaces an item in place and leaves the other positions alone.
struct FarListInsert {
  size_t StructSize;
  intptr_t Index;
  struct FarListItem Item;
};
static_assert(sizeof(FarListInsert) == 32, "FarListInsert");
static_assert(offsetof(FarListInsert, StructSize) == 0, "FarListInsert.StructSize");
static_assert(offsetof(FarListInsert, Index) == 4, "FarListInsert.Index");
static_assert(offsetof(FarListInsert, Item) == 8, "FarListInsert.Item");

// Identical in layout to FarListInsert and FarListGetItem. Messages take their record as an
// untyped pointer, so it is the message number, not the compiler, that decides how these 32 bytes
// are understood.
struct FarListUpdate {
  size_t StructSize;
  intptr_t Index;
  struct FarListItem Item;
};
static_assert(sizeof(FarListUpdate) == 32, "FarListUpdate");
static_assert(offsetof(FarListUpdate, StructSize) == 0, "FarListUpdate.StructSize");
static_assert(offsetof(FarListUpdate, Index) == 4, "FarListUpdate.Index");
static_assert(offsetof(FarListUpdate, Item) == 8, "FarListUpdate.Item");

struct FarListItemData {
  size_t StructSize;
  intptr_t Index;
  // Number of bytes at Data, which is untyped. When reading data back, DM_LISTGETDATASIZE supplies
  // the size that was stored with the item.
  size_t DataSize;
  void* Data;
};
static_assert(sizeof(FarListItemData) == 16, "FarListItemData");
static_assert(offsetof(FarListItemData, StructSize) == 0, "FarListItemData.StructSize");
static_assert(offsetof(FarListItemData, Index) == 4, "FarListItemData.Index");
static_assert(offsetof(FarListItemData, DataSize) == 8, "FarListItemData.DataSize");
static_assert(offsetof(FarListItemData, Data) == 12, "FarListItemData.Data");

struct FarListTitles {
  size_t StructSize;
  // Each size stands before the text it belongs to. Keep that order in a positional initialiser:
  // struct size, title size, title, bottom size, bottom.
  size_t TitleSize;
  const wchar_t* Title;
  size_t BottomSize;
  const wchar_t* Bottom;
};
static_assert(sizeof(FarListTitles) == 20, "FarListTitles");
static_assert(offsetof(FarListTitles, StructSize) == 0, "FarListTitles.StructSize");
static_assert(offsetof(FarListTitles, TitleSize) == 4, "FarListTitles.TitleSize");
static_assert(offsetof(FarListTitles, Title) == 8, "FarListTitles.Title");
static_assert(offsetof(FarListTitles, BottomSize) == 12, "FarListTitles.BottomSize");
static_assert(offsetof(FarListTitles, Bottom) == 16, "FarListTitles.Bottom");

// Param2 of DN_CTLCOLORDLGITEM and DN_CTLCOLORDLGLIST.
struct FarDialogItemColors {
  size_t StructSize;
  FARDIALOGITEMCOLORSFLAGS Flags;
  size_t ColorsCount;
  // A writable array of ColorsCount entries: a dialog procedure recolours an item by changing them
  // in place. Compare an index with ColorsCount first, because the number of colours depends on
  // the kind of item.
  struct FarColor* Colors;
};
static_assert(sizeof(FarDialogItemColors) == 24, "FarDialogItemColors");
static_assert(offsetof(FarDialogItemColors, StructSize) == 0, "FarDialogItemColors.StructSize");
static_assert(offsetof(FarDialogItemColors, Flags) == 8, "FarDialogItemColors.Flags");
static_assert(offsetof(FarDialogItemColors, ColorsCount) == 16, "FarDialogItemColors.ColorsCount");
static_assert(offsetof(FarDialogItemColors, Colors) == 20, "FarDialogItemColors.Colors");

struct DialogInfo {
  size_t StructSize;
  // Both GUIDs are embedded by value, unlike the pointer in ConfigureInfo. A GUID needs just
  // 4-byte alignment, so they follow StructSize directly: 4 + 16 + 16 = 36.
  GUID Id;
  GUID Owner;
};
static_assert(sizeof(DialogInfo) == 36, "DialogInfo");
static_assert(offsetof(DialogInfo, StructSize) == 0, "DialogInfo.StructSize");
static_assert(offsetof(DialogInfo, Id) == 4, "DialogInfo.Id");
static_assert(offsetof(DialogInfo, Owner) == 20, "DialogInfo.Owner");

// ---------------------------------------------------------------------------
// Dialog events of every dialog (ProcessDialogEventW)
// ---------------------------------------------------------------------------
enum DIALOG_EVENTS {
  // The stages of one message in order: before the dialog's own procedure, before the default
  // procedure, and after processing. The first is 0, so a zeroed Event field reads as a real
  // stage, not as "none".
  DE_DLGPROCINIT = 0,
  DE_DEFDLGPROCINIT = 1,
  DE_DLGPROCEND = 2,
};

struct FarDialogEvent {
  size_t StructSize;
  HANDLE hDlg;
  intptr_t Msg;
  intptr_t Param1;
  // Its type depends on Msg, so check Msg before casting. For DN_CTLCOLORDLGITEM, for example, it
  // points to a FarDialogItemColors record.
  void* Param2;
  intptr_t Result;
};
static_assert(sizeof(FarDialogEvent) == 24, "FarDialogEvent");
static_assert(offsetof(FarDialogEvent, StructSize) == 0, "FarDialogEvent.StructSize");
static_assert(offsetof(FarDialogEvent, hDlg) == 4, "FarDialogEvent.hDlg");
static_assert(offsetof(FarDialogEvent, Msg) == 8, "FarDialogEvent.Msg");
static_assert(offsetof(FarDialogEvent, Param1) == 12, "FarDialogEvent.Param1");
static_assert(offsetof(FarDialogEvent, Param2) == 16, "FarDialogEvent.Param2");
static_assert(offsetof(FarDialogEvent, Result) == 20, "FarDialogEvent.Result");

struct ProcessDialogEventInfo {
  size_t StructSize;
  intptr_t Event;
  // Points to a second record with its own StructSize, 24 bytes against the 12 of this one. Event
  // tells the stage of processing, while Param->Msg tells which dialog message is being processed.
  struct FarDialogEvent* Param;
};
static_assert(sizeof(ProcessDialogEventInfo) == 12, "ProcessDialogEventInfo");
static_assert(offsetof(ProcessDialogEventInfo, StructSize) == 0, "ProcessDialogEventInfo.StructSize");
static_assert(offsetof(ProcessDialogEventInfo, Event) == 4, "ProcessDialogEventInfo.Event");
static_assert(offsetof(ProcessDialogEventInfo, Param) == 8, "ProcessDialogEventInfo.Param");

}  // namespace far3
