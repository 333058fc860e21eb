// Sample Far 2 plugin that finds e-mail addresses in the command line with
// the host's regular expressions (RegExpControl): create, compile, search
// from position to position, free. The addresses go back to the command
// line as a comma-separated list and to the user in a message.
#include <windows.h>

#include <string>
#include <vector>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
bool g_Started = false;
const wchar_t* g_MenuStrings[] = {L"Find addresses in the command line"};
std::wstring g_Report;
const wchar_t kPattern[] = L"/(\\w+)@(\\w+)\\.(com|org)/i";

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  wchar_t line[1024];
  int length = g_Psi.Control(far2::PANEL_ACTIVE, far2::FCTL_GETCMDLINE, 1024, reinterpret_cast<LONG_PTR>(line));
  if (length <= 0) return INVALID_HANDLE_VALUE;
  HANDLE re = INVALID_HANDLE_VALUE;
  if (!g_Psi.RegExpControl(nullptr, far2::RECTL_CREATE, reinterpret_cast<LONG_PTR>(&re)))
    return INVALID_HANDLE_VALUE;
  std::wstring found;
  int count = 0;
  if (g_Psi.RegExpControl(re, far2::RECTL_COMPILE, reinterpret_cast<LONG_PTR>(kPattern))) {
    int brackets = g_Psi.RegExpControl(re, far2::RECTL_BRACKETSCOUNT, 0);
    std::vector<far2::RegExpMatch> match(brackets > 0 ? brackets : 1);
    far2::RegExpSearch search = {line, 0, static_cast<int>(wcslen(line)), match.data(),
                                 static_cast<int>(match.size()), nullptr};
    while (g_Psi.RegExpControl(re, far2::RECTL_SEARCHEX, reinterpret_cast<LONG_PTR>(&search))) {
      found += (count++ ? L"," : L"") + std::wstring(line + match[0].start, match[0].end - match[0].start);
      // The user part alone, from the first bracket.
      found += L"(" + std::wstring(line + match[1].start, match[1].end - match[1].start) + L")";
      search.Position = match[0].end > search.Position ? match[0].end : search.Position + 1;
      search.Count = static_cast<int>(match.size());
    }
  }
  g_Psi.RegExpControl(re, far2::RECTL_FREE, 0);
  g_Report = std::to_wstring(count) + L" found: " + found;
  g_Psi.Control(far2::PANEL_ACTIVE, far2::FCTL_SETCMDLINE, 0, reinterpret_cast<LONG_PTR>(found.c_str()));
  const wchar_t* lines[] = {L"Addresses", g_Report.c_str()};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_MB_OK, nullptr, lines, 2, 0);
  return INVALID_HANDLE_VALUE;
}

const wchar_t* WINAPI RegexReport() { return g_Report.c_str(); }

}  // extern "C"
