// One viewer window of the simulated host: its file, size, position, left
// column, wrap and word-wrap modes, view mode (text, hexadecimal, dump),
// code page, selection, key bar and viewer ID. It answers ViewerControl in
// the Far 3 build 3000 forms (records checked by StructSize as the real
// host checks them; the file name only through VCTL_GETFILENAME, size
// first), sends the viewer events Far 3 sends, and prints itself as text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"
#include "editor_model.h"

namespace simhost {

class SimHost;

class SimViewer {
 public:
  static constexpr intptr_t kWindowWidth = 80;
  static constexpr intptr_t kWindowHeight = 23;

  SimViewer(SimHost& host, intptr_t id, const std::wstring& fileName, const std::wstring& title);
  // Reads the file's size; false when it cannot be opened.
  bool Load();

  intptr_t Control(intptr_t Command, intptr_t Param1, void* Param2);
  void SendEvent(intptr_t event, void* param = nullptr);
  std::wstring Render() const;

  intptr_t Id() const { return m_Id; }
  const std::wstring& FileName() const { return m_FileName; }
  long long FileSize() const { return m_FileSize; }
  long long FilePos() const { return m_FilePos; }
  long long LeftPos() const { return m_LeftPos; }
  bool Wrap() const { return m_Wrap; }
  bool WordWrap() const { return m_WordWrap; }
  intptr_t ViewMode() const { return m_ViewMode; }
  void SetModes(bool wrap, bool wordWrap, intptr_t viewMode);
  long long SelectionStart() const { return m_SelStart; }
  long long SelectionLength() const { return m_SelLength; }
  const std::vector<HostKeyLabel>& KeyBar() const { return m_KeyBar.labels; }
  bool KeyBarIsDefault() const { return m_KeyBar.isDefault; }
  int KeyBarRedraws() const { return m_KeyBar.redraws; }
  const std::vector<intptr_t>& EventsSent() const { return m_Events; }
  bool Closed() const { return m_Closed; }
  int Redraws() const { return m_Redraws; }

 private:
  SimHost& m_Host;
  intptr_t m_Id;
  std::wstring m_FileName, m_Title;
  long long m_FileSize = 0, m_FilePos = 0, m_LeftPos = 0;
  bool m_Wrap = true, m_WordWrap = false;
  intptr_t m_ViewMode = far3::VMT_TEXT;
  uintptr_t m_CodePage = CP_UTF8;
  intptr_t m_TabSize = 8;
  long long m_SelStart = -1, m_SelLength = 0;
  WindowKeyBar m_KeyBar;
  std::vector<intptr_t> m_Events;
  bool m_Closed = false;
  int m_Redraws = 0;
};

}  // namespace simhost
