// Far Manager 3 plugin API (build 3000), 32-bit: plugin panels — panel items,
// panel descriptions (GetOpenPanelInfoW), the argument records of the panel
// exports and the records of PanelControl.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Panel items
// ---------------------------------------------------------------------------
constexpr PLUGINPANELITEMFLAGS PPIF_NONE = 0;
// The two item flags are bits 30 and 31. Clear one with the 64-bit constant: ~PPIF_SELECTED is
// 0xFFFFFFFFBFFFFFFF and keeps the high half, while an unsigned 32-bit mask would be widened with
// zeros and wipe it.
constexpr PLUGINPANELITEMFLAGS PPIF_SELECTED = 0x0000000040000000ULL;
constexpr PLUGINPANELITEMFLAGS PPIF_PROCESSDESCR = 0x0000000080000000ULL;

struct FarPanelItemFreeInfo {
  size_t StructSize;
  // The callback receives UserData and this record but not the item itself, so whatever is needed
  // to release the data has to be reachable from one of those two.
  HANDLE hPlugin;
};
static_assert(sizeof(FarPanelItemFreeInfo) == 8, "FarPanelItemFreeInfo");
static_assert(offsetof(FarPanelItemFreeInfo, StructSize) == 0, "FarPanelItemFreeInfo.StructSize");
static_assert(offsetof(FarPanelItemFreeInfo, hPlugin) == 4, "FarPanelItemFreeInfo.hPlugin");

// Called by the host when it discards an item that carries user data.
typedef void(WINAPI* FARPANELITEMFREECALLBACK)(void* UserData,
                                               const struct FarPanelItemFreeInfo* Info);

struct UserDataItem {
  void* Data;
  // Receives Data as its UserData argument, so the two fields are set as a pair. The function has
  // to be WINAPI: on 32-bit x86 that is stdcall, where the callee pops the arguments, and a
  // different convention would unbalance the stack.
  FARPANELITEMFREECALLBACK FreeData;
};
static_assert(sizeof(UserDataItem) == 8, "UserDataItem");
static_assert(offsetof(UserDataItem, Data) == 0, "UserDataItem.Data");
static_assert(offsetof(UserDataItem, FreeData) == 4, "UserDataItem.FreeData");

// Has no StructSize, because items travel as plain arrays whose stride both sides must already
// know: with 112 bytes each, item 3 starts at byte 336. A change of size would break indexing in
// the records below that pair PanelItem with ItemsNumber.
struct PluginPanelItem {
  // A FILETIME is two 32-bit halves of one count of 100-nanosecond steps since 1601, in UTC. Join
  // the halves or use CompareFileTime to order two of them; comparing the low halves alone gives
  // wrong results.
  FILETIME CreationTime;
  FILETIME LastAccessTime;
  FILETIME LastWriteTime;
  FILETIME ChangeTime;
  unsigned __int64 FileSize;
  unsigned __int64 AllocationSize;
  // The text fields are bare pointers, so copying the structure copies addresses and not
  // characters. Such a copy is usable only as long as the original strings exist.
  wchar_t* FileName;
  wchar_t* AlternateFileName;
  const wchar_t* Description;
  const wchar_t* Owner;
  // Holds CustomColumnNumber strings, which the column codes C0, C1 and so on in
  // PanelMode::ColumnTypes select by index. C1 shows CustomColumnData[1], so it needs a count of
  // at least 2.
  const wchar_t* const* CustomColumnData;
  size_t CustomColumnNumber;
  PLUGINPANELITEMFLAGS Flags;
  struct UserDataItem UserData;
  uintptr_t FileAttributes;
  uintptr_t NumberOfLinks;
  // A CRC-32 fills this pointer-wide field exactly in a 32-bit build. The panel declares the
  // values valid through OPIF_USECRC32.
  uintptr_t CRC32;
  intptr_t Reserved[2];
};
// Reserved ends at 100 + 2 * 4 = 108. The 64-bit members force an alignment of 8, so four tail
// bytes bring the size to 112 and keep FileSize aligned in the next array element.
static_assert(sizeof(PluginPanelItem) == 112, "PluginPanelItem");
static_assert(alignof(PluginPanelItem) == 8, "PluginPanelItem alignment");
static_assert(offsetof(PluginPanelItem, CreationTime) == 0, "PluginPanelItem.CreationTime");
static_assert(offsetof(PluginPanelItem, LastAccessTime) == 8, "PluginPanelItem.LastAccessTime");
static_assert(offsetof(PluginPanelItem, LastWriteTime) == 16, "PluginPanelItem.LastWriteTime");
static_assert(offsetof(PluginPanelItem, ChangeTime) == 24, "PluginPanelItem.ChangeTime");
static_assert(offsetof(PluginPanelItem, FileSize) == 32, "PluginPanelItem.FileSize");
static_assert(offsetof(PluginPanelItem, AllocationSize) == 40, "PluginPanelItem.AllocationSize");
static_assert(offsetof(PluginPanelItem, FileName) == 48, "PluginPanelItem.FileName");
static_assert(offsetof(PluginPanelItem, AlternateFileName) == 52, "PluginPanelItem.AlternateFileName");
static_assert(offsetof(PluginPanelItem, Description) == 56, "PluginPanelItem.Description");
static_assert(offsetof(PluginPanelItem, Owner) == 60, "PluginPanelItem.Owner");
static_assert(offsetof(PluginPanelItem, CustomColumnData) == 64, "PluginPanelItem.CustomColumnData");
static_assert(offsetof(PluginPanelItem, CustomColumnNumber) == 68, "PluginPanelItem.CustomColumnNumber");
static_assert(offsetof(PluginPanelItem, Flags) == 72, "PluginPanelItem.Flags");
static_assert(offsetof(PluginPanelItem, UserData) == 80, "PluginPanelItem.UserData");
static_assert(offsetof(PluginPanelItem, FileAttributes) == 88, "PluginPanelItem.FileAttributes");
static_assert(offsetof(PluginPanelItem, NumberOfLinks) == 92, "PluginPanelItem.NumberOfLinks");
static_assert(offsetof(PluginPanelItem, CRC32) == 96, "PluginPanelItem.CRC32");
static_assert(offsetof(PluginPanelItem, Reserved) == 100, "PluginPanelItem.Reserved");

// ---------------------------------------------------------------------------
// Sort modes (OpenPanelInfo::StartSortMode, PanelInfo::SortMode, CompareInfo)
// ---------------------------------------------------------------------------
enum OPENPANELINFO_SORTMODES {
  // Zero asks for the default order, so a zero-filled OpenPanelInfo gets SM_DEFAULT, and leaving
  // the items as delivered needs an explicit SM_UNSORTED. The modes name a key only; the direction
  // is stored elsewhere.
  SM_DEFAULT = 0,
  SM_UNSORTED = 1,
  SM_NAME = 2,
  SM_EXT = 3,
  SM_MTIME = 4,
  SM_CTIME = 5,
  SM_ATIME = 6,
  SM_SIZE = 7,
  SM_DESCR = 8,
  SM_OWNER = 9,
  SM_COMPRESSEDSIZE = 10,
  SM_NUMLINKS = 11,
  SM_NUMSTREAMS = 12,
  SM_STREAMSSIZE = 13,
  SM_FULLNAME = 14,
  SM_CHTIME = 15,
};

// ---------------------------------------------------------------------------
// Panel description (GetOpenPanelInfoW)
// ---------------------------------------------------------------------------
constexpr INFOPANELLINE_FLAGS IPLFLAGS_SEPARATOR = 0x0000000000000001ULL;

struct InfoPanelLine {
  const wchar_t* Text;
  const wchar_t* Data;
  // With IPLFLAGS_SEPARATOR set, the line is drawn as a divider that uses Text as its title.
  // Without it, Text and Data form the two columns of an ordinary line.
  INFOPANELLINE_FLAGS Flags;
};
static_assert(sizeof(InfoPanelLine) == 16, "InfoPanelLine");
static_assert(offsetof(InfoPanelLine, Text) == 0, "InfoPanelLine.Text");
static_assert(offsetof(InfoPanelLine, Data) == 4, "InfoPanelLine.Data");
static_assert(offsetof(InfoPanelLine, Flags) == 8, "InfoPanelLine.Flags");

constexpr PANELMODE_FLAGS PMFLAGS_NONE = 0;
// Single bits that combine with |: a full-screen mode with a detailed status line is 0x1 | 0x2 =
// 0x3.
constexpr PANELMODE_FLAGS PMFLAGS_FULLSCREEN = 0x0000000000000001ULL;
constexpr PANELMODE_FLAGS PMFLAGS_DETAILEDSTATUS = 0x0000000000000002ULL;
constexpr PANELMODE_FLAGS PMFLAGS_ALIGNEXTENSIONS = 0x0000000000000004ULL;
constexpr PANELMODE_FLAGS PMFLAGS_CASECONVERSION = 0x0000000000000008ULL;

struct PanelMode {
  // Comma-separated column codes, read in step with ColumnWidths. "N,S,D" with "0,10,8" gives size
  // 10 cells and date 8, while the 0 lets the name column take the width that is left. Both lists
  // therefore need the same number of entries.
  const wchar_t* ColumnTypes;
  const wchar_t* ColumnWidths;
  // There is no count beside this array, so when it is given it has to hold one title for each
  // column in ColumnTypes, in the same order.
  const wchar_t* const* ColumnTitles;
  // The status line has its own pair of lists with the same syntax and the same need to match in
  // length; it does not depend on the columns chosen above.
  const wchar_t* StatusColumnTypes;
  const wchar_t* StatusColumnWidths;
  PANELMODE_FLAGS Flags;
};
// Five pointers end at byte 20, Flags moves to 24 for its alignment, and the total is 32.
// OpenPanelInfo::PanelModesArray is an array of these, so mode 2 begins at byte 64.
static_assert(sizeof(PanelMode) == 32, "PanelMode");
static_assert(offsetof(PanelMode, ColumnTypes) == 0, "PanelMode.ColumnTypes");
static_assert(offsetof(PanelMode, ColumnWidths) == 4, "PanelMode.ColumnWidths");
static_assert(offsetof(PanelMode, ColumnTitles) == 8, "PanelMode.ColumnTitles");
static_assert(offsetof(PanelMode, StatusColumnTypes) == 12, "PanelMode.StatusColumnTypes");
static_assert(offsetof(PanelMode, StatusColumnWidths) == 16, "PanelMode.StatusColumnWidths");
static_assert(offsetof(PanelMode, Flags) == 24, "PanelMode.Flags");

// Key bar: one label per key; also used by ECTL_SETKEYBAR and VCTL_SETKEYBAR.
struct KeyBarLabel {
  // The key code together with its modifiers, so F3 and Shift+F3 are two separate labels. The
  // offset of Text below fixes the size of FarKey at eight bytes.
  struct FarKey Key;
  const wchar_t* Text;
  const wchar_t* LongText;
};
static_assert(sizeof(KeyBarLabel) == 16, "KeyBarLabel");
static_assert(offsetof(KeyBarLabel, Key) == 0, "KeyBarLabel.Key");
static_assert(offsetof(KeyBarLabel, Text) == 8, "KeyBarLabel.Text");
static_assert(offsetof(KeyBarLabel, LongText) == 12, "KeyBarLabel.LongText");

// Has no StructSize, unlike FarSetKeyBarTitles, which wraps a pointer to it. OpenPanelInfo::KeyBar
// points straight at this record; passing the wrapper there by a cast would make its StructSize be
// read as CountLabels.
struct KeyBarTitles {
  size_t CountLabels;
  struct KeyBarLabel* Labels;
};
static_assert(sizeof(KeyBarTitles) == 8, "KeyBarTitles");
static_assert(offsetof(KeyBarTitles, CountLabels) == 0, "KeyBarTitles.CountLabels");
static_assert(offsetof(KeyBarTitles, Labels) == 4, "KeyBarTitles.Labels");

struct FarSetKeyBarTitles {
  size_t StructSize;
  struct KeyBarTitles* Titles;
};
static_assert(sizeof(FarSetKeyBarTitles) == 8, "FarSetKeyBarTitles");
static_assert(offsetof(FarSetKeyBarTitles, StructSize) == 0, "FarSetKeyBarTitles.StructSize");
static_assert(offsetof(FarSetKeyBarTitles, Titles) == 4, "FarSetKeyBarTitles.Titles");

// OpenPanelInfo::Flags. Far 3 states the filter, sort-group and highlighting
// switches negatively (set = feature off).
constexpr OPENPANELINFO_FLAGS OPIF_NONE = 0;
// The three negative switches are bits 0 to 2: 0x1 | 0x2 | 0x4 = 0x7 turns filter, sort groups and
// highlighting all off, and a Flags value of zero leaves all three on.
constexpr OPENPANELINFO_FLAGS OPIF_DISABLEFILTER = 0x0000000000000001ULL;
constexpr OPENPANELINFO_FLAGS OPIF_DISABLESORTGROUPS = 0x0000000000000002ULL;
constexpr OPENPANELINFO_FLAGS OPIF_DISABLEHIGHLIGHTING = 0x0000000000000004ULL;
constexpr OPENPANELINFO_FLAGS OPIF_ADDDOTS = 0x0000000000000008ULL;
constexpr OPENPANELINFO_FLAGS OPIF_RAWSELECTION = 0x0000000000000010ULL;
constexpr OPENPANELINFO_FLAGS OPIF_REALNAMES = 0x0000000000000020ULL;
constexpr OPENPANELINFO_FLAGS OPIF_SHOWNAMESONLY = 0x0000000000000040ULL;
constexpr OPENPANELINFO_FLAGS OPIF_SHOWRIGHTALIGNNAMES = 0x0000000000000080ULL;
constexpr OPENPANELINFO_FLAGS OPIF_SHOWPRESERVECASE = 0x0000000000000100ULL;
// The values jump from 0x100 to 0x400; bit 0x200 has no name here. They cannot be derived by
// counting lines, so keep them written out.
constexpr OPENPANELINFO_FLAGS OPIF_COMPAREFATTIME = 0x0000000000000400ULL;
// This and the next three flags let Far do the get, put, delete and make-directory work itself
// instead of calling the plugin. They suit panels whose items are real files, which OPIF_REALNAMES
// declares. All four together are 0x7800.
constexpr OPENPANELINFO_FLAGS OPIF_EXTERNALGET = 0x0000000000000800ULL;
constexpr OPENPANELINFO_FLAGS OPIF_EXTERNALPUT = 0x0000000000001000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_EXTERNALDELETE = 0x0000000000002000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_EXTERNALMKDIR = 0x0000000000004000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_USEATTRHIGHLIGHTING = 0x0000000000008000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_USECRC32 = 0x0000000000010000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_USEFREESIZE = 0x0000000000020000ULL;
constexpr OPENPANELINFO_FLAGS OPIF_SHORTCUT = 0x0000000000040000ULL;

struct OpenPanelInfo {
  size_t StructSize;
  HANDLE hPanel;
  OPENPANELINFO_FLAGS Flags;
  const wchar_t* HostFile;
  const wchar_t* CurDir;
  const wchar_t* Format;
  const wchar_t* PanelTitle;
  // InfoLines, DescrFiles and PanelModesArray are each a pointer followed by its element count.
  // The record stores addresses only, so the arrays and their strings have to outlive the
  // GetOpenPanelInfoW call: static or per-panel storage works, a local array does not.
  const struct InfoPanelLine* InfoLines;
  size_t InfoLinesNumber;
  const wchar_t* const* DescrFiles;
  size_t DescrFilesNumber;
  const struct PanelMode* PanelModesArray;
  size_t PanelModesNumber;
  // A character code and not a plain index: view mode 2 is written '0' + 2 = 0x32.
  intptr_t StartPanelMode;
  enum OPENPANELINFO_SORTMODES StartSortMode;
  // Zero sorts ascending and one descending. On the way back, PanelInfo has no such field and
  // reports the direction through PFLAGS_REVERSESORTORDER.
  intptr_t StartSortOrder;
  const struct KeyBarTitles* KeyBar;
  const wchar_t* ShortcutData;
  // Taken into account when Flags contains OPIF_USEFREESIZE (0x20000), so set both together. Being
  // 64-bit, it can express more than 4 GB even in a 32-bit process.
  unsigned __int64 FreeSize;
};
// ShortcutData ends at byte 76 and FreeSize is aligned up to 80, which gives 88. A pointer-sized
// field inserted before FreeSize would fill that gap and leave the size at 88, so only the offset
// assertions would notice some insertions.
static_assert(sizeof(OpenPanelInfo) == 88, "OpenPanelInfo");
static_assert(offsetof(OpenPanelInfo, StructSize) == 0, "OpenPanelInfo.StructSize");
static_assert(offsetof(OpenPanelInfo, hPanel) == 4, "OpenPanelInfo.hPanel");
static_assert(offsetof(OpenPanelInfo, Flags) == 8, "OpenPanelInfo.Flags");
static_assert(offsetof(OpenPanelInfo, HostFile) == 16, "OpenPanelInfo.HostFile");
static_assert(offsetof(OpenPanelInfo, CurDir) == 20, "OpenPanelInfo.CurDir");
static_assert(offsetof(OpenPanelInfo, Format) == 24, "OpenPanelInfo.Format");
static_assert(offsetof(OpenPanelInfo, PanelTitle) == 28, "OpenPanelInfo.PanelTitle");
static_assert(offsetof(OpenPanelInfo, InfoLines) == 32, "OpenPanelInfo.InfoLines");
static_assert(offsetof(OpenPanelInfo, InfoLinesNumber) == 36, "OpenPanelInfo.InfoLinesNumber");
static_assert(offsetof(OpenPanelInfo, DescrFiles) == 40, "OpenPanelInfo.DescrFiles");
static_assert(offsetof(OpenPanelInfo, DescrFilesNumber) == 44, "OpenPanelInfo.DescrFilesNumber");
static_assert(offsetof(OpenPanelInfo, PanelModesArray) == 48, "OpenPanelInfo.PanelModesArray");
static_assert(offsetof(OpenPanelInfo, PanelModesNumber) == 52, "OpenPanelInfo.PanelModesNumber");
static_assert(offsetof(OpenPanelInfo, StartPanelMode) == 56, "OpenPanelInfo.StartPanelMode");
static_assert(offsetof(OpenPanelInfo, StartSortMode) == 60, "OpenPanelInfo.StartSortMode");
static_assert(offsetof(OpenPanelInfo, StartSortOrder) == 64, "OpenPanelInfo.StartSortOrder");
static_assert(offsetof(OpenPanelInfo, KeyBar) == 68, "OpenPanelInfo.KeyBar");
static_assert(offsetof(OpenPanelInfo, ShortcutData) == 72, "OpenPanelInfo.ShortcutData");
static_assert(offsetof(OpenPanelInfo, FreeSize) == 80, "OpenPanelInfo.FreeSize");

// ---------------------------------------------------------------------------
// Argument records of the panel exports
// ---------------------------------------------------------------------------
struct ClosePanelInfo {
  size_t StructSize;
  // Closing ends the life of this handle. Strings and arrays that OpenPanelInfo referred to from
  // per-panel storage can be released together with it, not earlier.
  HANDLE hPanel;
};
static_assert(sizeof(ClosePanelInfo) == 8, "ClosePanelInfo");
static_assert(offsetof(ClosePanelInfo, StructSize) == 0, "ClosePanelInfo.StructSize");
static_assert(offsetof(ClosePanelInfo, hPanel) == 4, "ClosePanelInfo.hPanel");

struct CompareInfo {
  size_t StructSize;
  HANDLE hPanel;
  const struct PluginPanelItem* Item1;
  const struct PluginPanelItem* Item2;
  // Only the sort key arrives, without a direction, so the comparison is expressed for ascending
  // order. An item pair that looks reversed on screen is not a reason to swap Item1 and Item2.
  enum OPENPANELINFO_SORTMODES Mode;
};
static_assert(sizeof(CompareInfo) == 20, "CompareInfo");
static_assert(offsetof(CompareInfo, StructSize) == 0, "CompareInfo.StructSize");
static_assert(offsetof(CompareInfo, hPanel) == 4, "CompareInfo.hPanel");
static_assert(offsetof(CompareInfo, Item1) == 8, "CompareInfo.Item1");
static_assert(offsetof(CompareInfo, Item2) == 12, "CompareInfo.Item2");
static_assert(offsetof(CompareInfo, Mode) == 16, "CompareInfo.Mode");

struct DeleteFilesInfo {
  size_t StructSize;
  HANDLE hPanel;
  // Points to the first of ItemsNumber consecutive items, not to an array of pointers; the next
  // item is reached with PanelItem + 1, which is 112 bytes further on.
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(DeleteFilesInfo) == 24, "DeleteFilesInfo");
static_assert(offsetof(DeleteFilesInfo, StructSize) == 0, "DeleteFilesInfo.StructSize");
static_assert(offsetof(DeleteFilesInfo, hPanel) == 4, "DeleteFilesInfo.hPanel");
static_assert(offsetof(DeleteFilesInfo, PanelItem) == 8, "DeleteFilesInfo.PanelItem");
static_assert(offsetof(DeleteFilesInfo, ItemsNumber) == 12, "DeleteFilesInfo.ItemsNumber");
static_assert(offsetof(DeleteFilesInfo, OpMode) == 16, "DeleteFilesInfo.OpMode");

struct GetFilesInfo {
  size_t StructSize;
  HANDLE hPanel;
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  // A BOOL is a 4-byte integer in which each nonzero value means true, so test it against zero and
  // not against TRUE. True asks for a move, so the source may go only after its copy has
  // succeeded.
  BOOL Move;
  // The characters are read-only through this pointer, but the pointer itself can be assigned. A
  // replacement string has to stay alive after the export returns if the caller is to read it.
  const wchar_t* DestPath;
  OPERATION_MODES OpMode;
};
// Six 4-byte fields fill exactly 24 bytes, so OpMode follows without a gap and the record ends at
// 32.
static_assert(sizeof(GetFilesInfo) == 32, "GetFilesInfo");
static_assert(offsetof(GetFilesInfo, StructSize) == 0, "GetFilesInfo.StructSize");
static_assert(offsetof(GetFilesInfo, hPanel) == 4, "GetFilesInfo.hPanel");
static_assert(offsetof(GetFilesInfo, PanelItem) == 8, "GetFilesInfo.PanelItem");
static_assert(offsetof(GetFilesInfo, ItemsNumber) == 12, "GetFilesInfo.ItemsNumber");
static_assert(offsetof(GetFilesInfo, Move) == 16, "GetFilesInfo.Move");
static_assert(offsetof(GetFilesInfo, DestPath) == 20, "GetFilesInfo.DestPath");
static_assert(offsetof(GetFilesInfo, OpMode) == 24, "GetFilesInfo.OpMode");

// Has the same layout as GetFilesInfo but the opposite direction: the path at offset 20 is the
// source here and the destination there. The size checks cannot tell the two apart, so a mistaken
// cast goes unnoticed.
struct PutFilesInfo {
  size_t StructSize;
  HANDLE hPanel;
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  BOOL Move;
  // The folder the items come from. Join it with the FileName of an item to reach the file on
  // disk, and allow for a path that already ends in a backslash.
  const wchar_t* SrcPath;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(PutFilesInfo) == 32, "PutFilesInfo");
static_assert(offsetof(PutFilesInfo, StructSize) == 0, "PutFilesInfo.StructSize");
static_assert(offsetof(PutFilesInfo, hPanel) == 4, "PutFilesInfo.hPanel");
static_assert(offsetof(PutFilesInfo, PanelItem) == 8, "PutFilesInfo.PanelItem");
static_assert(offsetof(PutFilesInfo, ItemsNumber) == 12, "PutFilesInfo.ItemsNumber");
static_assert(offsetof(PutFilesInfo, Move) == 16, "PutFilesInfo.Move");
static_assert(offsetof(PutFilesInfo, SrcPath) == 20, "PutFilesInfo.SrcPath");
static_assert(offsetof(PutFilesInfo, OpMode) == 24, "PutFilesInfo.OpMode");

struct MakeDirectoryInfo {
  size_t StructSize;
  HANDLE hPanel;
  // As with DestPath, the pointer can be redirected, here to the name of the folder that was
  // really created. That string must not be a local of the export.
  const wchar_t* Name;
  OPERATION_MODES OpMode;
};
// Name ends at byte 12, and four bytes of padding put OpMode at 16; the 8-byte field then makes
// 24.
static_assert(sizeof(MakeDirectoryInfo) == 24, "MakeDirectoryInfo");
static_assert(offsetof(MakeDirectoryInfo, StructSize) == 0, "MakeDirectoryInfo.StructSize");
static_assert(offsetof(MakeDirectoryInfo, hPanel) == 4, "MakeDirectoryInfo.hPanel");
static_assert(offsetof(MakeDirectoryInfo, Name) == 8, "MakeDirectoryInfo.Name");
static_assert(offsetof(MakeDirectoryInfo, OpMode) == 16, "MakeDirectoryInfo.OpMode");

// Items at 8, count at 12 and OpMode at 16, just as in DeleteFilesInfo. Only the record type
// separates processing from deletion, so handlers should not share an untyped pointer.
struct ProcessHostFileInfo {
  size_t StructSize;
  HANDLE hPanel;
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(ProcessHostFileInfo) == 24, "ProcessHostFileInfo");
static_assert(offsetof(ProcessHostFileInfo, StructSize) == 0, "ProcessHostFileInfo.StructSize");
static_assert(offsetof(ProcessHostFileInfo, hPanel) == 4, "ProcessHostFileInfo.hPanel");
static_assert(offsetof(ProcessHostFileInfo, PanelItem) == 8, "ProcessHostFileInfo.PanelItem");
static_assert(offsetof(ProcessHostFileInfo, ItemsNumber) == 12, "ProcessHostFileInfo.ItemsNumber");
static_assert(offsetof(ProcessHostFileInfo, OpMode) == 16, "ProcessHostFileInfo.OpMode");

struct SetDirectoryInfo {
  size_t StructSize;
  HANDLE hPanel;
  // Besides a folder name this can be ".." for the parent or "\" for the root, so handle these two
  // before searching the panel's items for a match.
  const wchar_t* Dir;
  // One pointer-wide value, not the two-field UserDataItem of PluginPanelItem: no release callback
  // comes with it, so the receiver should not treat it as something it was given to free.
  intptr_t UserData;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(SetDirectoryInfo) == 24, "SetDirectoryInfo");
static_assert(offsetof(SetDirectoryInfo, StructSize) == 0, "SetDirectoryInfo.StructSize");
static_assert(offsetof(SetDirectoryInfo, hPanel) == 4, "SetDirectoryInfo.hPanel");
static_assert(offsetof(SetDirectoryInfo, Dir) == 8, "SetDirectoryInfo.Dir");
static_assert(offsetof(SetDirectoryInfo, UserData) == 12, "SetDirectoryInfo.UserData");
static_assert(offsetof(SetDirectoryInfo, OpMode) == 16, "SetDirectoryInfo.OpMode");

struct GetFindDataInfo {
  size_t StructSize;
  HANDLE hPanel;
  // Filled in by the plugin, together with ItemsNumber: the export stores the address and length
  // of its own array here. An empty folder is a successful result with a count of 0.
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(GetFindDataInfo) == 24, "GetFindDataInfo");
static_assert(offsetof(GetFindDataInfo, StructSize) == 0, "GetFindDataInfo.StructSize");
static_assert(offsetof(GetFindDataInfo, hPanel) == 4, "GetFindDataInfo.hPanel");
static_assert(offsetof(GetFindDataInfo, PanelItem) == 8, "GetFindDataInfo.PanelItem");
static_assert(offsetof(GetFindDataInfo, ItemsNumber) == 12, "GetFindDataInfo.ItemsNumber");
static_assert(offsetof(GetFindDataInfo, OpMode) == 16, "GetFindDataInfo.OpMode");

// Hands back the array and count that GetFindDataInfo delivered, so the plugin releases them with
// the allocator it used to create them. The first 16 bytes match that record; only OpMode is
// absent.
struct FreeFindDataInfo {
  size_t StructSize;
  HANDLE hPanel;
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
};
static_assert(sizeof(FreeFindDataInfo) == 16, "FreeFindDataInfo");
static_assert(offsetof(FreeFindDataInfo, StructSize) == 0, "FreeFindDataInfo.StructSize");
static_assert(offsetof(FreeFindDataInfo, hPanel) == 4, "FreeFindDataInfo.hPanel");
static_assert(offsetof(FreeFindDataInfo, PanelItem) == 8, "FreeFindDataInfo.PanelItem");
static_assert(offsetof(FreeFindDataInfo, ItemsNumber) == 12, "FreeFindDataInfo.ItemsNumber");

struct SetFindListInfo {
  size_t StructSize;
  HANDLE hPanel;
  // Const here, unlike in the other item records: code that wants to alter an entry works on its
  // own copy, and has to duplicate the strings too if the copy is to last.
  const struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
};
static_assert(sizeof(SetFindListInfo) == 16, "SetFindListInfo");
static_assert(offsetof(SetFindListInfo, StructSize) == 0, "SetFindListInfo.StructSize");
static_assert(offsetof(SetFindListInfo, hPanel) == 4, "SetFindListInfo.hPanel");
static_assert(offsetof(SetFindListInfo, PanelItem) == 8, "SetFindListInfo.PanelItem");
static_assert(offsetof(SetFindListInfo, ItemsNumber) == 12, "SetFindListInfo.ItemsNumber");

struct GetVirtualFindDataInfo {
  size_t StructSize;
  HANDLE hPanel;
  struct PluginPanelItem* PanelItem;
  size_t ItemsNumber;
  // Occupies offset 16, where GetFindDataInfo keeps its 8-byte OpMode. This record is only 20
  // bytes long, so reading it as the other type would take the pointer for mode bits and run past
  // the end.
  const wchar_t* Path;
};
static_assert(sizeof(GetVirtualFindDataInfo) == 20, "GetVirtualFindDataInfo");
static_assert(offsetof(GetVirtualFindDataInfo, StructSize) == 0, "GetVirtualFindDataInfo.StructSize");
static_assert(offsetof(GetVirtualFindDataInfo, hPanel) == 4, "GetVirtualFindDataInfo.hPanel");
static_assert(offsetof(GetVirtualFindDataInfo, PanelItem) == 8, "GetVirtualFindDataInfo.PanelItem");
static_assert(offsetof(GetVirtualFindDataInfo, ItemsNumber) == 12, "GetVirtualFindDataInfo.ItemsNumber");
static_assert(offsetof(GetVirtualFindDataInfo, Path) == 16, "GetVirtualFindDataInfo.Path");

// ---------------------------------------------------------------------------
// Panel input and events (ProcessPanelInputW, ProcessPanelEventW)
// ---------------------------------------------------------------------------
enum FAR_EVENTS {
  // Consecutive numbers and not bits, so an event is matched with == or a switch. Because
  // FE_CHANGEVIEWMODE is 0, a test such as "if (Event)" would skip a genuine event.
  FE_CHANGEVIEWMODE = 0,
  FE_REDRAW = 1,
  FE_IDLE = 2,
  FE_CLOSE = 3,
  FE_BREAK = 4,
  FE_COMMAND = 5,
  FE_GOTFOCUS = 6,
  FE_KILLFOCUS = 7,
};

struct ProcessPanelInputInfo {
  size_t StructSize;
  HANDLE hPanel;
  // Embedded by value: 20 bytes after the 8-byte head give 28. It is a tagged union, so check that
  // EventType is KEY_EVENT before reading Event.KeyEvent.
  INPUT_RECORD Rec;
};
static_assert(sizeof(ProcessPanelInputInfo) == 28, "ProcessPanelInputInfo");
static_assert(offsetof(ProcessPanelInputInfo, StructSize) == 0, "ProcessPanelInputInfo.StructSize");
static_assert(offsetof(ProcessPanelInputInfo, hPanel) == 4, "ProcessPanelInputInfo.hPanel");
static_assert(offsetof(ProcessPanelInputInfo, Rec) == 8, "ProcessPanelInputInfo.Rec");

struct ProcessPanelEventInfo {
  size_t StructSize;
  // Holds a FAR_EVENTS value in a pointer-wide integer, not in the enum type, so a switch over it
  // gets no warning about cases left out unless the value is cast.
  intptr_t Event;
  // Its meaning follows from Event: for FE_COMMAND it is the command text as a const wchar_t
  // pointer. Check Event before casting.
  void* Param;
  // Comes last, at offset 12, whereas the other panel export records keep hPanel at 4. Generic
  // code that fetches the handle from offset 4 would get the event number here.
  HANDLE hPanel;
};
static_assert(sizeof(ProcessPanelEventInfo) == 16, "ProcessPanelEventInfo");
static_assert(offsetof(ProcessPanelEventInfo, StructSize) == 0, "ProcessPanelEventInfo.StructSize");
static_assert(offsetof(ProcessPanelEventInfo, Event) == 4, "ProcessPanelEventInfo.Event");
static_assert(offsetof(ProcessPanelEventInfo, Param) == 8, "ProcessPanelEventInfo.Param");
static_assert(offsetof(ProcessPanelEventInfo, hPanel) == 12, "ProcessPanelEventInfo.hPanel");

// ---------------------------------------------------------------------------
// PanelControl records
// ---------------------------------------------------------------------------
enum PANELINFOTYPE {
  // The kind of panel is separate from who owns it: whether a plugin supplies the contents is told
  // by PFLAGS_PLUGIN, not by this enum.
  PTYPE_FILEPANEL = 0,
  PTYPE_TREEPANEL = 1,
  PTYPE_QVIEWPANEL = 2,
  PTYPE_INFOPANEL = 3,
};

// PanelInfo::Flags. The low eleven bits mean the same as the Far 2 panel flags.
constexpr PANELINFOFLAGS PFLAGS_NONE = 0;
constexpr PANELINFOFLAGS PFLAGS_SHOWHIDDEN = 0x0000000000000001ULL;
constexpr PANELINFOFLAGS PFLAGS_HIGHLIGHT = 0x0000000000000002ULL;
constexpr PANELINFOFLAGS PFLAGS_REVERSESORTORDER = 0x0000000000000004ULL;
constexpr PANELINFOFLAGS PFLAGS_USESORTGROUPS = 0x0000000000000008ULL;
constexpr PANELINFOFLAGS PFLAGS_SELECTEDFIRST = 0x0000000000000010ULL;
constexpr PANELINFOFLAGS PFLAGS_REALNAMES = 0x0000000000000020ULL;
constexpr PANELINFOFLAGS PFLAGS_NUMERICSORT = 0x0000000000000040ULL;
constexpr PANELINFOFLAGS PFLAGS_PANELLEFT = 0x0000000000000080ULL;
constexpr PANELINFOFLAGS PFLAGS_DIRECTORIESFIRST = 0x0000000000000100ULL;
constexpr PANELINFOFLAGS PFLAGS_USECRC32 = 0x0000000000000200ULL;
constexpr PANELINFOFLAGS PFLAGS_CASESENSITIVESORT = 0x0000000000000400ULL;
// The first bit above the shared eleven, which together make 0x7FF. Masking with that value keeps
// the common flags and drops this one and the three after it.
constexpr PANELINFOFLAGS PFLAGS_PLUGIN = 0x0000000000000800ULL;
constexpr PANELINFOFLAGS PFLAGS_VISIBLE = 0x0000000000001000ULL;
constexpr PANELINFOFLAGS PFLAGS_FOCUS = 0x0000000000002000ULL;
constexpr PANELINFOFLAGS PFLAGS_ALTERNATIVENAMES = 0x0000000000004000ULL;

struct PanelInfo {
  size_t StructSize;
  HANDLE PluginHandle;
  GUID OwnerGuid;
  PANELINFOFLAGS Flags;
  size_t ItemsNumber;
  size_t SelectedItemsNumber;
  RECT PanelRect;
  // A zero-based index, usable only while it is below ItemsNumber. In an empty panel even 0 refers
  // to no item, so check the count first.
  size_t CurrentItem;
  size_t TopPanelItem;
  intptr_t ViewMode;
  enum PANELINFOTYPE PanelType;
  enum OPENPANELINFO_SORTMODES SortMode;
};
// SortMode ends at byte 76, and the 8-byte alignment that Flags imposes adds four tail bytes. Set
// StructSize to this full 80 before asking Far to fill the record.
static_assert(sizeof(PanelInfo) == 80, "PanelInfo");
static_assert(offsetof(PanelInfo, StructSize) == 0, "PanelInfo.StructSize");
static_assert(offsetof(PanelInfo, PluginHandle) == 4, "PanelInfo.PluginHandle");
static_assert(offsetof(PanelInfo, OwnerGuid) == 8, "PanelInfo.OwnerGuid");
static_assert(offsetof(PanelInfo, Flags) == 24, "PanelInfo.Flags");
static_assert(offsetof(PanelInfo, ItemsNumber) == 32, "PanelInfo.ItemsNumber");
static_assert(offsetof(PanelInfo, SelectedItemsNumber) == 36, "PanelInfo.SelectedItemsNumber");
static_assert(offsetof(PanelInfo, PanelRect) == 40, "PanelInfo.PanelRect");
static_assert(offsetof(PanelInfo, CurrentItem) == 56, "PanelInfo.CurrentItem");
static_assert(offsetof(PanelInfo, TopPanelItem) == 60, "PanelInfo.TopPanelItem");
static_assert(offsetof(PanelInfo, ViewMode) == 64, "PanelInfo.ViewMode");
static_assert(offsetof(PanelInfo, PanelType) == 68, "PanelInfo.PanelType");
static_assert(offsetof(PanelInfo, SortMode) == 72, "PanelInfo.SortMode");

struct PanelRedrawInfo {
  size_t StructSize;
  // The cursor and the first visible item use the same indexing as in PanelInfo, so values saved
  // from there can restore the position after an update, provided the list has not shrunk below
  // them.
  size_t CurrentItem;
  size_t TopPanelItem;
};
static_assert(sizeof(PanelRedrawInfo) == 12, "PanelRedrawInfo");
static_assert(offsetof(PanelRedrawInfo, StructSize) == 0, "PanelRedrawInfo.StructSize");
static_assert(offsetof(PanelRedrawInfo, CurrentItem) == 4, "PanelRedrawInfo.CurrentItem");
static_assert(offsetof(PanelRedrawInfo, TopPanelItem) == 8, "PanelRedrawInfo.TopPanelItem");

struct CmdLineSelect {
  size_t StructSize;
  // Both bounds are signed, unlike the item indices above, so negative values are representable.
  // Check for them before converting to size_t, where -1 would become 4294967295.
  intptr_t SelStart;
  intptr_t SelEnd;
};
static_assert(sizeof(CmdLineSelect) == 12, "CmdLineSelect");
static_assert(offsetof(CmdLineSelect, StructSize) == 0, "CmdLineSelect.StructSize");
static_assert(offsetof(CmdLineSelect, SelStart) == 4, "CmdLineSelect.SelStart");
static_assert(offsetof(CmdLineSelect, SelEnd) == 8, "CmdLineSelect.SelEnd");

struct FarPanelDirectory {
  size_t StructSize;
  const wchar_t* Name;
  const wchar_t* Param;
  GUID PluginId;
  const wchar_t* File;
};
// A GUID needs only 4-byte alignment, so PluginId starts at 12 without a gap, ends at 28, and File
// completes the 32 bytes.
static_assert(sizeof(FarPanelDirectory) == 32, "FarPanelDirectory");
static_assert(offsetof(FarPanelDirectory, StructSize) == 0, "FarPanelDirectory.StructSize");
static_assert(offsetof(FarPanelDirectory, Name) == 4, "FarPanelDirectory.Name");
static_assert(offsetof(FarPanelDirectory, Param) == 8, "FarPanelDirectory.Param");
static_assert(offsetof(FarPanelDirectory, PluginId) == 12, "FarPanelDirectory.PluginId");
static_assert(offsetof(FarPanelDirectory, File) == 28, "FarPanelDirectory.File");

// FCTL_GETPANELITEM and friends: Size bytes at Item receive the item followed
// by its strings.
struct FarGetPluginPanelItem {
  size_t StructSize;
  // Counts the whole buffer and not just the structure. An item whose only string is an
  // 8-character name needs at least 112 + 9 * 2 = 130 bytes. The string pointers lead into the
  // same buffer, so it has to be kept as long as they are used.
  size_t Size;
  struct PluginPanelItem* Item;
};
static_assert(sizeof(FarGetPluginPanelItem) == 12, "FarGetPluginPanelItem");
static_assert(offsetof(FarGetPluginPanelItem, StructSize) == 0, "FarGetPluginPanelItem.StructSize");
static_assert(offsetof(FarGetPluginPanelItem, Size) == 4, "FarGetPluginPanelItem.Size");
static_assert(offsetof(FarGetPluginPanelItem, Item) == 8, "FarGetPluginPanelItem.Item");

}  // namespace far3
