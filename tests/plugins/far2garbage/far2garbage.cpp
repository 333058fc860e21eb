// Sample Far 2 plugin that exports every Far 2 export and, when told to,
// answers with garbage: null where a record is due, counts larger than its
// arrays (which end at the last readable byte), negative counts, strings
// without a terminator before unreadable memory. In the sane mode it
// answers like a small virtual panel. It counts every call per export, so a
// test can tell whether a call reached it.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "api/far2.h"

namespace {

// Answers each host call according to g_Mode, which a test sets through GarbageMode before it
// makes the call. The exports first add to g_Calls under their own name, and GarbageCalls reads
// that number back. Listings for both find-data exports come from Items, while EdgeOfPage supplies
// the memory for records and strings that must end right before an unreadable page. No export
// looks at the panel handle, so all the state is global and shared by every panel the host opens.
far2::PluginStartupInfo g_Psi;
bool g_Started = false;
int g_Mode = 0;  // 0 sane, 1 nulls and large counts, 2 arrays and strings ending at unreadable memory
std::map<std::string, int> g_Calls;
const wchar_t* const kMenu[] = {L"Garbage panel"};
// A token only: it is handed out and never dereferenced, and every open returns the same one.
HANDLE const kPanel = reinterpret_cast<HANDLE>(0x6A000001);

// operator[] creates a missing entry with 0, so the first call leaves 1. The name must match what
// the test passes to GarbageCalls.
void Count(const char* name) { ++g_Calls[name]; }

// The last bytes of a committed page, followed by reserved memory.
char* EdgeOfPage(size_t bytes) {
  // Reserves two pages and commits only the first, so reading one byte past the block faults at
  // once. With 4096-byte pages and 6 bytes asked for, the result is base + 4090. The pages are
  // kept for the life of the process, and all callers get the same tail: a new record or string
  // overwrites the one handed out before. The size asked for must not exceed one page.
  static char* base = nullptr;
  static size_t page = 0;
  if (!base) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page = si.dwPageSize;
    base = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    if (!base || !VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
  }
  return base + page - bytes;
}

// Three characters and no terminator before the memory ends.
const wchar_t* Unterminated() {
  // Three wide characters take 6 bytes, so s[2] fills the last two bytes of the page and a read of
  // s[3] already lands in the reserved one.
  wchar_t* s = reinterpret_cast<wchar_t*>(EdgeOfPage(3 * sizeof(wchar_t)));
  if (s) s[0] = s[1] = s[2] = L'x';
  return s;
}

far2::PluginPanelItem g_Items[2];

far2::PluginPanelItem* SaneItems() {
  // Clearing on each call drops whatever the host wrote into the items since the last listing.
  memset(g_Items, 0, sizeof(g_Items));
  g_Items[0].FindData.lpwszFileName = L"one.txt";
  g_Items[0].FindData.nFileSize = 1;
  g_Items[1].FindData.lpwszFileName = L"two.txt";
  g_Items[1].FindData.nFileSize = 2;
  return g_Items;
}

int Items(far2::PluginPanelItem** items, int* count) {
  // Without both output pointers there is nowhere to answer, so this fails in every mode.
  if (!items || !count) return FALSE;
  switch (g_Mode) {
    // Claims success and five items but gives no array, so a host that trusts the count alone
    // reads through null.
    case 1:
      *items = nullptr;
      *count = 5;
      return TRUE;
    case 2: {
      // The page starts aligned and the record ends exactly at its end, so the record is properly
      // aligned too. Only items[0] is readable; items[1] would start in the reserved page,
      // although the count says 1000.
      far2::PluginPanelItem* tail =
          reinterpret_cast<far2::PluginPanelItem*>(EdgeOfPage(sizeof(far2::PluginPanelItem)));
      if (!tail) return FALSE;
      memset(tail, 0, sizeof(*tail));
      tail->FindData.lpwszFileName = L"last.txt";
      *items = tail;
      *count = 1000;
      return TRUE;
    }
    // A valid array with a negative count. Only the listings know this mode; GetOpenPluginInfoW
    // falls through to its ordinary answer.
    case 3:
      *items = SaneItems();
      *count = -3;
      return TRUE;
    default:
      *items = SaneItems();
      *count = 2;
      return TRUE;
  }
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  Count("SetStartupInfoW");
  if (!info) return;
  // A flat copy: pointers inside the record still lead to the host's own tables.
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  Count("GetPluginInfoW");
  if (!info) return;
  info->Flags = 0;
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
  info->PluginConfigStrings = kMenu;
  info->PluginConfigStringsNumber = 1;
  // In mode 2 the prefix has no terminator, so the host can only read it with a bounded, guarded
  // copy.
  info->CommandPrefix = g_Mode == 2 ? Unterminated() : L"garbage";
}

HANDLE WINAPI OpenPluginW(int, INT_PTR) {
  Count("OpenPluginW");
  return kPanel;
}

HANDLE WINAPI OpenFilePluginW(const wchar_t*, const unsigned char*, int, int) {
  Count("OpenFilePluginW");
  // Any mode but 0 claims the file, whatever its name or data, so the host goes on to ask for a
  // panel.
  return g_Mode ? kPanel : INVALID_HANDLE_VALUE;
}

void WINAPI ClosePluginW(HANDLE) { Count("ClosePluginW"); }

void WINAPI GetOpenPluginInfoW(HANDLE, far2::OpenPluginInfo* info) {
  Count("GetOpenPluginInfoW");
  if (!info) return;
  // Static, because the host reads the lines after this function has returned.
  static far2::InfoPanelLine lines[1] = {{L"Line", L"data", 0}};
  switch (g_Mode) {
    case 1:
      info->InfoLines = nullptr;
      info->InfoLinesNumber = 1000;
      info->DescrFiles = nullptr;
      info->DescrFilesNumber = 7;
      info->PanelModesArray = nullptr;
      info->PanelModesNumber = 12;
      info->StartPanelMode = 99;
      info->KeyBar = nullptr;
      info->PanelTitle = nullptr;
      info->CurDir = nullptr;
      break;
    case 2: {
      far2::InfoPanelLine* tail = reinterpret_cast<far2::InfoPanelLine*>(EdgeOfPage(sizeof(far2::InfoPanelLine)));
      // One valid line at the very end of the page, while the count below says 50: reading the
      // second line faults.
      if (tail) *tail = lines[0];
      info->InfoLines = tail;
      info->InfoLinesNumber = 50;
      // Only the counts are set here; the array pointers keep what the caller put there.
      info->PanelModesNumber = -4;
      info->DescrFilesNumber = -1;
      info->PanelTitle = L"Garbage";
      info->CurDir = L"";
      break;
    }
    default:
      info->InfoLines = lines;
      info->InfoLinesNumber = 1;
      info->PanelTitle = L"Garbage";
      info->CurDir = L"";
      break;
  }
}

int WINAPI GetFindDataW(HANDLE, far2::PluginPanelItem** items, int* count, int) {
  Count("GetFindDataW");
  return Items(items, count);
}

void WINAPI FreeFindDataW(HANDLE, far2::PluginPanelItem*, int) { Count("FreeFindDataW"); }

int WINAPI GetVirtualFindDataW(HANDLE, far2::PluginPanelItem** items, int* count, const wchar_t*) {
  Count("GetVirtualFindDataW");
  return Items(items, count);
}

void WINAPI FreeVirtualFindDataW(HANDLE, far2::PluginPanelItem*, int) { Count("FreeVirtualFindDataW"); }

int WINAPI SetDirectoryW(HANDLE, const wchar_t*, int) {
  Count("SetDirectoryW");
  return TRUE;
}

int WINAPI GetFilesW(HANDLE, far2::PluginPanelItem*, int, int, const wchar_t** destPath, int) {
  Count("GetFilesW");
  // Modes 0 and 3 leave the caller's path as it was. The result is 1 in every mode, so the host
  // cannot tell from it that the path was replaced.
  if (destPath && g_Mode == 1) *destPath = nullptr;
  if (destPath && g_Mode == 2) *destPath = Unterminated();
  return 1;
}

int WINAPI PutFilesW(HANDLE, far2::PluginPanelItem*, int, int, const wchar_t*, int) {
  Count("PutFilesW");
  return 1;
}

int WINAPI DeleteFilesW(HANDLE, far2::PluginPanelItem*, int, int) {
  Count("DeleteFilesW");
  return 1;
}

int WINAPI MakeDirectoryW(HANDLE, const wchar_t** name, int) {
  Count("MakeDirectoryW");
  if (name && g_Mode == 1) *name = nullptr;
  // Uses the same tail bytes as the listing in mode 2, so a record handed out earlier is partly
  // overwritten.
  if (name && g_Mode == 2) *name = Unterminated();
  return 1;
}

int WINAPI ProcessHostFileW(HANDLE, far2::PluginPanelItem*, int, int) {
  Count("ProcessHostFileW");
  return 1;
}

int WINAPI SetFindListW(HANDLE, const far2::PluginPanelItem*, int) {
  Count("SetFindListW");
  return TRUE;
}

int WINAPI ConfigureW(int) {
  Count("ConfigureW");
  return 1;
}

void WINAPI ExitFARW() { Count("ExitFARW"); }

int WINAPI ProcessKeyW(HANDLE, int, unsigned int) {
  Count("ProcessKeyW");
  return 0;
}

int WINAPI ProcessEventW(HANDLE, int, void*) {
  Count("ProcessEventW");
  return 0;
}

int WINAPI ProcessEditorEventW(int, void*) {
  Count("ProcessEditorEventW");
  return 0;
}

int WINAPI ProcessEditorInputW(const INPUT_RECORD*) {
  Count("ProcessEditorInputW");
  return 0;
}

int WINAPI ProcessViewerEventW(int, void*) {
  Count("ProcessViewerEventW");
  return 0;
}

int WINAPI ProcessDialogEventW(int, void*) {
  Count("ProcessDialogEventW");
  return 0;
}

int WINAPI ProcessSynchroEventW(int, void*) {
  Count("ProcessSynchroEventW");
  return 0;
}

int WINAPI CompareW(HANDLE, const far2::PluginPanelItem*, const far2::PluginPanelItem*, unsigned int) {
  Count("CompareW");
  return 0;
}

// Takes effect with the next call; answers already given are not changed, and the call counts are
// not reset.
void WINAPI GarbageMode(int mode) { g_Mode = mode; }
int WINAPI GarbageCalls(const char* name) {
  // Uses find instead of operator[], so asking about an export that was never called returns 0
  // without adding an entry.
  std::map<std::string, int>::const_iterator it = g_Calls.find(name ? name : "");
  return it == g_Calls.end() ? 0 : it->second;
}
// Null until the host has passed a non-null record. A call with null is still counted, so the
// count can be 1 while this returns null.
const far2::PluginStartupInfo* WINAPI GarbageStartupInfo() { return g_Started ? &g_Psi : nullptr; }

}  // extern "C"
