/*
 * Builds and frees arrays of panel items, taken either from a real folder tree or from a stored
 * script, and runs a recursive search that reports to a callback. Both list builders gather their
 * entries first and pass them to HandOut, which allocates the array with its strings and registers
 * the address; HostFreeList looks that address up again before it deletes anything. The search
 * reports items one at a time and never touches the registry. One lock guards the registry, the
 * script and both error counters, and a thread must not take it twice.
 */
#include "host_dir_lists.h"

#include <cstring>
#include <cwchar>
#include <map>

#include "host_services.h"

namespace simhost {

namespace {

SRWLOCK g_Lock = SRWLOCK_INIT;
struct Locked {
  Locked() { AcquireSRWLockExclusive(&g_Lock); }
  ~Locked() { ReleaseSRWLockExclusive(&g_Lock); }
};
std::map<far3::PluginPanelItem*, size_t> g_Lists;  // handed out -> count
std::vector<ScriptedPluginItem> g_Script;
size_t g_Stray = 0, g_Miscounted = 0;

wchar_t* Dup(const std::wstring& s) {
  wchar_t* copy = new wchar_t[s.size() + 1];
  wmemcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

// Depth first, each folder ahead of its contents. Below the root C:\t, the file a.txt in folder
// sub is stored as sub\a.txt.
void Walk(const std::wstring& root, const std::wstring& relative, std::vector<PanelEntry>& out) {
  std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  for (PanelEntry& e : ReadFolder(folder)) {
    std::wstring name = relative.empty() ? e.name : relative + L"\\" + e.name;
    bool isFolder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.name = name;
    out.push_back(e);
    if (isFolder) Walk(root, name, out);
  }
}

far3::PluginPanelItem* HandOut(const std::vector<ScriptedPluginItem>& items) {
  // An empty list still gets one zeroed element, so there is an address to register and free.
  far3::PluginPanelItem* array = new far3::PluginPanelItem[items.size() ? items.size() : 1];
  memset(array, 0, sizeof(far3::PluginPanelItem) * (items.size() ? items.size() : 1));
  for (size_t i = 0; i < items.size(); ++i) {
    const PanelEntry& e = items[i].entry;
    far3::PluginPanelItem& item = array[i];
    EntryToHostItem(e, &item);
    item.FileName = Dup(e.name);
    item.AlternateFileName = Dup(e.alternateName);
    item.Description = items[i].description ? Dup(items[i].description) : nullptr;
    // Rounds up to whole units of 4096 bytes: 0 stays 0, 1 gives 4096, 5000 gives 8192.
    item.AllocationSize = (e.size + 4095) / 4096 * 4096;
    item.Flags = items[i].flags;
    // Passed through as it is; HostFreeList does not delete it.
    item.UserData.Data = items[i].userData;
  }
  Locked lock;
  g_Lists[array] = items.size();
  return array;
}

bool MatchesAny(const std::wstring& masks, const std::wstring& name) {
  // For "*.c;;*.h" the parts are *.c, an empty one that is skipped, and *.h.
  for (size_t start = 0; start <= masks.size();) {
    size_t end = masks.find_first_of(L",;", start);
    if (end == std::wstring::npos) end = masks.size();
    std::wstring mask = masks.substr(start, end - start);
    if (!mask.empty() && MaskMatches(mask.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// False when the callback asked to stop.
bool Search(const std::wstring& folder, const std::wstring& masks, far3::FRSUSERFUNC func,
            far3::FRSMODE flags, void* param) {
  for (const PanelEntry& e : ReadFolder(folder)) {
    std::wstring full = folder + L"\\" + e.name;
    bool isFolder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    far3::PluginPanelItem item;
    EntryToHostItem(e, &item);
    // Both names are borrowed from e, so the callback may use them only while it runs.
    item.FileName = const_cast<wchar_t*>(e.name.c_str());
    item.AlternateFileName = const_cast<wchar_t*>(e.alternateName.c_str());
    bool matches = MatchesAny(masks, e.name);
    if (matches && !func(&item, full.c_str(), param)) return false;
    // A folder is entered even when its own name matches no mask.
    if (isFolder && (flags & far3::FRS_RECUR)) {
      if (!Search(full, masks, func, flags, param)) return false;
      if (matches && (flags & far3::FRS_RETUPDIR) && !func(&item, full.c_str(), param)) return false;
    }
  }
  return true;
}

}  // namespace

void HostRecursiveSearch(const wchar_t* InitDir, const wchar_t* Mask, far3::FRSUSERFUNC Func,
                         far3::FRSMODE Flags, void* Param) {
  if (!InitDir || !Func) return;
  // Search adds the separator itself, so trailing ones go; a null or empty mask becomes "*".
  std::wstring root = InitDir;
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  Search(root, Mask && *Mask ? Mask : L"*", Func, Flags, Param);
}

intptr_t HostDirList(const wchar_t* Dir, far3::PluginPanelItem** pPanelItem, size_t* pItemsNumber) {
  if (!Dir || !pPanelItem || !pItemsNumber) return 0;
  DWORD attributes = GetFileAttributesW(Dir);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *pItemsNumber = 0;
    return 0;
  }
  std::wstring root = Dir;
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  std::vector<PanelEntry> entries;
  Walk(root, L"", entries);
  std::vector<ScriptedPluginItem> items(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) items[i].entry = entries[i];
  *pPanelItem = HandOut(items);
  *pItemsNumber = items.size();
  return 1;
}

intptr_t HostPluginDirList(const wchar_t* Dir, far3::PluginPanelItem** pPanelItem,
                           size_t* pItemsNumber) {
  if (!pPanelItem || !pItemsNumber) return 0;
  std::vector<ScriptedPluginItem> script;
  {
    // Copied out under the lock and released, because HandOut takes the same lock later.
    Locked lock;
    script = g_Script;
  }
  if (script.empty()) {
    *pItemsNumber = 0;
    return 0;
  }
  *pPanelItem = HandOut(script);
  *pItemsNumber = script.size();
  return 1;
}

void HostFreeList(far3::PluginPanelItem* PanelItem, size_t nItemsNumber) {
  size_t count;
  {
    Locked lock;
    auto it = g_Lists.find(PanelItem);
    if (it == g_Lists.end()) {
      ++g_Stray;
      return;
    }
    // The registered count drives the deletes, so a wrong nItemsNumber is only counted. Erasing
    // the entry makes an immediate second free a stray one.
    count = it->second;
    if (count != nItemsNumber) ++g_Miscounted;
    g_Lists.erase(it);
  }
  for (size_t i = 0; i < count; ++i) {
    delete[] PanelItem[i].FileName;
    delete[] PanelItem[i].AlternateFileName;
    delete[] PanelItem[i].Description;
  }
  delete[] PanelItem;
}

void ScriptPluginDirList(const std::vector<ScriptedPluginItem>& items) {
  Locked lock;
  g_Script = items;
}

size_t LiveHostLists() {
  Locked lock;
  return g_Lists.size();
}

size_t StrayListFrees() {
  Locked lock;
  return g_Stray;
}

size_t MiscountedListFrees() {
  Locked lock;
  return g_Miscounted;
}

// Lists still handed out stay registered, so they can be freed afterwards.
void ResetHostLists() {
  Locked lock;
  g_Script.clear();
  g_Stray = g_Miscounted = 0;
}

}  // namespace simhost
