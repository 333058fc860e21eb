// Sample Far 2 editor plugin: marks the first word of the cursor line in
// white on blue (ECTL_ADDCOLOR, again on every redraw), sets its own key bar
// (ECTL_SETKEYBAR), and reports what the editor tells it: its file name
// (ECTL_GETFILENAME, asked for its length first), its bookmarks
// (ECTL_GETBOOKMARKS, arrays as large as ECTL_GETINFO's BookMarkCount) and
// the ID of the editor that closes (EE_CLOSE gives a pointer to it).
#include <windows.h>

#include <vector>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
bool g_Started = false;
bool g_Colouring = false;
int g_ColourLine = -1;
int g_Redraws = 0;
int g_ClosedEditor = -100;
wchar_t g_FileName[MAX_PATH] = L"";
long g_BookmarkLines[32];
int g_BookmarkCount = -1;
const wchar_t* const kMenu[] = {L"Colour the first word"};

wchar_t kHelp[] = L"Help", kMark[] = L"Mark", kClear[] = L"Clear", kQuit[] = L"Quit";

void Colour() {
  far2::EditorGetString egs;
  egs.StringNumber = g_ColourLine;
  if (g_ColourLine < 0 || !g_Psi.EditorControl(far2::ECTL_GETSTRING, &egs)) return;
  int end = 0;
  while (end < egs.StringLength && egs.StringText[end] != L' ') ++end;
  // Colour 0 takes this plugin's earlier colour off the line first.
  far2::EditorColor off = {g_ColourLine, 0, 0, 0, 0};
  g_Psi.EditorControl(far2::ECTL_ADDCOLOR, &off);
  far2::EditorColor ec = {g_ColourLine, 0, 0, end - 1, 0x1F};
  g_Psi.EditorControl(far2::ECTL_ADDCOLOR, &ec);
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->StructSize = sizeof(*info);
  info->Flags = far2::PF_EDITOR | far2::PF_DISABLEPANELS;
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started || openFrom != far2::OPEN_EDITOR) return INVALID_HANDLE_VALUE;
  far2::EditorInfo ei;
  if (!g_Psi.EditorControl(far2::ECTL_GETINFO, &ei)) return INVALID_HANDLE_VALUE;
  g_ColourLine = ei.CurLine;
  Colour();

  far2::KeyBarTitles bar;
  ZeroMemory(&bar, sizeof(bar));
  bar.Titles[0] = kHelp;
  bar.Titles[4] = kMark;
  bar.ShiftTitles[4] = kClear;
  bar.Titles[9] = kQuit;
  g_Psi.EditorControl(far2::ECTL_SETKEYBAR, &bar);

  int size = g_Psi.EditorControl(far2::ECTL_GETFILENAME, nullptr);
  if (size > 0 && size <= MAX_PATH) g_Psi.EditorControl(far2::ECTL_GETFILENAME, g_FileName);

  std::vector<long> lines((size_t)ei.BookMarkCount), cursors((size_t)ei.BookMarkCount);
  far2::EditorBookMarks marks = {lines.data(), cursors.data(), nullptr, nullptr, {}};
  if (ei.BookMarkCount > 0 && ei.BookMarkCount <= 32 && g_Psi.EditorControl(far2::ECTL_GETBOOKMARKS, &marks)) {
    g_BookmarkCount = ei.BookMarkCount;
    for (int i = 0; i < ei.BookMarkCount; ++i) g_BookmarkLines[i] = lines[(size_t)i];
  }
  g_Psi.EditorControl(far2::ECTL_REDRAW, nullptr);
  return INVALID_HANDLE_VALUE;
}

int WINAPI ProcessEditorEventW(int event, void* param) {
  if (event == far2::EE_REDRAW && !g_Colouring) {
    ++g_Redraws;
    g_Colouring = true;
    Colour();
    g_Colouring = false;
  }
  if (event == far2::EE_CLOSE && param) g_ClosedEditor = *static_cast<int*>(param);
  return 0;
}

int WINAPI ColorBarRedraws() { return g_Redraws; }
int WINAPI ColorBarClosedEditor() { return g_ClosedEditor; }
const wchar_t* WINAPI ColorBarFileName() { return g_FileName; }
int WINAPI ColorBarBookmarks(long* lines) {
  for (int i = 0; i < g_BookmarkCount; ++i) lines[i] = g_BookmarkLines[i];
  return g_BookmarkCount;
}

}  // extern "C"
