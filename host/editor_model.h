// One editor window of the simulated host: lines with their end-of-line
// markers, cursor and screen position, stream and column selection, tab
// size, bookmarks (ten fixed ones and a session stack), colour ranges with
// their owners, key bar, code page, modified state and editor ID. It
// answers EditorControl in the Far 3 build 3000 forms (records checked by
// StructSize as the real host checks them), hands the keys typed into it
// to the plugins' ProcessEditorInputW before acting on them itself, sends
// the editor events Far 3 sends, and prints itself as text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"

namespace simhost {

class SimHost;

struct EditorLine {
  std::wstring text;
  std::wstring eol;
};

struct EditorColorRange {
  intptr_t line = 0;
  intptr_t start = 0;
  intptr_t end = 0;
  uintptr_t priority = 0;
  unsigned long long flags = 0;
  far3::FarColor color = {};
  GUID owner = {};
};

struct HostKeyLabel {
  WORD virtualKey = 0;
  DWORD controlState = 0;
  std::wstring text;
  std::wstring longText;
};

// The key bar of an editor or viewer window, set as Far 3 sets it for
// ECTL_SETKEYBAR and VCTL_SETKEYBAR: null gives back the window's own key
// bar, -1 only redraws the one shown, anything else is a
// FarSetKeyBarTitles whose labels are copied (refused when its StructSize
// is too small, as a bare KeyBarTitles is).
struct WindowKeyBar {
  std::vector<HostKeyLabel> labels;
  bool isDefault = true;
  int redraws = 0;
  intptr_t Set(void* Param2);
};

// Hands an event record to the named export of every started plugin.
void SendToPlugins(SimHost& host, const char* exportName, void* info);

struct EditorBookmark {
  intptr_t line = -1;
  intptr_t cursor = -1;
  intptr_t screenLine = -1;
  intptr_t leftPos = -1;
};

// An event as the host delivered it to the plugins.
struct EditorEventSent {
  intptr_t event = 0;
  intptr_t editorId = 0;
  intptr_t changeType = -1;  // EE_CHANGE: ECTYPE_*, else -1
  intptr_t changeLine = -1;
};

class SimEditor {
 public:
  static constexpr int kBookmarkCount = 10;
  static constexpr intptr_t kWindowWidth = 80;
  static constexpr intptr_t kWindowHeight = 23;

  SimEditor(SimHost& host, intptr_t id, const std::wstring& fileName, const std::wstring& title);

  // Text as it came from a file: split at CR LF, LF or CR; the last line
  // has no end-of-line marker.
  void SetText(const std::wstring& text);
  // Reads the file (UTF-8 or UTF-16 with its BOM); false when it cannot.
  bool Load(const std::wstring& fileName);
  std::wstring Text() const;

  intptr_t Control(intptr_t Command, intptr_t Param1, void* Param2);

  // A key typed by the user: offered to the plugins' ProcessEditorInputW
  // first; when none takes it the editor acts on it. A redraw follows.
  void TypeKey(const INPUT_RECORD& record);
  void TypeText(const std::wstring& text);
  void PressKey(WORD virtualKey, DWORD controlState = 0);
  // Keys that ECTL_READINPUT hands out, in order.
  void QueueInput(const INPUT_RECORD& record) { m_Input.push_back(record); }

  // Sends an event to every plugin with ProcessEditorEventW.
  void SendEvent(intptr_t event, void* param = nullptr);

  // Visible lines with the cursor ('|'), the selection in '[' ']', the
  // status line, the colour ranges and the key bar.
  std::wstring Render() const;

  intptr_t Id() const { return m_Id; }
  const std::wstring& FileName() const { return m_FileName; }
  const std::wstring& Title() const { return m_Title; }
  const std::vector<EditorLine>& Lines() const { return m_Lines; }
  intptr_t CurLine() const { return m_CurLine; }
  intptr_t CurPos() const { return m_CurPos; }
  bool Modified() const { return m_Modified; }
  intptr_t TabSize() const { return m_TabSize; }
  uintptr_t CodePage() const { return m_CodePage; }
  void SetCodePage(uintptr_t codePage) { m_CodePage = codePage; }
  const std::vector<EditorColorRange>& Colors() const { return m_Colors; }
  const std::vector<HostKeyLabel>& KeyBar() const { return m_KeyBar.labels; }
  bool KeyBarIsDefault() const { return m_KeyBar.isDefault; }
  int KeyBarRedraws() const { return m_KeyBar.redraws; }
  const std::vector<EditorEventSent>& EventsSent() const { return m_Events; }
  bool Closed() const { return m_Closed; }
  void SetBookmark(int index, const EditorBookmark& mark);
  const std::vector<EditorBookmark>& SessionBookmarks() const { return m_Session; }
  int Redraws() const { return m_Redraws; }
  // Keys that reached the editor itself (not taken by a plugin).
  int KeysActedOn() const { return m_KeysActedOn; }

  // Selection of one line as ECTL_GETSTRING reports it: SelStart -1 for
  // none, SelEnd -1 for "to the end of the line and beyond".
  void LineSelection(intptr_t line, intptr_t* selStart, intptr_t* selEnd) const;

 private:
  intptr_t LineIndex(intptr_t number) const;  // -1 = current; -1 when out of range
  intptr_t TabPos(intptr_t line, intptr_t realPos) const;
  intptr_t RealPos(intptr_t line, intptr_t tabPos) const;
  void Changed(intptr_t type, intptr_t line);
  void Snapshot();
  void ClearSelection();
  void InsertChar(wchar_t c);
  void SplitLine();
  void DeleteAtCursor();
  void ActOn(const INPUT_RECORD& record);
  void KeepCursorVisible();
  bool Locked() const { return m_Locked; }

  intptr_t GetString(far3::EditorGetString* record);
  intptr_t SetString(const far3::EditorSetString* record);
  intptr_t SetPosition(const far3::EditorSetPosition* record);
  intptr_t Select(const far3::EditorSelect* record);
  intptr_t GetInfo(far3::EditorInfo* info);
  intptr_t SetParam(far3::EditorSetParameter* param);
  intptr_t Bookmarks(far3::EditorBookmarks* marks, bool session);
  intptr_t DeleteBlock();
  intptr_t UndoRedo(const far3::EditorUndoRedo* record);
  intptr_t Save(const far3::EditorSaveFile* record);

  SimHost& m_Host;
  intptr_t m_Id;
  std::wstring m_FileName, m_Title;
  std::vector<EditorLine> m_Lines;
  intptr_t m_CurLine = 0, m_CurPos = 0, m_TopLine = 0, m_LeftPos = 0;
  bool m_Overtype = false;
  intptr_t m_BlockType = far3::BTYPE_NONE;
  intptr_t m_BlockStartLine = 0, m_BlockStartPos = 0, m_BlockWidth = 0, m_BlockHeight = 0;
  intptr_t m_TabSize = 8;
  bool m_ExpandTabs = false, m_AutoIndent = false, m_CursorBeyondEol = false, m_Locked = false;
  bool m_ShowWhiteSpace = false, m_Bom = false, m_SaveFilePosition = false;
  intptr_t m_CharCodeBase = 0;
  std::wstring m_WordDiv;
  uintptr_t m_CodePage = CP_UTF8;
  bool m_Modified = false, m_Saved = false, m_Closed = false;
  EditorBookmark m_Bookmarks[kBookmarkCount];
  std::vector<EditorBookmark> m_Session;
  std::vector<EditorColorRange> m_Colors;
  WindowKeyBar m_KeyBar;
  std::vector<EditorEventSent> m_Events;
  std::vector<INPUT_RECORD> m_Input;
  struct State {
    std::vector<EditorLine> lines;
    intptr_t line, pos;
  };
  std::vector<State> m_Undo, m_Redo;
  int m_UndoGroup = 0;
  int m_Redraws = 0;
  int m_KeysActedOn = 0;
  bool m_InRedraw = false;
};

}  // namespace simhost
