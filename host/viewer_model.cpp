/*
 * Models one viewer window as plain state: file size, position, modes and selection, without
 * reading the file's contents. Load supplies the size that positions and selections are checked
 * against, so it belongs before Control. Control applies plugin commands to that state, SendEvent
 * tells the plugins about changes such as closing, and Render prints the state as text. Once
 * VCTL_QUIT has closed the viewer, Control answers 0 to every command.
 */
#include "viewer_model.h"

#include <cstring>

#include "sim_host.h"

namespace simhost {
namespace {

// A larger StructSize passes, as from a caller with a longer record; a smaller one is refused,
// because the fields used here might lie beyond its end.
template <typename T>
bool Sized(const T* record) {
  return record && record->StructSize >= sizeof(T);
}

}  // namespace

SimViewer::SimViewer(SimHost& host, intptr_t id, const std::wstring& fileName, const std::wstring& title)
    : m_Host(host), m_Id(id), m_FileName(fileName), m_Title(title) {}

bool SimViewer::Load() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(m_FileName.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High part
  // 1 and low part 5 give 4294967301.
  m_FileSize = ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  return true;
}

void SimViewer::SetModes(bool wrap, bool wordWrap, intptr_t viewMode) {
  m_Wrap = wrap;
  m_WordWrap = wordWrap;
  m_ViewMode = viewMode;
}

void SimViewer::SendEvent(intptr_t event, void* param) {
  // Logged before delivery, so the event is already in the list if a plugin calls back while
  // handling it.
  m_Events.push_back(event);
  far3::ProcessViewerEventInfo info;
  info.StructSize = sizeof(info);
  info.Event = event;
  info.Param = param;
  info.ViewerID = m_Id;
  SendToPlugins(m_Host, "ProcessViewerEventW", &info);
}

intptr_t SimViewer::Control(intptr_t Command, intptr_t Param1, void* Param2) {
  if (m_Closed) return 0;
  switch (Command) {
    case far3::VCTL_GETINFO: {
      far3::ViewerInfo* info = static_cast<far3::ViewerInfo*>(Param2);
      if (!Sized(info)) return FALSE;
      info->ViewerID = m_Id;
      info->TabSize = m_TabSize;
      info->CurMode.CodePage = m_CodePage;
      info->CurMode.Flags = (m_Wrap ? far3::VMF_WRAP : 0) | (m_WordWrap ? far3::VMF_WORDWRAP : 0);
      info->CurMode.ViewMode = static_cast<far3::VIEWER_MODE_TYPE>(m_ViewMode);
      info->FileSize = m_FileSize;
      info->FilePos = m_FilePos;
      info->LeftPos = m_LeftPos;
      info->Options = 0;
      info->WindowSizeX = kWindowWidth;
      info->WindowSizeY = kWindowHeight;
      return TRUE;
    }
    case far3::VCTL_GETFILENAME: {
      wchar_t* buffer = static_cast<wchar_t*>(Param2);
      // Copies only when the name and its terminator fit, but returns the needed size either way.
      // For "a.txt" that is 6, so a caller can ask with a null buffer first.
      if (buffer && Param1 > (intptr_t)m_FileName.size())
        memcpy(buffer, m_FileName.c_str(), (m_FileName.size() + 1) * sizeof(wchar_t));
      return (intptr_t)m_FileName.size() + 1;
    }
    case far3::VCTL_QUIT:
      // Sent while the viewer still counts as open, so a plugin can query it from its close
      // handler; setting m_Closed first would make those calls answer 0.
      SendEvent(far3::VE_CLOSE, nullptr);
      m_Closed = true;
      return TRUE;
    case far3::VCTL_REDRAW:
      ++m_Redraws;
      return TRUE;
    case far3::VCTL_SETKEYBAR:
      return m_KeyBar.Set(Param2);
    case far3::VCTL_SETPOSITION: {
      far3::ViewerSetPosition* pos = static_cast<far3::ViewerSetPosition*>(Param2);
      if (!Sized(pos)) return FALSE;
      long long start = pos->StartPos;
      // Percent is applied before relative. With size 2000, position 500 and StartPos 10, both
      // flags give 200 + 500 = 700; the result is then held within 0 and the file size.
      if (pos->Flags & far3::VSP_PERCENT) start = m_FileSize * start / 100;
      if (pos->Flags & far3::VSP_RELATIVE) start += m_FilePos;
      if (start < 0) start = 0;
      if (start > m_FileSize) start = m_FileSize;
      m_FilePos = start;
      // A negative LeftPos keeps the current column.
      if (pos->LeftPos >= 0) m_LeftPos = pos->LeftPos;
      // The caller gets back the position actually taken, after clamping, unless it asked not to.
      if (!(pos->Flags & far3::VSP_NORETNEWPOS)) {
        pos->StartPos = m_FilePos;
        pos->LeftPos = m_LeftPos;
      }
      return TRUE;
    }
    case far3::VCTL_SELECT: {
      const far3::ViewerSelect* select = static_cast<const far3::ViewerSelect*>(Param2);
      if (!select) {
        // A null record clears the selection; -1 marks that there is none, and Render tests for
        // it.
        m_SelStart = -1;
        m_SelLength = 0;
        return TRUE;
      }
      if (!Sized(select)) return FALSE;
      if (select->BlockStartPos < 0 || select->BlockStartPos > m_FileSize) return FALSE;
      m_SelStart = select->BlockStartPos;
      m_SelLength = select->BlockLen;
      return TRUE;
    }
    case far3::VCTL_SETMODE: {
      const far3::ViewerSetMode* mode = static_cast<const far3::ViewerSetMode*>(Param2);
      if (!Sized(mode)) return FALSE;
      switch (mode->Type) {
        case far3::VSMT_VIEWMODE:
          // Rejected before storing, so a bad value leaves the current mode as it was.
          if (mode->iParam < far3::VMT_TEXT || mode->iParam > far3::VMT_DUMP) return FALSE;
          m_ViewMode = mode->iParam;
          return TRUE;
        case far3::VSMT_WRAP:
          m_Wrap = mode->iParam != 0;
          return TRUE;
        case far3::VSMT_WORDWRAP:
          m_WordWrap = mode->iParam != 0;
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return 0;
  }
}

std::wstring SimViewer::Render() const {
  static const wchar_t* const kModes[] = {L"text", L"hex", L"dump"};
  wchar_t line[600];
  // SetModes stores its mode unchecked, so the index is tested here and an unknown mode prints as
  // text.
  swprintf(line, 600, L"Viewer %d: %ls  %lld bytes  at %lld  %ls%ls%ls\n", (int)m_Id, m_FileName.c_str(),
           m_FileSize, m_FilePos, kModes[m_ViewMode >= 0 && m_ViewMode <= 2 ? m_ViewMode : 0],
           m_Wrap ? L"  wrap" : L"", m_WordWrap ? L"  word-wrap" : L"");
  std::wstring out = line;
  if (m_SelStart >= 0) {
    swprintf(line, 600, L"  selection: %lld, %lld bytes\n", m_SelStart, m_SelLength);
    out += line;
  }
  return out;
}

}  // namespace simhost
