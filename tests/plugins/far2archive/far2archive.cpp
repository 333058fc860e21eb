// A Far 2 archive-style plugin for a small container format of its own: a
// file that starts with "KXA1" and a line end, followed by one member per
// line as name=content. It lists the members and extracts them with F5. A
// file that starts with "KXA!" is one it deals with by itself: it answers
// "handled, stop looking" (-2) without opening a panel.
//
// Built as far2archive it is opened only through OpenFilePluginW; built with
// KXA_OWN_ANALYSE (far2analyser) it has its own AnalyseW instead. Either way
// it records its calls in a log next to itself.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../sample_log.h"
#include "api/far2.h"

namespace {

// Turns a container file into a heap-allocated Archive whose address serves as the panel handle.
// Load parses the whole file into memory and registers the object in g_Archives; the panel exports
// pass their handle through ArchiveOf before using it, and ClosePluginW unregisters and deletes
// it. Listings are separate arrays tracked in g_Lists until FreeFindDataW returns them. Both the
// panel description and the listings point at strings inside the Archive, so it has to outlive
// them.
far2::PluginStartupInfo g_Psi;

using sample::Log;

struct Member {
  std::wstring name;
  std::string content;
};

// Besides the parsed members, this owns the text, lines, mode and key bar that GetOpenPluginInfoW
// hands out by pointer. As locals there they would be gone when the host reads them.
struct Archive {
  std::wstring path, leaf, title, countText;
  std::vector<Member> members;
  far2::InfoPanelLine lines[2];
  far2::PanelMode mode;
  far2::KeyBarTitles keyBar;
};
std::set<Archive*> g_Archives;
std::set<far2::PluginPanelItem*> g_Lists;

const char kMagic[] = "KXA1";
const char kHandled[] = "KXA!";
const wchar_t* const kTitles[] = {L"Member", L"Size"};
wchar_t kExtract[] = L"Extract";

// The null and size tests come first so that memcmp never reads past a short buffer. Only four
// bytes count here; the line end is left to Load.
bool Starts(const unsigned char* data, int size, const char* magic) {
  return data && size >= 4 && memcmp(data, magic, 4) == 0;
}

// Returns null when the file cannot be opened or its header does not match. Otherwise the result
// is already registered and lives until ClosePluginW.
Archive* Load(const wchar_t* path) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  // Stricter than Starts: the fifth byte must be a bare line feed, so a file with "KXA1" and a CR
  // LF is recognised but not opened.
  if (text.compare(0, 5, "KXA1\n") != 0) return nullptr;
  Archive* a = new Archive();
  a->path = path;
  size_t slash = a->path.find_last_of(L"\\/");
  a->leaf = slash == std::wstring::npos ? a->path : a->path.substr(slash + 1);
  // Members begin after the five header bytes. For "KXA1\na=hello\nb=", the first line runs from 5
  // to 12 and gives "a" with "hello"; pos becomes 13, and the last line, ended by the end of the
  // text, gives "b" with empty content.
  size_t pos = 5;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    size_t eq = line.find('=');
    // Lines without "=" or with nothing before it are skipped. The first "=" splits the line, so
    // content may contain more of them.
    if (eq != std::string::npos && eq > 0) {
      Member m;
      // Each byte is widened to one wchar_t, with no code page conversion.
      m.name.assign(line.begin(), line.begin() + (long)eq);
      m.content = line.substr(eq + 1);
      a->members.push_back(m);
    }
    pos = end + 1;
  }
  g_Archives.insert(a);
  return a;
}

// Looks the address up without dereferencing it, so a handle that is not registered yields null.
Archive* ArchiveOf(HANDLE h) {
  Archive* a = static_cast<Archive*>(h);
  return g_Archives.count(a) ? a : nullptr;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) { g_Psi = *info; }

int WINAPI GetMinFarVersionW() { return 0x07080200; }

void WINAPI GetPluginInfoW(far2::PluginInfo* info) { info->Flags = 0; }

#ifdef KXA_OWN_ANALYSE
int WINAPI AnalyseW(const far2::AnalyseData* data) {
  // Decides from the supplied buffer alone; the file is not read until OpenPluginW.
  bool mine = data && Starts(data->pBuffer, (int)data->dwBufferSize, kMagic);
  Log(std::wstring(L"AnalyseW ") + (data && data->lpwszFileName ? data->lpwszFileName : L"(null)") +
      (mine ? L" yes" : L" no"));
  return mine;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  Log(L"OpenPluginW " + std::to_wstring(openFrom));
  // item is a pointer to AnalyseData only for OPEN_ANALYSE, so the origin is checked before the
  // cast.
  if (openFrom != far2::OPEN_ANALYSE || !item) return INVALID_HANDLE_VALUE;
  const far2::AnalyseData* data = reinterpret_cast<const far2::AnalyseData*>(item);
  if (!data->lpwszFileName) return INVALID_HANDLE_VALUE;
  Archive* a = Load(data->lpwszFileName);
  return a ? static_cast<HANDLE>(a) : INVALID_HANDLE_VALUE;
}
#else
HANDLE WINAPI OpenFilePluginW(const wchar_t* name, const unsigned char* data, int size, int opMode) {
  Log(std::wstring(L"OpenFilePluginW ") + (name ? name : L"(null)") + L" " + std::to_wstring(size) +
      L" opmode " + std::to_wstring(opMode));
  if (!name) return INVALID_HANDLE_VALUE;
  // The -2 is an answer, not a handle: no Archive exists for it, and ArchiveOf would return null.
  if (Starts(data, size, kHandled)) return reinterpret_cast<HANDLE>(-2);
  if (!Starts(data, size, kMagic)) return INVALID_HANDLE_VALUE;
  Archive* a = Load(name);
  return a ? static_cast<HANDLE>(a) : INVALID_HANDLE_VALUE;
}
#endif

void WINAPI ClosePluginW(HANDLE h) {
  Archive* a = ArchiveOf(h);
  // Logged before the delete because it reads leaf. An unknown handle is logged too, then ignored.
  Log(std::wstring(L"ClosePluginW ") + (a ? a->leaf : L"unknown"));
  if (!a) return;
  g_Archives.erase(a);
  delete a;
}

void WINAPI GetOpenPluginInfoW(HANDLE h, far2::OpenPluginInfo* info) {
  Archive* a = ArchiveOf(h);
  if (!a) return;
  // The strings are assigned before their c_str() pointers are taken below; a later call reassigns
  // them, so it may invalidate pointers given out earlier.
  a->title = L"KXA:" + a->leaf;
  a->countText = std::to_wstring(a->members.size());
  a->lines[0] = {L"Container", a->leaf.c_str(), 0};
  a->lines[1] = {L"Members", a->countText.c_str(), 0};
  memset(&a->mode, 0, sizeof(a->mode));
  a->mode.ColumnTypes = L"N,S";
  a->mode.ColumnWidths = L"0,8";
  a->mode.ColumnTitles = kTitles;
  memset(&a->keyBar, 0, sizeof(a->keyBar));
  // Titles counts from zero, so index 4 is F5.
  a->keyBar.Titles[4] = kExtract;
  info->Flags = far2::OPIF_USEFILTER | far2::OPIF_USESORTGROUPS | far2::OPIF_USEHIGHLIGHTING |
                far2::OPIF_ADDDOTS;
  info->HostFile = a->path.c_str();
  info->CurDir = L"";
  info->Format = L"KXA";
  info->PanelTitle = a->title.c_str();
  info->InfoLines = a->lines;
  info->InfoLinesNumber = 2;
  info->PanelModesArray = &a->mode;
  info->PanelModesNumber = 1;
  info->StartPanelMode = L'0';
  info->KeyBar = &a->keyBar;
}

int WINAPI GetFindDataW(HANDLE h, far2::PluginPanelItem** items, int* count, int) {
  Archive* a = ArchiveOf(h);
  if (!a) return FALSE;
  const int n = (int)a->members.size();
  // An empty container still gets one zeroed element, so the host receives a real array to give
  // back, with a count of 0.
  far2::PluginPanelItem* list = new far2::PluginPanelItem[n ? n : 1];
  memset(list, 0, sizeof(far2::PluginPanelItem) * (n ? n : 1));
  for (int i = 0; i < n; ++i) {
    list[i].FindData.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    list[i].FindData.nFileSize = a->members[i].content.size();
    // The name is borrowed from the member, not copied, so freeing the list leaves it alone.
    list[i].FindData.lpwszFileName = a->members[i].name.c_str();
  }
  g_Lists.insert(list);
  *items = list;
  *count = n;
  Log(L"GetFindDataW " + std::to_wstring(n));
  return TRUE;
}

void WINAPI FreeFindDataW(HANDLE, far2::PluginPanelItem* items, int count) {
  // Only an array still in g_Lists is deleted; a second return of the same pointer finds nothing
  // and is logged as unknown.
  bool known = g_Lists.erase(items) != 0;
  if (known) delete[] items;
  Log(L"FreeFindDataW " + std::to_wstring(count) + (known ? L" ok" : L" unknown"));
}

int WINAPI GetFilesW(HANDLE h, far2::PluginPanelItem* items, int count, int move,
                     const wchar_t** destPath, int) {
  Archive* a = ArchiveOf(h);
  if (!a || !destPath || !*destPath) return FALSE;
  int done = 0;
  // Items are matched to members by exact, case-sensitive name. A name with no member or a target
  // that cannot be created leaves done short, so two of three returns FALSE, though the files
  // already written stay.
  for (int i = 0; i < count; ++i)
    for (const Member& m : a->members)
      if (items[i].FindData.lpwszFileName && m.name == items[i].FindData.lpwszFileName) {
        std::wstring target = std::wstring(*destPath) + L"\\" + m.name;
        // CREATE_ALWAYS replaces an existing file of that name.
        HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        DWORD written = 0;
        WriteFile(f, m.content.data(), (DWORD)m.content.size(), &written, nullptr);
        CloseHandle(f);
        ++done;
      }
  // move affects only the log; members are never removed from the container.
  Log(L"GetFilesW " + std::to_wstring(done) + L" of " + std::to_wstring(count) +
      (move ? L" move" : L" copy"));
  return done == count;
}

// Shift+F3: the container's own commands; this one tests the members.
int WINAPI ProcessHostFileW(HANDLE h, far2::PluginPanelItem* items, int count, int opMode) {
  Archive* a = ArchiveOf(h);
  if (!a) return FALSE;
  // Joined with commas for the log, as in "a,b"; a missing name shows as "(null)".
  std::wstring names;
  for (int i = 0; i < count; ++i)
    names += std::wstring(names.empty() ? L"" : L",") +
             (items && items[i].FindData.lpwszFileName ? items[i].FindData.lpwszFileName : L"(null)");
  Log(L"ProcessHostFileW " + a->leaf + L" " + std::to_wstring(count) + L" " + names + L" opmode " +
      std::to_wstring(opMode));
  return TRUE;
}

// A count above zero means that panels were left unclosed; they are reported, not freed.
void WINAPI ExitFARW() { Log(L"ExitFARW archives-open " + std::to_wstring(g_Archives.size())); }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Stored at load, before any export can call Log, because the log is placed next to this module.
  if (reason == DLL_PROCESS_ATTACH) sample::Self() = instance;
  return TRUE;
}
