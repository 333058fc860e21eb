/*
 * Keeps a text as a vector of lines with a cursor, view, block, undo stacks, bookmarks and colour
 * ranges, and answers Far 3 editor commands on it. Simulated keys enter through TypeKey, which
 * offers them to the started plugins before ActOn edits the text; plugin requests enter through
 * Control, which dispatches to the same editing methods. An edit calls Snapshot before it touches
 * the lines and Changed afterwards, and Changed reaches the plugins through SendEvent and
 * SendToPlugins. Plugins may call Control again from inside such an event, so the line vector must
 * be consistent before an event is sent. It holds at least one line throughout.
 */
#include "editor_model.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "host_call.h"
#include "sim_host.h"

namespace simhost {
namespace {

// Gate for records passed in by plugins: a null pointer or a StructSize below the size known here
// is refused. A larger StructSize passes, so a caller built with a longer record still works, and
// the extra fields are ignored.
template <typename T>
bool Sized(const T* record) {
  return record && record->StructSize >= sizeof(T);
}

// Picks the encoding from the byte order mark: FF FE means UTF-16 LE (1200), EF BB BF or no mark
// means UTF-8. The mark is dropped from the text, and the chosen code page goes back through
// codePage for a later Save.
std::wstring Decode(const std::string& bytes, uintptr_t* codePage) {
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    *codePage = 1200;
    // The count is in two-byte units after the two mark bytes, so 7 bytes give (7 - 2) / 2 = 2
    // characters and a trailing odd byte is dropped.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  size_t skip = 0;
  if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB &&
      (unsigned char)bytes[2] == 0xBF)
    skip = 3;
  *codePage = CP_UTF8;
  // An empty file, or one with just the mark, ends here because MultiByteToWideChar treats a zero
  // length as an error. The code page is already set by then.
  if (bytes.size() == skip) return std::wstring();
  // The first call measures and the second converts into a string of that length. With an explicit
  // byte count no terminator is counted, so n is the text length.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, (int)(bytes.size() - skip), nullptr, 0);
  std::wstring text((size_t)n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, (int)(bytes.size() - skip), &text[0], n);
  return text;
}

// Counterpart of Decode for Save. Code page 1200 is copied as it lies in memory behind an FF FE
// mark; other code pages go through WideCharToMultiByte.
std::string Encode(const std::wstring& text, uintptr_t codePage) {
  if (codePage == 1200) {
    // The explicit length 2 makes the string hold exactly the two mark bytes.
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
  }
  UINT cp = codePage == CP_UTF8 ? CP_UTF8 : static_cast<UINT>(codePage);
  // The last two arguments stay null because WideCharToMultiByte rejects a default character for
  // UTF-8. Empty text gives n = 0, so the second call is skipped and the result is empty.
  int n = WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string bytes((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
  return bytes;
}

std::wstring Number(long long value) { return std::to_wstring(value); }

}  // namespace

// Param2 has three meanings: null restores the default bar, -1 asks for a redraw only, and
// anything else is a record with new titles. The labels are replaced as a whole, not merged with
// the earlier ones.
intptr_t WindowKeyBar::Set(void* Param2) {
  if (!Param2) {
    labels.clear();
    isDefault = true;
    return TRUE;
  }
  // Must be tested before the pointer is read as a record, since -1 is a marker and not an
  // address.
  if (Param2 == reinterpret_cast<void*>(-1)) {
    ++redraws;
    return TRUE;
  }
  const far3::FarSetKeyBarTitles* set = static_cast<const far3::FarSetKeyBarTitles*>(Param2);
  // The checks come before labels.clear(), so a refused record leaves the current bar as it was.
  if (!Sized(set) || !set->Titles) return FALSE;
  const far3::KeyBarTitles* titles = set->Titles;
  if (titles->CountLabels > 0 && !titles->Labels) return FALSE;
  labels.clear();
  // At most 1024 labels are taken, which bounds the loop whatever count the caller gives. A count
  // of 0 is accepted and leaves a custom bar without labels.
  for (size_t i = 0; i < titles->CountLabels && i < 1024; ++i) {
    const far3::KeyBarLabel& label = titles->Labels[i];
    HostKeyLabel copy;
    copy.virtualKey = label.Key.VirtualKeyCode;
    copy.controlState = label.Key.ControlKeyState;
    // The text is copied into the host's own strings, so the caller's buffers need not outlive the
    // call. A null text leaves the copy empty.
    if (label.Text) copy.text = label.Text;
    if (label.LongText) copy.longText = label.LongText;
    labels.push_back(copy);
  }
  isDefault = false;
  ++redraws;
  return TRUE;
}

// Calls one export in each loaded and started plugin with the same info record, ignoring the
// results. A plugin can therefore not stop an event here, unlike a key in TypeKey.
void SendToPlugins(SimHost& host, const char* exportName, void* info) {
  // A plugin may load or unload while the event goes round: index, not iterator.
  for (size_t i = 0; i < host.Plugins().size(); ++i) {
    HostedPlugin& plugin = *host.Plugins()[i];
    if (!plugin.Loaded() || !plugin.started) continue;
    plugin.Call(exportName, info);
  }
}

SimEditor::SimEditor(SimHost& host, intptr_t id, const std::wstring& fileName, const std::wstring& title)
    : m_Host(host), m_Id(id), m_FileName(fileName), m_Title(title) {
  // A new editor already has one empty line, because the cursor methods index m_Lines[m_CurLine]
  // without testing for an empty vector.
  m_Lines.push_back(EditorLine());
  m_WordDiv = L"~!%^&*()+|{}:\"<>?`-=\\[];',./";
}

// Splits the text at CR LF, lone CR or lone LF, and stores each ending with its line so that Text
// can rebuild the input exactly. Cursor, view and selection go back to the start. It takes no undo
// snapshot and sends no event.
void SimEditor::SetText(const std::wstring& text) {
  m_Lines.clear();
  EditorLine line;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // CR followed by LF is one ending of two characters, and the extra ++i below steps over the
      // LF. Without that step "a\r\nb" would give three lines instead of two.
      line.eol = (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ? L"\r\n" : std::wstring(1, c);
      if (line.eol.size() == 2) ++i;
      m_Lines.push_back(line);
      line = EditorLine();
    } else {
      line.text += c;
    }
  }
  // The rest after the last ending becomes a line of its own, even when empty: "a\n" gives "a"
  // with ending "\n" and then an empty line with no ending. Empty input thus still yields one
  // line.
  m_Lines.push_back(line);
  m_CurLine = m_CurPos = m_TopLine = m_LeftPos = 0;
  ClearSelection();
}

// Reads the whole file as bytes before decoding, so a character split across two 4096-byte blocks
// is decoded correctly. If the file cannot be opened, the present text stays. The file name member
// is not changed here.
bool SimEditor::Load(const std::wstring& fileName) {
  HANDLE file = CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(file);
  SetText(Decode(bytes, &m_CodePage));
  return true;
}

std::wstring SimEditor::Text() const {
  std::wstring text;
  for (const EditorLine& line : m_Lines) text += line.text + line.eol;
  return text;
}

// Stores a numbered bookmark; an index outside 0 to kBookmarkCount - 1 is ignored without a
// report.
void SimEditor::SetBookmark(int index, const EditorBookmark& mark) {
  if (index >= 0 && index < kBookmarkCount) m_Bookmarks[index] = mark;
}

// Resolves a line number from a plugin: -1 means the cursor line, and a number outside the text
// gives -1. Callers must test the result for a negative value before indexing m_Lines.
intptr_t SimEditor::LineIndex(intptr_t number) const {
  if (number == -1) return m_CurLine;
  if (number < 0 || number >= (intptr_t)m_Lines.size()) return -1;
  return number;
}

// Converts a character index to a zero-based screen column by walking the line. With a tab size of
// 4, index 2 in "a\tb" is column 4: the "a" takes column 0 and the tab fills 1 to 3. Positions
// past the end of the text count one column each.
intptr_t SimEditor::TabPos(intptr_t line, intptr_t realPos) const {
  const std::wstring& text = m_Lines[(size_t)line].text;
  intptr_t tab = 0;
  for (intptr_t i = 0; i < realPos; ++i) {
    if (i < (intptr_t)text.size() && text[(size_t)i] == L'\t')
      tab += m_TabSize - tab % m_TabSize;
    else
      ++tab;
  }
  return tab;
}

// Inverse of TabPos. A column inside a tab resolves to the tab character itself: with a tab size
// of 4, column 3 in "a\tb" gives index 1, and column 4 gives index 2. Past the end of the text,
// each column is one index.
intptr_t SimEditor::RealPos(intptr_t line, intptr_t tabPos) const {
  const std::wstring& text = m_Lines[(size_t)line].text;
  intptr_t tab = 0, i = 0;
  for (; tab < tabPos; ++i) {
    if (i < (intptr_t)text.size() && text[(size_t)i] == L'\t') {
      intptr_t next = tab + m_TabSize - tab % m_TabSize;
      // The tab would pass the wanted column, so i stays on the tab.
      if (next > tabPos) break;
      tab = next;
    } else {
      ++tab;
    }
  }
  return i;
}

// Gives the selected part of one line in character indexes. A start of -1 means nothing is
// selected there, and an end of -1 means the selection runs through the line's end. DeleteBlock,
// GetString and Render share this reading of the block.
void SimEditor::LineSelection(intptr_t line, intptr_t* selStart, intptr_t* selEnd) const {
  *selStart = -1;
  *selEnd = 0;
  if (m_BlockType == far3::BTYPE_NONE || line < m_BlockStartLine || line >= m_BlockStartLine + m_BlockHeight)
    return;
  if (m_BlockType == far3::BTYPE_STREAM) {
    *selStart = line == m_BlockStartLine ? m_BlockStartPos : 0;
    *selEnd = line < m_BlockStartLine + m_BlockHeight - 1 ? -1 : m_BlockStartPos + m_BlockWidth;
    if (line == m_BlockStartLine + m_BlockHeight - 1 && line != m_BlockStartLine) *selEnd = m_BlockWidth;
  } else {
    *selStart = RealPos(line, m_BlockStartPos);
    *selEnd = RealPos(line, m_BlockStartPos + m_BlockWidth);
  }
}

void SimEditor::ClearSelection() {
  m_BlockType = far3::BTYPE_NONE;
  m_BlockStartLine = m_BlockStartPos = m_BlockWidth = m_BlockHeight = 0;
}

// Saves all lines and the cursor for undo, so it must run before the edit. A new edit makes the
// redo states meaningless, hence the clear. Inside a group it does nothing: EUR_BEGIN has already
// saved the state that one undo returns to.
void SimEditor::Snapshot() {
  if (m_UndoGroup > 0) return;
  m_Undo.push_back(State{m_Lines, m_CurLine, m_CurPos});
  m_Redo.clear();
}

// Marks the text modified and tells the plugins. It is called after the lines have been changed,
// so a plugin that reads the text during the event sees the new state. The record is on the stack
// and is valid just for the duration of the call.
void SimEditor::Changed(intptr_t type, intptr_t line) {
  m_Modified = true;
  far3::EditorChange change;
  change.StructSize = sizeof(change);
  change.Type = static_cast<far3::EDITOR_CHANGETYPE>(type);
  change.StringNumber = line;
  SendEvent(far3::EE_CHANGE, &change);
}

// Logs the event before calling the plugins, so events raised by a plugin's reaction come later in
// m_Events than the one that caused them. For EE_CHANGE the type and line are copied out, since
// the record behind param does not last.
void SimEditor::SendEvent(intptr_t event, void* param) {
  EditorEventSent sent;
  sent.event = event;
  sent.editorId = m_Id;
  if (event == far3::EE_CHANGE && param) {
    const far3::EditorChange* change = static_cast<const far3::EditorChange*>(param);
    sent.changeType = change->Type;
    sent.changeLine = change->StringNumber;
  }
  m_Events.push_back(sent);
  far3::ProcessEditorEventInfo info;
  info.StructSize = sizeof(info);
  info.Event = event;
  info.Param = param;
  info.EditorID = m_Id;
  SendToPlugins(m_Host, "ProcessEditorEventW", &info);
}

void SimEditor::KeepCursorVisible() {
  if (m_CurLine < m_TopLine) m_TopLine = m_CurLine;
  if (m_CurLine >= m_TopLine + kWindowHeight) m_TopLine = m_CurLine - kWindowHeight + 1;
  intptr_t tab = TabPos(m_CurLine, m_CurPos);
  if (tab < m_LeftPos) m_LeftPos = tab;
  if (tab >= m_LeftPos + kWindowWidth) m_LeftPos = tab - kWindowWidth + 1;
}

// Puts one character at the cursor and moves past it. It does not test the lock itself, so callers
// must do that first. Each call takes its own undo snapshot unless a group is open.
void SimEditor::InsertChar(wchar_t c) {
  Snapshot();
  std::wstring& text = m_Lines[(size_t)m_CurLine].text;
  // A cursor past the end first gets blanks up to its position: "ab" with the cursor at 4 becomes
  // "ab" plus two blanks. Without them the insert position would lie outside the string.
  if (m_CurPos > (intptr_t)text.size()) text.append((size_t)m_CurPos - text.size(), L' ');
  // Overtype replaces a character only where there is one; at the end of the line it inserts.
  if (m_Overtype && m_CurPos < (intptr_t)text.size())
    text[(size_t)m_CurPos] = c;
  else
    text.insert((size_t)m_CurPos, 1, c);
  ++m_CurPos;
  Changed(far3::ECTYPE_CHANGED, m_CurLine);
}

// Delete at the cursor: the character under it, or at the end of a line
// the next line joined to this one (blanks filling up to the cursor).
void SimEditor::DeleteAtCursor() {
  std::wstring& text = m_Lines[(size_t)m_CurLine].text;
  if (m_CurPos < (intptr_t)text.size()) {
    Snapshot();
    text.erase((size_t)m_CurPos, 1);
    Changed(far3::ECTYPE_CHANGED, m_CurLine);
  } else if (m_CurLine + 1 < (intptr_t)m_Lines.size()) {
    Snapshot();
    // The cursor is at or past the end in this branch, so the count cannot be negative. At the end
    // exactly it is 0 and nothing is added.
    text.append((size_t)m_CurPos - text.size(), L' ');
    text += m_Lines[(size_t)m_CurLine + 1].text;
    // The joined line takes the ending of the line it absorbs. Its own ending was the break being
    // deleted, and the absorbed line may be the last one, with no ending.
    m_Lines[(size_t)m_CurLine].eol = m_Lines[(size_t)m_CurLine + 1].eol;
    m_Lines.erase(m_Lines.begin() + m_CurLine + 1);
    Changed(far3::ECTYPE_DELETED, m_CurLine + 1);
    Changed(far3::ECTYPE_CHANGED, m_CurLine);
  }
}

// Breaks the line at the cursor and moves the cursor to the new line, after the copied indent if
// auto-indent is on. A cursor past the end splits at the end, which gives an empty new line.
// Callers test the lock.
void SimEditor::SplitLine() {
  Snapshot();
  EditorLine& line = m_Lines[(size_t)m_CurLine];
  size_t at = m_CurPos < (intptr_t)line.text.size() ? (size_t)m_CurPos : line.text.size();
  EditorLine tail;
  tail.text = line.text.substr(at);
  tail.eol = line.eol;
  line.text.erase(at);
  // The tail inherits the old ending and the head gets the same one. If the split line was the
  // last and had none, the head gets CR LF, because a line followed by another needs an ending to
  // survive Text and Save.
  line.eol = tail.eol.empty() ? L"\r\n" : tail.eol;
  std::wstring indent;
  if (m_AutoIndent) {
    // The indent is taken from the head after the cut, so splitting inside the leading blanks
    // copies just those before the cursor. A head of blanks alone is copied in full.
    size_t n = line.text.find_first_not_of(L" \t");
    indent = line.text.substr(0, n == std::wstring::npos ? line.text.size() : n);
    tail.text = indent + tail.text;
  }
  // The insert may move the vector's storage, so the reference "line" must not be used after this
  // point.
  m_Lines.insert(m_Lines.begin() + m_CurLine + 1, tail);
  ++m_CurLine;
  m_CurPos = (intptr_t)indent.size();
  Changed(far3::ECTYPE_CHANGED, m_CurLine - 1);
  Changed(far3::ECTYPE_ADDED, m_CurLine);
}

// Applies one key to the text, with no plugin asked. Key releases and records other than key
// events are ignored. Cursor keys work in a locked editor, while the editing keys test the lock.
void SimEditor::ActOn(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  bool ctrlAlt = (key.dwControlKeyState &
                  (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  // This reference holds only until m_Lines is changed or a plugin is called through Changed, so
  // the cases below finish using it before then.
  std::wstring& text = m_Lines[(size_t)m_CurLine].text;
  switch (key.wVirtualKeyCode) {
    case VK_LEFT:
      if (m_CurPos > 0) --m_CurPos;
      break;
    case VK_RIGHT:
      if (m_CurPos < (intptr_t)text.size() || m_CursorBeyondEol) ++m_CurPos;
      break;
    case VK_UP:
      if (m_CurLine > 0) --m_CurLine;
      break;
    case VK_DOWN:
      if (m_CurLine + 1 < (intptr_t)m_Lines.size()) ++m_CurLine;
      break;
    case VK_HOME:
      m_CurPos = 0;
      break;
    case VK_END:
      m_CurPos = (intptr_t)text.size();
      break;
    case VK_INSERT:
      m_Overtype = !m_Overtype;
      break;
    case VK_RETURN:
      if (!Locked()) SplitLine();
      break;
    case VK_BACK:
      if (Locked()) break;
      // Backspace has three cases: inside or at the end of the text it removes the character
      // before the cursor, past the end it only steps back, and at position 0 it joins the line to
      // the previous one.
      if (m_CurPos > 0 && m_CurPos <= (intptr_t)text.size()) {
        Snapshot();
        text.erase((size_t)--m_CurPos, 1);
        Changed(far3::ECTYPE_CHANGED, m_CurLine);
      } else if (m_CurPos > (intptr_t)text.size()) {
        --m_CurPos;
      } else if (m_CurLine > 0) {
        Snapshot();
        EditorLine& previous = m_Lines[(size_t)m_CurLine - 1];
        // Taken before the append, so the cursor lands on the seam: joining "cd" to "ab" gives
        // "abcd" with the cursor at 2.
        m_CurPos = (intptr_t)previous.text.size();
        previous.text += text;
        previous.eol = m_Lines[(size_t)m_CurLine].eol;
        m_Lines.erase(m_Lines.begin() + m_CurLine);
        --m_CurLine;
        // The cursor line has already been decreased, so adding 1 gives the number the removed
        // line had.
        Changed(far3::ECTYPE_DELETED, m_CurLine + 1);
        Changed(far3::ECTYPE_CHANGED, m_CurLine);
      }
      break;
    case VK_DELETE:
      if (!Locked()) DeleteAtCursor();
      break;
    default:
      // Keys with Ctrl or Alt held insert nothing. Of the control characters only the tab is
      // inserted, so a key record with character 0 has no effect.
      if (!ctrlAlt && !Locked() && (key.uChar.UnicodeChar >= L' ' || key.uChar.UnicodeChar == L'\t'))
        InsertChar(key.uChar.UnicodeChar);
      break;
  }
  // Runs after every handled key: an event may have let a plugin shorten the text, and moving up
  // or down can land on a shorter line. The line is clamped first because the position is measured
  // against it.
  if (m_CurLine >= (intptr_t)m_Lines.size()) m_CurLine = (intptr_t)m_Lines.size() - 1;
  if (!m_CursorBeyondEol && m_CurPos > (intptr_t)m_Lines[(size_t)m_CurLine].text.size())
    m_CurPos = (intptr_t)m_Lines[(size_t)m_CurLine].text.size();
  KeepCursorVisible();
}

// Offers the key to the plugins in order until one returns nonzero; ActOn runs only if none took
// it. The redraw follows in both cases unless the editor was closed meanwhile.
void SimEditor::TypeKey(const INPUT_RECORD& record) {
  bool taken = false;
  for (size_t i = 0; i < m_Host.Plugins().size() && !taken; ++i) {
    HostedPlugin& plugin = *m_Host.Plugins()[i];
    if (!plugin.Loaded() || !plugin.started) continue;
    far3::ProcessEditorInputInfo info;
    memset(&info, 0, sizeof(info));
    info.StructSize = sizeof(info);
    info.Rec = record;
    taken = plugin.Call("ProcessEditorInputW", &info) != 0;
  }
  if (!taken) {
    ++m_KeysActedOn;
    ActOn(record);
  }
  if (!m_Closed) Control(far3::ECTL_REDRAW, 0, nullptr);
}

// Types each character as a key press of its own, so plugins see the input as they would from a
// keyboard. It stops as soon as a key closes the editor.
void SimEditor::TypeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT_RECORD record;
    memset(&record, 0, sizeof(record));
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    SHORT scan = VkKeyScanW(c);
    // VkKeyScanW gives -1 for a character the keyboard layout lacks. Key code 0 then falls to the
    // default case of ActOn, which inserts by character, so such text is still typed.
    record.Event.KeyEvent.wVirtualKeyCode = scan == -1 ? 0 : (WORD)(scan & 0xFF);
    // The high byte holds the shift state and 0x100 is Shift. Ctrl and Alt needs of the layout are
    // not passed on, because ActOn would otherwise not insert the character.
    if (scan != -1 && (scan & 0x100)) record.Event.KeyEvent.dwControlKeyState = SHIFT_PRESSED;
    TypeKey(record);
    if (m_Closed) break;
  }
}

// Presses a key given by its code. Apart from Return, Backspace and Tab the record has character
// 0, so a letter key sent this way inserts nothing. Tab depends on its character, since ActOn has
// no case for VK_TAB.
void SimEditor::PressKey(WORD virtualKey, DWORD controlState) {
  INPUT_RECORD record;
  memset(&record, 0, sizeof(record));
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.dwControlKeyState = controlState;
  if (virtualKey == VK_RETURN) record.Event.KeyEvent.uChar.UnicodeChar = L'\r';
  if (virtualKey == VK_BACK) record.Event.KeyEvent.uChar.UnicodeChar = L'\b';
  if (virtualKey == VK_TAB) record.Event.KeyEvent.uChar.UnicodeChar = L'\t';
  TypeKey(record);
}

// ---------------------------------------------------------------------------
// EditorControl

intptr_t SimEditor::GetString(far3::EditorGetString* record) {
  if (!Sized(record)) return FALSE;
  intptr_t line = LineIndex(record->StringNumber);
  if (line < 0) return FALSE;
  // The number stays as given (-1 stays "the cursor line").
  EditorLine& l = m_Lines[(size_t)line];
  // The record gets pointers into the editor's own strings, not copies. They hold until that line
  // or the line vector changes, so a caller that edits must copy the text first.
  record->StringText = const_cast<wchar_t*>(l.text.c_str());
  record->StringEOL = const_cast<wchar_t*>(l.eol.c_str());
  record->StringLength = (intptr_t)l.text.size();
  LineSelection(line, &record->SelStart, &record->SelEnd);
  return TRUE;
}

// Replaces the text of one line. StringLength decides how much is read, so the text needs no
// terminator. A null text is accepted with length 0 and empties the line, and a null StringEOL
// keeps the present ending.
intptr_t SimEditor::SetString(const far3::EditorSetString* record) {
  if (!Sized(record) || Locked()) return FALSE;
  intptr_t line = LineIndex(record->StringNumber);
  if (line < 0 || record->StringLength < 0 || (!record->StringText && record->StringLength > 0)) return FALSE;
  Snapshot();
  EditorLine& l = m_Lines[(size_t)line];
  l.text.assign(record->StringText ? record->StringText : L"", (size_t)record->StringLength);
  if (record->StringEOL) l.eol = record->StringEOL;
  Changed(far3::ECTYPE_CHANGED, line);
  return TRUE;
}

// A negative field means "leave as is". The order matters: the line is set first because the tab
// column and the clamp are measured on the new line, and KeepCursorVisible comes last, so it
// overrides a requested top line or left position that would hide the cursor.
intptr_t SimEditor::SetPosition(const far3::EditorSetPosition* record) {
  if (!Sized(record)) return FALSE;
  if (record->CurLine >= 0) {
    // A line past the end goes to the last line instead of failing.
    m_CurLine = record->CurLine < (intptr_t)m_Lines.size() ? record->CurLine : (intptr_t)m_Lines.size() - 1;
  }
  // CurPos wins when both are given; CurTabPos is used only if CurPos is negative.
  if (record->CurPos >= 0)
    m_CurPos = record->CurPos;
  else if (record->CurTabPos >= 0)
    m_CurPos = RealPos(m_CurLine, record->CurTabPos);
  if (!m_CursorBeyondEol && m_CurPos > (intptr_t)m_Lines[(size_t)m_CurLine].text.size())
    m_CurPos = (intptr_t)m_Lines[(size_t)m_CurLine].text.size();
  if (record->TopScreenLine >= 0 && record->TopScreenLine < (intptr_t)m_Lines.size())
    m_TopLine = record->TopScreenLine;
  if (record->LeftPos >= 0) m_LeftPos = record->LeftPos;
  if (record->Overtype >= 0) m_Overtype = record->Overtype != 0;
  KeepCursorVisible();
  return TRUE;
}

// Checks the whole block before storing it, so a refused call keeps the old selection. BTYPE_NONE
// clears it whatever the other fields hold.
intptr_t SimEditor::Select(const far3::EditorSelect* record) {
  if (!Sized(record)) return FALSE;
  if (record->BlockType == far3::BTYPE_NONE) {
    ClearSelection();
    return TRUE;
  }
  if (record->BlockType != far3::BTYPE_STREAM && record->BlockType != far3::BTYPE_COLUMN) return FALSE;
  intptr_t start = LineIndex(record->BlockStartLine);
  if (start < 0 || record->BlockStartPos < 0 || record->BlockHeight < 1 || record->BlockWidth < 0 ||
      start + record->BlockHeight > (intptr_t)m_Lines.size())
    return FALSE;
  m_BlockType = record->BlockType;
  m_BlockStartLine = start;
  m_BlockStartPos = record->BlockStartPos;
  m_BlockWidth = record->BlockWidth;
  m_BlockHeight = record->BlockHeight;
  return TRUE;
}

// Fills the record from the current state. Lines and columns are zero-based, CurTabPos is worked
// out from CurPos, and the option and state bits are built from separate flags.
intptr_t SimEditor::GetInfo(far3::EditorInfo* info) {
  if (!Sized(info)) return FALSE;
  info->EditorID = m_Id;
  info->WindowSizeX = kWindowWidth;
  info->WindowSizeY = kWindowHeight;
  info->TotalLines = (intptr_t)m_Lines.size();
  info->CurLine = m_CurLine;
  info->CurPos = m_CurPos;
  info->CurTabPos = TabPos(m_CurLine, m_CurPos);
  info->TopScreenLine = m_TopLine;
  info->LeftPos = m_LeftPos;
  info->Overtype = m_Overtype ? 1 : 0;
  info->BlockType = m_BlockType;
  info->BlockStartLine = m_BlockType == far3::BTYPE_NONE ? 0 : m_BlockStartLine;
  info->Options = (m_ExpandTabs ? far3::EOPT_EXPANDALLTABS : 0) | (m_AutoIndent ? far3::EOPT_AUTOINDENT : 0) |
                  (m_CursorBeyondEol ? far3::EOPT_CURSORBEYONDEOL : 0) |
                  (m_ShowWhiteSpace ? far3::EOPT_SHOWWHITESPACE : 0) | (m_Bom ? far3::EOPT_BOM : 0) |
                  (m_SaveFilePosition ? far3::EOPT_SAVEFILEPOSITION : 0);
  info->TabSize = m_TabSize;
  info->BookmarkCount = kBookmarkCount;
  info->SessionBookmarkCount = m_Session.size();
  info->CurState = (m_Modified ? far3::ECSTATE_MODIFIED : 0) | (m_Saved ? far3::ECSTATE_SAVED : 0) |
                   (m_Locked ? far3::ECSTATE_LOCKED : 0);
  info->CodePage = m_CodePage;
  return TRUE;
}

// Most settings return TRUE or FALSE, but ESPT_GETWORDDIV returns a length, so a caller must read
// the result according to the type.
intptr_t SimEditor::SetParam(far3::EditorSetParameter* param) {
  if (!Sized(param)) return FALSE;
  switch (param->Type) {
    case far3::ESPT_TABSIZE:
      // The lower limit matters beyond this setting: TabPos, RealPos and tab expansion divide by
      // the tab size, so 0 must not be stored.
      if (param->iParam < 1 || param->iParam > 512) return FALSE;
      m_TabSize = param->iParam;
      return TRUE;
    case far3::ESPT_EXPANDTABS:
      m_ExpandTabs = param->iParam != 0;
      return TRUE;
    case far3::ESPT_AUTOINDENT:
      m_AutoIndent = param->iParam != 0;
      return TRUE;
    case far3::ESPT_CURSORBEYONDEOL:
      m_CursorBeyondEol = param->iParam != 0;
      return TRUE;
    case far3::ESPT_CHARCODEBASE:
      m_CharCodeBase = param->iParam;
      return TRUE;
    case far3::ESPT_CODEPAGE:
      // Only the number is stored. The text in memory stays as it is, and Save uses the code page
      // when it encodes.
      m_CodePage = (uintptr_t)param->iParam;
      return TRUE;
    case far3::ESPT_SAVEFILEPOSITION:
      m_SaveFilePosition = param->iParam != 0;
      return TRUE;
    case far3::ESPT_LOCKMODE:
      m_Locked = param->iParam != 0;
      return TRUE;
    case far3::ESPT_SETWORDDIV:
      // Null brings back the same set of dividers the constructor installs.
      m_WordDiv = param->wszParam ? param->wszParam : L"~!%^&*()+|{}:\"<>?`-=\\[];',./";
      return TRUE;
    case far3::ESPT_GETWORDDIV:
      // Size-first: the length with its terminator; copied when it fits.
      if (param->wszParam && param->Size > m_WordDiv.size())
        memcpy(param->wszParam, m_WordDiv.c_str(), (m_WordDiv.size() + 1) * sizeof(wchar_t));
      return (intptr_t)m_WordDiv.size() + 1;
    case far3::ESPT_SHOWWHITESPACE:
      m_ShowWhiteSpace = param->iParam != 0;
      return TRUE;
    case far3::ESPT_SETBOM:
      m_Bom = param->iParam != 0;
      return TRUE;
    default:
      return FALSE;
  }
}

// Serves both numbered and session bookmarks. A caller passes null to learn the size, then a
// buffer with Size filled in. If Size is too small nothing is written, and the returned size shows
// how much is needed.
intptr_t SimEditor::Bookmarks(far3::EditorBookmarks* marks, bool session) {
  // Size first: the record, then the four arrays written right after it.
  if (marks && marks->StructSize < sizeof(far3::EditorBookmarks)) return 0;
  std::vector<EditorBookmark> list =
      session ? m_Session : std::vector<EditorBookmark>(m_Bookmarks, m_Bookmarks + kBookmarkCount);
  size_t needed = sizeof(far3::EditorBookmarks) + list.size() * 4 * sizeof(intptr_t);
  if (marks && marks->Size >= needed) {
    // The arrays start right behind the record, each n entries long. With 3 bookmarks, Line starts
    // at entry 0, Cursor at 3, ScreenLine at 6 and LeftPos at 9. The pointers lead into the
    // caller's buffer and last as long as it does.
    intptr_t* arrays = reinterpret_cast<intptr_t*>(marks + 1);
    size_t n = list.size();
    marks->Count = n;
    marks->Line = arrays;
    marks->Cursor = arrays + n;
    marks->ScreenLine = arrays + 2 * n;
    marks->LeftPos = arrays + 3 * n;
    for (size_t i = 0; i < n; ++i) {
      marks->Line[i] = list[i].line;
      marks->Cursor[i] = list[i].cursor;
      marks->ScreenLine[i] = list[i].screenLine;
      marks->LeftPos[i] = list[i].leftPos;
    }
  }
  return (intptr_t)needed;
}

// Removes the selected text and clears the selection. A column block loses its part of each line
// and keeps the line count; a stream block becomes one line made of the text before its start and
// the text after its end.
intptr_t SimEditor::DeleteBlock() {
  if (Locked() || m_BlockType == far3::BTYPE_NONE) return FALSE;
  Snapshot();
  intptr_t first = m_BlockStartLine, last = m_BlockStartLine + m_BlockHeight - 1;
  if (m_BlockType == far3::BTYPE_COLUMN) {
    for (intptr_t line = first; line <= last; ++line) {
      intptr_t s, e;
      LineSelection(line, &s, &e);
      std::wstring& text = m_Lines[(size_t)line].text;
      // Lines shorter than the block's left edge are left alone, and the end is cut to the line's
      // length. The change event is sent for each line of the block even if nothing was removed
      // from it.
      if (s < (intptr_t)text.size()) text.erase((size_t)s, (size_t)((e < (intptr_t)text.size() ? e : (intptr_t)text.size()) - s));
      Changed(far3::ECTYPE_CHANGED, line);
    }
  } else {
    intptr_t s, e;
    LineSelection(first, &s, &e);
    // A block may start past the end of its line, so the start is limited to the text length;
    // substr would throw otherwise.
    std::wstring head = m_Lines[(size_t)first].text.substr(0, (size_t)std::min<intptr_t>(s, (intptr_t)m_Lines[(size_t)first].text.size()));
    intptr_t ls, le;
    LineSelection(last, &ls, &le);
    EditorLine& lastLine = m_Lines[(size_t)last];
    EditorLine joined;
    if (le == -1) {
      // The selection takes the end of the last line with it: join with the next.
      if (last + 1 < (intptr_t)m_Lines.size()) {
        joined.text = head + m_Lines[(size_t)last + 1].text;
        joined.eol = m_Lines[(size_t)last + 1].eol;
        ++last;
      } else {
        joined.text = head;
      }
    } else {
      // With "abcd" and "efgh", a block from position 2 with height 2 and width 1 gives head "ab"
      // and rest "fgh", joined as "abfgh". The last line's ending is kept, as its break was not
      // selected.
      joined.text = head + (le < (intptr_t)lastLine.text.size() ? lastLine.text.substr((size_t)le) : std::wstring());
      joined.eol = lastLine.eol;
    }
    m_Lines.erase(m_Lines.begin() + first, m_Lines.begin() + last + 1);
    m_Lines.insert(m_Lines.begin() + first, joined);
    m_CurLine = first;
    m_CurPos = (intptr_t)head.size();
    // Deletions are reported from the bottom up, so each number is correct for a listener that
    // removes lines one at a time. The merged line is reported last.
    for (intptr_t line = last; line > first; --line) Changed(far3::ECTYPE_DELETED, line);
    Changed(far3::ECTYPE_CHANGED, first);
  }
  ClearSelection();
  return TRUE;
}

// BEGIN and END bracket edits that one undo should take back together. Groups may nest: only the
// outermost BEGIN saves a state, and an END without a BEGIN changes nothing but still returns
// TRUE.
intptr_t SimEditor::UndoRedo(const far3::EditorUndoRedo* record) {
  if (!Sized(record)) return FALSE;
  switch (record->Command) {
    case far3::EUR_BEGIN:
      Snapshot();
      ++m_UndoGroup;
      return TRUE;
    case far3::EUR_END:
      if (m_UndoGroup > 0) --m_UndoGroup;
      return TRUE;
    case far3::EUR_UNDO:
    case far3::EUR_REDO: {
      std::vector<State>& from = record->Command == far3::EUR_UNDO ? m_Undo : m_Redo;
      std::vector<State>& to = record->Command == far3::EUR_UNDO ? m_Redo : m_Undo;
      if (from.empty()) return FALSE;
      // Undo and redo are the same step with the stacks swapped: the present state goes to one
      // before the other's top is restored. Snapshot cannot be used here, because it would clear
      // the redo stack and does nothing inside a group.
      to.push_back(State{m_Lines, m_CurLine, m_CurPos});
      m_Lines = from.back().lines;
      m_CurLine = from.back().line;
      m_CurPos = from.back().pos;
      from.pop_back();
      // One event for the cursor line stands for the whole restored text. It also marks the text
      // modified, even when undo returns to the state last saved.
      Changed(far3::ECTYPE_CHANGED, m_CurLine);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Writes the text and, once the write succeeds, adopts the name used as the editor's own. A null
// record saves under the current name, endings and code page. On failure the name and the modified
// flag stay as they were.
intptr_t SimEditor::Save(const far3::EditorSaveFile* record) {
  if (record && record->StructSize < sizeof(far3::EditorSaveFile)) return FALSE;
  std::wstring name = record && record->FileName && *record->FileName ? record->FileName : m_FileName;
  if (name.empty()) return FALSE;
  std::wstring text;
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    text += m_Lines[i].text;
    // The last line gets an ending only if it already has one, so FileEOL changes the style of the
    // breaks without adding one: "a\n" and "b" with FileEOL CR LF give "a\r\nb". The lines in
    // memory keep their own endings.
    if (i + 1 < m_Lines.size() || !m_Lines[i].eol.empty())
      text += record && record->FileEOL ? std::wstring(record->FileEOL) : m_Lines[i].eol;
  }
  // A code page of 0 or -1 in the record means the editor's own. Another value applies to this
  // save and is not stored.
  uintptr_t codePage = record && record->CodePage != (uintptr_t)-1 && record->CodePage ? record->CodePage : m_CodePage;
  std::string bytes = Encode(text, codePage);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
  CloseHandle(file);
  if (!ok) return FALSE;
  m_FileName = name;
  // The flags are set before the event, so a plugin that asks for the editor's state while
  // handling EE_SAVE finds it saved and unmodified.
  m_Modified = false;
  m_Saved = true;
  SendEvent(far3::EE_SAVE, nullptr);
  return TRUE;
}

// Entry point for plugin commands. Param2 is a record, a string, a plain number or unused,
// depending on the command, and Param1 matters only for ECTL_GETFILENAME. After ECTL_QUIT every
// command answers 0.
intptr_t SimEditor::Control(intptr_t Command, intptr_t Param1, void* Param2) {
  if (m_Closed) return 0;
  switch (Command) {
    case far3::ECTL_GETSTRING:
      return GetString(static_cast<far3::EditorGetString*>(Param2));
    case far3::ECTL_SETSTRING:
      return SetString(static_cast<const far3::EditorSetString*>(Param2));
    case far3::ECTL_INSERTSTRING: {
      if (Locked()) return FALSE;
      // SplitLine reads the auto-indent setting, so it is switched for this one call and put back
      // afterwards. Null or a pointer to 0 means no indent, whatever the editor's setting is.
      bool indent = m_AutoIndent;
      const intptr_t* flag = static_cast<const intptr_t*>(Param2);
      m_AutoIndent = flag ? *flag != 0 : false;
      SplitLine();
      m_AutoIndent = indent;
      return TRUE;
    }
    case far3::ECTL_DELETESTRING: {
      if (Locked()) return FALSE;
      Snapshot();
      intptr_t line = m_CurLine;
      // The only line is emptied instead of erased, which keeps at least one line in the text; it
      // is therefore reported as changed, not deleted.
      if (m_Lines.size() == 1) {
        m_Lines[0] = EditorLine();
        m_CurPos = 0;
        Changed(far3::ECTYPE_CHANGED, 0);
        return TRUE;
      }
      m_Lines.erase(m_Lines.begin() + line);
      // After the last line is deleted the cursor moves up to the new last line; otherwise it
      // keeps its number and so stands on the line that followed.
      if (m_CurLine >= (intptr_t)m_Lines.size()) m_CurLine = (intptr_t)m_Lines.size() - 1;
      Changed(far3::ECTYPE_DELETED, line);
      return TRUE;
    }
    case far3::ECTL_DELETECHAR:
      if (Locked()) return FALSE;
      DeleteAtCursor();
      return TRUE;
    case far3::ECTL_INSERTTEXT: {
      const wchar_t* text = static_cast<const wchar_t*>(Param2);
      if (!text || Locked()) return FALSE;
      // Each character goes through the typing methods, so overtype and auto-indent apply here
      // too. A caller that wants a single undo step must bracket the call with EUR_BEGIN and
      // EUR_END.
      for (; *text; ++text) {
        if (*text == L'\n' || *text == L'\r')
          SplitLine();
        else
          InsertChar(*text);
      }
      KeepCursorVisible();
      return TRUE;
    }
    case far3::ECTL_GETINFO:
      return GetInfo(static_cast<far3::EditorInfo*>(Param2));
    case far3::ECTL_SETPOSITION:
      return SetPosition(static_cast<const far3::EditorSetPosition*>(Param2));
    case far3::ECTL_SELECT:
      return Select(static_cast<const far3::EditorSelect*>(Param2));
    case far3::ECTL_REDRAW:
      ++m_Redraws;
      // A plugin may ask for a redraw while it handles EE_REDRAW. The flag lets that request be
      // counted but sends no second event, which would otherwise recurse without end.
      if (!m_InRedraw) {
        m_InRedraw = true;
        SendEvent(far3::EE_REDRAW, nullptr);
        m_InRedraw = false;
      }
      return TRUE;
    case far3::ECTL_TABTOREAL:
    case far3::ECTL_REALTOTAB: {
      far3::EditorConvertPos* pos = static_cast<far3::EditorConvertPos*>(Param2);
      if (!Sized(pos)) return FALSE;
      intptr_t line = LineIndex(pos->StringNumber);
      if (line < 0) return FALSE;
      pos->DestPos = Command == far3::ECTL_TABTOREAL ? RealPos(line, pos->SrcPos) : TabPos(line, pos->SrcPos);
      return TRUE;
    }
    case far3::ECTL_EXPANDTABS: {
      const intptr_t* number = static_cast<const intptr_t*>(Param2);
      // A null pointer means the cursor line, the same as -1.
      intptr_t line = LineIndex(number ? *number : -1);
      if (line < 0 || Locked()) return FALSE;
      std::wstring& text = m_Lines[(size_t)line].text;
      std::wstring expanded;
      // The length built so far is also the screen column, because earlier tabs are already
      // blanks. With a tab size of 4, "ab\tc" gets 4 - 2 = 2 blanks. A line without tabs takes no
      // snapshot and sends no event.
      for (wchar_t c : text) {
        if (c == L'\t')
          expanded.append((size_t)(m_TabSize - (intptr_t)expanded.size() % m_TabSize), L' ');
        else
          expanded += c;
      }
      if (expanded != text) {
        Snapshot();
        text = expanded;
        Changed(far3::ECTYPE_CHANGED, line);
      }
      return TRUE;
    }
    case far3::ECTL_SETTITLE:
      m_Title = Param2 ? static_cast<const wchar_t*>(Param2) : L"";
      return TRUE;
    case far3::ECTL_READINPUT: {
      INPUT_RECORD* record = static_cast<INPUT_RECORD*>(Param2);
      // Queued input is handed out oldest first, and each record is removed as it is read. An
      // empty queue gives FALSE at once instead of waiting.
      if (!record || m_Input.empty()) return FALSE;
      *record = m_Input.front();
      m_Input.erase(m_Input.begin());
      return TRUE;
    }
    case far3::ECTL_PROCESSINPUT: {
      const INPUT_RECORD* record = static_cast<const INPUT_RECORD*>(Param2);
      if (!record) return FALSE;
      // Goes straight to ActOn and not through TypeKey, so a plugin can pass on a key from its own
      // input handler without being offered it again.
      ActOn(*record);
      return TRUE;
    }
    case far3::ECTL_ADDCOLOR: {
      const far3::EditorColor* color = static_cast<const far3::EditorColor*>(Param2);
      if (!Sized(color)) return FALSE;
      intptr_t line = LineIndex(color->StringNumber);
      if (line < 0) return FALSE;
      EditorColorRange range;
      // The resolved number is stored, so a range added for "the cursor line" stays on that line
      // when the cursor moves. Ranges are appended without a check for duplicates.
      range.line = line;
      range.start = color->StartPos;
      range.end = color->EndPos;
      range.priority = color->Priority;
      range.flags = color->Flags;
      range.color = color->Color;
      range.owner = color->Owner;
      m_Colors.push_back(range);
      return TRUE;
    }
    case far3::ECTL_GETCOLOR: {
      far3::EditorColor* color = static_cast<far3::EditorColor*>(Param2);
      if (!Sized(color)) return FALSE;
      intptr_t line = LineIndex(color->StringNumber);
      if (line < 0 || color->ColorItem < 0) return FALSE;
      intptr_t n = 0;
      for (const EditorColorRange& range : m_Colors) {
        if (range.line != line || n++ != color->ColorItem) continue;
        color->StartPos = range.start;
        color->EndPos = range.end;
        color->Priority = range.priority;
        color->Flags = range.flags;
        color->Color = range.color;
        color->Owner = range.owner;
        return TRUE;
      }
      return FALSE;
    }
    case far3::ECTL_DELCOLOR: {
      const far3::EditorDeleteColor* del = static_cast<const far3::EditorDeleteColor*>(Param2);
      if (!Sized(del)) return FALSE;
      intptr_t line = LineIndex(del->StringNumber);
      if (line < 0) return FALSE;
      size_t before = m_Colors.size();
      // Runs backwards so that an erase does not shift the entries still to be tested. A plugin
      // removes just the ranges with its own Owner, either all of them on the line (StartPos -1)
      // or those starting at StartPos.
      for (size_t i = m_Colors.size(); i-- > 0;) {
        const EditorColorRange& range = m_Colors[i];
        if (range.line == line && SameGuid(range.owner, del->Owner) &&
            (del->StartPos == -1 || range.start == del->StartPos))
          m_Colors.erase(m_Colors.begin() + (ptrdiff_t)i);
      }
      return m_Colors.size() != before ? TRUE : FALSE;
    }
    case far3::ECTL_SAVEFILE:
      return Save(static_cast<const far3::EditorSaveFile*>(Param2));
    case far3::ECTL_QUIT:
      // The event goes out before the editor is marked closed, so plugins can still read the text
      // while handling EE_CLOSE. Nothing is saved here.
      SendEvent(far3::EE_CLOSE, nullptr);
      m_Closed = true;
      return TRUE;
    case far3::ECTL_SETKEYBAR:
      return m_KeyBar.Set(Param2);
    case far3::ECTL_SETPARAM:
      return SetParam(static_cast<far3::EditorSetParameter*>(Param2));
    case far3::ECTL_GETBOOKMARKS:
      return Bookmarks(static_cast<far3::EditorBookmarks*>(Param2), false);
    case far3::ECTL_GETSESSIONBOOKMARKS:
      return Bookmarks(static_cast<far3::EditorBookmarks*>(Param2), true);
    case far3::ECTL_DELETEBLOCK:
      return DeleteBlock();
    case far3::ECTL_ADDSESSIONBOOKMARK: {
      EditorBookmark mark;
      mark.line = m_CurLine;
      mark.cursor = m_CurPos;
      mark.screenLine = m_CurLine - m_TopLine;
      mark.leftPos = m_LeftPos;
      m_Session.push_back(mark);
      return TRUE;
    }
    case far3::ECTL_CLEARSESSIONBOOKMARKS:
      m_Session.clear();
      return TRUE;
    case far3::ECTL_DELETESESSIONBOOKMARK: {
      // Param2 is the index itself, not a pointer to it; -1 means the last bookmark added.
      intptr_t index = reinterpret_cast<intptr_t>(Param2);
      if (index == -1) index = (intptr_t)m_Session.size() - 1;
      if (index < 0 || index >= (intptr_t)m_Session.size()) return FALSE;
      m_Session.erase(m_Session.begin() + index);
      return TRUE;
    }
    case far3::ECTL_PREVSESSIONBOOKMARK:
    case far3::ECTL_NEXTSESSIONBOOKMARK: {
      // Moves to the nearest session bookmark before (after) the cursor line.
      const EditorBookmark* best = nullptr;
      for (const EditorBookmark& mark : m_Session) {
        bool before = mark.line < m_CurLine || (mark.line == m_CurLine && mark.cursor < m_CurPos);
        bool after = mark.line > m_CurLine || (mark.line == m_CurLine && mark.cursor > m_CurPos);
        if (Command == far3::ECTL_PREVSESSIONBOOKMARK ? before : after) {
          if (!best || (Command == far3::ECTL_PREVSESSIONBOOKMARK ? mark.line >= best->line : mark.line < best->line))
            best = &mark;
        }
      }
      // Edits do not renumber session bookmarks, so a mark can point past the end of a text that
      // has become shorter. The cursor then stays where it is.
      if (!best || best->line >= (intptr_t)m_Lines.size()) return FALSE;
      m_CurLine = best->line;
      m_CurPos = best->cursor;
      KeepCursorVisible();
      return TRUE;
    }
    case far3::ECTL_UNDOREDO:
      return UndoRedo(static_cast<const far3::EditorUndoRedo*>(Param2));
    case far3::ECTL_GETFILENAME: {
      // Copied only when the size in Param1 is larger than the name.
      wchar_t* buffer = static_cast<wchar_t*>(Param2);
      if (buffer && Param1 > (intptr_t)m_FileName.size())
        memcpy(buffer, m_FileName.c_str(), (m_FileName.size() + 1) * sizeof(wchar_t));
      // The length includes the terminator and is returned even if nothing was copied, so a call
      // with a null buffer tells the size to allocate.
      return (intptr_t)m_FileName.size() + 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Printing

std::wstring SimEditor::Render() const {
  // Prints a status line, the visible lines, all colour ranges and a custom key bar. Positions are
  // kept zero-based inside and shown from 1 for lines and the cursor column, while colour
  // positions are printed as stored.
  std::wstring out;
  out += L"Editor " + Number(m_Id) + L": " + m_FileName;
  if (!m_Title.empty() && m_Title != m_FileName) out += L" \"" + m_Title + L"\"";
  out += L"  Line " + Number(m_CurLine + 1) + L"/" + Number((long long)m_Lines.size()) + L"  Col " +
         Number(TabPos(m_CurLine, m_CurPos) + 1) + L"  CP " + Number((long long)m_CodePage) + L"  Tab " +
         Number(m_TabSize) + (m_Overtype ? L"  Ovr" : L"  Ins") + (m_Modified ? L"  *modified*" : L"") +
         (m_Locked ? L"  locked" : L"") + L"\n";
  intptr_t last = m_TopLine + kWindowHeight;
  if (last > (intptr_t)m_Lines.size()) last = (intptr_t)m_Lines.size();
  for (intptr_t i = m_TopLine; i < last; ++i) {
    const std::wstring& text = m_Lines[(size_t)i].text;
    intptr_t s, e;
    LineSelection(i, &s, &e);
    std::wstring shown;
    intptr_t length = (intptr_t)text.size();
    // On the cursor line the printout reaches as far as a cursor past the end, with blanks in
    // between.
    intptr_t end = i == m_CurLine && m_CurPos > length ? m_CurPos : length;
    // The loop includes the end position, so that marks standing after the last character are
    // printed too. "abcd" with 1..3 selected and the cursor at 3 prints as "a[bc]|d". A tab prints
    // as one "~", so places here are character indexes, not columns.
    for (intptr_t p = 0; p <= end; ++p) {
      if (s >= 0 && p == s) shown += L'[';
      if (s >= 0 && e >= 0 && p == e) shown += L']';
      if (i == m_CurLine && p == m_CurPos) shown += L'|';
      if (p < length)
        shown += text[(size_t)p] == L'\t' ? L'~' : text[(size_t)p];
      else if (p < end)
        shown += L' ';
    }
    // Closes a selection that runs through the line's end or beyond what was printed, since the
    // loop has no position for it.
    if (s >= 0 && (e < 0 || e > end)) shown += L']';
    // Pads the number to four places. The min keeps the unsigned subtraction from wrapping when
    // the number has five digits or more.
    out += (i == m_CurLine ? L">" : L" ") + std::wstring(4 - std::min<size_t>(4, Number(i + 1).size()), L' ') +
           Number(i + 1) + L" " + shown + L"\n";
  }
  for (const EditorColorRange& range : m_Colors) {
    wchar_t buffer[160];
    // The mask drops the top byte of each colour, leaving six hex digits. The 4-bit note appears
    // only when all bits of FCF_4BITMASK are set, that is for both foreground and background.
    swprintf(buffer, 160, L"  colour: line %d, %d..%d, fg %06X bg %06X%ls, priority %u\n", (int)range.line + 1,
             (int)range.start, (int)range.end, (unsigned)(range.color.ForegroundColor & 0xFFFFFF),
             (unsigned)(range.color.BackgroundColor & 0xFFFFFF),
             (range.color.Flags & far3::FCF_4BITMASK) == far3::FCF_4BITMASK ? L" (4-bit)" : L"",
             (unsigned)range.priority);
    out += buffer;
  }
  if (!m_KeyBar.isDefault) {
    out += L"  key bar:";
    for (const HostKeyLabel& label : m_KeyBar.labels) {
      std::wstring mods;
      if (label.controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) mods += L"Ctrl";
      if (label.controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) mods += L"Alt";
      if (label.controlState & SHIFT_PRESSED) mods += L"Shift";
      wchar_t key[16];
      // Function keys print by name, as VK_F1 to VK_F24 are consecutive codes; other keys print as
      // their code in hex.
      if (label.virtualKey >= VK_F1 && label.virtualKey <= VK_F24)
        swprintf(key, 16, L"F%d", label.virtualKey - VK_F1 + 1);
      else
        swprintf(key, 16, L"vk%02X", label.virtualKey);
      out += L" " + mods + key + L"=" + label.text;
    }
    out += L"\n";
  }
  return out;
}

}  // namespace simhost
