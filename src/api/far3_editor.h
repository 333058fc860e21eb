// Far Manager 3 plugin API (build 3000), 32-bit: editor and viewer — opening
// flags, EditorControl and ViewerControl records, editor and viewer events.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Opening (PluginStartupInfo::Editor, ::Viewer)
// ---------------------------------------------------------------------------
constexpr EDITOR_FLAGS EF_NONE = 0;
// Opening flags are single bits joined with OR, so EF_NONMODAL | EF_IMMEDIATERETURN is 0x101. The
// named values jump from 0x10 to 0x100, so a new flag cannot be numbered by simply doubling the
// one before it.
constexpr EDITOR_FLAGS EF_NONMODAL = 0x0000000000000001ULL;
constexpr EDITOR_FLAGS EF_CREATENEW = 0x0000000000000002ULL;
constexpr EDITOR_FLAGS EF_ENABLE_F6 = 0x0000000000000004ULL;
constexpr EDITOR_FLAGS EF_DISABLEHISTORY = 0x0000000000000008ULL;
// Removes the folder that holds the file as well as the file itself. Use it only for a temporary
// file in a folder of its own; EF_DELETEONLYFILEONCLOSE leaves the folder in place.
constexpr EDITOR_FLAGS EF_DELETEONCLOSE = 0x0000000000000010ULL;
constexpr EDITOR_FLAGS EF_IMMEDIATERETURN = 0x0000000000000100ULL;
constexpr EDITOR_FLAGS EF_DELETEONLYFILEONCLOSE = 0x0000000000000200ULL;

constexpr VIEWER_FLAGS VF_NONE = 0;
constexpr VIEWER_FLAGS VF_NONMODAL = 0x0000000000000001ULL;
// The one VF_ name whose value differs from its EF_ twin: 0x2 here, 0x10 for the editor. Passed to
// the editor, 0x2 would mean EF_CREATENEW, so the two sets must not be mixed even though their
// other shared names have equal values.
constexpr VIEWER_FLAGS VF_DELETEONCLOSE = 0x0000000000000002ULL;
constexpr VIEWER_FLAGS VF_ENABLE_F6 = 0x0000000000000004ULL;
constexpr VIEWER_FLAGS VF_DISABLEHISTORY = 0x0000000000000008ULL;
constexpr VIEWER_FLAGS VF_IMMEDIATERETURN = 0x0000000000000100ULL;
constexpr VIEWER_FLAGS VF_DELETEONLYFILEONCLOSE = 0x0000000000000200ULL;

// ---------------------------------------------------------------------------
// Editor states and results
// Editor() results.
enum EDITOR_EXITCODE {
  // Zero means failure, but a nonzero result does not prove that the file was loaded:
  // EEC_LOADING_INTERRUPTED is 3. Compare against the names instead of testing the result for
  // truth.
  EEC_OPEN_ERROR = 0,
  EEC_MODIFIED = 1,
  EEC_NOT_MODIFIED = 2,
  EEC_LOADING_INTERRUPTED = 3,
};

// EditorInfo::BlockType, EditorSelect::BlockType.
enum EDITOR_BLOCK_TYPES {
  // Block types are plain values to compare with ==, unlike the state and option bits below.
  BTYPE_NONE = 0,
  BTYPE_STREAM = 1,
  BTYPE_COLUMN = 2,
};

// EditorInfo::CurState.
enum EDITOR_CURRENTSTATE {
  // Independent bits that can be set together: a modified and locked editor has 0x1 | 0x4 = 0x5.
  // Test with &, because == fails as soon as a second bit is set.
  ECSTATE_MODIFIED = 0x00000001,
  ECSTATE_SAVED = 0x00000002,
  ECSTATE_LOCKED = 0x00000004,
};

// EditorInfo::Options.
enum EDITOR_OPTIONS {
  EOPT_EXPANDALLTABS = 0x00000001,
  EOPT_PERSISTENTBLOCKS = 0x00000002,
  EOPT_DELREMOVESBLOCKS = 0x00000004,
  EOPT_AUTOINDENT = 0x00000008,
  EOPT_SAVEFILEPOSITION = 0x00000010,
  EOPT_AUTODETECTCODEPAGE = 0x00000020,
  EOPT_CURSORBEYONDEOL = 0x00000040,
  // Tab expansion is spread over two bits that are not adjacent, this one and EOPT_EXPANDALLTABS
  // (0x1). Code that asks whether tabs are expanded at all has to test both, with the mask 0x81.
  EOPT_EXPANDONLYNEWTABS = 0x00000080,
  EOPT_SHOWWHITESPACE = 0x00000100,
  EOPT_BOM = 0x00000200,
  EOPT_SHOWLINEBREAK = 0x00000400,
};

// EditorColor::Flags.
constexpr EDITORCOLORFLAGS ECF_TABMARKFIRST = 0x0000000000000001ULL;
constexpr EDITORCOLORFLAGS ECF_TABMARKCURRENT = 0x0000000000000002ULL;
constexpr EDITORCOLORFLAGS ECF_AUTODELETE = 0x0000000000000004ULL;

// ---------------------------------------------------------------------------
// EditorControl records
// ---------------------------------------------------------------------------
struct EditorGetString {
  // The caller sets this to sizeof of the record before the call, 28 here; the host uses it to
  // tell which layout it was given. The same rule holds for the other records that begin with
  // StructSize.
  size_t StructSize;
  // Lines count from 0, and -1 stands for the line the cursor is on.
  intptr_t StringNumber;
  // Counts wchar_t units, not bytes, and leaves out the line ending, which is reported separately
  // in StringEOL.
  intptr_t StringLength;
  // The host fills in this pointer. The record has no capacity member, so the caller does not pass
  // a buffer here and has nothing to free.
  wchar_t* StringText;
  wchar_t* StringEOL;
  // -1 means that no part of this line is selected, so check it before using SelEnd.
  intptr_t SelStart;
  // -1 means that the selection runs past the end of the line, so it cannot be used as a length or
  // an index without a test.
  intptr_t SelEnd;
};
// Seven 4-byte members give 28. A 64-bit build would double the pointers and stop here instead of
// handing the host a record it misreads. The offset checks add what the size cannot show: swapping
// two members of equal width keeps 28 but moves both.
static_assert(sizeof(EditorGetString) == 28, "EditorGetString");
static_assert(offsetof(EditorGetString, StructSize) == 0, "EditorGetString.StructSize");
static_assert(offsetof(EditorGetString, StringNumber) == 4, "EditorGetString.StringNumber");
static_assert(offsetof(EditorGetString, StringLength) == 8, "EditorGetString.StringLength");
static_assert(offsetof(EditorGetString, StringText) == 12, "EditorGetString.StringText");
static_assert(offsetof(EditorGetString, StringEOL) == 16, "EditorGetString.StringEOL");
static_assert(offsetof(EditorGetString, SelStart) == 20, "EditorGetString.SelStart");
static_assert(offsetof(EditorGetString, SelEnd) == 24, "EditorGetString.SelEnd");

// Shares its first five members and their offsets with EditorGetString, but ends before the
// selection, hence 20 bytes instead of 28. The text pointers are const because data flows from the
// plugin to the host here.
struct EditorSetString {
  size_t StructSize;
  intptr_t StringNumber;
  intptr_t StringLength;
  const wchar_t* StringText;
  const wchar_t* StringEOL;
};
static_assert(sizeof(EditorSetString) == 20, "EditorSetString");
static_assert(offsetof(EditorSetString, StructSize) == 0, "EditorSetString.StructSize");
static_assert(offsetof(EditorSetString, StringNumber) == 4, "EditorSetString.StringNumber");
static_assert(offsetof(EditorSetString, StringLength) == 8, "EditorSetString.StringLength");
static_assert(offsetof(EditorSetString, StringText) == 12, "EditorSetString.StringText");
static_assert(offsetof(EditorSetString, StringEOL) == 16, "EditorSetString.StringEOL");

// Snapshot of one editor, filled by the host. It does not follow later edits or cursor moves, so
// fetch it again after changing anything.
struct EditorInfo {
  size_t StructSize;
  intptr_t EditorID;
  intptr_t WindowSizeX;
  intptr_t WindowSizeY;
  intptr_t TotalLines;
  intptr_t CurLine;
  // Index of a character in the line, while CurTabPos is the screen column with tabs expanded.
  // With a tab size of 8 and the cursor just behind a leading tab, CurPos is 1 and CurTabPos is 8.
  intptr_t CurPos;
  intptr_t CurTabPos;
  intptr_t TopScreenLine;
  intptr_t LeftPos;
  intptr_t Overtype;
  // Gives the type and first line of the selection only. The columns have to be collected line by
  // line through EditorGetString::SelStart and SelEnd.
  intptr_t BlockType;
  intptr_t BlockStartLine;
  // A mask of EOPT_ bits, not an ESPT_ number: auto-indent is 0x8 here but parameter 2 in
  // EDITOR_SETPARAMETER_TYPES.
  uintptr_t Options;
  intptr_t TabSize;
  size_t BookmarkCount;
  size_t SessionBookmarkCount;
  uintptr_t CurState;
  uintptr_t CodePage;
};
// Nineteen members of 4 bytes each, 76 in all, with no padding.
static_assert(sizeof(EditorInfo) == 76, "EditorInfo");
static_assert(offsetof(EditorInfo, StructSize) == 0, "EditorInfo.StructSize");
static_assert(offsetof(EditorInfo, EditorID) == 4, "EditorInfo.EditorID");
static_assert(offsetof(EditorInfo, WindowSizeX) == 8, "EditorInfo.WindowSizeX");
static_assert(offsetof(EditorInfo, WindowSizeY) == 12, "EditorInfo.WindowSizeY");
static_assert(offsetof(EditorInfo, TotalLines) == 16, "EditorInfo.TotalLines");
static_assert(offsetof(EditorInfo, CurLine) == 20, "EditorInfo.CurLine");
static_assert(offsetof(EditorInfo, CurPos) == 24, "EditorInfo.CurPos");
static_assert(offsetof(EditorInfo, CurTabPos) == 28, "EditorInfo.CurTabPos");
static_assert(offsetof(EditorInfo, TopScreenLine) == 32, "EditorInfo.TopScreenLine");
static_assert(offsetof(EditorInfo, LeftPos) == 36, "EditorInfo.LeftPos");
static_assert(offsetof(EditorInfo, Overtype) == 40, "EditorInfo.Overtype");
static_assert(offsetof(EditorInfo, BlockType) == 44, "EditorInfo.BlockType");
static_assert(offsetof(EditorInfo, BlockStartLine) == 48, "EditorInfo.BlockStartLine");
static_assert(offsetof(EditorInfo, Options) == 52, "EditorInfo.Options");
static_assert(offsetof(EditorInfo, TabSize) == 56, "EditorInfo.TabSize");
static_assert(offsetof(EditorInfo, BookmarkCount) == 60, "EditorInfo.BookmarkCount");
static_assert(offsetof(EditorInfo, SessionBookmarkCount) == 64, "EditorInfo.SessionBookmarkCount");
static_assert(offsetof(EditorInfo, CurState) == 68, "EditorInfo.CurState");
static_assert(offsetof(EditorInfo, CodePage) == 72, "EditorInfo.CodePage");

// The members after StructSize repeat a run of EditorInfo in the same order, 16 bytes earlier:
// CurLine is at 4 instead of 20, Overtype at 24 instead of 40. A position can therefore be saved
// and restored member by member. A member set to -1 is left unchanged by the host, so a record
// that is merely zeroed moves the cursor to the start of the file.
struct EditorSetPosition {
  size_t StructSize;
  intptr_t CurLine;
  intptr_t CurPos;
  intptr_t CurTabPos;
  intptr_t TopScreenLine;
  intptr_t LeftPos;
  intptr_t Overtype;
};
static_assert(sizeof(EditorSetPosition) == 28, "EditorSetPosition");
static_assert(offsetof(EditorSetPosition, StructSize) == 0, "EditorSetPosition.StructSize");
static_assert(offsetof(EditorSetPosition, CurLine) == 4, "EditorSetPosition.CurLine");
static_assert(offsetof(EditorSetPosition, CurPos) == 8, "EditorSetPosition.CurPos");
static_assert(offsetof(EditorSetPosition, CurTabPos) == 12, "EditorSetPosition.CurTabPos");
static_assert(offsetof(EditorSetPosition, TopScreenLine) == 16, "EditorSetPosition.TopScreenLine");
static_assert(offsetof(EditorSetPosition, LeftPos) == 20, "EditorSetPosition.LeftPos");
static_assert(offsetof(EditorSetPosition, Overtype) == 24, "EditorSetPosition.Overtype");

// With BTYPE_NONE the host drops the current selection and the remaining members do not matter.
struct EditorSelect {
  size_t StructSize;
  intptr_t BlockType;
  intptr_t BlockStartLine;
  intptr_t BlockStartPos;
  // For a stream block this is the end column minus the start column, so it can be negative. A
  // block from column 10 of one line to column 3 of the next has width 3 - 10 = -7 and height 2.
  intptr_t BlockWidth;
  // Counts lines including the first, so a block within a single line has height 1, not 0.
  intptr_t BlockHeight;
};
static_assert(sizeof(EditorSelect) == 24, "EditorSelect");
static_assert(offsetof(EditorSelect, StructSize) == 0, "EditorSelect.StructSize");
static_assert(offsetof(EditorSelect, BlockType) == 4, "EditorSelect.BlockType");
static_assert(offsetof(EditorSelect, BlockStartLine) == 8, "EditorSelect.BlockStartLine");
static_assert(offsetof(EditorSelect, BlockStartPos) == 12, "EditorSelect.BlockStartPos");
static_assert(offsetof(EditorSelect, BlockWidth) == 16, "EditorSelect.BlockWidth");
static_assert(offsetof(EditorSelect, BlockHeight) == 20, "EditorSelect.BlockHeight");

// Converts between character positions and tab-expanded columns. SrcPos goes in and DestPos comes
// out; the control command, not the record, decides the direction. In a line that starts with a
// tab of size 8, character 1 corresponds to column 8.
struct EditorConvertPos {
  size_t StructSize;
  intptr_t StringNumber;
  intptr_t SrcPos;
  intptr_t DestPos;
};
static_assert(sizeof(EditorConvertPos) == 16, "EditorConvertPos");
static_assert(offsetof(EditorConvertPos, StructSize) == 0, "EditorConvertPos.StructSize");
static_assert(offsetof(EditorConvertPos, StringNumber) == 4, "EditorConvertPos.StringNumber");
static_assert(offsetof(EditorConvertPos, SrcPos) == 8, "EditorConvertPos.SrcPos");
static_assert(offsetof(EditorConvertPos, DestPos) == 12, "EditorConvertPos.DestPos");

struct EditorColor {
  size_t StructSize;
  intptr_t StringNumber;
  // Index used when reading colours back, since one line can carry several coloured ranges.
  intptr_t ColorItem;
  intptr_t StartPos;
  intptr_t EndPos;
  // Decides which colour shows where ranges overlap; the higher value wins.
  uintptr_t Priority;
  EDITORCOLORFLAGS Flags;
  struct FarColor Color;
  // Identifies the plugin that set the colour. EditorDeleteColor selects by the same GUID, so a
  // colour must be added and removed under one value.
  GUID Owner;
};
// The 8-byte Flags falls on offset 24 without padding. FarColor takes the 24 bytes from 32 to 56
// and the GUID the last 16, so a change to FarColor in the base header shows up here.
static_assert(sizeof(EditorColor) == 72, "EditorColor");
static_assert(offsetof(EditorColor, StructSize) == 0, "EditorColor.StructSize");
static_assert(offsetof(EditorColor, StringNumber) == 4, "EditorColor.StringNumber");
static_assert(offsetof(EditorColor, ColorItem) == 8, "EditorColor.ColorItem");
static_assert(offsetof(EditorColor, StartPos) == 12, "EditorColor.StartPos");
static_assert(offsetof(EditorColor, EndPos) == 16, "EditorColor.EndPos");
static_assert(offsetof(EditorColor, Priority) == 20, "EditorColor.Priority");
static_assert(offsetof(EditorColor, Flags) == 24, "EditorColor.Flags");
static_assert(offsetof(EditorColor, Color) == 32, "EditorColor.Color");
static_assert(offsetof(EditorColor, Owner) == 56, "EditorColor.Owner");

// Owner comes second here but last in EditorColor, so the two records cannot share initialiser
// lists.
struct EditorDeleteColor {
  size_t StructSize;
  GUID Owner;
  intptr_t StringNumber;
  // -1 removes the owner's colours from the whole line instead of those that start at one
  // position.
  intptr_t StartPos;
};
static_assert(sizeof(EditorDeleteColor) == 28, "EditorDeleteColor");
static_assert(offsetof(EditorDeleteColor, StructSize) == 0, "EditorDeleteColor.StructSize");
static_assert(offsetof(EditorDeleteColor, Owner) == 4, "EditorDeleteColor.Owner");
static_assert(offsetof(EditorDeleteColor, StringNumber) == 20, "EditorDeleteColor.StringNumber");
static_assert(offsetof(EditorDeleteColor, StartPos) == 24, "EditorDeleteColor.StartPos");

struct EditorSaveFile {
  size_t StructSize;
  const wchar_t* FileName;
  const wchar_t* FileEOL;
  uintptr_t CodePage;
};
static_assert(sizeof(EditorSaveFile) == 16, "EditorSaveFile");
static_assert(offsetof(EditorSaveFile, StructSize) == 0, "EditorSaveFile.StructSize");
static_assert(offsetof(EditorSaveFile, FileName) == 4, "EditorSaveFile.FileName");
static_assert(offsetof(EditorSaveFile, FileEOL) == 8, "EditorSaveFile.FileEOL");
static_assert(offsetof(EditorSaveFile, CodePage) == 12, "EditorSaveFile.CodePage");

// Sequential selectors, one per call, that cannot be ORed: ESPT_EXPANDTABS | ESPT_AUTOINDENT would
// be 3, which is ESPT_CURSORBEYONDEOL.
enum EDITOR_SETPARAMETER_TYPES {
  ESPT_TABSIZE = 0,
  ESPT_EXPANDTABS = 1,
  ESPT_AUTOINDENT = 2,
  ESPT_CURSORBEYONDEOL = 3,
  ESPT_CHARCODEBASE = 4,
  ESPT_CODEPAGE = 5,
  ESPT_SAVEFILEPOSITION = 6,
  ESPT_LOCKMODE = 7,
  ESPT_SETWORDDIV = 8,
  // The selector that reads instead of writing: the host copies the word-divider characters into
  // the buffer at wszParam, whose capacity goes in Size.
  ESPT_GETWORDDIV = 9,
  ESPT_SHOWWHITESPACE = 10,
  ESPT_SETBOM = 11,
};

struct EditorSetParameter {
  size_t StructSize;
  enum EDITOR_SETPARAMETER_TYPES Type;
  // The members share offset 8, so writing one overwrites the others. Type tells the host which to
  // read: wszParam for the word-divider selectors, iParam for numeric settings.
  union {
    intptr_t iParam;
    wchar_t* wszParam;
    intptr_t Reserved;
  };
  EDITORSETPARAMETERFLAGS Flags;
  size_t Size;
};
// The union ends at 12, but the 8-byte Flags has to start at 16, which leaves a 4-byte gap. Four
// more bytes follow Size to round 28 up to 32. Zero the record first so that no stray bytes are
// passed.
static_assert(sizeof(EditorSetParameter) == 32, "EditorSetParameter");
static_assert(offsetof(EditorSetParameter, StructSize) == 0, "EditorSetParameter.StructSize");
static_assert(offsetof(EditorSetParameter, Type) == 4, "EditorSetParameter.Type");
static_assert(offsetof(EditorSetParameter, iParam) == 8, "EditorSetParameter.iParam");
static_assert(offsetof(EditorSetParameter, wszParam) == 8, "EditorSetParameter.wszParam");
static_assert(offsetof(EditorSetParameter, Flags) == 16, "EditorSetParameter.Flags");
static_assert(offsetof(EditorSetParameter, Size) == 24, "EditorSetParameter.Size");

enum EDITOR_UNDOREDO_COMMANDS {
  // EUR_BEGIN and EUR_END bracket a series of edits that the user then undoes in one step. Each
  // begin needs its end on every path, early returns included.
  EUR_BEGIN = 0,
  EUR_END = 1,
  EUR_UNDO = 2,
  EUR_REDO = 3,
};

struct EditorUndoRedo {
  size_t StructSize;
  enum EDITOR_UNDOREDO_COMMANDS Command;
};
static_assert(sizeof(EditorUndoRedo) == 8, "EditorUndoRedo");
static_assert(offsetof(EditorUndoRedo, StructSize) == 0, "EditorUndoRedo.StructSize");
static_assert(offsetof(EditorUndoRedo, Command) == 4, "EditorUndoRedo.Command");

// The four pointers are parallel arrays: entry i of Line, Cursor, ScreenLine and LeftPos together
// describe bookmark i, for i below Count.
struct EditorBookmarks {
  size_t StructSize;
  size_t Size;
  size_t Count;
  intptr_t* Line;
  intptr_t* Cursor;
  intptr_t* ScreenLine;
  intptr_t* LeftPos;
};
static_assert(sizeof(EditorBookmarks) == 28, "EditorBookmarks");
static_assert(offsetof(EditorBookmarks, StructSize) == 0, "EditorBookmarks.StructSize");
static_assert(offsetof(EditorBookmarks, Size) == 4, "EditorBookmarks.Size");
static_assert(offsetof(EditorBookmarks, Count) == 8, "EditorBookmarks.Count");
static_assert(offsetof(EditorBookmarks, Line) == 12, "EditorBookmarks.Line");
static_assert(offsetof(EditorBookmarks, Cursor) == 16, "EditorBookmarks.Cursor");
static_assert(offsetof(EditorBookmarks, ScreenLine) == 20, "EditorBookmarks.ScreenLine");
static_assert(offsetof(EditorBookmarks, LeftPos) == 24, "EditorBookmarks.LeftPos");

// Two 4-byte members put the 8-byte Flags at offset 8, so unlike EditorSetParameter this record
// has no gap.
struct EditorServiceRegion {
  size_t StructSize;
  intptr_t Command;
  SERVICEREGIONFLAGS Flags;
};
static_assert(sizeof(EditorServiceRegion) == 16, "EditorServiceRegion");
static_assert(offsetof(EditorServiceRegion, StructSize) == 0, "EditorServiceRegion.StructSize");
static_assert(offsetof(EditorServiceRegion, Command) == 4, "EditorServiceRegion.Command");
static_assert(offsetof(EditorServiceRegion, Flags) == 8, "EditorServiceRegion.Flags");

// ---------------------------------------------------------------------------
// Editor events (ProcessEditorEventW, ProcessEditorInputW)
// ---------------------------------------------------------------------------
enum EDITOR_EVENTS {
  EE_READ = 0,
  EE_SAVE = 1,
  EE_REDRAW = 2,
  EE_CLOSE = 3,
  // The numbering skips 4 and 5, so these values do not suit a dense table. They also differ from
  // the viewer's: 1 is EE_SAVE here but VE_CLOSE there.
  EE_GOTFOCUS = 6,
  EE_KILLFOCUS = 7,
  EE_CHANGE = 8,
};

enum EDITOR_CHANGETYPE {
  // These are separate kinds, not bits. Adding or deleting a line shifts the numbers of the lines
  // below it, so cached line numbers need adjusting for those two but not for ECTYPE_CHANGED.
  ECTYPE_CHANGED = 0,
  ECTYPE_ADDED = 1,
  ECTYPE_DELETED = 2,
};

// Param of EE_CHANGE.
struct EditorChange {
  size_t StructSize;
  enum EDITOR_CHANGETYPE Type;
  intptr_t StringNumber;
};
static_assert(sizeof(EditorChange) == 12, "EditorChange");
static_assert(offsetof(EditorChange, StructSize) == 0, "EditorChange.StructSize");
static_assert(offsetof(EditorChange, Type) == 4, "EditorChange.Type");
static_assert(offsetof(EditorChange, StringNumber) == 8, "EditorChange.StringNumber");

struct ProcessEditorEventInfo {
  size_t StructSize;
  intptr_t Event;
  // Its meaning depends on Event. Cast it to EditorChange only after checking for EE_CHANGE.
  void* Param;
  intptr_t EditorID;
};
static_assert(sizeof(ProcessEditorEventInfo) == 16, "ProcessEditorEventInfo");
static_assert(offsetof(ProcessEditorEventInfo, StructSize) == 0, "ProcessEditorEventInfo.StructSize");
static_assert(offsetof(ProcessEditorEventInfo, Event) == 4, "ProcessEditorEventInfo.Event");
static_assert(offsetof(ProcessEditorEventInfo, Param) == 8, "ProcessEditorEventInfo.Param");
static_assert(offsetof(ProcessEditorEventInfo, EditorID) == 12, "ProcessEditorEventInfo.EditorID");

struct ProcessEditorInputInfo {
  size_t StructSize;
  // Held by value, not by pointer: the 20-byte INPUT_RECORD follows StructSize directly, which
  // gives 24.
  INPUT_RECORD Rec;
};
static_assert(sizeof(ProcessEditorInputInfo) == 24, "ProcessEditorInputInfo");
static_assert(offsetof(ProcessEditorInputInfo, StructSize) == 0, "ProcessEditorInputInfo.StructSize");
static_assert(offsetof(ProcessEditorInputInfo, Rec) == 4, "ProcessEditorInputInfo.Rec");

// ---------------------------------------------------------------------------
// ViewerControl records
// ---------------------------------------------------------------------------
constexpr VIEWER_MODE_FLAGS VMF_WRAP = 0x0000000000000001ULL;
// Mode bits for ViewerMode::Flags. VMF_WORDWRAP refines VMF_WRAP, and both set give 0x3.
constexpr VIEWER_MODE_FLAGS VMF_WORDWRAP = 0x0000000000000002ULL;

enum VIEWER_MODE_TYPE {
  VMT_TEXT = 0,
  VMT_HEX = 1,
  VMT_DUMP = 2,
};

// Has no StructSize of its own, because it travels inside ViewerInfo, whose StructSize covers it.
// Four bytes of padding follow CodePage and four more follow ViewMode, so three members take 24
// bytes.
struct ViewerMode {
  uintptr_t CodePage;
  VIEWER_MODE_FLAGS Flags;
  enum VIEWER_MODE_TYPE ViewMode;
};
static_assert(sizeof(ViewerMode) == 24, "ViewerMode");
static_assert(offsetof(ViewerMode, CodePage) == 0, "ViewerMode.CodePage");
static_assert(offsetof(ViewerMode, Flags) == 8, "ViewerMode.Flags");
static_assert(offsetof(ViewerMode, ViewMode) == 16, "ViewerMode.ViewMode");

struct ViewerInfo {
  size_t StructSize;
  intptr_t ViewerID;
  intptr_t TabSize;
  struct ViewerMode CurMode;
  // File size and positions are 64-bit even in this 32-bit layout. Storing them in an intptr_t
  // would cut off values from 2 GB upwards.
  __int64 FileSize;
  __int64 FilePos;
  __int64 LeftPos;
  VIEWER_OPTIONS Options;
  intptr_t WindowSizeX;
  intptr_t WindowSizeY;
};
// TabSize ends at 12, but CurMode inherits 8-byte alignment from its Flags and starts at 16. It
// fills 24 bytes, which puts FileSize at 40.
static_assert(sizeof(ViewerInfo) == 80, "ViewerInfo");
static_assert(offsetof(ViewerInfo, StructSize) == 0, "ViewerInfo.StructSize");
static_assert(offsetof(ViewerInfo, ViewerID) == 4, "ViewerInfo.ViewerID");
static_assert(offsetof(ViewerInfo, TabSize) == 8, "ViewerInfo.TabSize");
static_assert(offsetof(ViewerInfo, CurMode) == 16, "ViewerInfo.CurMode");
static_assert(offsetof(ViewerInfo, FileSize) == 40, "ViewerInfo.FileSize");
static_assert(offsetof(ViewerInfo, FilePos) == 48, "ViewerInfo.FilePos");
static_assert(offsetof(ViewerInfo, LeftPos) == 56, "ViewerInfo.LeftPos");
static_assert(offsetof(ViewerInfo, Options) == 64, "ViewerInfo.Options");
static_assert(offsetof(ViewerInfo, WindowSizeX) == 72, "ViewerInfo.WindowSizeX");
static_assert(offsetof(ViewerInfo, WindowSizeY) == 76, "ViewerInfo.WindowSizeY");

// The first __int64 must start at a multiple of 8, so 4 bytes of padding follow StructSize and the
// record takes 24 bytes, not 20.
struct ViewerSelect {
  size_t StructSize;
  __int64 BlockStartPos;
  __int64 BlockLen;
};
static_assert(sizeof(ViewerSelect) == 24, "ViewerSelect");
static_assert(offsetof(ViewerSelect, StructSize) == 0, "ViewerSelect.StructSize");
static_assert(offsetof(ViewerSelect, BlockStartPos) == 8, "ViewerSelect.BlockStartPos");
static_assert(offsetof(ViewerSelect, BlockLen) == 16, "ViewerSelect.BlockLen");

enum VIEWER_SETMODE_TYPES {
  // Takes a VMT_ value in iParam, while the two wrap selectors take a wrap setting. They choose
  // what to change, so they cannot be combined like VMF_ bits.
  VSMT_VIEWMODE = 0,
  VSMT_WRAP = 1,
  VSMT_WORDWRAP = 2,
};

struct ViewerSetMode {
  size_t StructSize;
  enum VIEWER_SETMODE_TYPES Type;
  // Both members lie at offset 8 and overwrite each other. The union is followed by 4 bytes of
  // padding before the 8-byte Flags at 16.
  union {
    intptr_t iParam;
    wchar_t* wszParam;
  };
  VIEWER_SETMODEFLAGS_TYPES Flags;
};
static_assert(sizeof(ViewerSetMode) == 24, "ViewerSetMode");
static_assert(offsetof(ViewerSetMode, StructSize) == 0, "ViewerSetMode.StructSize");
static_assert(offsetof(ViewerSetMode, Type) == 4, "ViewerSetMode.Type");
static_assert(offsetof(ViewerSetMode, iParam) == 8, "ViewerSetMode.iParam");
static_assert(offsetof(ViewerSetMode, wszParam) == 8, "ViewerSetMode.wszParam");
static_assert(offsetof(ViewerSetMode, Flags) == 16, "ViewerSetMode.Flags");

// ViewerSetPosition::Flags. Without VSP_NORETNEWPOS the host writes the new
// position back into the record.
constexpr VIEWER_SETPOS_FLAGS VSP_NONE = 0;
constexpr VIEWER_SETPOS_FLAGS VSP_NOREDRAW = 0x0000000000000001ULL;
// Makes StartPos a percentage of the file instead of a position: 50 then means the middle.
constexpr VIEWER_SETPOS_FLAGS VSP_PERCENT = 0x0000000000000002ULL;
// Makes StartPos a distance from the current position, so a negative value moves towards the start
// of the file.
constexpr VIEWER_SETPOS_FLAGS VSP_RELATIVE = 0x0000000000000004ULL;
constexpr VIEWER_SETPOS_FLAGS VSP_NORETNEWPOS = 0x0000000000000008ULL;

// Can be both input and output, so set StartPos and LeftPos again before reusing a record for a
// second call.
struct ViewerSetPosition {
  size_t StructSize;
  VIEWER_SETPOS_FLAGS Flags;
  __int64 StartPos;
  __int64 LeftPos;
};
static_assert(sizeof(ViewerSetPosition) == 32, "ViewerSetPosition");
static_assert(offsetof(ViewerSetPosition, StructSize) == 0, "ViewerSetPosition.StructSize");
static_assert(offsetof(ViewerSetPosition, Flags) == 8, "ViewerSetPosition.Flags");
static_assert(offsetof(ViewerSetPosition, StartPos) == 16, "ViewerSetPosition.StartPos");
static_assert(offsetof(ViewerSetPosition, LeftPos) == 24, "ViewerSetPosition.LeftPos");

// ---------------------------------------------------------------------------
// Viewer events (ProcessViewerEventW)
// ---------------------------------------------------------------------------
enum VIEWER_EVENTS {
  VE_READ = 0,
  VE_CLOSE = 1,
  // The focus events have the same numbers as in EDITOR_EVENTS, but VE_CLOSE does not match
  // EE_CLOSE, which is 3. A handler shared by both must not compare close events by number.
  VE_GOTFOCUS = 6,
  VE_KILLFOCUS = 7,
};

// Same layout as ProcessEditorEventInfo, with the viewer's ID at offset 12. Event still has to be
// read against VIEWER_EVENTS.
struct ProcessViewerEventInfo {
  size_t StructSize;
  intptr_t Event;
  void* Param;
  intptr_t ViewerID;
};
static_assert(sizeof(ProcessViewerEventInfo) == 16, "ProcessViewerEventInfo");
static_assert(offsetof(ProcessViewerEventInfo, StructSize) == 0, "ProcessViewerEventInfo.StructSize");
static_assert(offsetof(ProcessViewerEventInfo, Event) == 4, "ProcessViewerEventInfo.Event");
static_assert(offsetof(ProcessViewerEventInfo, Param) == 8, "ProcessViewerEventInfo.Param");
static_assert(offsetof(ProcessViewerEventInfo, ViewerID) == 12, "ProcessViewerEventInfo.ViewerID");

}  // namespace far3
