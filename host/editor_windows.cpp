/*
 * Keeps the host's list of panels, editors and viewers and decides which window has the focus.
 * Opening and switching take the same path: closed windows are dropped, the old window gets its
 * kill-focus event, Activate moves m_Current, and the new window gets its own events. Windows are
 * held by shared pointers, and local copies keep one alive while plugin handlers run, since a
 * handler may call back into the list. Positions shift when closed windows are dropped, while an
 * ID stays with its window.
 */
#include "editor_windows.h"

#include "sim_host.h"

namespace simhost {

// The panels take position 0 here and DropClosed leaves that entry alone, so the list is never
// empty and m_Current has a window to index.
HostWindows::HostWindows(SimHost& host) : m_Host(host) { m_Windows.push_back(HostWindow()); }

const HostWindow* HostWindows::At(intptr_t pos) const {
  if (pos == -1) pos = m_Current;
  if (pos < 0 || pos >= (intptr_t)m_Windows.size()) return nullptr;
  return &m_Windows[(size_t)pos];
}

const wchar_t* HostWindows::TypeName(far3::WINDOWINFO_TYPE type) {
  switch (type) {
    case far3::WTYPE_PANELS:
      return L"Panels";
    case far3::WTYPE_VIEWER:
      return L"View";
    case far3::WTYPE_EDITOR:
      return L"Edit";
    default:
      return L"";
  }
}

std::wstring HostWindows::Name(const HostWindow& window) const {
  if (window.editor) return window.editor->FileName();
  if (window.viewer) return window.viewer->FileName();
  wchar_t dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, dir);
  return n && n < MAX_PATH ? std::wstring(dir) : std::wstring();
}

// Sends no events itself; callers send them around it. The last editor and viewer are replaced
// only by a window of their own kind, which lets CurrentEditor still find an editor after the
// focus has gone to the panels.
void HostWindows::Activate(intptr_t pos) {
  m_Current = pos;
  const HostWindow& window = m_Windows[(size_t)pos];
  if (window.editor) m_LastEditor = window.editor;
  if (window.viewer) m_LastViewer = window.viewer;
  m_Host.SetMacroArea(window.editor ? far3::MACROAREA_EDITOR
                                    : window.viewer ? far3::MACROAREA_VIEWER : far3::MACROAREA_SHELL);
}

bool HostWindows::SetCurrent(intptr_t pos) {
  DropClosed();
  if (pos < 0 || pos >= (intptr_t)m_Windows.size()) return false;
  if (pos == m_Current) return true;
  const HostWindow old = m_Windows[(size_t)m_Current];
  if (old.editor) old.editor->SendEvent(far3::EE_KILLFOCUS);
  if (old.viewer) old.viewer->SendEvent(far3::VE_KILLFOCUS);
  Activate(pos);
  const HostWindow now = m_Windows[(size_t)pos];
  if (now.editor) now.editor->SendEvent(far3::EE_GOTFOCUS);
  if (now.viewer) now.viewer->SendEvent(far3::VE_GOTFOCUS);
  return true;
}

void HostWindows::DropClosed() {
  // Going down from the end means an erase does not move the positions still to be visited, and
  // stopping at 1 spares the panels.
  for (size_t i = m_Windows.size(); i-- > 1;) {
    const HostWindow& w = m_Windows[i];
    if ((w.editor && w.editor->Closed()) || (w.viewer && w.viewer->Closed())) {
      if (w.editor == m_LastEditor) m_LastEditor.reset();
      if (w.viewer == m_LastViewer) m_LastViewer.reset();
      m_Windows.erase(m_Windows.begin() + (ptrdiff_t)i);
      // Covers a current window that moved down and one that was itself closed: with current 3,
      // closing 1 gives 2, the same window; closing 3 gives 2, the window before it.
      if (m_Current >= (intptr_t)i) m_Current = m_Current > 0 ? m_Current - 1 : 0;
      Activate(m_Current);
    }
  }
}

SimEditor* HostWindows::CurrentEditor() {
  DropClosed();
  const HostWindow& current = m_Windows[(size_t)m_Current];
  if (current.editor) return current.editor.get();
  return m_LastEditor.get();
}

SimViewer* HostWindows::CurrentViewer() {
  DropClosed();
  const HostWindow& current = m_Windows[(size_t)m_Current];
  if (current.viewer) return current.viewer.get();
  return m_LastViewer.get();
}

SimEditor& HostWindows::OpenEditorText(const std::wstring& fileName, const std::wstring& text) {
  DropClosed();
  HostWindow window;
  window.type = far3::WTYPE_EDITOR;
  // Editors and viewers draw from one counter, so no two windows share an ID and a closed window's
  // ID is not used again.
  window.editor = std::make_shared<SimEditor>(m_Host, m_NextId++, fileName, fileName);
  window.editor->SetText(text);
  const HostWindow old = m_Windows[(size_t)m_Current];
  if (old.editor) old.editor->SendEvent(far3::EE_KILLFOCUS);
  if (old.viewer) old.viewer->SendEvent(far3::VE_KILLFOCUS);
  m_Windows.push_back(window);
  Activate((intptr_t)m_Windows.size() - 1);
  std::shared_ptr<SimEditor> editor = window.editor;
  editor->SendEvent(far3::EE_READ);
  editor->SendEvent(far3::EE_GOTFOCUS);
  editor->Control(far3::ECTL_REDRAW, 0, nullptr);
  return *editor;
}

intptr_t HostWindows::Editor(const wchar_t* FileName, const wchar_t* Title, unsigned long long Flags,
                             intptr_t StartLine, intptr_t StartChar, uintptr_t CodePage) {
  if (!FileName || !*FileName) return far3::EEC_OPEN_ERROR;
  DWORD attributes = GetFileAttributesW(FileName);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return far3::EEC_OPEN_ERROR;
  // The probe only reads and decodes the file and never joins the list; its text and code page are
  // handed to the real editor.
  SimEditor probe(m_Host, 0, FileName, FileName);
  bool exists = probe.Load(FileName);
  if (!exists && attributes != INVALID_FILE_ATTRIBUTES) return far3::EEC_OPEN_ERROR;
  SimEditor& editor = OpenEditorText(FileName, probe.Text());
  if (exists) editor.SetCodePage(probe.CodePage());
  if (CodePage != (uintptr_t)-1 && CodePage != 0) editor.SetCodePage(CodePage);
  if (Title && *Title) editor.Control(far3::ECTL_SETTITLE, 0, const_cast<wchar_t*>(Title));
  if (StartLine > 0) {
    far3::EditorSetPosition pos = {sizeof(pos), StartLine - 1, StartChar > 0 ? StartChar - 1 : 0, -1, -1, -1, -1};
    editor.Control(far3::ECTL_SETPOSITION, 0, &pos);
  }
  // The simulated user leaves a modal editor open and unchanged.
  (void)Flags;
  return far3::EEC_NOT_MODIFIED;
}

intptr_t HostWindows::Viewer(const wchar_t* FileName, const wchar_t* Title, unsigned long long Flags,
                             uintptr_t CodePage) {
  if (!FileName || !*FileName) return FALSE;
  DropClosed();
  HostWindow window;
  window.type = far3::WTYPE_VIEWER;
  window.viewer = std::make_shared<SimViewer>(m_Host, m_NextId++, FileName, Title && *Title ? Title : FileName);
  // Loading comes before any event or list change, so a failed open leaves the focus where it was.
  if (!window.viewer->Load()) return FALSE;
  (void)Flags;
  (void)CodePage;
  const HostWindow old = m_Windows[(size_t)m_Current];
  if (old.editor) old.editor->SendEvent(far3::EE_KILLFOCUS);
  if (old.viewer) old.viewer->SendEvent(far3::VE_KILLFOCUS);
  m_Windows.push_back(window);
  Activate((intptr_t)m_Windows.size() - 1);
  std::shared_ptr<SimViewer> viewer = window.viewer;
  viewer->SendEvent(far3::VE_READ);
  viewer->SendEvent(far3::VE_GOTFOCUS);
  return TRUE;
}

intptr_t HostWindows::EditorControl(intptr_t EditorID, intptr_t Command, intptr_t Param1, void* Param2) {
  std::shared_ptr<SimEditor> editor;
  if (EditorID == -1) {
    SimEditor* current = CurrentEditor();
    // Finds the shared pointer behind the raw one, to hold the editor during the call. With no
    // editor open, null matches the windows without one, an empty pointer is copied and the answer
    // is 0.
    for (const HostWindow& w : m_Windows)
      if (w.editor.get() == current) editor = w.editor;
  } else {
    DropClosed();
    for (const HostWindow& w : m_Windows)
      if (w.editor && w.editor->Id() == EditorID) editor = w.editor;
  }
  if (!editor) return 0;
  intptr_t result = editor->Control(Command, Param1, Param2);
  return result;
}

intptr_t HostWindows::ViewerControl(intptr_t ViewerID, intptr_t Command, intptr_t Param1, void* Param2) {
  std::shared_ptr<SimViewer> viewer;
  if (ViewerID == -1) {
    SimViewer* current = CurrentViewer();
    for (const HostWindow& w : m_Windows)
      if (w.viewer.get() == current) viewer = w.viewer;
  } else {
    DropClosed();
    for (const HostWindow& w : m_Windows)
      if (w.viewer && w.viewer->Id() == ViewerID) viewer = w.viewer;
  }
  if (!viewer) return 0;
  return viewer->Control(Command, Param1, Param2);
}

}  // namespace simhost
