/*
 * Simulates two file panels and the command line below them, and answers the panel commands sent
 * to them. Control picks a panel by its handle and reads or changes its fields; Reload fills a
 * panel from disk, sorts it and finds the old cursor entry again by name. Items go out through
 * PackPanelItem and texts through TextOut, which both answer the size needed, so a caller can ask
 * first and fetch later. The panels created last are the ones Current returns, and the earlier
 * ones come back when those are destroyed.
 */
#include "file_panels.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "call_story.h"

namespace simhost {

namespace {

FilePanels* g_CurrentPanels = nullptr;

bool IsFolder(const PanelEntry& e) { return (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

int CompareNames(const std::wstring& a, const std::wstring& b, bool caseSensitive) {
  return caseSensitive ? wcscmp(a.c_str(), b.c_str()) : _wcsicmp(a.c_str(), b.c_str());
}

// A leading ".." stays out of the sort. Folders-first is decided before the order is looked at, so
// reversing turns round the entries within each group but leaves folders on top. SM_SIZE compares
// sizes and falls back to names on a tie; every other mode sorts by name.
void SortPanel(FilePanel& panel) {
  auto begin = panel.items.begin();
  if (begin != panel.items.end() && begin->name == L"..") ++begin;
  std::stable_sort(begin, panel.items.end(), [&](const PanelEntry& a, const PanelEntry& b) {
    if (panel.directoriesFirst && IsFolder(a) != IsFolder(b)) return IsFolder(a);
    int order = 0;
    if (panel.sortMode == far3::SM_SIZE)
      order = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    if (!order) order = CompareNames(a.name, b.name, panel.caseSensitiveSort);
    // Equal entries must answer false in both directions, as std::stable_sort requires; they then
    // keep their earlier order.
    return panel.reverseOrder ? order > 0 : order < 0;
  });
}

// Copies a text into a caller's buffer of `size` characters; the result is
// the characters needed with the terminator, as the host's text commands
// answer. Like Far 3, the size is read unsigned: a negative one is no limit.
intptr_t TextOut(const std::wstring& text, intptr_t size, void* buffer) {
  wchar_t* dest = static_cast<wchar_t*>(buffer);
  if (dest && size != 0) {
    // One character is kept for the terminator: with size 4, "abcdef" is cut to "abc" and the
    // answer is still 7.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    wmemcpy(dest, text.data(), n);
    dest[n] = 0;
  }
  return static_cast<intptr_t>(text.size() + 1);
}

// Bytes, not characters, with the terminator: "abc" is 4 characters, 8 bytes with the two-byte
// wchar_t of Windows.
size_t Chars(const std::wstring& s) { return (s.size() + 1) * sizeof(wchar_t); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// Indexed by command number, so the order must follow the values of FILE_CONTROL_COMMANDS; a name
// added in the middle would shift those after it.
const wchar_t* const kPanelCommandNames[] = {
    L"FCTL_CLOSEPANEL",          L"FCTL_GETPANELINFO",        L"FCTL_UPDATEPANEL",
    L"FCTL_REDRAWPANEL",         L"FCTL_GETCMDLINE",          L"FCTL_SETCMDLINE",
    L"FCTL_SETSELECTION",        L"FCTL_SETVIEWMODE",         L"FCTL_INSERTCMDLINE",
    L"FCTL_SETUSERSCREEN",       L"FCTL_SETPANELDIRECTORY",   L"FCTL_SETCMDLINEPOS",
    L"FCTL_GETCMDLINEPOS",       L"FCTL_SETSORTMODE",         L"FCTL_SETSORTORDER",
    L"FCTL_SETCMDLINESELECTION", L"FCTL_GETCMDLINESELECTION", L"FCTL_CHECKPANELSEXIST",
    L"FCTL_SETNUMERICSORT",      L"FCTL_GETUSERSCREEN",       L"FCTL_ISACTIVEPANEL",
    L"FCTL_GETPANELITEM",        L"FCTL_GETSELECTEDPANELITEM", L"FCTL_GETCURRENTPANELITEM",
    L"FCTL_GETPANELDIRECTORY",   L"FCTL_GETCOLUMNTYPES",      L"FCTL_GETCOLUMNWIDTHS",
    L"FCTL_BEGINSELECTION",      L"FCTL_ENDSELECTION",        L"FCTL_CLEARSELECTION",
    L"FCTL_SETDIRECTORIESFIRST", L"FCTL_GETPANELFORMAT",      L"FCTL_GETPANELHOSTFILE",
    L"FCTL_SETCASESENSITIVESORT",
};

// Gives a line such as PanelControl(active panel, FCTL_GETPANELINFO, 0) -> 1, looking the
// arguments up by name in the recorded call.
std::wstring PanelControlStory(const HostCall& call) {
  std::wstring text = L"PanelControl(" + PanelHandleName(call.Int("hPanel")) + L", " +
                      PanelCommandName(call.Int("Command")) + L", " + std::to_wstring(call.Int("Param1")) + L")";
  return text + L" -> " + std::to_wstring(call.result);
}

// Nothing here reads the flag; its initialiser is what registers the story, during static
// initialisation.
const bool g_StoryRegistered = RegisterCallStory("PanelControl", &PanelControlStory);

}  // namespace

std::wstring PanelCommandName(long long command) {
  const long long count = sizeof(kPanelCommandNames) / sizeof(kPanelCommandNames[0]);
  return command >= 0 && command < count ? kPanelCommandNames[command] : std::to_wstring(command);
}

std::wstring PanelHandleName(long long handle) {
  // The casts cut the value to pointer width, so in a 32-bit build a handle recorded as 4294967295
  // is recognised as -1 too.
  if (static_cast<UINT_PTR>(handle) == static_cast<UINT_PTR>(-1)) return L"active panel";
  if (static_cast<UINT_PTR>(handle) == static_cast<UINT_PTR>(-2)) return L"passive panel";
  return L"panel " + std::to_wstring(handle);
}

// A folder that cannot be listed gives the same empty result as one with nothing in it. The two
// dot entries are skipped because Reload adds its own "..".
std::vector<PanelEntry> ReadFolder(const std::wstring& folder) {
  std::vector<PanelEntry> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
    PanelEntry e;
    e.name = data.cFileName;
    e.alternateName = data.cAlternateFileName;
    e.attributes = data.dwFileAttributes;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined:
    // high 1 and low 5 give 4294967301.
    e.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    e.creation = data.ftCreationTime;
    e.lastAccess = data.ftLastAccessTime;
    e.lastWrite = data.ftLastWriteTime;
    entries.push_back(e);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

// Leaves both name pointers null; PackPanelItem sets them once it has placed the strings. The last
// write time and the file size also serve as change time and allocation size.
void EntryToHostItem(const PanelEntry& entry, far3::PluginPanelItem* item) {
  memset(item, 0, sizeof(*item));
  item->CreationTime = entry.creation;
  item->LastAccessTime = entry.lastAccess;
  item->LastWriteTime = entry.lastWrite;
  item->ChangeTime = entry.lastWrite;
  item->FileSize = entry.size;
  item->AllocationSize = entry.size;
  item->FileAttributes = entry.attributes;
  item->NumberOfLinks = 1;
  item->Flags = entry.selected ? far3::PPIF_SELECTED : 0;
}

// Lays out one block: the structure, the name, then the alternate name, with both pointers leading
// into the caller's buffer and valid only as long as it is. A missing or short buffer is left
// untouched and just the size is answered. For "a.txt" without an alternate name that is the
// structure plus 12 and 2 bytes.
size_t PackPanelItem(const PanelEntry& entry, far3::PluginPanelItem* buffer, size_t size) {
  size_t needed = sizeof(far3::PluginPanelItem) + Chars(entry.name) + Chars(entry.alternateName);
  if (!buffer || size < needed) return needed;
  EntryToHostItem(entry, buffer);
  wchar_t* strings = reinterpret_cast<wchar_t*>(buffer + 1);
  wmemcpy(strings, entry.name.c_str(), entry.name.size() + 1);
  buffer->FileName = strings;
  strings += entry.name.size() + 1;
  wmemcpy(strings, entry.alternateName.c_str(), entry.alternateName.size() + 1);
  buffer->AlternateFileName = strings;
  return needed;
}

// Selection and cursor are remembered by name, taken before the list is cleared, because positions
// change when entries come, go or sort differently. If the cursor's entry is gone, the cursor
// falls back to 0, the ".." entry.
void FilePanel::Reload(bool keepSelection) {
  std::vector<std::wstring> selected;
  for (const PanelEntry& e : items)
    if (e.selected) selected.push_back(e.name);
  std::wstring currentName = current < items.size() ? items[current].name : L"";
  items.clear();
  PanelEntry up;
  up.name = L"..";
  up.attributes = FILE_ATTRIBUTE_DIRECTORY;
  items.push_back(up);
  for (PanelEntry& e : ReadFolder(folder)) {
    if (keepSelection) e.selected = std::find(selected.begin(), selected.end(), e.name) != selected.end();
    items.push_back(e);
  }
  SortPanel(*this);
  current = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == currentName) current = i;
}

size_t FilePanel::SelectedCount() const {
  size_t n = 0;
  for (const PanelEntry& e : items) n += e.selected ? 1 : 0;
  return n;
}

// Answers positions in panel order, which hold until the next sort or reload.
std::vector<size_t> FilePanel::SelectionOrCurrent() const {
  std::vector<size_t> result;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].selected) result.push_back(i);
  // The ".." entry is never an item to work on, even when it is current.
  if (result.empty() && current < items.size() && items[current].name != L"..") result.push_back(current);
  return result;
}

// Objects form a chain through m_Previous, so nested ones must be destroyed in reverse order of
// creation for the earlier panels to become current again.
FilePanels::FilePanels(const std::wstring& leftFolder, const std::wstring& rightFolder) {
  m_Panels[0].folder = leftFolder;
  m_Panels[1].folder = rightFolder;
  m_Panels[0].Reload(false);
  m_Panels[1].Reload(false);
  m_Previous = g_CurrentPanels;
  g_CurrentPanels = this;
}

FilePanels::~FilePanels() {
  if (g_CurrentPanels == this) g_CurrentPanels = m_Previous;
}

FilePanels* FilePanels::Current() { return g_CurrentPanels; }

// Only -2 means the passive panel; every other handle, null included, reaches the active one.
FilePanel& FilePanels::PanelOf(HANDLE hPanel) {
  if (hPanel == reinterpret_cast<HANDLE>(-2)) return Passive();
  return Active();
}

// Apart from FCTL_ISACTIVEPANEL, where 0 means "not active", an answer of 0 is a refusal: an index
// out of range, a missing or too small structure, a folder that cannot be entered or an unknown
// command. These checks come before any change, so a refused command leaves the panel as it was.
intptr_t FilePanels::Control(HANDLE hPanel, far3::FILE_CONTROL_COMMANDS Command, intptr_t Param1,
                             void* Param2) {
  FilePanel& panel = PanelOf(hPanel);
  bool isActive = &panel == &Active();
  switch (Command) {
    case far3::FCTL_CLOSEPANEL:
      return 1;
    case far3::FCTL_GETPANELINFO: {
      far3::PanelInfo* info = static_cast<far3::PanelInfo*>(Param2);
      if (!info || info->StructSize < sizeof(far3::PanelInfo)) return 0;
      // The memset wipes the caller's StructSize as well, so it is saved and put back.
      size_t structSize = info->StructSize;
      memset(info, 0, sizeof(*info));
      info->StructSize = structSize;
      info->PluginHandle = nullptr;
      info->Flags = far3::PFLAGS_VISIBLE | far3::PFLAGS_HIGHLIGHT | panel.extraFlags;
      if (isActive) info->Flags |= far3::PFLAGS_FOCUS;
      if (&panel == &m_Panels[0]) info->Flags |= far3::PFLAGS_PANELLEFT;
      if (panel.reverseOrder) info->Flags |= far3::PFLAGS_REVERSESORTORDER;
      if (panel.numericSort) info->Flags |= far3::PFLAGS_NUMERICSORT;
      if (panel.directoriesFirst) info->Flags |= far3::PFLAGS_DIRECTORIESFIRST;
      if (panel.caseSensitiveSort) info->Flags |= far3::PFLAGS_CASESENSITIVESORT;
      info->ItemsNumber = panel.items.size();
      // With nothing selected the current item counts as one, unless it is "..".
      // FCTL_GETSELECTEDPANELITEM indexes the same list, so a caller can loop from 0 up to this
      // number.
      info->SelectedItemsNumber = panel.SelectionOrCurrent().size();
      LONG left = &panel == &m_Panels[0] ? 0 : 40;
      info->PanelRect = {left, 1, left + 39, 20};
      info->CurrentItem = panel.current;
      info->TopPanelItem = panel.top;
      info->ViewMode = panel.viewMode;
      info->PanelType = far3::PTYPE_FILEPANEL;
      info->SortMode = panel.sortMode;
      return 1;
    }
    case far3::FCTL_UPDATEPANEL:
      ++panel.updates;
      panel.Reload(Param1 != 0);
      return 1;
    case far3::FCTL_REDRAWPANEL: {
      ++panel.redraws;
      const far3::PanelRedrawInfo* redraw = static_cast<const far3::PanelRedrawInfo*>(Param2);
      if (redraw && redraw->StructSize >= sizeof(far3::PanelRedrawInfo)) {
        // Each position is checked on its own: one out of range is ignored and the other still
        // applies.
        if (redraw->CurrentItem < panel.items.size()) panel.current = redraw->CurrentItem;
        if (redraw->TopPanelItem < panel.items.size()) panel.top = redraw->TopPanelItem;
      }
      return 1;
    }
    case far3::FCTL_GETCMDLINE:
      return TextOut(m_CmdLine, Param1, Param2);
    case far3::FCTL_SETCMDLINE:
      m_CmdLine = Param2 ? static_cast<const wchar_t*>(Param2) : L"";
      m_CmdPos = static_cast<intptr_t>(m_CmdLine.size());
      m_SelStart = m_SelEnd = -1;
      return 1;
    case far3::FCTL_INSERTCMDLINE: {
      std::wstring text = Param2 ? static_cast<const wchar_t*>(Param2) : L"";
      // Limits the cursor to the text before inserting. With "abcd" and the cursor at 2, "XY"
      // gives "abXYcd" and the cursor moves to 4.
      size_t at = std::min(static_cast<size_t>(m_CmdPos < 0 ? 0 : m_CmdPos), m_CmdLine.size());
      m_CmdLine.insert(at, text);
      m_CmdPos = static_cast<intptr_t>(at + text.size());
      return 1;
    }
    case far3::FCTL_SETSELECTION:
      if (Param1 < 0 || static_cast<size_t>(Param1) >= panel.items.size()) return 0;
      // Answers success without setting the mark, so a caller selecting a whole range passes over
      // ".." without an error.
      if (panel.items[Param1].name == L"..") return 1;
      panel.items[Param1].selected = Param2 != nullptr;
      return 1;
    case far3::FCTL_SETVIEWMODE:
      panel.viewMode = Param1;
      return 1;
    case far3::FCTL_SETUSERSCREEN:
    case far3::FCTL_GETUSERSCREEN:
    case far3::FCTL_CHECKPANELSEXIST:
      return 1;
    case far3::FCTL_SETPANELDIRECTORY: {
      const far3::FarPanelDirectory* dir = static_cast<const far3::FarPanelDirectory*>(Param2);
      if (!dir || dir->StructSize < sizeof(far3::FarPanelDirectory) || !dir->Name) return 0;
      std::wstring name = dir->Name;
      std::wstring target;
      if (name == L"..") {
        size_t cut = panel.folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos) return 0;
        target = panel.folder.substr(0, cut);
      } else if (name.size() > 1 && (name[1] == L':' || name[0] == L'\\')) {
        target = name;
      } else {
        target = JoinPath(panel.folder, name);
      }
      // Tested before anything is stored, so a failed change keeps the old folder and its list.
      DWORD attributes = GetFileAttributesW(target.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
      panel.folder = target;
      // Reload looks again for the name under the cursor. Position 0 makes that "..", so the new
      // folder opens at its top and not on an entry that happens to share the old one's name.
      panel.current = panel.top = 0;
      panel.Reload(false);
      return 1;
    }
    case far3::FCTL_SETCMDLINEPOS:
      // A position equal to the length is allowed: it is the place after the last character.
      if (Param1 < 0 || static_cast<size_t>(Param1) > m_CmdLine.size()) return 0;
      m_CmdPos = Param1;
      return 1;
    case far3::FCTL_GETCMDLINEPOS:
      if (!Param2) return 0;
      *static_cast<int*>(Param2) = static_cast<int>(m_CmdPos);
      return 1;
    case far3::FCTL_SETSORTMODE:
      panel.sortMode = static_cast<far3::OPENPANELINFO_SORTMODES>(Param1);
      SortPanel(panel);
      return 1;
    case far3::FCTL_SETSORTORDER:
      panel.reverseOrder = Param1 != 0;
      SortPanel(panel);
      return 1;
    case far3::FCTL_SETCMDLINESELECTION: {
      const far3::CmdLineSelect* select = static_cast<const far3::CmdLineSelect*>(Param2);
      if (!select || select->StructSize < sizeof(far3::CmdLineSelect)) return 0;
      m_SelStart = select->SelStart;
      m_SelEnd = select->SelEnd;
      return 1;
    }
    case far3::FCTL_GETCMDLINESELECTION: {
      far3::CmdLineSelect* select = static_cast<far3::CmdLineSelect*>(Param2);
      if (!select || select->StructSize < sizeof(far3::CmdLineSelect)) return 0;
      select->SelStart = m_SelStart;
      select->SelEnd = m_SelEnd;
      return 1;
    }
    case far3::FCTL_SETNUMERICSORT:
      panel.numericSort = Param1 != 0;
      return 1;
    case far3::FCTL_ISACTIVEPANEL:
      return isActive ? 1 : 0;
    case far3::FCTL_GETPANELITEM:
    case far3::FCTL_GETSELECTEDPANELITEM:
    case far3::FCTL_GETCURRENTPANELITEM: {
      size_t index;
      if (Command == far3::FCTL_GETCURRENTPANELITEM) {
        index = panel.current;
      } else if (Command == far3::FCTL_GETSELECTEDPANELITEM) {
        std::vector<size_t> chosen = panel.SelectionOrCurrent();
        if (Param1 < 0 || static_cast<size_t>(Param1) >= chosen.size()) return 0;
        index = chosen[Param1];
      } else {
        if (Param1 < 0) return 0;
        index = static_cast<size_t>(Param1);
      }
      if (index >= panel.items.size()) return 0;
      far3::FarGetPluginPanelItem* request = static_cast<far3::FarGetPluginPanelItem*>(Param2);
      // A null request, or one without an Item buffer, only asks for the size, so the caller can
      // allocate and call again.
      if (!request) return static_cast<intptr_t>(PackPanelItem(panel.items[index], nullptr, 0));
      if (request->StructSize < sizeof(far3::FarGetPluginPanelItem)) return 0;
      return static_cast<intptr_t>(PackPanelItem(panel.items[index], request->Item, request->Item ? request->Size : 0));
    }
    case far3::FCTL_GETPANELDIRECTORY: {
      size_t needed = sizeof(far3::FarPanelDirectory) + Chars(panel.folder);
      far3::FarPanelDirectory* dir = static_cast<far3::FarPanelDirectory*>(Param2);
      // The size question is answered before StructSize is looked at, since a caller asking for it
      // may have no structure yet.
      if (!dir || Param1 < static_cast<intptr_t>(needed)) return static_cast<intptr_t>(needed);
      if (dir->StructSize < sizeof(far3::FarPanelDirectory)) return 0;
      wchar_t* name = reinterpret_cast<wchar_t*>(dir + 1);
      wmemcpy(name, panel.folder.c_str(), panel.folder.size() + 1);
      dir->Name = name;
      // Param and File point at string literals, which outlive the call, while Name points into
      // the caller's own buffer and adds to the size needed.
      dir->Param = L"";
      dir->PluginId = GUID{};
      dir->File = L"";
      return static_cast<intptr_t>(needed);
    }
    case far3::FCTL_GETCOLUMNTYPES:
      return TextOut(L"N,S,D", Param1, Param2);
    case far3::FCTL_GETCOLUMNWIDTHS:
      return TextOut(L"0,10,0", Param1, Param2);
    case far3::FCTL_BEGINSELECTION:
      ++panel.selectionBlocks;
      return 1;
    case far3::FCTL_ENDSELECTION:
      // The count of open selection blocks stops at zero, so an end without a begin does no harm
      // to later pairs.
      if (panel.selectionBlocks > 0) --panel.selectionBlocks;
      return 1;
    case far3::FCTL_CLEARSELECTION:
      if (Param1 < 0 || static_cast<size_t>(Param1) >= panel.items.size()) return 0;
      panel.items[Param1].selected = false;
      return 1;
    case far3::FCTL_SETDIRECTORIESFIRST:
      panel.directoriesFirst = Param1 != 0;
      SortPanel(panel);
      return 1;
    case far3::FCTL_GETPANELFORMAT:
      return TextOut(panel.format, Param1, Param2);
    case far3::FCTL_GETPANELHOSTFILE:
      return TextOut(panel.hostFile, Param1, Param2);
    case far3::FCTL_SETCASESENSITIVESORT:
      panel.caseSensitiveSort = Param1 != 0;
      SortPanel(panel);
      return 1;
  }
  return 0;
}

// Writes one line per entry, with ">" for the cursor and "*" for a selected one: a selected
// 12-byte a.txt under the cursor reads " >* a.txt  12 bytes".
std::wstring FilePanels::DescribePanel(const FilePanel& panel, const wchar_t* title, bool active) {
  std::wstring text = std::wstring(title) + L" panel " + panel.folder + (active ? L" (active)" : L"") + L"\n";
  for (size_t i = 0; i < panel.items.size(); ++i) {
    const PanelEntry& e = panel.items[i];
    text += i == panel.current ? L" >" : L"  ";
    text += e.selected ? L"* " : L"  ";
    text += e.name;
    if (IsFolder(e))
      text += L"  <folder>";
    else
      text += L"  " + std::to_wstring(e.size) + L" bytes";
    text += L"\n";
  }
  return text;
}

std::wstring FilePanels::Describe() const {
  return DescribePanel(m_Panels[0], L"left", m_Active == 0) +
         DescribePanel(m_Panels[1], L"right", m_Active == 1) + L"command line: \"" + m_CmdLine + L"\"\n";
}

}  // namespace simhost
