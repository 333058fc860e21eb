// The simulated host's window list: the panels at position 0, then every
// editor and viewer opened through the host's Editor and Viewer services
// (or by a test), in opening order. One window is current; the macro area
// follows it. EditorControl and ViewerControl with ID -1 reach the current
// editor or viewer, other IDs the window of that ID.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "api/far3.h"
#include "editor_model.h"
#include "viewer_model.h"

namespace simhost {

class SimHost;

struct HostWindow {
  far3::WINDOWINFO_TYPE type = far3::WTYPE_PANELS;
  std::shared_ptr<SimEditor> editor;
  std::shared_ptr<SimViewer> viewer;
  intptr_t Id() const { return editor ? editor->Id() : viewer ? viewer->Id() : 0; }
};

class HostWindows {
 public:
  explicit HostWindows(SimHost& host);

  // An editor on the text given (no file is read); EE_READ, EE_GOTFOCUS and
  // EE_REDRAW reach the plugins.
  SimEditor& OpenEditorText(const std::wstring& fileName, const std::wstring& text);
  // The host's Editor service: reads the file (a missing file gives an
  // empty new one); 0 (EEC_OPEN_ERROR) for no name or a folder.
  intptr_t Editor(const wchar_t* FileName, const wchar_t* Title, unsigned long long Flags, intptr_t StartLine,
                  intptr_t StartChar, uintptr_t CodePage);
  // The host's Viewer service: TRUE when the file could be opened.
  intptr_t Viewer(const wchar_t* FileName, const wchar_t* Title, unsigned long long Flags, uintptr_t CodePage);

  intptr_t EditorControl(intptr_t EditorID, intptr_t Command, intptr_t Param1, void* Param2);
  intptr_t ViewerControl(intptr_t ViewerID, intptr_t Command, intptr_t Param1, void* Param2);

  size_t Count() const { return m_Windows.size(); }
  const HostWindow* At(intptr_t pos) const;  // -1: the current one; null outside
  intptr_t CurrentPos() const { return m_Current; }
  bool SetCurrent(intptr_t pos);
  // The current editor (viewer): the current window when it is one, else the
  // one used last; null when none is open.
  SimEditor* CurrentEditor();
  SimViewer* CurrentViewer();
  // Closed editors and viewers leave the list.
  void DropClosed();

  // What ACTL_GETWINDOWINFO reports for a window.
  static const wchar_t* TypeName(far3::WINDOWINFO_TYPE type);
  std::wstring Name(const HostWindow& window) const;

 private:
  void Activate(intptr_t pos);

  SimHost& m_Host;
  std::vector<HostWindow> m_Windows;
  intptr_t m_Current = 0;
  intptr_t m_NextId = 1;
  std::shared_ptr<SimEditor> m_LastEditor;
  std::shared_ptr<SimViewer> m_LastViewer;
};

}  // namespace simhost
