// The simulated host's two file panels and its command line. Each panel
// shows a real folder on disk (".." first, then folders, then files, by
// name), with a current item, a selection, sort mode and order, view mode,
// folder changes and counted redraws; PanelControl answers from them the
// way Far 3 does. While a FilePanels object lives it is the host's panels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"

namespace simhost {

struct PanelEntry {
  std::wstring name;
  std::wstring alternateName;
  DWORD attributes = 0;
  unsigned long long size = 0;
  FILETIME creation = {}, lastAccess = {}, lastWrite = {};
  bool selected = false;
};

struct FilePanel {
  std::wstring folder;
  std::vector<PanelEntry> items;
  size_t current = 0;
  size_t top = 0;
  intptr_t viewMode = 2;
  far3::OPENPANELINFO_SORTMODES sortMode = far3::SM_NAME;
  bool reverseOrder = false;
  bool numericSort = false;
  bool directoriesFirst = true;
  bool caseSensitiveSort = false;
  // Flags the panel reports besides the ones it derives (a test may put
  // checksum or undefined bits here).
  unsigned long long extraFlags = 0;
  std::wstring format = L"N,S,D";
  std::wstring hostFile;
  int redraws = 0;
  int updates = 0;
  int selectionBlocks = 0;  // BEGINSELECTION without ENDSELECTION yet

  // Reads the folder again; the selection of names still there survives
  // when `keepSelection` is set.
  void Reload(bool keepSelection);
  size_t SelectedCount() const;
  // The entries FCTL_GETSELECTEDPANELITEM walks: the selected ones, or the
  // current one when nothing is selected (none when that is "..").
  std::vector<size_t> SelectionOrCurrent() const;
};

class FilePanels {
 public:
  FilePanels(const std::wstring& leftFolder, const std::wstring& rightFolder);
  ~FilePanels();
  FilePanels(const FilePanels&) = delete;
  FilePanels& operator=(const FilePanels&) = delete;

  static FilePanels* Current();

  FilePanel& Left() { return m_Panels[0]; }
  FilePanel& Right() { return m_Panels[1]; }
  FilePanel& Active() { return m_Panels[m_Active]; }
  FilePanel& Passive() { return m_Panels[1 - m_Active]; }
  void SetActive(int index) { m_Active = index ? 1 : 0; }
  int ActiveIndex() const { return m_Active; }

  std::wstring& CommandLine() { return m_CmdLine; }
  intptr_t& CommandLinePos() { return m_CmdPos; }
  void SelectCommandLine(intptr_t start, intptr_t end) {
    m_SelStart = start;
    m_SelEnd = end;
  }

  // The host's PanelControl: -1 is the active panel, -2 the passive one,
  // any other handle the active one (a plugin's own panel).
  intptr_t Control(HANDLE hPanel, far3::FILE_CONTROL_COMMANDS Command, intptr_t Param1,
                   void* Param2);

  // "left  C:\x (active)" then one line per item: '>' current, '*' selected.
  std::wstring Describe() const;
  static std::wstring DescribePanel(const FilePanel& panel, const wchar_t* title, bool active);

 private:
  FilePanel& PanelOf(HANDLE hPanel);
  FilePanel m_Panels[2];
  int m_Active = 0;
  std::wstring m_CmdLine;
  intptr_t m_CmdPos = 0;
  intptr_t m_SelStart = -1, m_SelEnd = -1;
  FilePanels* m_Previous = nullptr;
};

// The Far 3 item of an entry without its strings (names, description):
// times, sizes, attributes, one link, the selected flag; the rest zero.
void EntryToHostItem(const PanelEntry& entry, far3::PluginPanelItem* item);

// A Far 3 item with its strings packed after it, as FCTL_GETPANELITEM and
// the directory lists hand items out: the bytes needed, and the item
// written into `buffer` when it is at least that large.
size_t PackPanelItem(const PanelEntry& entry, far3::PluginPanelItem* buffer, size_t size);

// "FCTL_GETPANELITEM" for a Far 3 panel command; the number otherwise.
std::wstring PanelCommandName(long long command);
// "active panel", "passive panel" or the handle's number.
std::wstring PanelHandleName(long long handle);

// Reads one folder level from disk (no "." and "..").
std::vector<PanelEntry> ReadFolder(const std::wstring& folder);

}  // namespace simhost
