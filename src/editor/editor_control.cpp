/*
 * Answers the wrapped library's Far 2 editor commands through the host's Far 3 EditorControl. The
 * entry function at the end picks a helper by command number; a typical helper copies the plugin's
 * record into a zeroed Far 3 record, sends it with Host and, where the command gives data back,
 * narrows the answer into the plugin's record. Commands whose argument is the same in both
 * versions go straight to Host. Bookmarks and the file name take several host calls, because a
 * size or count must be known before anything is copied. The plugin's GUID, its colour priority
 * and the flag for a key in progress are kept in WrappedPlugin, not here.
 */
#include "editor/editor_control.h"

#include <cstring>

#include "api/far2.h"
#include "api/far3.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor/key_bar_command.h"
#include "input/color_translation.h"
#include "input/key_translation.h"

namespace kestrix {

namespace {

// Every command goes to the current editor.
const intptr_t kCurrentEditor = -1;
// Highest Far 2 ESPT_ parameter type; Far 3 numbers them the same.
const int kLastParameterType = far2::ESPT_SETBOM;

// A host without EditorControl reads as a plain failure, 0, so the helpers need no check of their
// own. `param1` comes last because only the file name request uses it, for its buffer size.
intptr_t Host(WrappedPlugin* wpi, far3::EDITOR_CONTROL_COMMANDS command, void* param2, intptr_t param1 = 0) {
  if (!wpi->psi3.EditorControl) return 0;
  return wpi->psi3.EditorControl(kCurrentEditor, command, param1, param2);
}

// Fields a helper does not set reach the host as zero instead of stack garbage, and StructSize
// tells the host which record layout it got. T must be a plain record with a StructSize member,
// since memset wipes it whole.
template <typename T>
void Zero(T* record) {
  memset(record, 0, sizeof(*record));
  record->StructSize = sizeof(*record);
}

// Unlike most helpers, a null record is still passed on and the host decides the result. The text
// itself is not copied: the plugin receives the very pointers the host put into its record.
int GetString(WrappedPlugin* wpi, far2::EditorGetString* from) {
  if (!from) return static_cast<int>(Host(wpi, far3::ECTL_GETSTRING, nullptr));
  far3::EditorGetString to;
  Zero(&to);
  to.StringNumber = from->StringNumber;
  to.StringLength = from->StringLength;
  to.StringText = const_cast<wchar_t*>(from->StringText);
  to.StringEOL = const_cast<wchar_t*>(from->StringEOL);
  to.SelStart = from->SelStart;
  to.SelEnd = from->SelEnd;
  intptr_t result = Host(wpi, far3::ECTL_GETSTRING, &to);
  // Copied back whatever the result. Because every field was loaded from the plugin's record
  // before the call, one the host leaves alone returns with the value it had.
  from->StringNumber = static_cast<int>(to.StringNumber);
  from->StringText = to.StringText;
  from->StringEOL = to.StringEOL;
  from->StringLength = static_cast<int>(to.StringLength);
  from->SelStart = static_cast<int>(to.SelStart);
  from->SelEnd = static_cast<int>(to.SelEnd);
  return static_cast<int>(result);
}

// The record is loaded and written back in full, as in GetString, so a host that changes nothing
// leaves the plugin's values as they were.
int SetString(WrappedPlugin* wpi, far2::EditorSetString* from) {
  if (!from) return static_cast<int>(Host(wpi, far3::ECTL_SETSTRING, nullptr));
  far3::EditorSetString to;
  Zero(&to);
  to.StringNumber = from->StringNumber;
  to.StringLength = from->StringLength;
  to.StringText = from->StringText;
  to.StringEOL = from->StringEOL;
  intptr_t result = Host(wpi, far3::ECTL_SETSTRING, &to);
  from->StringNumber = static_cast<int>(to.StringNumber);
  from->StringLength = static_cast<int>(to.StringLength);
  from->StringText = to.StringText;
  from->StringEOL = to.StringEOL;
  return static_cast<int>(result);
}

// Shared by GetInfo and both bookmark helpers. `editorId` only fills the record: the call itself
// is still addressed to the current editor, as Host does for every command.
intptr_t HostInfo(WrappedPlugin* wpi, far3::EditorInfo* info, intptr_t editorId) {
  Zero(info);
  info->EditorID = editorId;
  return Host(wpi, far3::ECTL_GETINFO, info);
}

// The answer is copied even when the host returns 0. If the host wrote nothing, the plugin's
// record then holds zeros, apart from EditorID, which was sent along.
int GetInfo(WrappedPlugin* wpi, far2::EditorInfo* from) {
  if (!from) return 0;
  far3::EditorInfo to;
  intptr_t result = HostInfo(wpi, &to, from->EditorID);
  from->EditorID = static_cast<int>(to.EditorID);
  from->WindowSizeX = static_cast<int>(to.WindowSizeX);
  from->WindowSizeY = static_cast<int>(to.WindowSizeY);
  from->TotalLines = static_cast<int>(to.TotalLines);
  from->CurLine = static_cast<int>(to.CurLine);
  from->CurPos = static_cast<int>(to.CurPos);
  from->CurTabPos = static_cast<int>(to.CurTabPos);
  from->TopScreenLine = static_cast<int>(to.TopScreenLine);
  from->LeftPos = static_cast<int>(to.LeftPos);
  from->Overtype = static_cast<int>(to.Overtype);
  from->BlockType = static_cast<int>(to.BlockType);
  from->BlockStartLine = static_cast<int>(to.BlockStartLine);
  from->Options = static_cast<DWORD>(to.Options);
  from->TabSize = static_cast<int>(to.TabSize);
  // GetBookmarks asks for this same count and uses it as its limit, so arrays the plugin sizes
  // from this field are large enough there.
  from->BookMarkCount = static_cast<int>(to.BookmarkCount);
  from->CurState = static_cast<DWORD>(to.CurState);
  from->CodePage = static_cast<UINT>(to.CodePage);
  return static_cast<int>(result);
}

// The values are signed and widen with their sign: a -1, which leaves that part of the position
// unchanged, is still -1 in the wider Far 3 field.
int SetPosition(WrappedPlugin* wpi, const far2::EditorSetPosition* from) {
  if (!from) return 0;
  far3::EditorSetPosition to;
  Zero(&to);
  to.CurLine = from->CurLine;
  to.CurPos = from->CurPos;
  to.CurTabPos = from->CurTabPos;
  to.TopScreenLine = from->TopScreenLine;
  to.LeftPos = from->LeftPos;
  to.Overtype = from->Overtype;
  return static_cast<int>(Host(wpi, far3::ECTL_SETPOSITION, &to));
}

int Select(WrappedPlugin* wpi, const far2::EditorSelect* from) {
  if (!from) return 0;
  far3::EditorSelect to;
  Zero(&to);
  to.BlockType = from->BlockType;
  to.BlockStartLine = from->BlockStartLine;
  to.BlockStartPos = from->BlockStartPos;
  to.BlockWidth = from->BlockWidth;
  to.BlockHeight = from->BlockHeight;
  return static_cast<int>(Host(wpi, far3::ECTL_SELECT, &to));
}

// One helper serves both directions, chosen by `command`. DestPos is sent too, so the plugin's
// value survives a call in which the host does not write it.
int ConvertPos(WrappedPlugin* wpi, far3::EDITOR_CONTROL_COMMANDS command, far2::EditorConvertPos* from) {
  if (!from) return 0;
  far3::EditorConvertPos to;
  Zero(&to);
  to.StringNumber = from->StringNumber;
  to.SrcPos = from->SrcPos;
  to.DestPos = from->DestPos;
  intptr_t result = Host(wpi, command, &to);
  from->DestPos = static_cast<int>(to.DestPos);
  return static_cast<int>(result);
}

// Only the low byte of Color counts, and a zero byte means removal: 0x1F adds a colour, while 0x00
// or 0x100 takes colours away at StartPos of the line.
int AddColor(WrappedPlugin* wpi, const far2::EditorColor* from) {
  if (!from) return 0;
  BYTE color = static_cast<BYTE>(from->Color & 0xFF);
  if (!color) {
    // Only colours this plugin added go.
    far3::EditorDeleteColor del;
    Zero(&del);
    del.Owner = wpi->m_PluginGuid;
    del.StringNumber = from->StringNumber;
    del.StartPos = from->StartPos;
    return static_cast<int>(Host(wpi, far3::ECTL_DELCOLOR, &del));
  }
  far3::EditorColor to;
  Zero(&to);
  to.StringNumber = from->StringNumber;
  to.StartPos = from->StartPos;
  to.EndPos = from->EndPos;
  to.Priority = static_cast<uintptr_t>(wpi->mn_EditorColorPriority);
  Far2ColorToFar3(color, to.Color);
  // Must be the same GUID the removal branch sends, or a later call with colour 0 would not match
  // what was added here.
  to.Owner = wpi->m_PluginGuid;
  return static_cast<int>(Host(wpi, far3::ECTL_ADDCOLOR, &to));
}

int GetColor(WrappedPlugin* wpi, far2::EditorColor* from) {
  if (!from) return 0;
  far3::EditorColor to;
  Zero(&to);
  to.StringNumber = from->StringNumber;
  to.ColorItem = from->ColorItem;
  to.StartPos = from->StartPos;
  to.EndPos = from->EndPos;
  // Marks both colour halves as 4-bit palette values before the call, so Flags is already
  // meaningful for Far3ColorToFar2 if the host leaves it alone.
  to.Color.Flags = far3::FCF_FG_4BIT | far3::FCF_BG_4BIT;
  intptr_t result = Host(wpi, far3::ECTL_GETCOLOR, &to);
  // Here the answer is copied only on success; a failed call leaves the plugin's record untouched.
  if (result) {
    from->StartPos = static_cast<int>(to.StartPos);
    from->EndPos = static_cast<int>(to.EndPos);
    from->Color = Far3ColorToFar2(to.Color);
  }
  return static_cast<int>(result);
}

int SaveFile(WrappedPlugin* wpi, const far2::EditorSaveFile* from) {
  // No record saves under the editor's own name, in both versions.
  if (!from) return static_cast<int>(Host(wpi, far3::ECTL_SAVEFILE, nullptr));
  far3::EditorSaveFile to;
  Zero(&to);
  to.FileName = from->FileName;
  to.FileEOL = from->FileEOL;
  to.CodePage = from->CodePage;
  return static_cast<int>(Host(wpi, far3::ECTL_SAVEFILE, &to));
}

// `set` is declared here, not deeper down, because the pointer KeyBarCommandParam returns may
// refer to it and must stay valid until the host call returns.
int SetKeyBar(WrappedPlugin* wpi, void* Param) {
  far3::FarSetKeyBarTitles set;
  return static_cast<int>(Host(wpi, far3::ECTL_SETKEYBAR, KeyBarCommandParam(wpi, Param, &set)));
}

// Param is not a pointer here: the Far 2 key code itself travels in it, so it is cast to a number
// and never dereferenced.
int ProcessKey(WrappedPlugin* wpi, void* Param) {
  INPUT_RECORD record;
  memset(&record, 0, sizeof(record));
  Far2KeyToInputRecord(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(Param)), &record, nullptr);
  // Far 2 gives the key to the editor alone; the host's ECTL_PROCESSINPUT
  // offers it to the plugins' input first. The library that sends it does
  // not get it back (one that hands back the key it caught would loop).
  bool outer = !wpi->mb_ProcessingKey;
  wpi->mb_ProcessingKey = true;
  intptr_t result = Host(wpi, far3::ECTL_PROCESSINPUT, &record);
  // Only the outermost call clears the flag. A nested call finds it already set, has `outer` false
  // and leaves it set, so the call around it stays covered until its own host call returns.
  if (outer) wpi->mb_ProcessingKey = false;
  return static_cast<int>(result);
}

int SetParam(WrappedPlugin* wpi, far2::EditorSetParameter* from) {
  // Types from 0 to kLastParameterType pass; -1 or kLastParameterType + 1 answers 0 without
  // reaching the host. The cast below relies on this check.
  if (!from || from->Type < 0 || from->Type > kLastParameterType) return 0;
  far3::EditorSetParameter to;
  Zero(&to);
  to.Type = static_cast<far3::EDITOR_SETPARAMETER_TYPES>(from->Type);
  // Param is a union, so copying its pointer member carries a numeric parameter across as well.
  to.wszParam = from->Param.wszParam;
  to.Flags = from->Flags;
  to.Size = from->Size;
  return static_cast<int>(Host(wpi, far3::ECTL_SETPARAM, &to));
}

int UndoRedo(WrappedPlugin* wpi, const far2::EditorUndoRedo* from) {
  if (!from) return 0;
  far3::EditorUndoRedo to;
  Zero(&to);
  to.Command = static_cast<far3::EDITOR_UNDOREDO_COMMANDS>(from->Command);
  return static_cast<int>(Host(wpi, far3::ECTL_UNDOREDO, &to));
}

// Far 3 answers bookmarks in a block of its own layout: the record, then
// the four arrays. The block is asked for by size and filled in Kestrix's
// memory; at most `limit` entries go into the plugin's arrays. Returns the
// number of entries the host reported, or -1 when it gave none.
intptr_t FetchBookmarks(WrappedPlugin* wpi, far3::EDITOR_CONTROL_COMMANDS command, far2::EditorBookMarks* to,
                        size_t limit) {
  // First call: with Size still zero, the host has no room to fill and answers the number of bytes
  // it needs.
  far3::EditorBookmarks probe;
  Zero(&probe);
  intptr_t size = Host(wpi, command, &probe);
  // Less than the bare record means failure. This also keeps the unsigned subtraction below from
  // wrapping.
  if (size < static_cast<intptr_t>(sizeof(far3::EditorBookmarks))) return -1;
  // Each entry takes one intptr_t in each of the four arrays. In a 64-bit build, 96 bytes beyond
  // the record make 96 / 32 = 3 entries.
  size_t available = (static_cast<size_t>(size) - sizeof(far3::EditorBookmarks)) / (4 * sizeof(intptr_t));
  // A caller without arrays wants only the count, so `limit` plays no part and no block is
  // allocated.
  if (!to) return static_cast<intptr_t>(available);
  far3::EditorBookmarks* block = static_cast<far3::EditorBookmarks*>(WrapperCalloc(1, static_cast<size_t>(size)));
  if (!block) return -1;
  // StructSize covers the fixed record alone, Size the whole block with its arrays.
  block->StructSize = sizeof(far3::EditorBookmarks);
  block->Size = static_cast<size_t>(size);
  intptr_t answer = Host(wpi, command, block);
  intptr_t count = -1;
  // An answer above `size` means the data no longer fits the block, for instance when bookmarks
  // were added between the two calls; nothing is read then and -1 stands.
  if (answer >= static_cast<intptr_t>(sizeof(far3::EditorBookmarks)) && answer <= size) {
    // The count is capped twice, by what the block can hold and by what the plugin's arrays can
    // take: Count 5, available 3 and limit 2 copy 2 entries.
    size_t n = block->Count < available ? block->Count : available;
    if (n > limit) n = limit;
    for (size_t i = 0; i < n; ++i) {
      // Each array is optional; a null one is skipped and the others are still filled.
      if (to->Line) to->Line[i] = static_cast<long>(block->Line[i]);
      if (to->Cursor) to->Cursor[i] = static_cast<long>(block->Cursor[i]);
      if (to->ScreenLine) to->ScreenLine[i] = static_cast<long>(block->ScreenLine[i]);
      if (to->LeftPos) to->LeftPos[i] = static_cast<long>(block->LeftPos[i]);
    }
    count = static_cast<intptr_t>(n);
  }
  WrapperFree(block);
  return count;
}

int GetBookmarks(WrappedPlugin* wpi, far2::EditorBookMarks* to) {
  if (!to) return 0;
  // Far 2 promises the plugin as many entries as ECTL_GETINFO reports.
  far3::EditorInfo info;
  // Must succeed before the fetch, since without the count there is no bound for writing into the
  // plugin's arrays.
  if (!HostInfo(wpi, &info, 0)) return 0;
  // An editor with no bookmarks gives 0, which is still TRUE; only -1 becomes FALSE.
  return FetchBookmarks(wpi, far3::ECTL_GETBOOKMARKS, to, info.BookmarkCount) >= 0 ? TRUE : FALSE;
}

int GetStackBookmarks(WrappedPlugin* wpi, far2::EditorBookMarks* to) {
  // Without a record the plugin learns the count, then passes arrays that
  // large.
  far3::EditorInfo info;
  // If the info call fails the limit is 0, so nothing is written into the plugin's arrays.
  size_t limit = HostInfo(wpi, &info, 0) ? info.SessionBookmarkCount : 0;
  intptr_t count = FetchBookmarks(wpi, far3::ECTL_GETSESSIONBOOKMARKS, to, to ? limit : 0);
  // No bookmarks and a failed fetch both answer 0, so -1 never reaches the plugin as a count.
  return count > 0 ? static_cast<int>(count) : 0;
}

int GetFileName(WrappedPlugin* wpi, wchar_t* name) {
  // The host copies only into a buffer it knows to be large enough: the
  // length first, then the name with that size.
  intptr_t size = Host(wpi, far3::ECTL_GETFILENAME, nullptr);
  // A null buffer is the plugin asking for the size, so the first answer is its result; a zero or
  // negative size is returned as it is, with no second call.
  if (!name || size <= 0) return static_cast<int>(size);
  return static_cast<int>(Host(wpi, far3::ECTL_GETFILENAME, name, size));
}

}  // namespace

// Called by the wrapped library as its Far 2 EditorControl. Param's meaning depends on Command, so
// each case casts it to the one type its helper expects.
int WINAPI EditorControl(WrappedPlugin* wpi, int Command, void* Param) {
  wchar_t text[40];
  // The longest text, with -2147483648, is 31 characters plus the terminator, which fits the 40.
  FormatText(text, 40, L"psi2.EditorControl(%i)", Command);
  TraceScope scope(text, wpi->ms_PluginFile);
  switch (Command) {
    case far2::ECTL_GETSTRING:
      return GetString(wpi, static_cast<far2::EditorGetString*>(Param));
    case far2::ECTL_SETSTRING:
      return SetString(wpi, static_cast<far2::EditorSetString*>(Param));
    // For this group no Far 3 record is built: Param, null included, reaches the host untouched.
    case far2::ECTL_INSERTSTRING:
    case far2::ECTL_DELETESTRING:
    case far2::ECTL_DELETECHAR:
    case far2::ECTL_INSERTTEXT:
    case far2::ECTL_REDRAW:
    case far2::ECTL_EXPANDTABS:
    case far2::ECTL_SETTITLE:
    case far2::ECTL_READINPUT:
    case far2::ECTL_PROCESSINPUT:
    case far2::ECTL_QUIT:
    case far2::ECTL_DELETEBLOCK:
    case far2::ECTL_ADDSTACKBOOKMARK:
    case far2::ECTL_PREVSTACKBOOKMARK:
    case far2::ECTL_NEXTSTACKBOOKMARK:
    case far2::ECTL_CLEARSTACKBOOKMARKS:
    case far2::ECTL_DELETESTACKBOOKMARK:
      // Same number, same argument (the stack bookmarks are Far 3's session
      // bookmarks).
      return static_cast<int>(Host(wpi, static_cast<far3::EDITOR_CONTROL_COMMANDS>(Command), Param));
    case far2::ECTL_GETINFO:
      return GetInfo(wpi, static_cast<far2::EditorInfo*>(Param));
    case far2::ECTL_SETPOSITION:
      return SetPosition(wpi, static_cast<const far2::EditorSetPosition*>(Param));
    case far2::ECTL_SELECT:
      return Select(wpi, static_cast<const far2::EditorSelect*>(Param));
    case far2::ECTL_TABTOREAL:
      return ConvertPos(wpi, far3::ECTL_TABTOREAL, static_cast<far2::EditorConvertPos*>(Param));
    case far2::ECTL_REALTOTAB:
      return ConvertPos(wpi, far3::ECTL_REALTOTAB, static_cast<far2::EditorConvertPos*>(Param));
    case far2::ECTL_ADDCOLOR:
      return AddColor(wpi, static_cast<const far2::EditorColor*>(Param));
    case far2::ECTL_GETCOLOR:
      return GetColor(wpi, static_cast<far2::EditorColor*>(Param));
    case far2::ECTL_SAVEFILE:
      return SaveFile(wpi, static_cast<const far2::EditorSaveFile*>(Param));
    case far2::ECTL_SETKEYBAR:
      return SetKeyBar(wpi, Param);
    case far2::ECTL_PROCESSKEY:
      return ProcessKey(wpi, Param);
    case far2::ECTL_SETPARAM:
      return SetParam(wpi, static_cast<far2::EditorSetParameter*>(Param));
    case far2::ECTL_GETBOOKMARKS:
      return GetBookmarks(wpi, static_cast<far2::EditorBookMarks*>(Param));
    case far2::ECTL_GETSTACKBOOKMARKS:
      return GetStackBookmarks(wpi, static_cast<far2::EditorBookMarks*>(Param));
    case far2::ECTL_UNDOREDO:
      return UndoRedo(wpi, static_cast<const far2::EditorUndoRedo*>(Param));
    case far2::ECTL_GETFILENAME:
      return GetFileName(wpi, static_cast<wchar_t*>(Param));
    default:
      // ECTL_TURNOFFMARKINGBLOCK and numbers Far 2 does not have.
      return 0;
  }
}

}  // namespace kestrix
