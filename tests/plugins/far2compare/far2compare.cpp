// Sample Far 2 plugin in the manner of the classic compare-folders tools:
// run from the plugins menu it reads the items of both file panels,
// compares the files the panel filter lets through by name, size and
// last-write time, selects the differences in each panel and redraws
// both, then tells the user how many it found.
#include <windows.h>

#include <string>
#include <vector>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
const wchar_t* g_MenuStrings[] = {L"Compare panels"};
int g_Differences = -1;

struct Entry {
  std::wstring name;
  unsigned long long size;
  FILETIME written;
  bool compared;  // a file the filter lets through
};

std::vector<Entry> ReadPanel(HANDLE panel) {
  std::vector<Entry> entries;
  far2::PanelInfo info;
  if (!g_Psi.Control(panel, far2::FCTL_GETPANELINFO, 0, reinterpret_cast<LONG_PTR>(&info))) return entries;
  HANDLE filter = INVALID_HANDLE_VALUE;
  bool filtered = g_Psi.FileFilterControl(panel, far2::FFCTL_CREATEFILEFILTER, far2::FFT_PANEL,
                                          reinterpret_cast<LONG_PTR>(&filter)) != 0;
  if (filtered) g_Psi.FileFilterControl(filter, far2::FFCTL_STARTINGTOFILTER, 0, 0);
  for (int i = 0; i < info.ItemsNumber; ++i) {
    int size = g_Psi.Control(panel, far2::FCTL_GETPANELITEM, i, 0);
    Entry entry = {L"", 0, {0, 0}, false};
    if (size > 0) {
      std::vector<char> buffer(size);
      far2::PluginPanelItem* item = reinterpret_cast<far2::PluginPanelItem*>(buffer.data());
      if (g_Psi.Control(panel, far2::FCTL_GETPANELITEM, i, reinterpret_cast<LONG_PTR>(item))) {
        const far2::FAR_FIND_DATA& data = item->FindData;
        entry.name = data.lpwszFileName ? data.lpwszFileName : L"";
        entry.size = data.nFileSize;
        entry.written = data.ftLastWriteTime;
        entry.compared = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                         (!filtered || g_Psi.FileFilterControl(filter, far2::FFCTL_ISFILEINFILTER, 0,
                                                               reinterpret_cast<LONG_PTR>(&data)));
      }
    }
    entries.push_back(entry);
  }
  if (filtered) g_Psi.FileFilterControl(filter, far2::FFCTL_FREEFILEFILTER, 0, 0);
  return entries;
}

// Marks the files of `mine` that have no equal file in `theirs`.
int SelectDifferences(HANDLE panel, const std::vector<Entry>& mine, const std::vector<Entry>& theirs) {
  int count = 0;
  g_Psi.Control(panel, far2::FCTL_BEGINSELECTION, 0, 0);
  for (size_t i = 0; i < mine.size(); ++i) {
    if (!mine[i].compared) continue;
    bool same = false;
    for (const Entry& other : theirs)
      if (other.compared && !g_Fsf.LStricmp(other.name.c_str(), mine[i].name.c_str()))
        same = other.size == mine[i].size && CompareFileTime(&other.written, &mine[i].written) == 0;
    g_Psi.Control(panel, far2::FCTL_SETSELECTION, static_cast<int>(i), same ? FALSE : TRUE);
    count += same ? 0 : 1;
  }
  g_Psi.Control(panel, far2::FCTL_ENDSELECTION, 0, 0);
  g_Psi.Control(panel, far2::FCTL_REDRAWPANEL, 0, 0);
  return count;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  std::vector<Entry> active = ReadPanel(far2::PANEL_ACTIVE);
  std::vector<Entry> passive = ReadPanel(far2::PANEL_PASSIVE);
  g_Differences = SelectDifferences(far2::PANEL_ACTIVE, active, passive) +
                  SelectDifferences(far2::PANEL_PASSIVE, passive, active);
  std::wstring text = std::to_wstring(g_Differences) + L" files differ";
  const wchar_t* lines[] = {L"Compare panels", text.c_str()};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_MB_OK, nullptr, lines, 2, 0);
  return INVALID_HANDLE_VALUE;
}

int WINAPI CompareDifferences() { return g_Differences; }
// The psi table it received, so a test can make the calls a careless
// plugin makes.
const far2::PluginStartupInfo* WINAPI CompareStartupInfo() { return g_Started ? &g_Psi : nullptr; }

}  // extern "C"
