// A Far 2 virtual panel in the manner of a temporary panel: a list of files
// the user put into it, with folders, descriptions, owners and a custom
// "tag" column, two panel modes, info lines and a key bar with Ctrl, Alt
// and Shift rows. Alt+F6 is its own key (reverses the listing); it counts
// redraw events, follows "cd <folder>" typed on the command line, and has
// two configuration entries. It records its calls in far2panel.log next to
// itself, including whether every list it handed out came back.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../sample_log.h"
#include "api/far2.h"

namespace {

// Keeps one tree of nodes in g_Root that all open panels share, while each Panel holds its own
// path, listing order and the texts last handed to the host. The panel exports turn a handle into
// a Panel with PanelOf, find its current node with Folder and look up names with Child before they
// read or change the tree. SetStartupInfoW has to run first, since it fills the tree. A list from
// GetFindDataW stays in g_Lists until FreeFindDataW gets the same pointer back, and ExitFARW logs
// how many are left.
far2::PluginStartupInfo g_Psi;

using sample::Log;

// Children are held by value, so copying a node copies its whole subtree, and adding or erasing a
// child can move its siblings. A Node pointer is good only until the vector that holds it changes.
struct Node {
  std::wstring name, description, owner, tag;
  bool folder = false;
  std::string content;  // a file's bytes
  std::vector<Node> children;
};

Node g_Root;

Node File(const wchar_t* name, const wchar_t* descr, const wchar_t* owner, const wchar_t* tag,
          const std::string& content) {
  Node n;
  n.name = name;
  n.description = descr;
  n.owner = owner;
  n.tag = tag;
  n.content = content;
  return n;
}

void BuildTree() {
  // Starting from an empty node makes a second call restore the initial content instead of adding
  // to it.
  g_Root = Node();
  g_Root.folder = true;
  Node docs;
  docs.name = L"docs";
  docs.folder = true;
  docs.description = L"Documents";
  docs.owner = L"alice";
  docs.children.push_back(File(L"readme.txt", L"Read me first", L"alice", L"new", "Read me first.\r\n"));
  docs.children.push_back(File(L"plan.txt", L"The plan", L"carol", L"", "Step one.\r\nStep two.\r\n"));
  // Pushes a copy, so docs must have its own children before this line; later changes to the local
  // would not reach the tree.
  g_Root.children.push_back(docs);
  g_Root.children.push_back(
      File(L"report.txt", L"Quarterly report", L"bob", L"draft", "Revenue went up.\r\n"));
  g_Root.children.push_back(File(L"bundle.kxa", L"A container", L"bob", L"box",
                                 "KXA1\nalpha.txt=Alpha member\nbeta.txt=Beta member, longer\n"));
}

struct Panel {
  // Kept as names and not as node pointers, because the tree can change under an open panel. An
  // empty path means the root.
  std::vector<std::wstring> path;  // folder names below the root
  bool reversed = false;
  int redraws = 0;
  int configured = -1;
  std::wstring lastView;
  // What GetOpenPluginInfoW hands out stays here until the next call.
  std::wstring curDir, title, itemsText, redrawText, configText, madeName;
  far2::InfoPanelLine lines[7];
  far2::PanelMode modes[2];
  far2::KeyBarTitles keyBar;
};

std::set<Panel*> g_Panels;
int g_Configured = -1;  // the last configuration entry chosen

// The block a file item carries (PPIF_USERDATA): its size first, as Far 2
// wants, then where the file sits in its folder.
struct ItemData {
  DWORD size;
  DWORD index;
};

struct List {
  far2::PluginPanelItem* items;
  const wchar_t** columns;
  ItemData* data;
  int count;
};
std::vector<List> g_Lists;  // lists handed out and not yet freed

// Looks the address up before anyone dereferences it, so a closed or foreign handle gives null
// instead of a read of freed memory.
Panel* PanelOf(HANDLE h) {
  Panel* p = static_cast<Panel*>(h);
  return g_Panels.count(p) ? p : nullptr;
}

// Walks from the root, one path part at a time. If a folder on the way has been deleted or moved,
// the walk stops at the deepest one that still exists: with path a, b and b gone, the result is a.
// It never returns null.
Node* Folder(Panel* p) {
  Node* n = &g_Root;
  for (const std::wstring& part : p->path) {
    Node* next = nullptr;
    for (Node& c : n->children)
      if (c.folder && c.name == part) next = &c;
    if (!next) return n;
    n = next;
  }
  return n;
}

// Ignores case, as Windows file names do, and returns the first match. The pointer leads into
// folder->children and must not be used after that vector changes.
Node* Child(Node* folder, const wchar_t* name) {
  if (!name) return nullptr;
  for (Node& c : folder->children)
    if (_wcsicmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

std::wstring Hex(unsigned v) {
  wchar_t b[16];
  swprintf(b, 16, L"0x%X", v);
  return b;
}

const wchar_t* const kMenu[] = {L"Virtual panel"};
const wchar_t* const kConfig[] = {L"far2panel: general", L"far2panel: columns"};
const wchar_t* const kTitles0[] = {L"Name", L"Size", L"Owner"};
const wchar_t* const kTitles1[] = {L"File", L"Description", L"Tag"};
wchar_t kF5[] = L"Copy", kF6[] = L"Move", kF7[] = L"MkFold", kF8[] = L"Delete", kCtrlF12[] = L"Sort",
        kAltF6[] = L"Revers", kShiftF8[] = L"Wipe";

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  // Also throws away what was put in, made or deleted since an earlier call.
  BuildTree();
  Log(L"SetStartupInfoW");
}

int WINAPI GetMinFarVersionW() { return 0x07080200; }

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
  info->PluginConfigStrings = kConfig;
  info->PluginConfigStringsNumber = 2;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR) {
  Log(L"OpenPluginW " + std::to_wstring(openFrom));
  // Other ways of opening are logged and refused. A panel opened for a find list starts out like
  // any other; SetFindListW then adds the found names.
  if (openFrom != far2::OPEN_PLUGINSMENU && openFrom != far2::OPEN_FINDLIST)
    return INVALID_HANDLE_VALUE;
  // The handle is the Panel's address. The panel belongs to this plugin and lives until
  // ClosePluginW removes it from g_Panels and deletes it.
  Panel* p = new Panel();
  g_Panels.insert(p);
  return p;
}

void WINAPI ClosePluginW(HANDLE h) {
  Panel* p = PanelOf(h);
  Log(std::wstring(L"ClosePluginW ") + (p ? L"ok" : L"unknown"));
  if (!p) return;
  g_Panels.erase(p);
  delete p;
}

void WINAPI GetOpenPluginInfoW(HANDLE h, far2::OpenPluginInfo* info) {
  Panel* p = PanelOf(h);
  // The size check comes before any write, so a caller with a smaller, older record is left
  // untouched.
  if (!p || info->StructSize < (int)sizeof(*info)) return;
  Node* folder = Folder(p);
  p->curDir.clear();
  // Path {docs} gives "\docs" and the title "far2panel:\docs". At the root curDir stays empty, and
  // only the title and the Folder line show "\".
  for (const std::wstring& part : p->path) p->curDir += L"\\" + part;
  p->title = L"far2panel:" + (p->curDir.empty() ? std::wstring(L"\\") : p->curDir);
  p->itemsText = std::to_wstring(folder->children.size());
  p->redrawText = std::to_wstring(p->redraws);
  // ConfigureW stores only 0 or 1, which keeps this index inside kConfig.
  p->configText = g_Configured < 0 ? L"none" : kConfig[g_Configured];
  p->lines[0] = {L"far2panel", L"virtual files", 0};
  // The lines borrow the buffers of the panel's strings, so all the texts above must be final
  // before this point. Changing one afterwards could leave a line with a stale pointer.
  p->lines[1] = {L"Folder", p->curDir.empty() ? L"\\" : p->curDir.c_str(), 0};
  p->lines[2] = {L"Items", p->itemsText.c_str(), 0};
  // The 1 makes this line a separator, so it has a heading and no data.
  p->lines[3] = {L"Events", nullptr, 1};
  p->lines[4] = {L"Redraws", p->redrawText.c_str(), 0};
  p->lines[5] = {L"View", p->lastView.empty() ? L"(start)" : p->lastView.c_str(), 0};
  p->lines[6] = {L"Configured", p->configText.c_str(), 0};

  // Clears the fields that are not set below, so the host sees null or 0 there and not leftovers.
  memset(p->modes, 0, sizeof(p->modes));
  p->modes[0].ColumnTypes = L"N,S,O";
  p->modes[0].ColumnWidths = L"0,9,8";
  // The title array has no count of its own: it needs one entry for each type in ColumnTypes, here
  // three for N, S and O.
  p->modes[0].ColumnTitles = kTitles0;
  p->modes[0].StatusColumnTypes = L"N";
  p->modes[0].StatusColumnWidths = L"0";
  // C0 is the first custom column, which GetFindDataW fills with the node's tag.
  p->modes[1].ColumnTypes = L"N,Z,C0";
  p->modes[1].ColumnWidths = L"14,0,6";
  p->modes[1].ColumnTitles = kTitles1;
  p->modes[1].StatusColumnTypes = L"N,S";
  p->modes[1].StatusColumnWidths = L"0,9";
  p->modes[1].FullScreen = 1;
  p->modes[1].DetailedStatus = 1;

  memset(&p->keyBar, 0, sizeof(p->keyBar));
  // Each row starts at F1 with index 0, so F5 is index 4 and Ctrl+F12 is index 11.
  p->keyBar.Titles[4] = kF5;
  p->keyBar.Titles[5] = kF6;
  p->keyBar.Titles[6] = kF7;
  p->keyBar.Titles[7] = kF8;
  p->keyBar.CtrlTitles[11] = kCtrlF12;
  p->keyBar.AltTitles[5] = kAltF6;
  p->keyBar.ShiftTitles[7] = kShiftF8;

  info->Flags = far2::OPIF_USEFILTER | far2::OPIF_USESORTGROUPS | far2::OPIF_USEHIGHLIGHTING |
                far2::OPIF_ADDDOTS | far2::OPIF_SHOWPRESERVECASE | far2::OPIF_USECRC32;
  info->CurDir = p->curDir.c_str();
  info->PanelTitle = p->title.c_str();
  info->InfoLines = p->lines;
  info->InfoLinesNumber = 7;
  info->PanelModesArray = p->modes;
  info->PanelModesNumber = 2;
  // The mode is given as a digit character, not as the number 1.
  info->StartPanelMode = L'1';
  info->StartSortMode = 2;  // by name
  info->KeyBar = &p->keyBar;
}

// What an item handed back carries: "+data 0x5.." for a block, "+value 0x7.."
// for a plain number, nothing when it came back without.
std::wstring UserDataText(const far2::PluginPanelItem& item) {
  if (!item.UserData) return L"";
  if (item.Flags & far2::PPIF_USERDATA) {
    // Files come back with a pointer to a block, folders with a bare number, and only the flag
    // tells them apart. Reading a folder's 0x700 as a pointer would crash, so the flag is tested
    // first.
    const ItemData* d = reinterpret_cast<const ItemData*>(item.UserData);
    return d->size == sizeof(ItemData) ? L"+data " + Hex(d->index) : L"+data of wrong size";
  }
  return L"+value " + Hex((unsigned)item.UserData);
}

int WINAPI GetFindDataW(HANDLE h, far2::PluginPanelItem** items, int* count, int opMode) {
  Panel* p = PanelOf(h);
  if (!p) return FALSE;
  Node* folder = Folder(p);
  const int n = (int)folder->children.size();
  List list;
  list.count = n;
  // An empty folder still gets room for one element, so the list has an address of its own that
  // FreeFindDataW can find.
  list.items = new far2::PluginPanelItem[n ? n : 1];
  list.columns = new const wchar_t*[n ? n : 1];
  list.data = new ItemData[n ? n : 1];
  memset(list.items, 0, sizeof(far2::PluginPanelItem) * (n ? n : 1));
  for (int i = 0; i < n; ++i) {
    // Reversing changes only which child is read; the tree keeps its order. With three children,
    // position 0 shows child 2.
    const Node& c = folder->children[p->reversed ? n - 1 - i : i];
    far2::PluginPanelItem& it = list.items[i];
    it.FindData.dwFileAttributes = c.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    it.FindData.nFileSize = c.content.size();
    it.FindData.nPackSize = c.content.size() / 2;
    it.FindData.ftLastWriteTime = {0x10000000u + (DWORD)i, 0x01D00000u};
    // The item texts are borrowed from the node and not copied; only the three arrays belong to
    // the list. The strings must stay unchanged for as long as the host reads the items.
    it.FindData.lpwszFileName = c.name.c_str();
    it.Description = c.description.c_str();
    it.Owner = c.owner.c_str();
    list.columns[i] = c.tag.c_str();
    // Points at this item's slot in the columns array, so that array has to live as long as the
    // items do.
    it.CustomColumnData = &list.columns[i];
    it.CustomColumnNumber = 1;
    it.NumberOfLinks = 1;
    // Folders carry a plain number, files a block the host keeps a copy of.
    if (c.folder) {
      // The numbers follow the position in the listing. In the starting root, docs is 0x700 and
      // report.txt, second, is 0x501; in reversed order docs comes third and is 0x702.
      it.UserData = (DWORD_PTR)(0x700 + i);
    } else {
      list.data[i].size = sizeof(ItemData);
      list.data[i].index = 0x500 + (DWORD)i;
      it.Flags = far2::PPIF_USERDATA;
      // The address of a block inside the list, valid until FreeFindDataW.
      it.UserData = (DWORD_PTR)&list.data[i];
    }
    it.CRC32 = 0xC0DE0000u + (DWORD)i;
  }
  g_Lists.push_back(list);
  *items = list.items;
  *count = n;
  Log(L"GetFindDataW " + std::to_wstring(n) + L" opmode " + Hex((unsigned)opMode));
  return TRUE;
}

void WINAPI FreeFindDataW(HANDLE, far2::PluginPanelItem* items, int count) {
  // A list is known by its items pointer alone. The count is only compared for the log, and a
  // wrong one does not keep the memory from being freed. An unknown pointer is logged and left
  // alone, so a second free of the same list does no harm.
  for (size_t i = 0; i < g_Lists.size(); ++i)
    if (g_Lists[i].items == items) {
      bool sameCount = g_Lists[i].count == count;
      delete[] g_Lists[i].items;
      delete[] g_Lists[i].columns;
      delete[] g_Lists[i].data;
      g_Lists.erase(g_Lists.begin() + (long)i);
      Log(L"FreeFindDataW " + std::to_wstring(count) + (sameCount ? L" ok" : L" wrong count"));
      return;
    }
  Log(L"FreeFindDataW unknown");
}

int WINAPI SetFindListW(HANDLE h, const far2::PluginPanelItem* items, int count) {
  Panel* p = PanelOf(h);
  if (!p) return FALSE;
  for (int i = 0; i < count; ++i) {
    Node n;
    n.name = items[i].FindData.lpwszFileName ? items[i].FindData.lpwszFileName : L"";
    n.description = L"found";
    // Found names go into the root whatever folder the panel shows, without a check for
    // duplicates.
    g_Root.children.push_back(n);
  }
  Log(L"SetFindListW " + std::to_wstring(count));
  return TRUE;
}

int WINAPI SetDirectoryW(HANDLE h, const wchar_t* dir, int opMode) {
  Panel* p = PanelOf(h);
  if (!p || !dir) return FALSE;
  std::wstring d = dir;
  Log(L"SetDirectoryW " + d + L" opmode " + Hex((unsigned)opMode));
  if (d == L"..") {
    // There is nothing above the root, so ".." fails there and the path stays as it is.
    if (p->path.empty()) return FALSE;
    p->path.pop_back();
    return TRUE;
  }
  if (d == L"\\" || d == L"/") {
    p->path.clear();
    return TRUE;
  }
  Node* c = Child(Folder(p), dir);
  if (!c || !c->folder) return FALSE;
  // Stores the node's own spelling and not the typed one. Child ignores case but Folder compares
  // exactly, so after "cd DOCS" the path must hold "docs" or the folder would not be found again.
  p->path.push_back(c->name);
  return TRUE;
}

int WINAPI GetFilesW(HANDLE h, far2::PluginPanelItem* items, int count, int move,
                     const wchar_t** destPath, int opMode) {
  Panel* p = PanelOf(h);
  if (!p || !destPath || !*destPath) return FALSE;
  Node* folder = Folder(p);
  std::wstring dest = *destPath;
  std::wstring names;
  int copied = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t* name = items[i].FindData.lpwszFileName;
    Node* c = Child(folder, name);
    // Logged before the lookup, so names that are not in the folder show up too. Two items may
    // read "docs+value 0x700,report.txt+data 0x501".
    names += std::wstring(names.empty() ? L"" : L",") + (name ? name : L"(null)") +
             UserDataText(items[i]);
    if (!c) continue;
    std::wstring target = dest + L"\\" + c->name;
    if (c->folder) {
      // Makes only the directory itself; the folder's children are not copied.
      CreateDirectoryW(target.c_str(), nullptr);
      ++copied;
      continue;
    }
    HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    DWORD written = 0;
    WriteFile(f, c->content.data(), (DWORD)c->content.size(), &written, nullptr);
    CloseHandle(f);
    ++copied;
  }
  if (move)
    for (int i = 0; i < count; ++i)
      for (size_t k = 0; k < folder->children.size(); ++k)
        if (items[i].FindData.lpwszFileName &&
            _wcsicmp(folder->children[k].name.c_str(), items[i].FindData.lpwszFileName) == 0) {
          // Erasing shifts the later children down, so the inner loop stops here and the next item
          // starts again from the first child. One node goes per item.
          folder->children.erase(folder->children.begin() + (long)k);
          break;
        }
  Log(L"GetFilesW " + names + (move ? L" move" : L" copy") + L" opmode " + Hex((unsigned)opMode));
  // True only if each item was found and written; a single miss makes the whole call fail.
  return copied == count;
}

int WINAPI PutFilesW(HANDLE h, far2::PluginPanelItem* items, int count, int move,
                     const wchar_t* srcPath, int opMode) {
  Panel* p = PanelOf(h);
  if (!p) return FALSE;
  Node* folder = Folder(p);
  std::wstring src = srcPath ? srcPath : L"";
  std::wstring names;
  for (int i = 0; i < count; ++i) {
    const wchar_t* name = items[i].FindData.lpwszFileName;
    if (!name) continue;
    names += (names.empty() ? L"" : L",") + std::wstring(name);
    Node n;
    n.name = name;
    n.description = L"put in from " + src;
    n.owner = L"user";
    n.tag = L"put";
    n.folder = (items[i].FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!n.folder) {
      HANDLE f = CreateFileW((src + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        if (ReadFile(f, buffer, sizeof(buffer), &got, nullptr)) n.content.assign(buffer, got);
        CloseHandle(f);
      }
    }
    Node* existing = Child(folder, name);
    if (existing)
      *existing = n;
    else
      folder->children.push_back(n);
  }
  Log(L"PutFilesW " + names + L" from " + src + (move ? L" move" : L" copy") + L" opmode " +
      Hex((unsigned)opMode));
  return TRUE;
}

int WINAPI MakeDirectoryW(HANDLE h, const wchar_t** name, int opMode) {
  Panel* p = PanelOf(h);
  if (!p || !name) return FALSE;
  Node* folder = Folder(p);
  std::wstring wanted = (*name && **name) ? *name : L"NewFolder";
  std::wstring made = wanted;
  // If NewFolder exists, tries NewFolder2, then NewFolder3, until a name is free. Files count as
  // taken names too.
  for (int k = 2; Child(folder, made.c_str()); ++k) made = wanted + std::to_wstring(k);
  Node n;
  n.name = made;
  n.folder = true;
  n.description = L"made here";
  n.owner = L"user";
  folder->children.push_back(n);
  // Kept in the panel because the caller reads the name after the return. The pointer holds until
  // the next MakeDirectoryW on this panel or until it is closed.
  p->madeName = made;
  *name = p->madeName.c_str();  // the name the folder got
  Log(L"MakeDirectoryW " + wanted + L" -> " + made + L" opmode " + Hex((unsigned)opMode));
  return TRUE;
}

int WINAPI DeleteFilesW(HANDLE h, far2::PluginPanelItem* items, int count, int opMode) {
  Panel* p = PanelOf(h);
  if (!p) return FALSE;
  Node* folder = Folder(p);
  std::wstring names;
  for (int i = 0; i < count; ++i) {
    const wchar_t* name = items[i].FindData.lpwszFileName;
    if (!name) continue;
    names += (names.empty() ? L"" : L",") + std::wstring(name) +
             ((items[i].Flags & far2::PPIF_SELECTED) ? L"(selected)" : L"");
    for (size_t k = 0; k < folder->children.size(); ++k)
      if (_wcsicmp(folder->children[k].name.c_str(), name) == 0) {
        // Leaves the loop at once, since the erase has shifted the indexes; a name no longer there
        // is skipped silently.
        folder->children.erase(folder->children.begin() + (long)k);
        break;
      }
  }
  Log(L"DeleteFilesW " + names + L" opmode " + Hex((unsigned)opMode));
  return TRUE;
}

int WINAPI ProcessKeyW(HANDLE h, int key, unsigned int controlState) {
  Panel* p = PanelOf(h);
  Log(L"ProcessKeyW " + Hex((unsigned)key) + L" " + Hex(controlState));
  if (!p) return FALSE;
  // The state must be exactly Alt: with Shift or Ctrl held as well, the key is left to the host.
  // TRUE tells the host that the key was handled.
  if (key == VK_F6 && controlState == far2::PKF_ALT) {
    p->reversed = !p->reversed;
    return TRUE;
  }
  return FALSE;
}

int WINAPI ProcessEventW(HANDLE h, int event, void* param) {
  Panel* p = PanelOf(h);
  if (!p) return FALSE;
  switch (event) {
    case far2::FE_REDRAW:
      ++p->redraws;
      Log(L"ProcessEventW redraw");
      return FALSE;
    case far2::FE_CHANGEVIEWMODE:
      p->lastView = param ? static_cast<const wchar_t*>(param) : L"";
      Log(L"ProcessEventW view " + p->lastView);
      return FALSE;
    case far2::FE_COMMAND: {
      std::wstring cmd = param ? static_cast<const wchar_t*>(param) : L"";
      Log(L"ProcessEventW command " + cmd);
      // The blank is part of the match, so "cd docs" passes on "docs" while "cd.." does not match.
      // The result is that of SetDirectoryW, so an unknown folder gives FALSE and the command goes
      // back to the host.
      if (cmd.compare(0, 3, L"cd ") == 0) return SetDirectoryW(h, cmd.c_str() + 3, 0);
      return FALSE;
    }
    default:
      Log(L"ProcessEventW " + std::to_wstring(event));
      return FALSE;
  }
}

int WINAPI ConfigureW(int item) {
  Log(L"ConfigureW " + std::to_wstring(item));
  // This is the check that GetOpenPluginInfoW relies on when it indexes kConfig.
  if (item < 0 || item > 1) return FALSE;
  g_Configured = item;
  return TRUE;
}

void WINAPI ExitFARW() {
  // 0 means that every list handed out was freed.
  Log(L"ExitFARW lists-outstanding " + std::to_wstring(g_Lists.size()));
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) sample::Self() = instance;
  return TRUE;
}
