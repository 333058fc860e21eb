// The simulated host's plugin panel: what Far 3 does with a panel a plugin
// opened, in the order Far 3 does it. It asks for the panel description
// (GetOpenPanelInfoW) and the items (GetFindDataW, copied, then
// FreeFindDataW), forwards keys (ProcessPanelInputW) and does what Far 3
// does with the keys the plugin leaves alone: Enter changes folder
// (SetDirectoryW) or enters a file through the analysis step (AnalyseW, then
// OpenW with OPEN_ANALYSE or CloseAnalyseW), F5/F6 copy or move out
// (GetFilesW), F7 makes a folder (MakeDirectoryW), F8 deletes (DeleteFilesW),
// Shift+F3 runs the host file's commands (ProcessHostFileW),
// Ctrl+0..9 switch the view mode; copying a file in is PutFilesW. Leaving a
// plugin's root closes its panel (ClosePanelW) and shows the one below.
//
// A session is scriptable: a test names the keys ("Enter", "F5", "Alt+F6",
// "Down") and a few typed actions ("goto:NAME", "select:NAME",
// "click:NAME", "mkdir:NAME", "put:FILE", "cmd:TEXT"), then reads back the panel, its
// text picture and the export calls the host made.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "api/far3.h"
#include "sim_host.h"

namespace simhost {

// One item as the host copied it from the plugin's list.
struct PanelItemView {
  std::wstring name, alternateName, description, owner;
  std::vector<std::wstring> columns;
  unsigned long long size = 0, allocationSize = 0;
  uintptr_t attributes = 0, links = 0, crc32 = 0;
  unsigned long long flags = 0;
  FILETIME lastWrite = {}, change = {};
  bool selected = false;
  bool dots = false;  // the ".." the host adds
  // The plugin's user data as Far 3 keeps it: handed back in the items of
  // later calls, released through FreeData when the host drops the item.
  far3::UserDataItem userData = {};

  bool IsFolder() const { return dots || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

struct PanelModeView {
  std::wstring columnTypes, columnWidths, statusColumnTypes, statusColumnWidths;
  std::vector<std::wstring> columnTitles;  // empty: the host's default titles
  unsigned long long flags = 0;
};

struct KeyBarLabelView {
  WORD key = 0;
  DWORD controlState = 0;
  std::wstring text;
};

struct InfoLineView {
  std::wstring text, data;
  bool separator = false;
};

// A copy of what GetOpenPanelInfoW wrote.
struct PanelDescription {
  unsigned long long flags = 0;
  std::wstring hostFile, curDir, format, title, shortcutData;
  std::vector<InfoLineView> infoLines;
  std::vector<std::wstring> descrFiles;
  std::vector<PanelModeView> modes;
  intptr_t startPanelMode = 0;
  int startSortMode = 0;
  intptr_t startSortOrder = 0;
  bool hasKeyBar = false;
  std::vector<KeyBarLabelView> keyBar;
  unsigned long long freeSize = 0;
};

// One export call the panel host made, for reports and tests.
struct PanelCall {
  std::wstring text;  // "SetDirectoryW(Dir=docs) -> 1"
};

class PanelSession;

class PluginPanel {
 public:
  PluginPanel(PanelSession* session, HostedPlugin* plugin, HANDLE handle);
  ~PluginPanel();
  PluginPanel(const PluginPanel&) = delete;
  PluginPanel& operator=(const PluginPanel&) = delete;

  HostedPlugin* Plugin() const { return m_Plugin; }
  HANDLE Handle() const { return m_Handle; }

  // GetOpenPanelInfoW, GetFindDataW, copy, FreeFindDataW. False when the
  // listing failed (the items are then empty).
  bool Refresh();
  const PanelDescription& Description() const { return m_Description; }
  const std::vector<PanelItemView>& Items() const { return m_Items; }
  const PanelItemView* Current() const;
  size_t CursorIndex() const { return m_Cursor; }
  bool MoveTo(const std::wstring& name);
  void MoveBy(int delta);
  bool Select(const std::wstring& name, bool on = true);
  // The view mode shown: Ctrl+0..9; starts at the plugin's StartPanelMode.
  int ViewMode() const { return m_ViewMode; }
  // Far 3's result of GetFindDataW and the item count it returned.
  intptr_t LastListResult() const { return m_LastListResult; }

  intptr_t Input(const INPUT_RECORD& record);
  intptr_t Event(intptr_t event, void* param);
  intptr_t SetDirectory(const std::wstring& dir);
  // The selected items, or the current one when none is selected.
  intptr_t GetFiles(bool move, const std::wstring& destination, std::wstring* destinationAfter,
                    unsigned long long opMode = 0);
  intptr_t PutFiles(const std::vector<std::wstring>& paths, bool move);
  intptr_t MakeDirectory(const std::wstring& name, std::wstring* created);
  intptr_t DeleteFiles();
  intptr_t ProcessHostFile();
  void SetViewMode(int mode);
  // FE_CLOSE first: a plugin that answers TRUE keeps its panel open.
  bool Close();
  bool Closed() const { return m_Closed; }

  // What a Far 3 user would see: title, the columns of the chosen mode,
  // the items, then (unless `itemsOnly`) the info lines and the key bar labels.
  std::wstring Render(size_t width = 72, bool itemsOnly = false) const;

 private:
  struct HostItems;  // Far 3 items the host builds for a call, with their strings
  void BuildItems(HostItems* out, bool selectionOrCurrent) const;
  void Log(const std::wstring& text);
  // Drops the items, releasing each one's user data as Far 3 does.
  void ReleaseItems();
  const PanelModeView* ShownMode() const;

  PanelSession* m_Session;
  HostedPlugin* m_Plugin;
  HANDLE m_Handle;
  PanelDescription m_Description;
  std::vector<PanelItemView> m_Items;
  size_t m_Cursor = 0;
  int m_ViewMode = -1;
  intptr_t m_LastListResult = 0;
  bool m_Closed = false;
};

class PanelSession {
 public:
  // `otherFolder` is the real folder of the passive panel: where F5/F6
  // copy to and where "put:" takes files from. Entered files that the
  // plugin does not show under their real names are copied to `tempFolder`
  // first, as Far 3 does.
  PanelSession(SimHost& host, const std::wstring& otherFolder, const std::wstring& tempFolder);
  ~PanelSession();

  SimHost& Host() { return m_Host; }
  const std::wstring& OtherFolder() const { return m_OtherFolder; }
  const std::wstring& TempFolder() const { return m_TempFolder; }

  // Plugins asked by the analysis step, in this order.
  void AddPlugin(HostedPlugin* plugin) { m_Plugins.push_back(plugin); }

  // OpenW from the plugins menu; the panel goes on top and is drawn.
  PluginPanel* OpenFromPluginsMenu(HostedPlugin* plugin, const GUID* item);
  // Far 3's "panel" button of the find-file dialog: OpenW(OPEN_FINDLIST),
  // then SetFindListW with the found files; the panel goes on top and is drawn.
  PluginPanel* OpenFindList(HostedPlugin* plugin, const std::vector<std::wstring>& found);
  // Entering a real file: AnalyseW over every plugin, OpenW(OPEN_ANALYSE)
  // for the first that accepts, CloseAnalyseW for the others. Null when no
  // panel opened.
  PluginPanel* AnalyseAndOpen(const std::wstring& path);

  PluginPanel* Top() const { return m_Panels.empty() ? nullptr : m_Panels.back().get(); }
  size_t Depth() const { return m_Panels.size(); }

  // One key or action; returns a short description of what the host did.
  std::wstring Press(const std::wstring& key);

  std::wstring Render(size_t width = 72, bool itemsOnly = false) const;

  const std::vector<PanelCall>& Calls() const { return m_Calls; }
  std::vector<std::wstring> CallTexts() const;
  void ClearCalls() { m_Calls.clear(); }
  void LogCall(const std::wstring& text) { m_Calls.push_back({text}); }

 private:
  std::wstring EnterCurrent();
  std::wstring CloseTop();

  SimHost& m_Host;
  std::wstring m_OtherFolder, m_TempFolder;
  std::vector<HostedPlugin*> m_Plugins;
  std::vector<std::unique_ptr<PluginPanel>> m_Panels;
  std::vector<PanelCall> m_Calls;
};

// Key names as the script writes them ("Enter", "F5", "Ctrl+F3", "Alt+Shift+F9",
// "RCtrl+F5", "Down", "A") into a key-down input record; false when unknown.
bool PanelKeyRecord(const std::wstring& name, INPUT_RECORD* record);

// Whether PanelSession::Press knows the step: a key name as above, or a typed
// action (goto:, click:, select:, mkdir:, put:, cmd:).
bool IsPanelStep(const std::wstring& step);

}  // namespace simhost
